#!/usr/bin/env bash
# Compiles the installed kelvo.h as hosts do, whatever they included before
# and after it: as C99 and as C++17, with -Wall -Wextra -Werror -pedantic,
# once for each set of host includes. One set is a host with names of its
# own that Windows also has (DWORD, GUID, BOOL, TRUE, HRESULT, S_OK), which
# kelvo.h must leave alone; on Windows another includes <windows.h> and
# <shellapi.h> after kelvo.h and calls ShellExecuteA, which a
# WIN32_LEAN_AND_MEAN of kelvo.h's would have taken away.
#
# Every C++ host has a class of its own named CString, which kelvo.h must
# leave alone. With GNU-ABI compilers each is also built once more with
# kelvo/cstring.h, which brings Kelvo's CString and GetHardwareID; under
# MSVC that header must refuse to compile.
#
# Then the macro check: the preprocessor's macro dump (-dM -E) of kelvo.h
# against that of the standard headers kelvo.h includes (<stdint.h> on
# Linux), alone, and of kelvo/cstring.h against those and <new> and
# <stdexcept>. Every macro either adds must be one of Kelvo's own
# (KELVO_...), and none of the others may change.
#
#   scripts/check-installed-header.sh PREFIX CC CXX [linux|windows|msvc]
#
#   linux    gcc and g++ (the default)
#   windows  a mingw-w64 pair, i686 or x86_64
#   msvc     clang and clang++ in MSVC mode, for x86 and x64, syntax only:
#            kelvo.h includes no header there, so no SDK is needed.
#            kelvo/cstring.h is for GNU-ABI compilers; an MSVC C++ host
#            calls the C functions.
set -euo pipefail

prefix=$1
cc=$2
cxx=$3
mode=${4:-linux}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

case "$mode" in
  linux | windows) targets=("") compile=(-c) ;;
  msvc) targets=(--target=i686-pc-windows-msvc --target=x86_64-pc-windows-msvc) compile=(-fsyntax-only) ;;
  *) echo "check-installed-header: unknown mode $mode" >&2; exit 2 ;;
esac

own_names="typedef unsigned long DWORD;
struct GUID { unsigned long Data1; unsigned short Data2, Data3; unsigned char Data4[8]; };
typedef char BOOL;
typedef long HRESULT;
enum { TRUE = 7, S_OK = 9 };"

# The includes a host may have before kelvo.h, one set per entry.
preludes=("" "$own_names")
case "$mode" in
  linux)
    preludes+=(
      "#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>"
      "#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <sys/types.h>
#include <unistd.h>
#include <pthread.h>")
    ;;
  windows)
    preludes+=(
      "#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>"
      "#include <windows.h>"
      "#define WIN32_LEAN_AND_MEAN
#include <windows.h>"
      "#include <winsock2.h>
#include <windows.h>"
      "#define NOMINMAX
#define STRICT
#include <windows.h>
#include <objbase.h>")
    ;;
esac

# And what a host may include after it: on Windows, <winsock2.h> must still
# be welcome (kelvo.h must not have pulled in the old <winsock.h>), and
# <windows.h> must give all of itself.
postludes=("")
if [ "$mode" = windows ]; then
  postludes+=("#include <winsock2.h>" "#include <windows.h>
#include <shellapi.h>
static HINSTANCE UseShell(void) { return ShellExecuteA(NULL, \"open\", \"kelvo\", NULL, NULL, SW_SHOW); }")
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
           KELVO_E_TIMEOUT + KELVO_E_OUT_OF_MEMORY + (KELVO_DEADLINE_MS > 0) +
           (KELVO_VERSION_MAJOR + KELVO_VERSION_MINOR + KELVO_VERSION_PATCH + KELVO_VERSION_TWEAK > 0) +
           (int)sizeof KELVO_VERSION_STRING + (KelvoVersion() != 0) + (KelvoResultText(KELVO_E_QUERY_FAILED) != 0);
}
USE
# The host's own names, still the host's after kelvo.h.
cat >"$work/use_own_names.h" <<'USE'
static int UseOwnNames(void) {
    DWORD dw = 1;
    struct GUID guid = {0, 0, 0, {0}};
    BOOL b = 'y';
    HRESULT hr = S_OK;
    return (int)dw + (int)guid.Data1 + b + (int)hr + TRUE;
}
USE
# On Windows a DWORD is a KELVO_SIZE.
cat >"$work/use_dword.h" <<'USE'
static int UseDword(void) {
    DWORD cb = 0;
    return GetMacIDBuf(NULL, &cb);
}
USE

n=0
for prelude in "${preludes[@]}"; do
  for postlude in "${postludes[@]}"; do
    if [ -n "$postlude" ]; then
      # The host's own DWORD and BOOL do not meet <windows.h>'s; after a full
      # <windows.h> of the host's own, <winsock2.h> is refused whatever comes
      # between.
      [ "$prelude" = "$own_names" ] && continue
      if [[ "$postlude" == *winsock2* && "$prelude" == *"<windows.h>"* && "$prelude" != *WIN32_LEAN_AND_MEAN* ]]; then
        continue
      fi
    fi
    n=$((n + 1))
    uses='#include "use.h"'
    calls='UseKelvo()'
    if [ "$prelude" = "$own_names" ]; then
      uses+=$'\n#include "use_own_names.h"'
      calls+=' + UseOwnNames()'
    fi
    if [[ "$postlude" == *shellapi* ]]; then
      uses+=$'\n#include "use_dword.h"'
      calls+=' + UseDword() + (UseShell() != NULL)'
    fi
    printf '%s\n#include <kelvo.h>\n%s\n%s\nint main(void) { return %s; }\n' \
      "$prelude" "$postlude" "$uses" "$calls" >"$work/host$n.c"
    # A C++ host's own CString, in the file that includes kelvo.h.
    printf '%s\nclass CString {\npublic:\n    int Own() const { return 3; }\n};\n#include <kelvo.h>\n%s\n%s\nint main() {\n    CString own;\n    return own.Own() + %s;\n}\n' \
      "$prelude" "$postlude" "$uses" "$calls" >"$work/host$n.cpp"
    # And one that opts in to Kelvo's CString and GetHardwareID.
    printf '%s\n#include <kelvo/cstring.h>\n%s\n%s\nint main() {\n    CString mac, processor, disk;\n    if (GetHardwareID(mac, processor, disk) != 1) return 1;\n    return %s;\n}\n' \
      "$prelude" "$postlude" "$uses" "$calls" >"$work/cstring_host$n.cpp"
  done
done

# Each host as C and as C++, for each target, all at once.
flags=(-Wall -Wextra -Werror -pedantic -I"$prefix/include")
status=0
pids=()
labels=()
for target in "${targets[@]}"; do
  for ((i = 1; i <= n; i++)); do
    "$cc" ${target:+"$target"} -std=c99 "${flags[@]}" "${compile[@]}" "$work/host$i.c" -o "$work/host$i.c.$RANDOM.o" &
    pids+=($!)
    labels+=("C ${target:-$cc} host$i.c")
    "$cxx" ${target:+"$target"} -std=c++17 "${flags[@]}" "${compile[@]}" "$work/host$i.cpp" -o "$work/host$i.cpp.$RANDOM.o" &
    pids+=($!)
    labels+=("C++ ${target:-$cxx} host$i.cpp")
    [ "$mode" = msvc ] && continue
    "$cxx" ${target:+"$target"} -std=c++17 "${flags[@]}" "${compile[@]}" "$work/cstring_host$i.cpp" \
      -o "$work/cstring_host$i.cpp.$RANDOM.o" &
    pids+=($!)
    labels+=("C++ ${target:-$cxx} cstring_host$i.cpp")
  done
done
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    label=${labels[$i]}
    echo "check-installed-header: kelvo.h fails as ${label% *} with:" >&2
    sed 's/^/    /' "$work/${label##* }" >&2
    status=1
  fi
done
[ "$status" -eq 0 ] || exit 1
if [ "$mode" = msvc ]; then
  for target in "${targets[@]}"; do
    if "$cxx" "$target" -std=c++17 -I"$prefix/include" -fsyntax-only "$work/cstring_host1.cpp" 2>"$work/msvc-cstring.err"; then
      echo "check-installed-header: kelvo/cstring.h compiles under MSVC ($target), whose C++ ABI kelvomfc lacks" >&2
      exit 1
    fi
    grep -q 'kelvo/cstring.h is for C++ hosts built by GCC or clang' "$work/msvc-cstring.err" || {
      echo "check-installed-header: kelvo/cstring.h fails under MSVC ($target) without saying why:" >&2
      sed 's/^/    /' "$work/msvc-cstring.err" >&2
      exit 1
    }
  done
fi

# The macro check, per header, language and target.
leaks() {
  local compiler=$1 target=$2 std=$3 bare=$4 header=${5:-kelvo.h}
  printf '%s' "$bare" >"$work/bare.$std"
  printf '#include <%s>\n' "$header" >"$work/kelvo.$std"
  local ext=c
  [[ "$std" == c++* ]] && ext=cpp
  cp "$work/bare.$std" "$work/bare_$std.$ext"
  cp "$work/kelvo.$std" "$work/kelvo_$std.$ext"
  "$compiler" ${target:+"$target"} -std="$std" -I"$prefix/include" -dM -E "$work/bare_$std.$ext" | sort >"$work/bare.macros"
  "$compiler" ${target:+"$target"} -std="$std" -I"$prefix/include" -dM -E "$work/kelvo_$std.$ext" | sort >"$work/kelvo.macros"
  local added changed
  added=$(comm -13 "$work/bare.macros" "$work/kelvo.macros" | sed -E 's/^#define ([A-Za-z0-9_]+).*/\1/' | grep -v '^KELVO_' || true)
  changed=$(comm -23 "$work/bare.macros" "$work/kelvo.macros" || true)
  if [ -n "$added$changed" ]; then
    echo "check-installed-header: $header ($std, ${target:-$compiler}) defines macros not its own: $added" >&2
    [ -z "$changed" ] || echo "  and changes or removes: $changed" >&2
    return 1
  fi
  echo "check-installed-header: $header ($std, ${target:-$compiler}) adds $(comm -13 "$work/bare.macros" "$work/kelvo.macros" | wc -l) macros, every one KELVO_"
}
case "$mode" in
  linux) bare_c=$'#include <stdint.h>\n' ;;
  *) bare_c='' ;;
esac
bare_cstring="$bare_c"$'#include <new>\n#include <stdexcept>\n'
for target in "${targets[@]}"; do
  leaks "$cc" "$target" c99 "$bare_c" || status=1
  leaks "$cxx" "$target" c++17 "$bare_c" || status=1
  [ "$mode" = msvc ] || leaks "$cxx" "$target" c++17 "$bare_cstring" kelvo/cstring.h || status=1
done
[ "$status" -eq 0 ] || exit 1
if [ "$mode" = msvc ]; then
  echo "check-installed-header: kelvo.h compiles as C99 and C++17 (beside a CString of the host's) amid each of $n sets of host includes, and kelvo/cstring.h refuses ($mode: $cc, $cxx, ${targets[*]})"
else
  echo "check-installed-header: kelvo.h compiles as C99 and C++17 (beside a CString of the host's), and kelvo/cstring.h as C++17, amid each of $n sets of host includes ($mode: $cc, $cxx${targets[0]:+, ${targets[*]}})"
fi
