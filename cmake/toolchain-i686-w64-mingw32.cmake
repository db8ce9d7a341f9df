# Cross build for 32-bit Windows with Debian's mingw-w64 (i686).
#
# We use the compiler's "posix" thread variant (i686-w64-mingw32-g++-posix).
# With GCC 12 only that variant has std::thread, std::mutex and friends, so
# the portable test sources build for Windows unchanged; its threading
# library, winpthread, is linked statically like the rest of the compiler's
# runtime, so the binaries need no compiler DLL (no libgcc_s_dw2-1.dll,
# libstdc++-6.dll or libwinpthread-1.dll) at run time.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(KELVO_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${KELVO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KELVO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KELVO_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${KELVO_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${KELVO_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${KELVO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's runtime goes into every binary: "-static" makes the driver
# take libgcc, libstdc++ and winpthread from their archives. The system DLLs
# (kernel32, ole32, ...) only have import archives, so they stay DLLs, and
# our own DLLs are linked through their import libraries as usual.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Programs built here run under Wine (the tests, through ctest), in a Wine
# prefix of the build folder's own.
find_program(KELVO_WINE wine)
if(KELVO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/run-under-wine.sh ${CMAKE_BINARY_DIR}/wine-prefix)
endif()
