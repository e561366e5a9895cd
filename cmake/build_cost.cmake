# Build cost. Compiling is almost all of what a build and test run costs, and
# most of a source file's compile is the system headers it includes and the
# standard library, jsoncpp and GoogleTest code it instantiates.
#
# Unity builds: every library and program compiles its sources in batches,
# one compiler run per batch, so that all of that is compiled once per batch
# (a third of the processor time of one run per file). A name that a source
# file keeps for itself (static, or in its anonymous namespace) must be
# unique in its library or program.
option(KY_UNITY "Compile each library's and program's sources in batches" ON)
set(KY_UNITY_BATCH 16 CACHE STRING "Sources compiled together in one unit (0: all of a target)")
if(KY_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${KY_UNITY_BATCH})
  # GCC takes a source file included by the batch for a header, where a
  # type that uses a file-local one would break the one-definition rule.
  add_compile_options($<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wno-subobject-linkage>)
endif()

# The linker: lld links the sanitizers' large programs in half the time of
# the system's default one.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld KY_HAVE_LLD)
if(KY_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Precompiled headers: jsoncpp and the standard library are compiled once per
# configuration for all our libraries (they share one precompiled header, as
# they share their flags), and once more, with GoogleTest, for the test
# programs (tests/CMakeLists.txt). Off by default when a compiler cache is in
# use: ccache does not cache compiles that use a precompiled header unless
# told to, and for rebuilds the cache gains more.
if(CMAKE_CXX_COMPILER_LAUNCHER)
  set(KY_PCH_DEFAULT OFF)
else()
  set(KY_PCH_DEFAULT ON)
endif()
option(KY_PCH "Precompile the heavy system headers" ${KY_PCH_DEFAULT})

set(KY_PCH_HEADERS <json/json.h> <algorithm> <atomic> <chrono> <condition_variable> <cstdint>
  <cstring> <deque> <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <set>
  <sstream> <string> <thread> <unordered_map> <utility> <vector>)

# Every library of the project with two or more sources and no precompiled
# header of its own takes the shared one; runs once all targets exist.
function(ky_precompile_libraries)
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(NOT type MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$" OR target STREQUAL ky_pch)
        continue()
      endif()
      # clang refuses a precompiled header made with other visibility or
      # position-independence flags.
      set(same TRUE)
      foreach(property CXX_VISIBILITY_PRESET VISIBILITY_INLINES_HIDDEN POSITION_INDEPENDENT_CODE)
        get_target_property(mine ${target} ${property})
        get_target_property(shared ky_pch ${property})
        if(NOT "${mine}" STREQUAL "${shared}")
          set(same FALSE)
        endif()
      endforeach()
      if(NOT same)
        continue()
      endif()
      get_target_property(own ${target} PRECOMPILE_HEADERS)
      get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
      get_target_property(sources ${target} SOURCES)
      list(FILTER sources INCLUDE REGEX "\\.cpp$")
      list(LENGTH sources count)
      if(NOT own AND NOT reused AND count GREATER 1)
        target_precompile_headers(${target} REUSE_FROM ky_pch)
      endif()
    endforeach()
  endwhile()
endfunction()

if(KY_PCH)
  # Written once: a file written again at every configure is compiled again.
  if(NOT EXISTS ${CMAKE_BINARY_DIR}/ky_pch.cpp)
    file(WRITE ${CMAKE_BINARY_DIR}/ky_pch.cpp "")
  endif()
  add_library(ky_pch OBJECT ${CMAKE_BINARY_DIR}/ky_pch.cpp)
  target_link_libraries(ky_pch PRIVATE PkgConfig::JSONCPP)
  target_precompile_headers(ky_pch PRIVATE ${KY_PCH_HEADERS})
  # As most of our libraries are built.
  set_target_properties(ky_pch PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    POSITION_INDEPENDENT_CODE ON)
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL ky_precompile_libraries)
endif()
