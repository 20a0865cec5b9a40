# Manifest fetch and downloads; the atomic replace has one file per kind of system.
target_sources(torvelina_atualizacao PRIVATE rede.cpp)
if(WIN32)
    # Plain Win32, reached through a thin Qt wrapper.
    target_sources(torvelina_atualizacao PRIVATE substituir_windows.cpp substituir_windows_qt.cpp)
else()
    target_sources(torvelina_atualizacao PRIVATE substituir_posix.cpp)
endif()
