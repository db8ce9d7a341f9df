# lib/kelvo.lib: the import library of Kelvo.dll for MSVC's linker, made from
# kelvo.def by llvm-dlltool (Debian's llvm). On x86 it carries the decorated
# C names an MSVC host links against (_GetHardwareIDA, __imp__GetHardwareIDA),
# on x64 the plain ones; either way the DLL's own export names are the plain
# ones of kelvo.def.
#   kelvo_msvc_import_library(<def_file>)   makes the target kelvo_msvc_lib
function(kelvo_msvc_import_library def_file)
  find_program(KELVO_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 llvm-dlltool-15 llvm-dlltool-16)
  if(NOT KELVO_LLVM_DLLTOOL)
    message(FATAL_ERROR "llvm-dlltool makes lib/kelvo.lib for MSVC hosts and was not found (Debian's package llvm)")
  endif()
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(machine i386)
  else()
    set(machine i386:x86-64)
  endif()
  set(library ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/kelvo.lib)
  add_custom_command(OUTPUT ${library}
    COMMAND ${KELVO_LLVM_DLLTOOL} -m ${machine} -d ${def_file} -l ${library}
    DEPENDS ${def_file}
    COMMENT "Making kelvo.lib for MSVC hosts"
    VERBATIM)
  add_custom_target(kelvo_msvc_lib ALL DEPENDS ${library})
  set_target_properties(kelvo_msvc_lib PROPERTIES KELVO_LIBRARY_FILE ${library})
endfunction()
