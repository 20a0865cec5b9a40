# Start-up time and memory of the program against a bare web-engine window (run by hand; see
# the top of inicio.cpp).
add_executable(bench_inicio_torvelina ${CMAKE_CURRENT_LIST_DIR}/inicio_torvelina.cpp)
target_link_libraries(bench_inicio_torvelina PRIVATE torvelina_shell)
add_executable(bench_inicio_simples ${CMAKE_CURRENT_LIST_DIR}/inicio_simples.cpp)
target_link_libraries(bench_inicio_simples PRIVATE Qt6::Widgets Qt6::WebEngineWidgets)
add_executable(bench_inicio ${CMAKE_CURRENT_LIST_DIR}/inicio.cpp)
target_link_libraries(bench_inicio PRIVATE Qt6::Core)
add_dependencies(bench_inicio bench_inicio_torvelina bench_inicio_simples)
target_compile_definitions(bench_inicio PRIVATE
    BENCH_TORVELINA="$<TARGET_FILE:bench_inicio_torvelina>"
    BENCH_SIMPLES="$<TARGET_FILE:bench_inicio_simples>")
