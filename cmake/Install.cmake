# Installation (cmake --install), the pkg-config file, the CMake package and the Debian package.
#
#   bin/zqrp                              the command, finding the library through its RPATH
#   lib/zqrp/ZQRP_GENERIC_10.so           the library, by the name POS applications load
#   lib/zqrp/libzqrp.so                   a link to it for linkers (-lzqrp)
#   lib/pkgconfig/zqrp.pc                 pkg-config
#   lib/cmake/zqrp/                       find_package(zqrp): the imported target zqrp::zqrp
#   include/zqrp/ZQRP_*.h                 the public headers
#   include/zqrp/schemas/                 the XML Schemas of the requests and results
#   share/man/man1/zqrp.1.gz              the manual page
#   share/doc/zqrp/                       the README, copyright, changelog.gz, the examples and
#                                         the integrator's reference (reference/)
#
# The library has a folder of its own: its name has no "lib" prefix, so ldconfig would not index
# it in a common folder anyway. Everything else it uses at run time is compiled in (layouts,
# images, version strings) or comes from Debian packages (the libraries it links, the Liberation
# Mono font of the PDF receipts).
set(ZQRP_INSTALL_LIBDIR lib/zqrp)

set_target_properties(ZQRP_GENERIC_10 PROPERTIES EXPORT_NAME zqrp)
target_include_directories(ZQRP_GENERIC_10 INTERFACE
  $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/include> $<INSTALL_INTERFACE:include/zqrp>)
install(TARGETS ZQRP_GENERIC_10 EXPORT zqrp LIBRARY DESTINATION ${ZQRP_INSTALL_LIBDIR})
install(TARGETS zqrp RUNTIME DESTINATION bin)

# The link is made now, dangling in the build folder, and installed as a link.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/install)
file(CREATE_LINK ZQRP_GENERIC_10.so ${CMAKE_BINARY_DIR}/install/libzqrp.so SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/install/libzqrp.so DESTINATION ${ZQRP_INSTALL_LIBDIR})

file(GLOB ZQRP_PUBLIC_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/include/ZQRP_*.h)
install(FILES ${ZQRP_PUBLIC_HEADERS} DESTINATION include/zqrp)
# The XML Schemas of the requests and results, with the headers (zqrp validate finds them there).
install(DIRECTORY ${CMAKE_SOURCE_DIR}/schemas/ DESTINATION include/zqrp/schemas)

configure_file(${CMAKE_SOURCE_DIR}/cmake/zqrp.pc.in ${CMAKE_BINARY_DIR}/install/zqrp.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/zqrp.pc DESTINATION lib/pkgconfig)

include(CMakePackageConfigHelpers)
install(EXPORT zqrp NAMESPACE zqrp:: FILE zqrpTargets.cmake DESTINATION lib/cmake/zqrp)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/install/zqrpConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_SOURCE_DIR}/cmake/zqrpConfig.cmake
              ${CMAKE_BINARY_DIR}/install/zqrpConfigVersion.cmake DESTINATION lib/cmake/zqrp)

# The manual page and the changelog compressed as Debian wants them (gzip -9n: no name, no time,
# so that builds are reproducible); the changelog names the version and its release date.
file(STRINGS ${CMAKE_SOURCE_DIR}/resources/version.txt ZQRP_RELEASE_DATES REGEX "^\\$RELEASEDATE=")
list(GET ZQRP_RELEASE_DATES -1 ZQRP_RELEASE_DATE)
string(REGEX REPLACE "^\\$RELEASEDATE=([0-9]+)/([0-9]+)/([0-9]+).*$" "\\3-\\2-\\1" ZQRP_RELEASE_DATE
       "${ZQRP_RELEASE_DATE}")
execute_process(COMMAND env LC_ALL=C date -u -R -d ${ZQRP_RELEASE_DATE}
                OUTPUT_VARIABLE ZQRP_RELEASE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/changelog.in ${CMAKE_BINARY_DIR}/install/changelog
               @ONLY)
foreach(compressed IN ITEMS "docs/zqrp.1;zqrp.1.gz" "build:changelog;changelog.gz")
  list(GET compressed 0 source)
  list(GET compressed 1 target)
  string(REGEX REPLACE "^build:" "${CMAKE_BINARY_DIR}/install/" source "${source}")
  if(NOT IS_ABSOLUTE "${source}")
    set(source ${CMAKE_SOURCE_DIR}/${source})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  endif()
  execute_process(COMMAND gzip -9nc ${source} OUTPUT_FILE ${CMAKE_BINARY_DIR}/install/${target}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
install(FILES ${CMAKE_BINARY_DIR}/install/zqrp.1.gz DESTINATION share/man/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/cmake/debian/copyright
              ${CMAKE_BINARY_DIR}/install/changelog.gz DESTINATION share/doc/zqrp)
# The integrator's reference.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION share/doc/zqrp/reference
        FILES_MATCHING PATTERN "*.md")
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples DESTINATION share/doc/zqrp USE_SOURCE_PERMISSIONS
        FILES_MATCHING PATTERN "CMakeLists.txt" PATTERN "*.c" PATTERN "*.py" PATTERN "*.xml")

# cpack -G DEB: zqrp_VERSION_ARCH.deb, installing under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zqrp)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ZQRP contributors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fiscal-printer driver for Italian POS on receipt printers")
set(CPACK_PACKAGE_DESCRIPTION
    "ZQRP_GENERIC_10.so answers a POS application like a fiscal printer and
prints on an ordinary receipt printer (ESC/POS or text over TCP, Epson
ePOS-Print over HTTP, CUPS queues, Toshiba 4610 and serial ports). The
package holds the library, its C headers, pkg-config and CMake files, the
zqrp command (calls, a virtual printer, previews) and examples.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "ZQRP contributors <maintainers@zqrp.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
# The shared libraries come from dpkg-shlibdeps; the PDF receipts embed Liberation Mono, read from
# its Debian font file; HTTPS peers are checked against the system's certificate authorities.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ca-certificates")
include(CPack)
