# hidapi for Windows (scripts/windows), as an initial cache (cmake -C):
# the shared library alone.
set(CMAKE_BUILD_TYPE Release CACHE STRING "")
set(BUILD_SHARED_LIBS ON CACHE BOOL "")
set(HIDAPI_BUILD_HIDTEST OFF CACHE BOOL "")
