# The public headers, laid out in the build tree as an install lays them out:
#
#   include/kelvo.h                   the header hosts include, C and C++
#   include/kelvo/version.h           the version macros, written from project()
#   include/kelvo/afx_string.h        CString, with what its interface needs
#   include/kelvo/afx_exception.h     (C++ hosts only)
#   include/kelvo/afx_export.h
#
# A host that builds Kelvo as a subproject thus sees exactly what an
# installed Kelvo gives it. The headers are links to the sources (copies
# where the file system has no links), so an edit shows at once.
set(KELVO_PUBLIC_INCLUDE_DIR ${PROJECT_BINARY_DIR}/include)

# <source path>=<path under include/>
set(KELVO_PUBLIC_HEADERS
  exports/kelvo.h=kelvo.h
  platform/mfc/afx_string.h=kelvo/afx_string.h
  platform/mfc/afx_exception.h=kelvo/afx_exception.h
  platform/mfc/afx_export.h=kelvo/afx_export.h)

file(REMOVE_RECURSE ${KELVO_PUBLIC_INCLUDE_DIR})
foreach(entry IN LISTS KELVO_PUBLIC_HEADERS)
  string(REPLACE "=" ";" entry "${entry}")
  list(GET entry 0 source)
  list(GET entry 1 destination)
  get_filename_component(folder ${KELVO_PUBLIC_INCLUDE_DIR}/${destination} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${source} ${KELVO_PUBLIC_INCLUDE_DIR}/${destination} SYMBOLIC COPY_ON_ERROR)
  if(NOT IS_SYMLINK ${KELVO_PUBLIC_INCLUDE_DIR}/${destination})
    # A copy: made again when its source changes.
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  endif()
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/kelvo_version.h.in ${KELVO_PUBLIC_INCLUDE_DIR}/kelvo/version.h @ONLY)

# Kelvo's own code includes its headers by their path in the source tree
# ("platform/mfc/afx.h", "exports/kelvo.h"), and finds kelvo/version.h in the
# build tree's include folder.
add_library(kelvo_source_tree INTERFACE)
target_include_directories(kelvo_source_tree INTERFACE ${PROJECT_SOURCE_DIR} ${KELVO_PUBLIC_INCLUDE_DIR})
