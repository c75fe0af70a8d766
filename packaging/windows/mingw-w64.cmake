# Cross-builds for 64-bit Windows with Debian's mingw-w64 (the posix thread
# variant: std::thread and std::mutex need it). scripts/build-windows passes
# the folders it built the libraries and Qt into through the environment,
# which CMake's own test builds inherit too:
#   TONVELK_WINDOWS_PREFIX  the sound libraries (static, with their .pc files)
#   TONVELK_WINDOWS_QT      Qt for mingw (static), if the window is built
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
foreach(root IN ITEMS "$ENV{TONVELK_WINDOWS_PREFIX}" "$ENV{TONVELK_WINDOWS_QT}")
  if(root)
    list(APPEND CMAKE_FIND_ROOT_PATH "${root}")
    list(APPEND CMAKE_PREFIX_PATH "${root}")
  endif()
endforeach()
# Programs run on this machine; libraries, headers and packages are Windows'.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No runtime DLLs to ship: libstdc++, libgcc and winpthread linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
