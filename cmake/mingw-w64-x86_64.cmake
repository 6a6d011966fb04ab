# Cross build for 64-bit Windows with Debian's mingw-w64: the device link
# and its tests, and with Qt for Windows (../shared/toolchains, unpacked and
# given as CMAKE_PREFIX_PATH) the two programs and the window tests. The
# tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix thread model: GoogleTest needs std::mutex, which the win32 model
# lacks, and the shared Qt was built with it: a program of the win32 model
# would load a different libstdc++-6.dll of the same name.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Qt's folder is searched like the compiler's own: CMake looks there for Qt
# and never in the Linux system.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# zlib goes into the programs; no zlib1.dll to ship.
set(ZLIB_USE_STATIC_LIBS ON)
if(HARIX_DEVICE_ONLY)
  # One self-contained .exe: no DLLs to place beside it under Wine.
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
endif()
# With Qt the programs link the compiler's runtime DLLs, the same ones as
# Qt's DLLs (one libstdc++ in the process): they ship beside the programs,
# and Wine finds them for the tests through WINEPATH.

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
