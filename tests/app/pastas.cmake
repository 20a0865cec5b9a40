# The data folders and the local channel's place; the installation of the page at start.
torvelina_teste(testes_pastas SOURCES pastas_test.cpp LIBS torvelina_shell)
target_compile_definitions(testes_pastas PRIVATE
    DIR_RECURSOS_FONTE="${PROJECT_SOURCE_DIR}/resources")
# Where the local channel between two starts lies (POSIX systems).
if(UNIX)
    target_sources(testes_pastas PRIVATE canal_local_test.cpp)
endif()
torvelina_teste(testes_pagina SOURCES pagina_test.cpp LIBS torvelina_shell)
target_compile_definitions(testes_pagina PRIVATE
    DIR_RECURSOS_FONTE="${PROJECT_SOURCE_DIR}/resources")
