# What the shared libraries of the Linux build show the dynamic linker: a
# versioned SONAME, and a version script that names the exported symbols.
#
# Hidden visibility alone does not keep a library's symbol table to its
# interface: template instances and inline functions of the static libraries
# linked in still come out as weak definitions a host could replace. A
# version script ending in "local: *" keeps every other symbol inside.

# libX.so.<major> as the SONAME, libX.so.<version> as the file.
function(kelvo_shared_library_version target)
  if(NOT WIN32)
    set_target_properties(${target} PROPERTIES
      VERSION ${PROJECT_VERSION}
      SOVERSION ${PROJECT_VERSION_MAJOR})
  endif()
endfunction()

# Links target with the version script map_file, and again when it changes.
function(kelvo_export_only target map_file)
  if(NOT WIN32)
    target_link_options(${target} PRIVATE "LINKER:--version-script=${map_file}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map_file})
  endif()
endfunction()

# The names a module-definition file (.def) exports, in its order.
function(kelvo_def_file_exports def_file out_var)
  file(STRINGS ${def_file} lines)
  set(names)
  set(in_exports FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*EXPORTS[ \t]*$")
      set(in_exports TRUE)
    elseif(in_exports AND line MATCHES "^[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND names ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(${out_var} ${names} PARENT_SCOPE)
endfunction()

# A version script, written into the build folder, that exports exactly the
# names of def_file under the version node node_name.
function(kelvo_version_script_from_def def_file node_name out_file)
  kelvo_def_file_exports(${def_file} names)
  list(JOIN names ";\n    " globals)
  file(CONFIGURE OUTPUT ${out_file} CONTENT
    "/* Written by CMake from ${def_file}. */\n${node_name} {\n  global:\n    ${globals};\n  local:\n    *;\n};\n")
endfunction()

# A library that dlclose can unload. GCC marks the statics of inline
# functions and templates as unique symbols (STB_GNU_UNIQUE), and the loader
# never unloads a library that has one. The installed libraries keep them
# local with their version scripts; the tests' builds, which export
# everything, would otherwise stay loaded, and the reload tests would not
# see what a load and an unload leave behind.
function(kelvo_unloadable target)
  if(NOT WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -fno-gnu-unique)
  endif()
endfunction()
