# Cross build for 64-bit Arm Linux (arm64) with Debian's g++-aarch64-linux-gnu.
#
# The target's libraries are Debian's own arm64 packages, installed beside
# the build machine's with multiarch (dpkg --add-architecture arm64; see
# scripts/install-debian-packages.sh --with-arm64): their files are in
# /usr/lib/aarch64-linux-gnu and their headers in /usr/include, where the
# cross compiler looks by itself. CMake and pkg-config are kept to the
# arm64 folders, so that no build machine library is taken by mistake.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(KELVO_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${KELVO_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${KELVO_CROSS_TRIPLE}-g++)
set(CMAKE_AR ${KELVO_CROSS_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${KELVO_CROSS_TRIPLE}-ranlib CACHE FILEPATH "")
set(CMAKE_STRIP ${KELVO_CROSS_TRIPLE}-strip CACHE FILEPATH "")
set(CMAKE_LIBRARY_ARCHITECTURE ${KELVO_CROSS_TRIPLE})

# Programs (python3, groff, dpkg-shlibdeps) are the build machine's; the
# libraries, headers and CMake packages are the target's: the cross
# compiler's own folder and Debian's multiarch folders below /.
set(CMAKE_FIND_ROOT_PATH /usr/${KELVO_CROSS_TRIPLE} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu /usr/lib/i386-linux-gnu)

# pkg-config (nettle, libseccomp) reads the arm64 .pc files alone.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${KELVO_CROSS_TRIPLE}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Programs built here run under qemu-aarch64's user-mode emulation (the
# tests, through ctest), on Debian's arm64 run-time packages alone: the
# loader /lib/ld-linux-aarch64.so.1 and every library from libc6:arm64 and
# the others in /lib/aarch64-linux-gnu, as on an arm64 Debian machine.
# "-L /" says so (qemu's own default prefix may be another). The cross
# compiler's folder (-L /usr/aarch64-linux-gnu) is no prefix for them: its
# loader, of its own glibc build, then finds libc6:arm64's C library in
# /lib/aarch64-linux-gnu, and the mismatched pair hangs every program that
# starts a thread. It would also put its files in place of the machine's
# wherever a path exists below it.
find_program(KELVO_QEMU_AARCH64 qemu-aarch64)
if(KELVO_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KELVO_QEMU_AARCH64} -L /)
endif()
