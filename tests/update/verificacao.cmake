# Tests for the update check, its decision and the installer's start.
# The update's decisions and the earlier page kept for the way back: what needs no network.
torvelina_teste(testes_atualizacao_sem_rede RAPIDO
                SOURCES decisoes_atualizacao_test.cpp pagina_anterior_test.cpp
                LIBS torvelina_atualizacao)
torvelina_teste(testes_instalador RAPIDO SOURCES instalador_test.cpp LIBS torvelina_atualizacao)

# The check against the loopback HTTPS server; the page swap in the program's real window.
torvelina_teste(testes_verificacao OWN_MAIN RAPIDO SOURCES verificacao_test.cpp
                LIBS torvelina_atualizacao torvelina_servidor_teste)
if(INTERFACE_GRAFICA)
    # The web engine tests' shared main: a QApplication, no sandbox as root, a home of its own.
    torvelina_teste(testes_verificacao_navegador OWN_MAIN
                    SOURCES verificacao_navegador_test.cpp ${PROJECT_SOURCE_DIR}/tests/main_navegador.cpp
                    LIBS torvelina_shell torvelina_servidor_teste)
endif()
