#!/usr/bin/env bash
# Compiles the installed kelvo.h as hosts do, whatever they included before
# it: as C99 and as C++17, with -Wall -Wextra -Werror -pedantic, once after
# each of a few sets of includes a host may have before it.
#   scripts/check-installed-header.sh PREFIX CC CXX [windows]
# CC and CXX are the host's compilers (gcc and g++, or mingw-w64's for the
# Windows zip, with "windows" for the Windows hosts' includes).
set -euo pipefail

prefix=$1
cc=$2
cxx=$3
target=${4:-linux}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The includes a host may have before kelvo.h, one set per entry.
preludes=(
  ""
  "#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>"
)
if [ "$target" = windows ]; then
  preludes+=(
    "#include <windows.h>"
    "#define WIN32_LEAN_AND_MEAN
#include <windows.h>"
    "#include <winsock2.h>
#include <windows.h>"
    "#define NOMINMAX
#define STRICT
#include <windows.h>
#include <objbase.h>"
  )
else
  preludes+=(
    "#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <sys/types.h>
#include <unistd.h>
#include <pthread.h>"
  )
fi

# Uses every declaration a C host has, so that a wrong one fails to compile.
cat >"$work/use.h" <<'USE'
static int UseKelvo(void) {
    char mac[KELVO_MAC_LIST_SIZE(4)], processor[KELVO_PROCESSOR_ID_SIZE], disk[KELVO_DISK_ID_SIZE];
    char one[KELVO_MAC_SIZE];
    KELVO_SIZE cbMac = sizeof mac, cbProcessor = sizeof processor, cbDisk = sizeof disk;
    int results = GetHardwareIDA(one, processor, disk) + GetHardwareIDAEx(mac, processor, disk) + GetMacID(mac);
    results += GetHardwareIDABuf(one, &cbMac, processor, &cbProcessor, disk, &cbDisk);
    results += GetHardwareIDAExBuf(mac, &cbMac, processor, &cbProcessor, disk, &cbDisk);
    results += GetMacIDBuf(mac, &cbMac);
    return results + KELVO_OK + KELVO_E_NO_CONNECTION + KELVO_E_BUFFER_TOO_SMALL + KELVO_E_INVALID_ARGUMENT +
           KELVO_E_TIMEOUT + KELVO_E_OUT_OF_MEMORY + (KELVO_DEADLINE_MS > 0);
}
USE

# And what a host may include after it: on Windows, <winsock2.h> must still
# be welcome, so kelvo.h must not have pulled in the old <winsock.h>.
postludes=("")
[ "$target" = windows ] && postludes+=("#include <winsock2.h>")

flags=(-Wall -Wextra -Werror -pedantic -I"$prefix/include")
n=0
for prelude in "${preludes[@]}"; do
  for postlude in "${postludes[@]}"; do
    # After a full <windows.h> of the host's own, <winsock2.h> is refused
    # whatever comes between.
    if [ -n "$postlude" ] && [[ "$prelude" == *"<windows.h>"* && "$prelude" != *WIN32_LEAN_AND_MEAN* ]]; then
      continue
    fi
    n=$((n + 1))
    printf '%s\n#include <kelvo.h>\n%s\n#include "use.h"\nint main(void) { return UseKelvo(); }\n' \
      "$prelude" "$postlude" >"$work/host$n.c"
    # C++ hosts also get GetHardwareID with CString, found under include/kelvo.
    printf '%s\n#include <kelvo.h>\n%s\n#include "use.h"\nint main() {\n    CString mac, processor, disk;\n    return UseKelvo() + GetHardwareID(mac, processor, disk);\n}\n' \
      "$prelude" "$postlude" >"$work/host$n.cpp"
  done
done

# The C hosts at once, then the C++ hosts.
status=0
for language in c cpp; do
  pids=()
  for ((i = 1; i <= n; i++)); do
    if [ "$language" = c ]; then
      "$cc" -std=c99 "${flags[@]}" -c "$work/host$i.c" -o "$work/host$i.c.o" &
    else
      "$cxx" -std=c++17 "${flags[@]}" -I"$prefix/include/kelvo" -c "$work/host$i.cpp" -o "$work/host$i.cpp.o" &
    fi
    pids+=($!)
  done
  for ((i = 1; i <= n; i++)); do
    if ! wait "${pids[i - 1]}"; then
      echo "check-installed-header: kelvo.h fails as $language after:" >&2
      sed -n '1,/#include "use.h"/p' "$work/host$i.$language" | sed 's/^/    /' >&2
      status=1
    fi
  done
done
[ "$status" -eq 0 ] || exit 1
echo "check-installed-header: kelvo.h compiles as C99 and C++17 amid each of $n sets of host includes ($cc, $cxx)"
