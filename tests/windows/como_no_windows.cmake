# Read right after project() in the Windows configure of the compile check: what Qt for Windows
# and the dependencies' Windows packages give a build, which Debian's Linux packages cannot.

# Qt's Windows targets define these for everything that links them.
add_compile_definitions(UNICODE _UNICODE)

# Debian keeps the libraries' headers in /usr/include beside the C library's, which must not
# shadow mingw's own: the Windows compile sees only these entries of it.
set(entradas_usr_include nlohmann sodium sodium.h)
set(pasta_cabecalhos ${CMAKE_BINARY_DIR}/cabecalhos_bibliotecas)
file(REMOVE_RECURSE ${pasta_cabecalhos})
file(MAKE_DIRECTORY ${pasta_cabecalhos})
foreach(entrada IN LISTS entradas_usr_include)
    if(NOT EXISTS /usr/include/${entrada})
        message(FATAL_ERROR "/usr/include/${entrada} is missing: install the build's dependencies "
                            "(scripts/instalar-dependencias.sh)")
    endif()
    file(CREATE_LINK /usr/include/${entrada} ${pasta_cabecalhos}/${entrada} SYMBOLIC)
endforeach()
include_directories(SYSTEM ${pasta_cabecalhos})

# Once every folder is read: the imported targets of Debian's packages lose /usr/include, and
# their shared libraries get the import library that Windows linking asks for (never linked here).
function(_torvelina_alvos_como_no_windows pasta)
    get_directory_property(alvos DIRECTORY ${pasta} IMPORTED_TARGETS)
    foreach(alvo IN LISTS alvos)
        foreach(propriedade INTERFACE_INCLUDE_DIRECTORIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES)
            get_target_property(pastas ${alvo} ${propriedade})
            if(pastas)
                list(REMOVE_ITEM pastas /usr/include)
                set_target_properties(${alvo} PROPERTIES ${propriedade} "${pastas}")
            endif()
        endforeach()
        get_target_property(tipo ${alvo} TYPE)
        if(tipo STREQUAL "SHARED_LIBRARY")
            get_target_property(configuracoes ${alvo} IMPORTED_CONFIGURATIONS)
            set_target_properties(${alvo} PROPERTIES IMPORTED_IMPLIB nenhuma.lib)
            foreach(configuracao IN LISTS configuracoes)
                set_target_properties(${alvo} PROPERTIES IMPORTED_IMPLIB_${configuracao} nenhuma.lib)
            endforeach()
        endif()
    endforeach()
    get_directory_property(subpastas DIRECTORY ${pasta} SUBDIRECTORIES)
    foreach(subpasta IN LISTS subpastas)
        _torvelina_alvos_como_no_windows(${subpasta})
    endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR}
               CALL _torvelina_alvos_como_no_windows ${CMAKE_SOURCE_DIR})
