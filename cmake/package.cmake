# Install rules and the Debian package: quillon and its manual page, under
# /usr in the package. `cpack -G DEB` in the build directory makes the .deb.
include(GNUInstallDirs)
install(TARGETS quillon RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/man/quillon.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(QUILLON_PACKAGE_CONTACT "quillon maintainers <maintainers@quillon.invalid>" CACHE STRING
    "Maintainer named in the Debian package")

set(CPACK_PACKAGE_NAME quillon)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${QUILLON_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "cross assembler for MIPS R4000-family code, writing N64 ROM images")
set(CPACK_PACKAGE_DESCRIPTION
    "quillon assembles one source file of MIPS R4000-family assembly, with\n"
    "the sources and binary files it includes, into a Nintendo 64 cartridge\n"
    "image: an optional 64-byte cartridge header and the body, big-endian or\n"
    "byte-swapped. It can fill the header's checksum words and write a symbol\n"
    "file, a listing and a Make dependency file.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUILLON_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The package's dependencies are read from the binary where the tools for it
# (dpkg-shlibdeps from dpkg-dev, and file) are at hand; else the C library.
find_program(QUILLON_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(QUILLON_FILE_COMMAND file)
if(QUILLON_DPKG_SHLIBDEPS AND QUILLON_FILE_COMMAND)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS libc6)
endif()
include(CPack)
