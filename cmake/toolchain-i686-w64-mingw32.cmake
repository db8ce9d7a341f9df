# Cross build for 32-bit Windows (x86) with Debian's mingw-w64 (i686).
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
include(${CMAKE_CURRENT_LIST_DIR}/kelvo_mingw_toolchain.cmake)
