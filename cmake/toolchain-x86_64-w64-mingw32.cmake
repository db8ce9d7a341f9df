# Cross build for 64-bit Windows (x64) with Debian's mingw-w64 (x86_64).
#
# The same choices as the i686 toolchain beside it: the compiler's "posix"
# thread variant, for std::thread in the portable tests, and the compiler's
# runtime (libgcc, libstdc++, winpthread) linked statically into every
# binary, so that none needs a DLL of the compiler at run time.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(KELVO_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/kelvo_mingw_toolchain.cmake)
