# The platform's own utility library and log, as installed on the machine
# (Debian: android-libutils-dev, android-liblog-dev,
# android-platform-system-core-headers). Used by the build with
# RIVO_UTILS_PLATFORM=system and by the installed CMake package built that way.
#
# RIVO_UTILS_PLATFORM_ROOT, when set, is searched first: a prefix (holding
# include/android and lib/<arch>/android) or the include and library folders
# themselves.
#
# Defines the imported targets
#   rivo_utils::android_utils  libutils; its include folder holds <utils/...>,
#                              <android/log.h>, <log/log.h>, <system/graphics.h>
#   rivo_utils::android_log    liblog
# and RIVO_ANDROID_INCLUDE_DIR, RIVO_ANDROID_UTILS_LIBRARY,
# RIVO_ANDROID_LOG_LIBRARY. Stops with an error naming the missing package.
if(TARGET rivo_utils::android_utils)
  return()
endif()

set(_rivo_android_roots ${RIVO_UTILS_PLATFORM_ROOT} ${RIVO_ANDROID_HINTS})
find_path(RIVO_ANDROID_INCLUDE_DIR utils/String8.h
  HINTS ${_rivo_android_roots}
  PATH_SUFFIXES include/android android)
find_library(RIVO_ANDROID_UTILS_LIBRARY utils
  HINTS ${_rivo_android_roots}
  PATH_SUFFIXES lib/${CMAKE_LIBRARY_ARCHITECTURE}/android lib/android android
  NO_CMAKE_SYSTEM_PATH)
find_library(RIVO_ANDROID_LOG_LIBRARY log
  HINTS ${_rivo_android_roots}
  PATH_SUFFIXES lib/${CMAKE_LIBRARY_ARCHITECTURE}/android lib/android android
  NO_CMAKE_SYSTEM_PATH)
# The Debian layout: the libraries in an android folder of the multiarch
# library folder, found when no hint is given.
foreach(_lib UTILS LOG)
  if(NOT RIVO_ANDROID_${_lib}_LIBRARY)
    string(TOLOWER ${_lib} _name)
    unset(RIVO_ANDROID_${_lib}_LIBRARY CACHE)
    find_library(RIVO_ANDROID_${_lib}_LIBRARY ${_name}
      PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/android /usr/lib/android
      NO_DEFAULT_PATH)
  endif()
endforeach()

set(_rivo_android_missing "")
if(NOT RIVO_ANDROID_INCLUDE_DIR OR NOT EXISTS ${RIVO_ANDROID_INCLUDE_DIR}/utils/String16.h)
  list(APPEND _rivo_android_missing android-libutils-dev)
endif()
if(NOT RIVO_ANDROID_INCLUDE_DIR OR NOT EXISTS ${RIVO_ANDROID_INCLUDE_DIR}/android/log.h)
  list(APPEND _rivo_android_missing android-liblog-dev)
endif()
if(NOT RIVO_ANDROID_INCLUDE_DIR OR NOT EXISTS ${RIVO_ANDROID_INCLUDE_DIR}/system/graphics.h)
  list(APPEND _rivo_android_missing android-platform-system-core-headers)
endif()
if(NOT RIVO_ANDROID_UTILS_LIBRARY)
  list(APPEND _rivo_android_missing "libutils (android-libutils-dev)")
endif()
if(NOT RIVO_ANDROID_LOG_LIBRARY)
  list(APPEND _rivo_android_missing "liblog (android-liblog-dev)")
endif()
if(_rivo_android_missing)
  list(REMOVE_DUPLICATES _rivo_android_missing)
  list(JOIN _rivo_android_missing ", " _rivo_android_missing)
  message(FATAL_ERROR "RIVO_UTILS_PLATFORM=system: not found: ${_rivo_android_missing}. "
    "Install the packages or point RIVO_UTILS_PLATFORM_ROOT at the platform's headers and "
    "libraries.")
endif()

get_filename_component(RIVO_ANDROID_LIBRARY_DIR ${RIVO_ANDROID_UTILS_LIBRARY} DIRECTORY)
add_library(rivo_utils::android_log SHARED IMPORTED)
set_target_properties(rivo_utils::android_log PROPERTIES
  IMPORTED_LOCATION ${RIVO_ANDROID_LOG_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${RIVO_ANDROID_INCLUDE_DIR})
add_library(rivo_utils::android_utils SHARED IMPORTED)
set_target_properties(rivo_utils::android_utils PROPERTIES
  IMPORTED_LOCATION ${RIVO_ANDROID_UTILS_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${RIVO_ANDROID_INCLUDE_DIR}
  INTERFACE_LINK_LIBRARIES rivo_utils::android_log)
