# Checks that the srcs of the module MODULE in Android.bp are the C and C++
# sources of the CMake target TARGET.
#   cmake -DANDROID_BP=<Android.bp> -DMODULE=librivo_utils -DTARGET=rivo_utils
#         -DCMAKE_SOURCES=<file> -DSOURCE_DIR=<dir> -P CheckAndroidBp.cmake
# CMAKE_SOURCES holds the target's SOURCES, one a line, absolute or relative
# to SOURCE_DIR (written at configure time, so this follows the CMake list
# wherever its files move). Fails naming every file that only one side lists.
foreach(_var ANDROID_BP MODULE TARGET CMAKE_SOURCES SOURCE_DIR)
  if(NOT DEFINED ${_var})
    message(FATAL_ERROR "CheckAndroidBp.cmake: -D${_var}=... is required")
  endif()
endforeach()

# The CMake side: C and C++ sources only, as paths relative to SOURCE_DIR.
file(STRINGS ${CMAKE_SOURCES} _cmake_lines)
set(_cmake_srcs "")
foreach(_src ${_cmake_lines})
  if(NOT _src MATCHES "\\.(c|cc|cpp|cxx)$")
    continue()
  endif()
  if(IS_ABSOLUTE ${_src})
    file(RELATIVE_PATH _src ${SOURCE_DIR} ${_src})
  endif()
  list(APPEND _cmake_srcs ${_src})
endforeach()

# The Android.bp side: the quoted entries of srcs in the module.
file(READ ${ANDROID_BP} _bp)
string(REGEX REPLACE "//[^\n]*" "" _bp "${_bp}")
string(FIND "${_bp}" "name: \"${MODULE}\"" _name_at)
if(_name_at LESS 0)
  message(FATAL_ERROR "${ANDROID_BP}: no module named \"${MODULE}\"")
endif()
string(SUBSTRING "${_bp}" ${_name_at} -1 _module)
if(NOT _module MATCHES "srcs[ \t\n]*:[ \t\n]*\\[([^]]*)\\]")
  message(FATAL_ERROR "${ANDROID_BP}: the ${MODULE} module has no srcs: [...] list")
endif()
string(REGEX MATCHALL "\"[^\"]*\"" _quoted "${CMAKE_MATCH_1}")
set(_bp_srcs "")
foreach(_src ${_quoted})
  string(REPLACE "\"" "" _src ${_src})
  list(APPEND _bp_srcs ${_src})
endforeach()

set(_only_cmake ${_cmake_srcs})
list(REMOVE_ITEM _only_cmake ${_bp_srcs} "")
set(_only_bp ${_bp_srcs})
list(REMOVE_ITEM _only_bp ${_cmake_srcs} "")
if(_only_cmake OR _only_bp)
  string(REPLACE ";" "\n  " _only_cmake "${_only_cmake}")
  string(REPLACE ";" "\n  " _only_bp "${_only_bp}")
  message(FATAL_ERROR "Android.bp and CMakeLists.txt list different sources of ${MODULE}.\n"
    "Only in the CMake target ${TARGET} (add to srcs in Android.bp):\n  ${_only_cmake}\n"
    "Only in Android.bp (remove there, or add to the CMake target):\n  ${_only_bp}")
endif()
list(LENGTH _bp_srcs _count)
message(STATUS "Android.bp's ${MODULE} lists the same ${_count} sources as the CMake target ${TARGET}")
