torvelina_teste(testes_pastas SOURCES pastas_test.cpp pagina_test.cpp LIBS torvelina_shell)
target_compile_definitions(testes_pastas PRIVATE
    DIR_RECURSOS_FONTE="${PROJECT_SOURCE_DIR}/resources")
# Where the local channel between two starts lies (POSIX systems).
if(UNIX)
    target_sources(testes_pastas PRIVATE canal_local_test.cpp)
endif()
