# A second start while the program runs: time until the running window is back, against a bare
# Qt program's start (run by hand; see the top of segunda_abertura.cpp).
add_executable(bench_segunda_abertura ${CMAKE_CURRENT_LIST_DIR}/segunda_abertura.cpp)
target_link_libraries(bench_segunda_abertura PRIVATE torvelina_shell)
add_executable(bench_programa_vazio ${CMAKE_CURRENT_LIST_DIR}/programa_vazio.cpp)
target_link_libraries(bench_programa_vazio PRIVATE Qt6::Widgets)
add_dependencies(bench_segunda_abertura torvelina bench_programa_vazio)
target_compile_definitions(bench_segunda_abertura PRIVATE
    BENCH_TORVELINA="$<TARGET_FILE:torvelina>"
    BENCH_VAZIO="$<TARGET_FILE:bench_programa_vazio>")
