# Tests for the update check, its decision and the installer's start.
torvelina_teste(testes_verificacao_decisao SOURCES verificacao_decisao_test.cpp
                LIBS torvelina_atualizacao)

# The Windows installer code never builds here, so it is compiled with the Windows cross
# compiler to keep it from rotting (once: not again in the sanitizers' build).
find_program(MINGW_CXX x86_64-w64-mingw32-g++)
if(MINGW_CXX AND NOT SANITIZADORES)
    foreach(fonte instalador_windows instalador_linha)
        add_test(NAME compila_windows_${fonte}
                 COMMAND ${MINGW_CXX} -std=c++20 -Wall -Wextra -Werror -c
                         -I${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/update/${fonte}.cpp
                         -o ${CMAKE_CURRENT_BINARY_DIR}/${fonte}_windows.o)
    endforeach()
endif()

# The check against the loopback HTTPS server; the page swap in the program's real window.
if(TARGET torvelina_servidor_teste)
    torvelina_teste(testes_verificacao OWN_MAIN SOURCES verificacao_test.cpp
                    LIBS torvelina_atualizacao torvelina_servidor_teste)
    if(INTERFACE_GRAFICA)
        # The web engine tests' shared main: a QApplication, no sandbox as root, a home of its own.
        torvelina_teste(testes_verificacao_navegador OWN_MAIN
                        SOURCES verificacao_navegador_test.cpp ${PROJECT_SOURCE_DIR}/tests/main_navegador.cpp
                        LIBS torvelina_shell torvelina_servidor_teste)
    endif()
endif()
