# Manifest fetch and downloads; the atomic replace has one file per kind of system.
target_sources(torvelina_atualizacao PRIVATE rede.cpp)
if(WIN32)
    target_sources(torvelina_atualizacao PRIVATE substituir_windows.cpp)
else()
    target_sources(torvelina_atualizacao PRIVATE substituir_posix.cpp)
endif()
