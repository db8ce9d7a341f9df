#!/usr/bin/env bash
# Tests the packages of bindings/ against an installed Kelvo, installed as
# their users install them, each compared with kelvo-id of the same prefix:
#   - Python: an sdist and, from it, a wheel, built offline with Debian's
#     setuptools (no build isolation, no index), the wheel installed into a
#     virtual environment that sees Debian's packages; its pytest suite;
#   - Node.js: `npm pack`, installed offline into a host whose koffi came
#     from the registry as bindings/node/package-lock.json pins it; its
#     `node --test` suite;
#   - C#: Kelvo.cs built by mono's mcs with its tests, and the example;
#   - the README's "Two minutes per language": every snippet as the README
#     has it, and each step of the licensing flow on C, Python, Node.js and
#     C#, with the hosts of tests/bindings/.
# Prints each one's time. The one step that reaches the network is npm's
# download of koffi, into a cache kept between runs.
#   scripts/test-bindings.sh PREFIX [NPM_CACHE]
# PREFIX is where Kelvo is installed (test-install.sh gives its temporary
# prefix); NPM_CACHE defaults to build/npm-cache.
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD

[ $# -ge 1 ] || { echo "usage: scripts/test-bindings.sh PREFIX [NPM_CACHE]" >&2; exit 2; }
prefix=$(realpath "$1")
cache=${2:-build/npm-cache}
mkdir -p "$cache"
cache=$(realpath "$cache")

started=$SECONDS
step() {
  echo "test-bindings: $1 ($((SECONDS - started)) s)"
  started=$SECONDS
}
fail() {
  echo "test-bindings: $*" >&2
  exit 1
}

# Debian's python3, whose setuptools and pytest the package is built and
# tested with (another python3 earlier on the path, as pyenv's, has neither).
export PATH=/usr/bin:/bin:$PATH
# Node.js 18 or later: scripts/install-debian-packages.sh installs Debian's
# where there is none; the machines of this project's kind come with 20.
node_version=$(node --version 2>/dev/null) ||
  fail "Node.js is needed for the Node.js package and there is no node on the path: run scripts/install-debian-packages.sh (Debian's nodejs and npm), or install Node.js 18 or later"
[ "${node_version#v}" != "$node_version" ] && [ "$(echo "${node_version#v}" | cut -d. -f1)" -ge 18 ] ||
  fail "the Node.js package needs Node.js 18 or later; node --version says $node_version"
npm --version >/dev/null 2>&1 || fail "node $node_version is there, but no npm: install npm (Debian's, or the one of that Node.js)"

libdir=$(dirname "$(find "$prefix" -name libkelvo.so.1 | head -1)")
[ -e "$libdir/libkelvo.so.1" ] || fail "no libkelvo.so.1 under $prefix"
kelvo_id=$prefix/bin/kelvo-id
version=$("$kelvo_id" --version | cut -d' ' -f2)
export KELVO_ID=$kelvo_id KELVO_HEADER=$prefix/include/kelvo.h KELVO_LIBDIR=$libdir
export LD_LIBRARY_PATH=$libdir
# Nothing written into the source tree: no bytecode beside the tests.
export PYTHONDONTWRITEBYTECODE=1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ---- Python ----

python3 -m venv --system-site-packages "$work/python-venv"
python=$work/python-venv/bin/python3
cp -r bindings/python "$work/python-source"
mkdir "$work/python-dist"
# The sdist through setuptools' own build hook, the wheel from the sdist, so
# that the sdist is shown to hold all the wheel needs.
(cd "$work/python-source" && "$python" -c 'import sys, setuptools.build_meta as b; b.build_sdist(sys.argv[1])' \
  "$work/python-dist" >/dev/null)
sdist=$(ls "$work"/python-dist/kelvo-*.tar.gz)
"$python" -m pip wheel --quiet --no-build-isolation --no-index --no-deps -w "$work/python-dist" "$sdist"
wheel=$(ls "$work"/python-dist/kelvo-*.whl)
[ "$(basename "$wheel")" = "kelvo-$version-py3-none-any.whl" ] || fail "the wheel $(basename "$wheel") is not of the library's version, $version"
for file in kelvo/__init__.py kelvo/_native.py kelvo/_errors.py kelvo/_sized.py kelvo/py.typed; do
  "$python" -m zipfile -l "$wheel" | grep -q "^$file " || fail "$(basename "$wheel") has no $file"
done
"$python" -m pip install --quiet --no-index --no-deps "$wheel"
installed=$(cd "$work" && "$python" -c 'import kelvo; print(kelvo.__file__)')
[ "${installed#"$work/python-venv/"}" != "$installed" ] || fail "the tests would import kelvo from $installed"
(cd "$work" && "$python" -m pytest -q -p no:cacheprovider "$source/bindings/python/tests")
(cd "$work" && "$python" "$source/examples/python/kelvo_example.py") >"$work/python_example.out"
"$kelvo_id" --all | cmp -s - "$work/python_example.out" || fail "the Python example's output differs from kelvo-id --all's"
step "Python: $(basename "$sdist") and $(basename "$wheel") built offline, the wheel installed and tested, the example run"

# ---- Node.js ----

koffi=$(node -p 'require("./bindings/node/package.json").dependencies.koffi')
# A host with koffi installed as the package's lockfile pins it (the one
# download), then the package installed into it offline.
node_host() {
  mkdir -p "$1"
  cp bindings/node/package-lock.json "$1/package-lock.json"
  printf '{"name": "kelvo-test-host", "private": true, "dependencies": {"koffi": "%s"}}\n' "$koffi" >"$1/package.json"
  (cd "$1" && npm ci --silent --ignore-scripts --no-audit --no-fund --cache "$cache")
}
node_host "$work/node-host"
(cd "$work" && npm pack --silent --cache "$cache" "$source/bindings/node" >/dev/null)
tarball=$(ls "$work"/kelvo-*.tgz)
# npm's versions have three numbers: the package's are the library's first three.
[ "$(basename "$tarball")" = "kelvo-${version%.*}.tgz" ] || fail "the package $(basename "$tarball") is not of the library's version, $version"
tar -tzf "$tarball" | LC_ALL=C sort >"$work/node-package.list"
printf 'package/%s\n' README.md index.d.ts index.js lib/errors.js lib/native.js lib/sized.js package.json |
  cmp -s - "$work/node-package.list" || { cat "$work/node-package.list" >&2; fail "$(basename "$tarball") holds other files"; }
(cd "$work/node-host" && npm install --silent --offline --no-save --ignore-scripts --no-audit --no-fund \
  --cache "$cache" "$tarball")
cp -r bindings/node/test "$work/node-host/test"
(cd "$work/node-host" && node --test test/*.test.js) >"$work/node-test.out" || { cat "$work/node-test.out"; fail "the Node.js package's tests failed"; }
grep -E '^# (tests|pass|fail|skipped) ' "$work/node-test.out"
step "Node.js $node_version: $(basename "$tarball") installed offline beside koffi $koffi, and tested"

# ---- C# ----

mkdir "$work/csharp"
mcs -warnaserror -out:"$work/csharp/kelvo_tests.exe" bindings/csharp/Kelvo.cs bindings/csharp/tests/KelvoTests.cs
mono "$work/csharp/kelvo_tests.exe"
mcs -warnaserror -out:"$work/csharp/kelvo_example.exe" bindings/csharp/Kelvo.cs bindings/csharp/KelvoExample.cs
mono "$work/csharp/kelvo_example.exe" >"$work/csharp_example.out"
"$kelvo_id" | cmp -s - "$work/csharp_example.out" || fail "the C# example's output differs from kelvo-id's"
step "C#: Kelvo.cs built by mcs, tested under mono, the example run"

# ---- The README's licensing flow ----

snippets=$work/snippets
python3 tests/bindings/readme_snippets.py README.md "Two minutes per language" "$snippets" >"$work/snippets.list"
# Every snippet of the section, each run below; a new one needs its run.
printf '%s\n' key.sh c-build.sh licence.c python-install.sh licence.py node-install.sh licence.js csharp-build.sh \
  Licence.cs | cmp -s - "$work/snippets.list" ||
  { cat "$work/snippets.list" >&2; fail "the README's snippets are not the ones this script runs"; }
for snippet in "$snippets"/*.sh; do
  sed -i "s|<prefix>/lib|$libdir|g; s|<prefix>|$prefix|g" "$snippet"
done
# The library's own text for a key mismatch, which each host says.
key_mismatch=$("$python" -c 'import kelvo; print(kelvo.result_text(10))')

# flow LANGUAGE FOLDER HOST...: the steps of the flow on the host run by
# HOST in FOLDER, which the README's build or install snippet has built and
# run once (so activated). Each run answers the host's question with yes or
# no on standard input.
flow() {
  local language=$1 folder=$2 stored verdict other
  shift 2
  cd "$folder"
  stored=$("$kelvo_id" --fingerprint --key-file app.key)
  [ "$(cat licence.fingerprint)" = "$stored" ] || fail "$language: activation stored '$(cat licence.fingerprint)', not kelvo-id's '$stored'"
  verdict=$("$kelvo_id" --compare "$stored" --json --key-file app.key | sed -n 's/.*"verdict": "\([a-z]*\)".*/\1/p' || true)
  [ -n "$verdict" ] || fail "$language: kelvo-id --compare gives no verdict"
  local -a host_command=("$@")
  # run ANSWER: the host run with ANSWER on its standard input; prints its
  # status, keeps its output in host.out and host.err.
  run() {
    local status=0
    "${host_command[@]}" <<<"$1" >host.out 2>host.err || status=$?
    echo "$status"
  }
  asked() { grep -q 'Is this the activated machine' host.out; }

  # This machine, stored with a line end: it runs, asks only when unsure,
  # and stores the current text again.
  printf '%s\r\n' "$stored" >licence.fingerprint
  [ "$(run yes)" = 0 ] || fail "$language: this machine ($verdict) refused: $(cat host.out host.err)"
  if [ "$verdict" = unsure ]; then asked || fail "$language: unsure, but the user was not asked"
  else ! asked || fail "$language: $verdict, but the user was asked"; fi
  printf '%s' "$stored" | cmp -s - licence.fingerprint || fail "$language: the fingerprint was not stored again as it is now"
  # Unsure, and the user says no: refused, nothing stored.
  if [ "$verdict" = unsure ]; then
    printf '%s\r\n' "$stored" >licence.fingerprint
    [ "$(run no)" = 10 ] || fail "$language: unsure and not confirmed, but not refused: $(cat host.out host.err)"
    printf '%s\r\n' "$stored" | cmp -s - licence.fingerprint || fail "$language: unsure and not confirmed, but stored"
  fi
  # Another machine (its text has no part in common with this one's):
  # refused without asking, nothing stored.
  other=$(printf '%s\n' "$stored" | tr ';' '\n' | grep -E '^(kelvo[0-9]+|k=.*)$' | paste -sd';')
  printf '%s' "$other" >licence.fingerprint
  [ "$(run yes)" = 10 ] || fail "$language: another machine ($other) was not refused: $(cat host.out host.err)"
  ! asked || fail "$language: another machine, but the user was asked"
  [ "$(cat licence.fingerprint)" = "$other" ] || fail "$language: another machine's fingerprint was replaced"
  # A fingerprint made under another key: the host fails with the library's
  # text for it, and stores nothing.
  head -c 32 /dev/urandom >other.key
  "$kelvo_id" --fingerprint --key-file other.key >licence.fingerprint
  cp licence.fingerprint other.fingerprint
  local status
  status=$(run yes)
  [ "$status" != 0 ] && [ "$status" != 10 ] || fail "$language: a fingerprint of another key gave $status"
  grep -qF "$key_mismatch" host.err || fail "$language: a fingerprint of another key, but the host said: $(cat host.err)"
  cmp -s licence.fingerprint other.fingerprint || fail "$language: a fingerprint of another key was replaced"
  cd "$source"
}

# prepare LANGUAGE: the language's folder, with the key made as the README
# makes it.
prepare() {
  mkdir -p "$work/flow-$1"
  (cd "$work/flow-$1" && bash -eu "$snippets/key.sh")
  [ "$(wc -c <"$work/flow-$1/app.key")" = 32 ] || fail "$1: the README's key is not 32 bytes"
}
# activate LANGUAGE SNIPPET: the README's build or install snippet run in
# the language's folder, with the host's first start, which activates.
activate() {
  (cd "$work/flow-$1" && bash -euo pipefail "$snippets/$2") >"$work/flow-$1/activation.out" ||
    fail "$1: the README's $2 failed: $(cat "$work/flow-$1/activation.out")"
  grep -qx activated "$work/flow-$1/activation.out" || fail "$1: the first start did not activate"
}

prepare c
cp "$snippets/licence.c" tests/bindings/host.c "$work/flow-c/"
gcc -std=c99 -Wall -Wextra -Werror -pedantic -I"$prefix/include" -c "$work/flow-c/licence.c" -o "$work/flow-c/licence.o"
activate c c-build.sh
flow C "$work/flow-c" ./host
step "the README's flow in C"

prepare python
mkdir "$work/flow-python/bindings" && cp -r bindings/python "$work/flow-python/bindings/python"
cp "$snippets/licence.py" tests/bindings/host.py "$work/flow-python/"
activate python python-install.sh
flow Python "$work/flow-python" venv/bin/python3 host.py
step "the README's flow in Python"

prepare node
mkdir "$work/flow-node/bindings" && cp -r bindings/node "$work/flow-node/bindings/node"
node_host "$work/flow-node"
cp "$snippets/licence.js" tests/bindings/host.js "$work/flow-node/"
(export npm_config_offline=true npm_config_cache=$cache npm_config_ignore_scripts=true npm_config_audit=false \
   npm_config_fund=false npm_config_loglevel=error
 activate node node-install.sh)
flow Node.js "$work/flow-node" node host.js
step "the README's flow in Node.js"

prepare csharp
mkdir -p "$work/flow-csharp/bindings/csharp" && cp bindings/csharp/Kelvo.cs "$work/flow-csharp/bindings/csharp/"
cp "$snippets/Licence.cs" tests/bindings/Host.cs "$work/flow-csharp/"
activate csharp csharp-build.sh
flow C# "$work/flow-csharp" mono host.exe
step "the README's flow in C#"
