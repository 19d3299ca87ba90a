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
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/ ${CMAKE_SOURCE_DIR}/platform/include/
  DESTINATION ${RIVO_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h")
install(EXPORT rivo_utilsTargets
  NAMESPACE rivo_utils::
  DESTINATION ${RIVO_INSTALL_CMAKEDIR})

configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/rivo_utilsConfig.cmake.in
  ${CMAKE_BINARY_DIR}/rivo_utilsConfig.cmake
  INSTALL_DESTINATION ${RIVO_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/rivo_utilsConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/rivo_utilsConfig.cmake
  ${CMAKE_BINARY_DIR}/rivo_utilsConfigVersion.cmake
  DESTINATION ${RIVO_INSTALL_CMAKEDIR})

configure_file(${CMAKE_SOURCE_DIR}/cmake/rivo_utils.pc.in
  ${CMAKE_BINARY_DIR}/rivo_utils.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/rivo_utils.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
