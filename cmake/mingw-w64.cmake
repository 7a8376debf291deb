# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (posix threads:
# Qt needs std::thread). Used for Qt itself and, through Qt's qt-cmake, for the
# program.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(qf_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${qf_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${qf_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${qf_mingw}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${qf_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
