# How the linker names a WINAPI (__stdcall) function of ours. On x86 the
# name carries "@" and the bytes of its arguments ("DllMain@12"), and the
# symbol in the object files a leading underscore as well ("_DllMain@12",
# the form --entry takes); on x64, which has one calling convention, both
# are the plain name.
#   kelvo_windows_stdcall_symbol(<out_var> <name> <argument_bytes>)   for --wrap
#   kelvo_windows_entry_option(<target> <name> <argument_bytes>)      --entry
function(kelvo_windows_stdcall_symbol out_var name argument_bytes)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(${out_var} "${name}@${argument_bytes}" PARENT_SCOPE)
  else()
    set(${out_var} "${name}" PARENT_SCOPE)
  endif()
endfunction()

function(kelvo_windows_entry_option target name argument_bytes)
  kelvo_windows_stdcall_symbol(symbol ${name} ${argument_bytes})
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(symbol "_${symbol}")
  endif()
  target_link_options(${target} PRIVATE "-Wl,--entry=${symbol}")
endfunction()
