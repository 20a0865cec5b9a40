# Tests of the manifest and downloads, against the loopback HTTPS server.
torvelina_teste(testes_rede OWN_MAIN RAPIDO SOURCES ${CMAKE_CURRENT_LIST_DIR}/rede_test.cpp
                LIBS torvelina_atualizacao torvelina_servidor_teste)
