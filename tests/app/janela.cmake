# Tests of the window, startup and exit: a real web engine under a display (Xvfb in the tests).
torvelina_teste(testes_janela OWN_MAIN
    SOURCES ${PROJECT_SOURCE_DIR}/tests/main_navegador.cpp janela_apoio.cpp janela_inicio_test.cpp janela_armazenamento_test.cpp
            janela_principal_test.cpp janela_fim_sessao_test.cpp
    LIBS torvelina_shell Qt6::Test)
# The page back after a crash, and the notice on a nearly full disk (a file system the test
# mounts).
target_sources(testes_janela PRIVATE janela_reabertura_test.cpp janela_disco_test.cpp)
# One program per data folder: processes stopped, killed and inspected as POSIX systems allow.
if(UNIX)
    target_sources(testes_janela PRIVATE janela_instancia_test.cpp)
endif()
# The window's icon as the X11 window manager reads it (xprop, from x11-utils).
if(UNIX AND NOT APPLE)
    target_sources(testes_janela PRIVATE janela_icone_test.cpp)
    target_compile_definitions(testes_janela PRIVATE
        PASTA_DESENHOS="$<TARGET_PROPERTY:torvelina_icone,PASTA_DESENHOS>")
endif()
# The restart tests run the program itself.
add_dependencies(testes_janela torvelina)
target_compile_definitions(testes_janela PRIVATE CAMINHO_TORVELINA="$<TARGET_FILE:torvelina>")
# The window as a desktop program: language, menu, the page's dialogs and printing.
torvelina_teste(testes_vista_programa OWN_MAIN
    SOURCES ${PROJECT_SOURCE_DIR}/tests/main_navegador.cpp janela_apoio.cpp vista_programa_test.cpp
    LIBS torvelina_shell Qt6::Test)
