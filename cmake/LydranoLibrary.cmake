# Our libraries and the include roots they export.
#
# Every header of ours is named by its path from the source root
# ("hid/link/Exchange.h"), the same spelling everywhere. There is no global
# include path: each target gets an include root of its own, a folder in the
# build tree that holds a link to each header listed among the target's
# sources, under that same path, and nothing else. A library passes its root
# on to whatever links it, so a target finds exactly the headers of what it
# links: one that includes a header of a library it does not link fails to
# compile, which keeps the dependencies written down where they are.

# lydrano_include_root(TARGET)
# Gives TARGET its include root: PUBLIC for a library (INTERFACE for a
# header-only one), PRIVATE for a program or a test. The links are made at
# the end of TARGET's CMakeLists, so that headers added there later with
# target_sources are in it too; the root is made anew at every configure,
# so a header taken out of the list is gone from it. Where the file system
# cannot link (Windows without the right to), copies stand in, as new as the
# last configure.
function(lydrano_include_root target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  elseif(type STREQUAL "EXECUTABLE")
    set(scope PRIVATE)
  else()
    set(scope PUBLIC)
  endif()
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  target_include_directories(${target} ${scope} ${root})
  # Evaluated now: a deferred call's own arguments are read only when it runs.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _lydrano_link_headers [[${target}]] [[${root}]])")
endfunction()

function(_lydrano_link_headers target root)
  get_target_property(sources ${target} SOURCES)
  if(NOT sources)
    return()
  endif()
  get_target_property(dir ${target} SOURCE_DIR)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.h$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE header)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${header} NORMALIZE inside)
    if(NOT inside)
      continue() # generated in the build tree: the target's own autogen folder has it
    endif()
    cmake_path(RELATIVE_PATH header BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE name)
    cmake_path(GET name PARENT_PATH parent)
    file(MAKE_DIRECTORY ${root}/${parent})
    file(CREATE_LINK ${header} ${root}/${name} SYMBOLIC COPY_ON_ERROR)
  endforeach()
endfunction()

# lydrano_add_library(NAME [STATIC|INTERFACE] SOURCES...)
# Library lydrano_NAME, linked by its alias lydrano::NAME only, built with our
# warnings, with its include root (above). Its dependencies are linked after
# it by the caller: PUBLIC those its headers need, PRIVATE the rest.
function(lydrano_add_library name kind)
  set(target lydrano_${name})
  add_library(${target} ${kind} ${ARGN})
  add_library(lydrano::${name} ALIAS ${target})
  if(NOT kind STREQUAL "INTERFACE")
    target_link_libraries(${target} PRIVATE lydrano::warnings)
  endif()
  lydrano_include_root(${target})
endfunction()
