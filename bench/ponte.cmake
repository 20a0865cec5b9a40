# Benchmarks of the page bridge.
add_executable(ponte_base64 ${CMAKE_CURRENT_LIST_DIR}/ponte_base64.cpp)
target_link_libraries(ponte_base64 PRIVATE torvelina_ponte)
