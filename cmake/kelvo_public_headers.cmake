# The public headers, laid out in the build tree as an install lays them out:
#
#   include/kelvo.h                   the header hosts include, C and C++
#   include/kelvo/cstring.h           GetHardwareID and CString, for C++ hosts
#                                     built by GCC or clang
#   include/kelvo/version.h           the version macros, written from project()
#   include/kelvo/afx_string.h        CString, with what its interface needs
#   include/kelvo/afx_exception.h     (C++ hosts only)
#   include/kelvo/afx_export.h        kelvomfc's export macro, written by
#                                     GenerateExportHeader (platform/)
#
# A host that builds Kelvo as a subproject thus sees exactly what an
# installed Kelvo gives it. The headers are links to the sources (copies
# where the file system has no links), so an edit shows at once; the written
# ones are links into generated/, where CMake writes them only when their
# text changes, so configuring again rebuilds nothing.
set(KELVO_PUBLIC_INCLUDE_DIR ${PROJECT_BINARY_DIR}/include)
set(KELVO_GENERATED_HEADER_DIR ${PROJECT_BINARY_DIR}/generated)

# <source path>=<path under include/>
set(KELVO_PUBLIC_HEADERS
  exports/kelvo.h=kelvo.h
  exports/kelvo_cstring.h=kelvo/cstring.h
  platform/mfc/afx_string.h=kelvo/afx_string.h
  platform/mfc/afx_exception.h=kelvo/afx_exception.h)
# Paths under include/ of the headers written into generated/; each is
# linked by kelvo_link_public_header once it is written.
set(KELVO_GENERATED_PUBLIC_HEADERS
  kelvo/version.h
  kelvo/afx_export.h)

# Puts the file source at <path under include/> destination.
function(kelvo_link_public_header source destination)
  get_filename_component(folder ${KELVO_PUBLIC_INCLUDE_DIR}/${destination} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(CREATE_LINK ${source} ${KELVO_PUBLIC_INCLUDE_DIR}/${destination} SYMBOLIC COPY_ON_ERROR)
  if(NOT IS_SYMLINK ${KELVO_PUBLIC_INCLUDE_DIR}/${destination})
    # A copy: made again when its source changes.
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  endif()
endfunction()

file(REMOVE_RECURSE ${KELVO_PUBLIC_INCLUDE_DIR})
foreach(entry IN LISTS KELVO_PUBLIC_HEADERS)
  string(REPLACE "=" ";" entry "${entry}")
  list(GET entry 0 source)
  list(GET entry 1 destination)
  kelvo_link_public_header(${PROJECT_SOURCE_DIR}/${source} ${destination})
endforeach()
# KELVO_VERSION_NUMBER: a byte for each of the version's four numbers.
foreach(part MAJOR MINOR PATCH TWEAK)
  if(NOT "${PROJECT_VERSION_${part}}" MATCHES "^[0-9]+$" OR PROJECT_VERSION_${part} GREATER 255)
    message(FATAL_ERROR "the version's ${part} number must be 0 to 255 for KELVO_VERSION_NUMBER")
  endif()
endforeach()
math(EXPR KELVO_VERSION_NUMBER
  "(${PROJECT_VERSION_MAJOR} << 24) | (${PROJECT_VERSION_MINOR} << 16) | (${PROJECT_VERSION_PATCH} << 8) | ${PROJECT_VERSION_TWEAK}"
  OUTPUT_FORMAT HEXADECIMAL)
string(APPEND KELVO_VERSION_NUMBER "L")
configure_file(${PROJECT_SOURCE_DIR}/cmake/kelvo_version.h.in ${KELVO_GENERATED_HEADER_DIR}/kelvo/version.h @ONLY)
kelvo_link_public_header(${KELVO_GENERATED_HEADER_DIR}/kelvo/version.h kelvo/version.h)

# Kelvo's own code includes its headers by their path in the source tree
# ("platform/mfc/afx.h", "exports/kelvo.h"), and the written ones by their
# path in the include folder ("kelvo/version.h", "kelvo/afx_export.h").
add_library(kelvo_source_tree INTERFACE)
target_include_directories(kelvo_source_tree INTERFACE ${PROJECT_SOURCE_DIR} ${KELVO_PUBLIC_INCLUDE_DIR})
