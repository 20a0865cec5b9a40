# A Windows configure of this tree for the compile check (tests/windows/): mingw-w64's g++ in its
# posix-threads flavour (std::mutex and std::thread, as MSVC has) and windres, with Debian's Qt 6
# headers and host tools. It only describes the Windows build; nothing made with it is linked.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
# moc and Qt's other build tools run on this machine.
set(QT_HOST_PATH /usr)
set(CMAKE_PROJECT_torvelina_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/como_no_windows.cmake)
