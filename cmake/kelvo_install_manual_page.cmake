# Run by `cmake --install` (and CPack): writes kelvo-id's manual page with
# the paths of its SEE ALSO under the prefix the files are installed into,
# which `--prefix` may make another than the one the build was configured
# for, and installs it compressed, as Debian keeps manual pages. Given:
#   KELVO_MANUAL_PAGE_SOURCE   tools/kelvo-id.1.in
#   KELVO_MANUAL_PAGE_FOLDER   a folder of the build's for the page
#   PROJECT_VERSION            the version the page names
#   KELVO_INSTALL_DOCDIR, KELVO_INSTALL_INCLUDEDIR, KELVO_INSTALL_MANDIR
#                              the folders under the prefix
set(KELVO_README_PATH "${CMAKE_INSTALL_PREFIX}/${KELVO_INSTALL_DOCDIR}/README.md")
set(KELVO_HEADER_PATH "${CMAKE_INSTALL_PREFIX}/${KELVO_INSTALL_INCLUDEDIR}/kelvo.h")
configure_file(${KELVO_MANUAL_PAGE_SOURCE} ${KELVO_MANUAL_PAGE_FOLDER}/kelvo-id.1 @ONLY)
execute_process(COMMAND gzip -9nf kelvo-id.1 WORKING_DIRECTORY ${KELVO_MANUAL_PAGE_FOLDER} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip could not compress ${KELVO_MANUAL_PAGE_FOLDER}/kelvo-id.1")
endif()
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${KELVO_INSTALL_MANDIR}/man1" TYPE FILE
     FILES ${KELVO_MANUAL_PAGE_FOLDER}/kelvo-id.1.gz)
