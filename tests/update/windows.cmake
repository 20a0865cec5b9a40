# The plain Win32 code of update/ (the installer's start, the Authenticode check, the file
# replacement) built with the Windows cross compiler and run under Wine, with a stand-in installer
# and executables signed when the test runs. A Linux build machine runs it; on Windows the same
# code runs for real in the program.
if(CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux")
    find_program(MINGW_CXX x86_64-w64-mingw32-g++ REQUIRED)
    # The driver runs these from PATH; looked for here so that a machine without them (see
    # scripts/instalar-dependencias.sh) fails when configuring, not halfway through the tests.
    find_program(WINE wine REQUIRED)
    find_program(WINESERVER wineserver REQUIRED)
    find_program(OSSLSIGNCODE osslsigncode REQUIRED)
    find_program(OPENSSL openssl REQUIRED)

    set(pasta_windows ${CMAKE_CURRENT_BINARY_DIR}/windows)
    set(fontes_windows
        ${PROJECT_SOURCE_DIR}/update/instalador_windows.cpp
        ${PROJECT_SOURCE_DIR}/update/instalador_linha.cpp
        ${PROJECT_SOURCE_DIR}/update/substituir_windows.cpp
        ${PROJECT_SOURCE_DIR}/update/erros_windows.cpp)
    set(cabecalhos_windows
        ${PROJECT_SOURCE_DIR}/update/instalador_windows.h
        ${PROJECT_SOURCE_DIR}/update/instalador_linha.h
        ${PROJECT_SOURCE_DIR}/update/substituir_windows.h
        ${PROJECT_SOURCE_DIR}/update/erros_windows.h)
    # Static, so that the programs need no DLL beside them in the Wine prefix.
    set(opcoes_mingw -std=c++20 -O1 -Wall -Wextra -Werror -municode -static)
    add_custom_command(
        OUTPUT ${pasta_windows}/testes_windows.exe
        COMMAND ${CMAKE_COMMAND} -E make_directory ${pasta_windows}
        COMMAND ${MINGW_CXX} ${opcoes_mingw} -I${PROJECT_SOURCE_DIR}
                ${CMAKE_CURRENT_LIST_DIR}/windows/testes_windows.cpp ${fontes_windows}
                -lwintrust -lcrypt32 -o ${pasta_windows}/testes_windows.exe
        DEPENDS ${CMAKE_CURRENT_LIST_DIR}/windows/testes_windows.cpp ${fontes_windows}
                ${cabecalhos_windows} ${CMAKE_CURRENT_LIST_DIR}/windows/marca_imagem.h
        COMMENT "Windows test program (mingw-w64)")
    add_custom_command(
        OUTPUT ${pasta_windows}/instalador_substituto.exe
        COMMAND ${CMAKE_COMMAND} -E make_directory ${pasta_windows}
        COMMAND ${MINGW_CXX} ${opcoes_mingw} -I${PROJECT_SOURCE_DIR}
                ${CMAKE_CURRENT_LIST_DIR}/windows/instalador_substituto.cpp
                -o ${pasta_windows}/instalador_substituto.exe
        DEPENDS ${CMAKE_CURRENT_LIST_DIR}/windows/instalador_substituto.cpp
                ${CMAKE_CURRENT_LIST_DIR}/windows/marca_imagem.h
        COMMENT "Stand-in installer (mingw-w64)")
    add_custom_target(testes_windows ALL DEPENDS ${pasta_windows}/testes_windows.exe
                                                 ${pasta_windows}/instalador_substituto.exe)
    add_test(NAME windows_no_wine
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/windows/no_wine.sh ${pasta_windows})
    set_tests_properties(windows_no_wine PROPERTIES TIMEOUT 600)
endif()
