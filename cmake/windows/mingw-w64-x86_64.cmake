# Cross-building for 64-bit Windows with Debian's MinGW-w64 (the posix
# thread model: std::thread and std::mutex need it). Used for Qt, for hidapi
# and for the project itself; LYDRANO_WINDOWS_PREFIX, where set, is the
# folder the Windows Qt and hidapi are installed in (scripts/windows).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_AR ${triple}-ar)
set(CMAKE_RANLIB ${triple}-ranlib)

# Headers and libraries of the target only from the MinGW root and the
# Windows prefix; programs (moc, uic, rcc come from the host's Qt) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
if(DEFINED ENV{LYDRANO_WINDOWS_PREFIX})
  list(APPEND CMAKE_FIND_ROOT_PATH $ENV{LYDRANO_WINDOWS_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Qt's host tools are the host's own (qt6-base-dev-tools).
set(QT_HOST_PATH /usr CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
