# cmake -DSOURCE_DIR=<repository> [-DSTAMP=<file>] -P check_layers.cmake
#
# Fails when a source file includes a folder of a higher layer. The layers,
# lowest first:
#
#   platform (sys <- win <- com, gdi <- browser; gdi <- sim <- daded <- vavedi)
#     <- resources <- base <- video, params <- analytics <- control
#     <- host, shell (programs); tests and bench may include anything.
#
# Each folder below lists the folders its files may include besides itself.
# "platform" stands for every platform folder.

cmake_minimum_required(VERSION 3.25)

set(KY_LAYER_FOLDERS
  platform/sys platform/win platform/com platform/gdi platform/sim platform/daded
  platform/vavedi platform/browser resources base video params analytics control host shell)

set(KY_MAY_INCLUDE_platform/sys "")
set(KY_MAY_INCLUDE_platform/win platform/sys)
set(KY_MAY_INCLUDE_platform/com platform/win platform/sys)
set(KY_MAY_INCLUDE_platform/gdi platform/win platform/sys)
set(KY_MAY_INCLUDE_platform/sim platform/gdi platform/win platform/sys)
set(KY_MAY_INCLUDE_platform/daded platform/sim platform/gdi platform/win platform/sys)
set(KY_MAY_INCLUDE_platform/vavedi platform/sim platform/daded platform/gdi platform/com
    platform/win platform/sys)
set(KY_MAY_INCLUDE_platform/browser platform/com platform/gdi platform/win platform/sys)
set(KY_MAY_INCLUDE_resources platform)
set(KY_MAY_INCLUDE_base resources platform)
set(KY_MAY_INCLUDE_video base resources platform)
set(KY_MAY_INCLUDE_params base resources platform)
set(KY_MAY_INCLUDE_analytics video base resources platform)
set(KY_MAY_INCLUDE_control analytics video params base resources platform)
set(KY_MAY_INCLUDE_host resources platform)
set(KY_MAY_INCLUDE_shell platform)

# Folders an include can name: the layered ones and those nothing may include.
set(KY_KNOWN_TOP_FOLDERS platform resources base video params analytics control host shell
    tests bench)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers.cmake needs -DSOURCE_DIR=<repository>")
endif()

# The folder an include path names ("platform/win", "video", ...), or "" for
# paths outside the repository's folders (library headers, generated files).
function(ky_included_folder path out)
  string(REGEX MATCH "^([a-z_]+)/" top "${path}")
  set(folder "")
  if(top)
    set(top "${CMAKE_MATCH_1}")
    if(top STREQUAL "platform")
      string(REGEX MATCH "^platform/([a-z_]+)/" sub "${path}")
      if(sub)
        set(folder "platform/${CMAKE_MATCH_1}")
      endif()
    elseif(top IN_LIST KY_KNOWN_TOP_FOLDERS)
      set(folder "${top}")
    endif()
  endif()
  set(${out} "${folder}" PARENT_SCOPE)
endfunction()

function(ky_line_of file path out)
  file(STRINGS "${file}" lines)
  set(n 0)
  foreach(line IN LISTS lines)
    math(EXPR n "${n} + 1")
    string(FIND "${line}" "\"${path}\"" at)
    if(NOT at EQUAL -1)
      set(${out} ${n} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "?" PARENT_SCOPE)
endfunction()

set(violations "")
foreach(folder IN LISTS KY_LAYER_FOLDERS)
  set(allowed ${folder} ${KY_MAY_INCLUDE_${folder}})
  string(REPLACE ";" "/, " may "${allowed}")
  if("platform" IN_LIST allowed)
    list(APPEND allowed platform/sys platform/win platform/com platform/gdi platform/sim
         platform/daded platform/vavedi platform/browser)
  endif()
  file(GLOB_RECURSE files LIST_DIRECTORIES false
       "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(include IN LISTS includes)
      string(REGEX MATCH "\"([^\"]+)\"" quoted "${include}")
      set(path "${CMAKE_MATCH_1}")
      ky_included_folder("${path}" target)
      if(target AND NOT target IN_LIST allowed)
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
        ky_line_of("${file}" "${path}" line)
        string(APPEND violations
          "  ${shown}:${line} includes \"${path}\": ${folder}/ may include only ${may}/\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR
    "An #include points to a higher layer:\n${violations}"
    "Layers point one way: platform <- resources <- base <- video, params <- analytics "
    "<- control <- host, shell. Move the shared piece down (most often into base/) or hand "
    "the lower layer an interface (as base/control_host.h and base/connection_subscriber.h "
    "do) instead of including upward.")
endif()

if(STAMP)
  file(TOUCH "${STAMP}")
endif()
