# The Windows build of Qt 6 base (scripts/windows), as an initial cache
# (cmake -C). Shared libraries, so that a user may replace Qt's DLLs.
# Only what the program uses; the bundled copies of the third-party
# libraries instead of the system's (there is no Windows system copy).
set(CMAKE_BUILD_TYPE Release CACHE STRING "")
set(BUILD_SHARED_LIBS ON CACHE BOOL "")
set(QT_QMAKE_TARGET_MKSPEC win32-g++ CACHE STRING "")
set(QT_BUILD_EXAMPLES OFF CACHE BOOL "")
set(QT_BUILD_TESTS OFF CACHE BOOL "")
set(QT_BUILD_BENCHMARKS OFF CACHE BOOL "")

foreach(feature sql network dbus printsupport vulkan concurrent xml icu glib zstd pkg_config
                freetype jpeg
                system_zlib system_pcre2 system_doubleconversion system_harfbuzz system_freetype
                system_jpeg system_png
                # Debian's source has no 3rdparty/wintab.
                tabletevent
                # The OpenGL part of the Windows platform plugin does not build without OpenGL.
                opengl
                # qwindows.dll would miss its DirectWrite font database; GDI fonts are the default.
                directwrite3 direct2d)
  set(FEATURE_${feature} OFF CACHE BOOL "")
endforeach()
set(INPUT_opengl no CACHE STRING "")
