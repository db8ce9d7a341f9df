# One C++ exception runtime for the whole process on Windows.
#
# Every module of the Windows build links the compiler's runtime statically,
# so each would carry its own copy of the exception unwinder, and an
# exception could then be caught only inside the module that threw it: the
# unwinder that throws knows the frames of its own module only, and anything
# else ends in std::terminate. The MFC-style layer's exceptions
# (CMemoryException, CInvalidArgException) are thrown in kelvomfc.dll and
# caught, or passed on, in Kelvo.dll and in the host.
#
# So kelvomfc.dll, which every such module loads anyway, also carries the
# process's one unwinder (with the registry of every module's unwind tables)
# and the per-thread exception state of the C++ runtime, and exports them;
# every module that links kelvomfc takes exactly these from it instead of its
# own copy. Nothing else of the runtime is shared, and no DLL of the compiler
# is needed.

# libgcc's unwinder and frame registry, and libstdc++'s per-thread exception
# state (the stack of caught exceptions and the count of uncaught ones).
set(KELVO_EXCEPTION_RUNTIME_SYMBOLS
  _Unwind_Backtrace _Unwind_DeleteException _Unwind_FindEnclosingFunction
  _Unwind_Find_FDE _Unwind_ForcedUnwind _Unwind_GetCFA _Unwind_GetDataRelBase
  _Unwind_GetGR _Unwind_GetIP _Unwind_GetIPInfo _Unwind_GetLanguageSpecificData
  _Unwind_GetRegionStart _Unwind_GetTextRelBase _Unwind_RaiseException
  _Unwind_Resume _Unwind_Resume_or_Rethrow _Unwind_SetGR _Unwind_SetIP
  __frame_state_for
  __register_frame __register_frame_info __register_frame_info_bases
  __register_frame_info_table __register_frame_info_table_bases __register_frame_table
  __deregister_frame __deregister_frame_info __deregister_frame_info_bases
  __cxa_get_globals __cxa_get_globals_fast)

# Makes target (the MFC-style layer's DLL) export the exception runtime, and
# every module that links target take it from there.
function(kelvo_share_exception_runtime target)
  set(definitions "${CMAKE_CURRENT_BINARY_DIR}/${target}_exception_runtime.def")
  list(JOIN KELVO_EXCEPTION_RUNTIME_SYMBOLS "\n    " exports)
  file(CONFIGURE OUTPUT "${definitions}" CONTENT "EXPORTS\n    ${exports}\n")
  target_sources(${target} PRIVATE "${definitions}")

  # Asking for the symbols before any library is searched makes the linker
  # take them from target's import library, which comes before the runtime's
  # own archives on the link line; then none of the runtime's own unwinder
  # is linked (the crtbegin.o of each module registers its unwind tables
  # through __register_frame_info, which it otherwise only refers to weakly).
  foreach(symbol IN LISTS KELVO_EXCEPTION_RUNTIME_SYMBOLS)
    target_link_options(${target} INTERFACE "LINKER:-u,_${symbol}")
  endforeach()
endfunction()
