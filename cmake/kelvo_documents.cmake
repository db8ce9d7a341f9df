# The documents every install carries, in share/doc/kelvo: the README, and
# the licence, on Linux as a Debian package has them (the copyright file in
# Debian's machine-readable form, written from LICENSE, and the changelog,
# compressed), in the Windows zip as LICENSE itself.

# The licence's own text in LICENSE (from "Permission is hereby granted" on;
# its name and the copyright line above it go to their own fields) as the
# License paragraph of a Debian copyright file: each line indented by one
# space, an empty line as " .".
function(kelvo_debian_license_paragraphs license out_var)
  file(STRINGS ${license} lines)
  set(paragraphs)
  set(in_text FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^Permission is hereby granted")
      set(in_text TRUE)
    endif()
    if(NOT in_text)
      continue()
    elseif(line STREQUAL "")
      string(APPEND paragraphs " .\n")
    else()
      string(APPEND paragraphs " ${line}\n")
    endif()
  endforeach()
  if(paragraphs STREQUAL "")
    message(FATAL_ERROR "${license} holds no licence text")
  endif()
  string(REGEX REPLACE "\n$" "" paragraphs "${paragraphs}")
  set(${out_var} "${paragraphs}" PARENT_SCOPE)
endfunction()

set(KELVO_DOCUMENTS ${PROJECT_SOURCE_DIR}/README.md)
if(WIN32)
  list(APPEND KELVO_DOCUMENTS ${PROJECT_SOURCE_DIR}/LICENSE)
else()
  kelvo_debian_license_paragraphs(${PROJECT_SOURCE_DIR}/LICENSE KELVO_LICENSE_PARAGRAPHS)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in ${PROJECT_BINARY_DIR}/doc/copyright @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${PROJECT_BINARY_DIR}/doc/changelog @ONLY)
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/doc/changelog.gz
    COMMAND gzip -9nkf changelog
    DEPENDS ${PROJECT_BINARY_DIR}/doc/changelog
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/doc
    VERBATIM)
  add_custom_target(kelvo_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/doc/changelog.gz)
  list(APPEND KELVO_DOCUMENTS ${PROJECT_BINARY_DIR}/doc/copyright ${PROJECT_BINARY_DIR}/doc/changelog.gz)
endif()
