# Install layout: headers under <prefix>/include/rivo_utils/, the two
# libraries, a CMake package (rivo_utils::rivo_utils, rivo_utils::platform)
# and rivo_utils.pc.
include(CMakePackageConfigHelpers)

set(RIVO_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/rivo_utils)
set(RIVO_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/rivo_utils)

install(TARGETS rivo_platform rivo_utils EXPORT rivo_utilsTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/
  DESTINATION ${RIVO_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h")
if(RIVO_UTILS_PLATFORM STREQUAL "standin")
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/include/
    DESTINATION ${RIVO_INSTALL_INCLUDEDIR}
    FILES_MATCHING PATTERN "*.h")
  set(RIVO_PC_PLATFORM_CFLAGS "")
  set(RIVO_PC_PLATFORM_LIBS "")
else()
  # Only the two headers of what the machine lacks; <utils/...> and the log
  # are the platform's own, found by consumers where the build found them.
  foreach(_header ${RIVO_PLATFORM_SYSTEM_HEADERS})
    get_filename_component(_dir ${_header} DIRECTORY)
    install(FILES ${PROJECT_SOURCE_DIR}/platform/include/${_header}
      DESTINATION ${RIVO_INSTALL_INCLUDEDIR}/${_dir})
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/RivoSystemPlatform.cmake
    DESTINATION ${RIVO_INSTALL_CMAKEDIR})
  set(RIVO_PC_PLATFORM_CFLAGS " -isystem ${RIVO_ANDROID_INCLUDE_DIR}")
  set(RIVO_PC_PLATFORM_LIBS
    " -L${RIVO_ANDROID_LIBRARY_DIR} -Wl,-rpath,${RIVO_ANDROID_LIBRARY_DIR} -lutils -llog")
endif()
install(EXPORT rivo_utilsTargets
  NAMESPACE rivo_utils::
  DESTINATION ${RIVO_INSTALL_CMAKEDIR})

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/rivo_utilsConfig.cmake.in
  ${PROJECT_BINARY_DIR}/rivo_utilsConfig.cmake
  INSTALL_DESTINATION ${RIVO_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/rivo_utilsConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/rivo_utilsConfig.cmake
  ${PROJECT_BINARY_DIR}/rivo_utilsConfigVersion.cmake
  DESTINATION ${RIVO_INSTALL_CMAKEDIR})

# rivo_utils.pc finds the prefix from its own place (pkg-config's
# ${pcfiledir}), so it holds for whatever prefix `cmake --install --prefix`
# is given and for an installed tree that is moved.
set(_rivo_pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${_rivo_pc_dir}")
  set(RIVO_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH _rivo_pc_up "/_/${_rivo_pc_dir}" "/_")
  string(REGEX REPLACE "/$" "" _rivo_pc_up "${_rivo_pc_up}")
  set(RIVO_PC_PREFIX "\${pcfiledir}/${_rivo_pc_up}")
endif()
# A build with libc++ hands its consumers -stdlib=libc++ for compiling and
# linking (the CMake package through rivo_utils::platform).
if(RIVO_WITH_LIBCXX)
  set(RIVO_PC_CXX_FLAGS " -stdlib=libc++")
else()
  set(RIVO_PC_CXX_FLAGS "")
endif()
foreach(_dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${_dir}}")
    set(RIVO_PC_${_dir} "${CMAKE_INSTALL_${_dir}}")
  else()
    set(RIVO_PC_${_dir} "\${prefix}/${CMAKE_INSTALL_${_dir}}")
  endif()
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/rivo_utils.pc.in
  ${PROJECT_BINARY_DIR}/rivo_utils.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/rivo_utils.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
