# The update check, its decision, the download's progress, the page's signature and the
# installer's start.
target_sources(torvelina_atualizacao PRIVATE verificar.cpp decisao.cpp progresso.cpp
                                             assinatura_pagina.cpp instalador.cpp
                                             instalador_linha.cpp)
if(WIN32)
    # Authenticode check and process start in plain Win32.
    target_sources(torvelina_atualizacao PRIVATE instalador_windows.cpp instalador_windows_qt.cpp)
    target_link_libraries(torvelina_atualizacao PRIVATE wintrust crypt32)
else()
    target_sources(torvelina_atualizacao PRIVATE instalador_outros.cpp)
endif()
