# Benchmarks of the page bridge.
add_executable(ponte_base64 ${CMAKE_CURRENT_LIST_DIR}/ponte_base64.cpp)
target_link_libraries(ponte_base64 PRIVATE torvelina_ponte)

# The page's round trips with the real web engine; memory is read from /proc, so Linux only.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    add_executable(ponte_pagina ${CMAKE_CURRENT_LIST_DIR}/ponte_pagina.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/ponte_memoria_linux.cpp)
    target_link_libraries(ponte_pagina PRIVATE torvelina_ponte Qt6::Widgets Qt6::WebEngineWidgets
                                               Qt6::Test)
endif()
