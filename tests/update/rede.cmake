# The loopback HTTPS server that network tests talk to, and the tests of the manifest and downloads.
add_library(torvelina_servidor_teste STATIC ${CMAKE_CURRENT_LIST_DIR}/servidor_https.cpp)
target_include_directories(torvelina_servidor_teste PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(torvelina_servidor_teste PUBLIC Qt6::Network)

torvelina_teste(testes_rede OWN_MAIN SOURCES ${CMAKE_CURRENT_LIST_DIR}/rede_test.cpp
                LIBS torvelina_atualizacao torvelina_servidor_teste)
