#!/usr/bin/env python3
"""Checks what Kelvo's shared libraries show the dynamic linker.

  check_symbols.py exports LIBKELVO KELVO_DEF HEADER...
      libkelvo.so defines exactly the functions kelvo.def names, and the
      public headers (kelvo.h, kelvo/cstring.h) declare exactly those.
  check_symbols.py stand-in LIBKELVOCOM LIBKELVO LIBKELVOMFC [UNSTRIPPED_LIBKELVOCOM]
      libkelvocom.so (of a build without tests) defines exactly the symbols
      that libkelvo.so and libkelvomfc.so take from it, each under Kelvo's
      own name ("kelvo_CoCreateInstance"), and neither user asks for a
      platform name ("CoCreateInstance") that a host could define; with the
      unstripped library, its full symbol table has none of the test seam.
  check_symbols.py mfc LIBKELVOMFC LIBKELVO
      libkelvomfc.so exports only names of Kelvo's namespace kelvo_mfc
      (kelvo_mfc::CString, its exceptions, arrays, file and module
      registration), and libkelvo.so asks for no C++ name of its own outside
      it: a host's class of the same name (CString) cannot meet them.
  check_symbols.py dll-exports KELVO_DLL KELVO_DEF OBJDUMP
      Kelvo.dll's export table names exactly kelvo.def's functions, each at
      its ordinal (OBJDUMP: the mingw-w64 objdump).
  check_symbols.py dll-imports BIN_FOLDER OBJDUMP
      every DLL that a program or DLL of BIN_FOLDER imports is in
      BIN_FOLDER or is one of Windows' own.
  check_symbols.py msvc-import-library KELVO_LIB KELVO_DEF NM x86|x64
      kelvo.lib defines, for each of kelvo.def's functions, the names an
      MSVC host links against: _Name and __imp__Name on x86, Name and
      __imp_Name on x64 (NM: llvm-nm).

Reads the tables with binutils' nm and objdump. Exits 1 with the differences.
"""
import os
import re
import subprocess
import sys

# What only a build with tests may have (platform/com/wmi_provider.h).
SEAM = ("SetWmiProvider", "LiveObjectCount", "LiveStringCount", "CurrentApartment", "LiveCngHandleCount")

# The namespace of every C++ name the MFC-style layer exports.
MFC_NAMESPACE = "kelvo_mfc::"
# What the demangler puts before a class's own name in its special symbols.
SPECIAL_SYMBOL_PREFIXES = ("typeinfo name for ", "typeinfo for ", "vtable for ", "VTT for ")

# The prefix of every name the stand-in exports (KELVO_COM_NAME).
STAND_IN_PREFIX = "kelvo_"


def dynamic_symbols(library, which):
    """{name: version} of the defined or undefined dynamic symbols."""
    flag = "--defined-only" if which == "defined" else "--undefined-only"
    out = subprocess.run(["nm", "-D", flag, library], check=True, capture_output=True, text=True).stdout
    symbols = {}
    for line in out.splitlines():
        fields = line.split()
        if len(fields) < 2:
            continue
        kind, symbol = fields[-2], fields[-1]
        # "A" is a version node (KELVO_1) itself, "w"/"v" weak references the
        # runtime may leave unresolved.
        if kind in ("A", "w", "v"):
            continue
        name, _, version = symbol.partition("@")
        symbols[name] = version.lstrip("@")
    return symbols


def def_file_ordinals(path):
    """[(name, ordinal)] of a module-definition file's EXPORTS."""
    exports, in_exports = [], False
    for line in open(path, encoding="ascii"):
        if re.match(r"^\s*EXPORTS\s*$", line):
            in_exports = True
        elif in_exports:
            match = re.match(r"^\s+([A-Za-z_]\w*)(?:\s+@(\d+))?", line)
            if match:
                exports.append((match.group(1), int(match.group(2)) if match.group(2) else None))
    return exports


def def_file_exports(path):
    return [name for name, _ in def_file_ordinals(path)]


def dll_exports(dll, objdump):
    """[(name, ordinal)] of a PE file's export table."""
    out = subprocess.run([objdump, "-p", dll], check=True, capture_output=True, text=True).stdout
    base = re.search(r"Ordinal Base (\d+)", out)
    table = out.partition("[Ordinal/Name Pointer] Table")[2]
    exports = []
    for line in table.splitlines()[1:]:
        match = re.match(r"^\s*\[\s*(\d+)\]\s+(\S+)\s*$", line)
        if not match:
            break
        exports.append((match.group(2), int(base.group(1)) + int(match.group(1))))
    return exports


def header_functions(path):
    text = open(path, encoding="ascii").read()
    return re.findall(r"KELVO_API\s+(?:int|const\s+char\s*\*)\s+KELVO_CALL\s+(\w+)\s*\(", text)


def report(problems):
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


def check_exports(library, def_file, headers):
    problems = []
    listed = def_file_exports(def_file)
    declared = [name for header in headers for name in header_functions(header)]
    defined = dynamic_symbols(library, "defined")
    # Every export keeps its ordinal for good: each has one, and no two share it.
    ordinals = [ordinal for _, ordinal in def_file_ordinals(def_file)]
    if None in ordinals or len(set(ordinals)) != len(ordinals):
        problems.append(f"{def_file} gives its exports missing or shared ordinals: {def_file_ordinals(def_file)}")
    if sorted(declared) != sorted(listed):
        problems.append(f"{' and '.join(headers)} declare {sorted(declared)}, {def_file} names {sorted(listed)}")
    if sorted(defined) != sorted(listed):
        extra = sorted(set(defined) - set(listed))
        missing = sorted(set(listed) - set(defined))
        problems.append(f"{library} exports {len(defined)} symbols; beyond kelvo.def: {extra[:20]}"
                        f"{' ...' if len(extra) > 20 else ''}; missing: {missing}")
    if not problems:
        print(f"{library}: exactly the {len(listed)} exports of kelvo.def ({', '.join(listed)})")
    return report(problems)


def check_stand_in(stand_in, users, unstripped):
    problems = []
    defined = dynamic_symbols(stand_in, "defined")
    wanted = {}
    for user in users:
        wanted.update(dynamic_symbols(user, "undefined"))
    extra = sorted(set(defined) - set(wanted))
    if extra:
        problems.append(f"{stand_in} exports what neither {' nor '.join(users)} takes: {extra}")
    # What the users were linked to take from the stand-in (its version node).
    missing = sorted(name for name, version in wanted.items()
                     if version.startswith("KELVOCOM") and name not in defined)
    if missing:
        problems.append(f"{stand_in} lacks what its users take from it: {missing}")
    for name in SEAM:
        if any(name in symbol for symbol in defined):
            problems.append(f"{stand_in} exports the test seam's {name}")
    # A name without Kelvo's prefix is one a host may define too, and then
    # the host's definition would take the library's calls.
    unprefixed = sorted(name for name in defined if not name.startswith(STAND_IN_PREFIX))
    if unprefixed:
        problems.append(f"{stand_in} exports names without the {STAND_IN_PREFIX} prefix: {unprefixed}")
    platform_names = sorted(name[len(STAND_IN_PREFIX):] for name in defined
                            if name.startswith(STAND_IN_PREFIX) and name[len(STAND_IN_PREFIX):] in wanted)
    if platform_names:
        problems.append(f"{' or '.join(users)} asks for the platform's own names: {platform_names}")
    if unstripped:
        out = subprocess.run(["nm", "-C", unstripped], check=True, capture_output=True, text=True).stdout
        for name in SEAM:
            if re.search(rf"\b{name}\(", out):
                problems.append(f"{unstripped} has the test seam's {name}: built with the tests?")
    if not problems:
        print(f"{stand_in}: exactly the {len(defined)} symbols its users take ({', '.join(sorted(defined))})")
    return report(problems)


def check_dll_exports(dll, def_file, objdump):
    listed = sorted(def_file_ordinals(def_file), key=lambda export: export[1])
    exported = sorted(dll_exports(dll, objdump), key=lambda export: export[1])
    if exported != listed:
        return report([f"{dll} exports {exported}, {def_file} names {listed}"])
    print(f"{dll}: exactly the {len(listed)} exports of kelvo.def at their ordinals")
    return 0


def demangled_symbols(library, which):
    """{demangled name: version} of the defined or undefined dynamic symbols."""
    flag = "--defined-only" if which == "defined" else "--undefined-only"
    out = subprocess.run(["nm", "-DC", flag, library], check=True, capture_output=True, text=True).stdout
    symbols = {}
    for line in out.splitlines():
        match = re.match(r"^\s*(?:[0-9a-f]+\s+)?([A-Za-z])\s+(.*)$", line)
        if not match or match.group(1) in ("A", "w", "v"):
            continue
        name, _, version = match.group(2).partition("@")
        symbols[name] = version.lstrip("@")
    return symbols


def in_mfc_namespace(name):
    for prefix in SPECIAL_SYMBOL_PREFIXES:
        if name.startswith(prefix):
            name = name[len(prefix):]
            break
    return name.startswith(MFC_NAMESPACE)


def check_mfc(layer, library):
    problems = []
    defined = demangled_symbols(layer, "defined")
    outside = sorted(name for name in defined if not in_mfc_namespace(name))
    if outside:
        problems.append(f"{layer} exports names outside the namespace {MFC_NAMESPACE[:-2]}: {outside}")
    # Mangled C++ names without a version come from Kelvo's own libraries;
    # the C++ runtime's carry theirs (GLIBCXX_..., CXXABI_...).
    mangled = dynamic_symbols(library, "undefined")
    asked = demangled_symbols(library, "undefined")
    # The global operator new and delete are the program's to replace (and a
    # sanitizer's runtime gives them without a version).
    own = sorted(name for name, version in asked.items()
                 if not version and ("(" in name or "::" in name or name.startswith(SPECIAL_SYMBOL_PREFIXES))
                 and not name.startswith(("operator new", "operator delete")))
    foreign = sorted(name for name in own if not in_mfc_namespace(name))
    if foreign:
        problems.append(f"{library} asks for C++ names outside the namespace {MFC_NAMESPACE[:-2]}: {foreign}")
    if not any(name.startswith("_Z") and not version for name, version in mangled.items()):
        problems.append(f"{library} asks {layer} for nothing: is it the Kelvo library?")
    if not problems:
        print(f"{layer}: {len(defined)} exports, every one in the namespace {MFC_NAMESPACE[:-2]}:")
        for name in sorted(defined):
            print(f"  {name}")
    return report(problems)


# The DLLs every Windows since Vista has in its system folder, as the
# loader's lists name them; what a module imports beyond these must ship
# beside it.
WINDOWS_DLLS = {"advapi32.dll", "bcrypt.dll", "crypt32.dll", "gdi32.dll", "iphlpapi.dll", "kernel32.dll",
                "msvcrt.dll", "ntdll.dll", "ole32.dll", "oleaut32.dll", "rpcrt4.dll", "secur32.dll",
                "setupapi.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "version.dll",
                "ws2_32.dll"}


def dll_imports(module, objdump):
    """The DLL names a PE file's import table gives."""
    out = subprocess.run([objdump, "-p", module], check=True, capture_output=True, text=True).stdout
    return re.findall(r"^\s*DLL Name: (\S+)\s*$", out, re.MULTILINE)


def check_dll_imports(folder, objdump):
    present = {name.lower() for name in os.listdir(folder)}
    problems, modules = [], 0
    for name in sorted(os.listdir(folder)):
        if not name.lower().endswith((".dll", ".exe")):
            continue
        modules += 1
        for imported in dll_imports(os.path.join(folder, name), objdump):
            if imported.lower() not in present and imported.lower() not in WINDOWS_DLLS:
                problems.append(f"{folder}/{name} needs {imported}, which is neither beside it nor Windows' own")
    if not problems:
        print(f"{folder}: its {modules} modules need nothing beyond each other and Windows' own DLLs")
    return report(problems)


def check_msvc_import_library(library, def_file, nm, architecture):
    out = subprocess.run([nm, library], check=True, capture_output=True, text=True).stdout
    defined = {fields[-1] for fields in (line.split() for line in out.splitlines())
               if len(fields) >= 2 and fields[-2] in ("T", "I", "D")}
    prefix = "_" if architecture == "x86" else ""
    problems = []
    for name in def_file_exports(def_file):
        for symbol in (f"{prefix}{name}", f"__imp_{prefix}{name}"):
            if symbol not in defined:
                problems.append(f"{library} lacks {symbol}")
    if not problems:
        print(f"{library}: the {architecture} names of kelvo.def's {len(def_file_exports(def_file))} functions")
    return report(problems)


def main(argv):
    if len(argv) >= 5 and argv[1] == "exports":
        return check_exports(argv[2], argv[3], argv[4:])
    if len(argv) in (5, 6) and argv[1] == "stand-in":
        return check_stand_in(argv[2], argv[3:5], argv[5] if len(argv) == 6 else None)
    if len(argv) == 4 and argv[1] == "mfc":
        return check_mfc(argv[2], argv[3])
    if len(argv) == 5 and argv[1] == "dll-exports":
        return check_dll_exports(argv[2], argv[3], argv[4])
    if len(argv) == 4 and argv[1] == "dll-imports":
        return check_dll_imports(argv[2], argv[3])
    if len(argv) == 6 and argv[1] == "msvc-import-library" and argv[5] in ("x86", "x64"):
        return check_msvc_import_library(argv[2], argv[3], argv[4], argv[5])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
