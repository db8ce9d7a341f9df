# What `cmake --install` puts in a prefix, how hosts find it (the CMake
# package Kelvo and kelvo.pc), and the packages CPack makes of it: a Debian
# package from the Linux build, a zip from the Windows build.
#
#   <prefix>/include/kelvo.h                  the public header
#   <prefix>/include/kelvo/version.h          its version macros
#   <prefix>/include/kelvo/cstring.h          GetHardwareID and CString (C++)
#   <prefix>/include/kelvo/afx_string.h ...   CString and what it needs
#   <prefix>/lib/libkelvo.so.1 ...            Linux: the library, its MFC-style
#                                             layer and its platform stand-in
#   <prefix>/bin/Kelvo.dll, kelvomfc.dll      Windows, with lib/libKelvo.dll.a,
#                                             lib/libkelvomfc.dll.a (mingw),
#                                             lib/kelvo.lib (MSVC), lib/kelvo.def
#   <prefix>/bin/kelvo-id                     and share/man/man1/kelvo-id.1
#   <prefix>/share/doc/kelvo/                 README.md; on Linux copyright and
#                                             changelog.gz, in the zip LICENSE
#   <prefix>/lib/cmake/Kelvo/                 find_package(Kelvo): Kelvo::kelvo
#   <prefix>/lib/pkgconfig/kelvo.pc           pkg-config --cflags --libs kelvo (C)
#   <prefix>/lib/pkgconfig/kelvo++.pc         ... kelvo++ (C++: also kelvomfc)
#
# (lib is lib/<multiarch> in a Debian build for the prefix /usr.)
#
# Inside a host's build Kelvo installs only when the host turns KELVO_INSTALL
# on, and leaves packaging to the host's own CPack: CPack writes its
# configuration into the top build folder, which is the host's.

if(NOT KELVO_INSTALL)
  return()
endif()

# The packages, of Kelvo's own build only.
if(PROJECT_IS_TOP_LEVEL)
  set(CPACK_PACKAGE_NAME kelvo)
  set(CPACK_PACKAGE_VENDOR "Kelvo")
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tells a host application which machine it runs on")
  set(CPACK_PACKAGE_DESCRIPTION
    "Kelvo reads the MAC addresses of the qualifying network adapters, the processor identifier and the disk drive's Plug and Play id through WMI (on Linux, through its own WMI layer over sysfs, procfs and CPUID) and returns them through exported C functions. With the kelvo-id command.")
  set(CPACK_PACKAGE_CONTACT "Kelvo developers <kelvo@example.org>")
  set(CPACK_STRIP_FILES ON)
  set(CPACK_SOURCE_GENERATOR "")
  if(WIN32)
    # kelvo-<version>-win32.zip for x86, kelvo-<version>-win64.zip for x64.
    set(CPACK_GENERATOR ZIP)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      set(CPACK_SYSTEM_NAME win32)
    else()
      set(CPACK_SYSTEM_NAME win64)
    endif()
    set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CPACK_SYSTEM_NAME})
  else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION libs)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    # The package's own libraries depend on each other; dpkg-shlibdeps finds
    # them in the package rather than asking the system for them.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/bin)
    set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
    # A cross build's package is for the machine it was built for (arm64,
    # cmake/toolchain-aarch64-linux-gnu.cmake), not for the build machine.
    if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
      set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
    endif()
  endif()
  include(CPack)
endif()

# A build with tests or fuzzers installs nothing: see the refusal in
# CMakeLists.txt.
if(NOT KELVO_INSTALLABLE)
  return()
endif()

include(CMakePackageConfigHelpers)
set(KELVO_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Kelvo)
set(KELVO_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The libraries find each other beside themselves, and kelvo-id finds them
# from its own folder, wherever the prefix is.
set(KELVO_INSTALLED_LIBRARIES kelvo kelvomfc)
if(NOT WIN32)
  list(APPEND KELVO_INSTALLED_LIBRARIES kelvocom)
  set_target_properties(${KELVO_INSTALLED_LIBRARIES} PROPERTIES INSTALL_RPATH "$ORIGIN")
  file(RELATIVE_PATH KELVO_BIN_TO_LIB /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
  set_target_properties(kelvo-id PROPERTIES INSTALL_RPATH "$ORIGIN/${KELVO_BIN_TO_LIB}")
endif()

install(TARGETS ${KELVO_INSTALLED_LIBRARIES}
  EXPORT KelvoTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS kelvo-id RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(WIN32)
  get_target_property(KELVO_MSVC_LIBRARY kelvo_msvc_lib KELVO_LIBRARY_FILE)
  install(FILES ${PROJECT_SOURCE_DIR}/exports/kelvo.def ${KELVO_MSVC_LIBRARY} DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()

# The public headers, where the build tree's include folder has them
# (cmake/kelvo_public_headers.cmake), from their sources and, for the ones
# the build writes, from generated/: the build tree's are links.
foreach(entry IN LISTS KELVO_PUBLIC_HEADERS)
  string(REPLACE "=" ";" entry "${entry}")
  list(GET entry 0 source)
  list(GET entry 1 destination)
  get_filename_component(folder ${destination} DIRECTORY)
  get_filename_component(name ${destination} NAME)
  install(FILES ${PROJECT_SOURCE_DIR}/${source} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${folder} RENAME ${name})
endforeach()
foreach(header IN LISTS KELVO_GENERATED_PUBLIC_HEADERS)
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${KELVO_GENERATED_HEADER_DIR}/${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${folder})
endforeach()

# find_package(Kelvo): the targets, their configuration and its version.
install(EXPORT KelvoTargets NAMESPACE Kelvo:: DESTINATION ${KELVO_INSTALL_CMAKEDIR})
if(WIN32)
  set(KELVO_CONFIG_DEPENDENCIES "")
else()
  set(KELVO_CONFIG_DEPENDENCIES "find_dependency(Threads)")
endif()
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/KelvoConfig.cmake.in
  ${PROJECT_BINARY_DIR}/KelvoConfig.cmake
  INSTALL_DESTINATION ${KELVO_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KelvoConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KelvoConfig.cmake ${PROJECT_BINARY_DIR}/KelvoConfigVersion.cmake
  DESTINATION ${KELVO_INSTALL_CMAKEDIR})

# kelvo.pc finds its prefix from its own folder, so one file serves every
# prefix the build is installed into (a package's /usr, a test's folder).
file(RELATIVE_PATH KELVO_PKGCONFIG_TO_PREFIX /${KELVO_INSTALL_PKGCONFIGDIR} /)
string(REGEX REPLACE "/$" "" KELVO_PKGCONFIG_TO_PREFIX "${KELVO_PKGCONFIG_TO_PREFIX}")
get_target_property(KELVO_LINK_NAME kelvo OUTPUT_NAME)
if(NOT KELVO_LINK_NAME)
  set(KELVO_LINK_NAME kelvo)
endif()
# kelvo.pc gives a C host what C needs; kelvo++.pc adds the MFC-style layer
# that kelvo/cstring.h (CString, GetHardwareID) needs.
configure_file(${PROJECT_SOURCE_DIR}/cmake/kelvo.pc.in ${PROJECT_BINARY_DIR}/kelvo.pc @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/kelvo++.pc.in ${PROJECT_BINARY_DIR}/kelvo++.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/kelvo.pc ${PROJECT_BINARY_DIR}/kelvo++.pc DESTINATION ${KELVO_INSTALL_PKGCONFIGDIR})

# The README and the licence (cmake/kelvo_documents.cmake).
include(${PROJECT_SOURCE_DIR}/cmake/kelvo_documents.cmake)
install(FILES ${KELVO_DOCUMENTS} DESTINATION ${KELVO_INSTALL_DOCDIR})

# kelvo-id's manual page. The zip's names the zip's own folders, as the build
# wrote it; on Linux it is written again at install time, so that its SEE ALSO
# names the README and the header under the prefix actually installed into
# (`cmake --install --prefix`, a package's /usr), and compressed, as Debian
# keeps manual pages.
if(WIN32)
  install(FILES ${KELVO_ID_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  install(CODE "
    set(KELVO_MANUAL_PAGE_SOURCE \"${PROJECT_SOURCE_DIR}/tools/kelvo-id.1.in\")
    set(KELVO_MANUAL_PAGE_FOLDER \"${PROJECT_BINARY_DIR}/installed-manual-page\")
    set(PROJECT_VERSION \"${PROJECT_VERSION}\")
    set(KELVO_INSTALL_DOCDIR \"${KELVO_INSTALL_DOCDIR}\")
    set(KELVO_INSTALL_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
    set(KELVO_INSTALL_MANDIR \"${CMAKE_INSTALL_MANDIR}\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/kelvo_install_manual_page.cmake\")
  ")
endif()
