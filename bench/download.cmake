# Download throughput against curl, with and without the progress window, and peak memory
# (Linux only): bench/download_bench.cpp.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    add_executable(bench_download ${CMAKE_CURRENT_LIST_DIR}/download_bench.cpp)
    target_link_libraries(bench_download PRIVATE torvelina_shell torvelina_servidor_teste)
endif()
