"""Another architecture's programs, from Debian's own packages.

A guest of another architecture than the host's (arm64 on an x86 host)
needs that architecture's busybox, systemd-detect-virt and the libraries
they and Kelvo load. The lab downloads those packages for the guest's
architecture (`apt-get download NAME:ARCH`, dpkg's foreign architecture)
and unpacks them into a root folder of their own, never installing them:
which packages, it asks the host, whose systemd-detect-virt loads the same
libraries from the same packages of the same Debian release. The libraries
a program of that root loads are then found by that architecture's own
loader, run under QEMU's user-mode emulator with the root as its file
system (-L ROOT), which says where each comes from as ldd would.

A second run with the same packages unpacks nothing.
"""

import hashlib
import json
import os
import pathlib
import re
import shutil
import subprocess
import tempfile


class ForeignRootError(Exception):
    pass


def _Run(command, **options):
    result = subprocess.run(command, capture_output=True, text=True, **options)
    if result.returncode != 0:
        raise ForeignRootError(f"{' '.join(map(str, command))} failed ({result.returncode}):\n"
                               f"{result.stdout}{result.stderr}")
    return result.stdout


def HostLibraryPackages(program):
    """The packages of the host's libraries that its copy of program loads."""
    packages = set()
    for line in _Run(["ldd", str(program)]).splitlines():
        words = line.split()
        path = words[words.index("=>") + 1] if "=>" in words else (words[0] if words else "")
        if not path.startswith("/"):
            continue
        for candidate in (path, os.path.realpath(path)):
            found = subprocess.run(["dpkg", "-S", candidate], capture_output=True, text=True)
            if found.returncode == 0:
                packages.add(found.stdout.split(":")[0].split(",")[0].strip())
                break
        else:
            raise ForeignRootError(f"no package of the host holds {path}, which {program} loads")
    return packages


def Candidates(packages, architecture):
    """apt's candidate version of each package for the architecture, from
    one question to apt (each costs a second or so)."""
    names = [f"{package}:{architecture}" for package in packages]
    policy = _Run(["apt-cache", "policy"] + names)
    versions = {}
    for block in re.split(r"^(?=\S)", policy, flags=re.M):
        # "libc6:arm64:", or "libc6:" for the host's own architecture.
        header = re.match(r"([^\s:]+)(?::[^\s:]+)?:\n", block)
        match = re.search(r"Candidate:\s*(\S+)", block)
        if header and match and match.group(1) != "(none)":
            versions[header.group(1)] = match.group(1)
    missing = [package for package in packages if package not in versions]
    if missing:
        raise ForeignRootError(f"apt has no candidate for {', '.join(missing)} of {architecture} (is "
                               f"{architecture} one of dpkg's architectures, and apt's lists read since? "
                               f"scripts/install-debian-packages.sh --with-arm64):\n{policy}")
    return versions


def DownloadedPackage(package, architecture, downloads, version=None):
    """The package's .deb for the architecture in the download cache,
    downloaded when missing; and its version (apt's candidate unless
    given)."""
    downloads = pathlib.Path(downloads)
    downloads.mkdir(parents=True, exist_ok=True)
    version = version or Candidates([package], architecture)[package]
    # apt writes the epoch's colon as %3a in file names.
    cached = sorted(downloads.glob(f"{package}_{version.replace(':', '%3a')}_{architecture}.deb"))
    if cached:
        return cached[0], version
    # apt's sandbox user may not write into the cache; a scratch folder of
    # its own is readable to it, and the file is moved in afterwards.
    with tempfile.TemporaryDirectory(dir=downloads) as scratch:
        os.chmod(scratch, 0o777)
        _Run(["apt-get", "download", f"{package}:{architecture}={version}"], cwd=scratch)
        debs = list(pathlib.Path(scratch).glob("*.deb"))
        if len(debs) != 1:
            raise ForeignRootError(f"apt-get download {package}:{architecture}={version} gave {debs}")
        target = downloads / debs[0].name
        shutil.move(str(debs[0]), target)
    return target, version


def PreparedRoot(architecture, packages, cache):
    """A folder with the packages for the architecture unpacked in it, from
    the cache."""
    cache = pathlib.Path(cache).resolve()
    versions = Candidates(sorted(packages), architecture)
    debs = [DownloadedPackage(package, architecture, cache / "downloads", versions[package])[0]
            for package in sorted(packages)]
    key = hashlib.sha256(json.dumps([deb.name for deb in debs]).encode()).hexdigest()[:16]
    root = cache / "roots" / f"{architecture}-{key}"
    if (root / ".unpacked").is_file():
        return root
    if root.exists():
        shutil.rmtree(root)
    partial = root.with_name(root.name + ".partial")
    if partial.exists():
        shutil.rmtree(partial)
    partial.mkdir(parents=True)
    for deb in debs:
        _Run(["dpkg-deb", "-x", str(deb), str(partial)])
    (partial / ".unpacked").write_text("\n".join(deb.name for deb in debs) + "\n")
    partial.rename(root)
    return root


def TracedLibraries(emulator, root, program, library_path):
    """(path in the guest, file on the host) of every shared object the
    architecture's loader maps for program, the loader among them: the
    loader run under the emulator with root as its file system, as ldd
    runs it (LD_TRACE_LOADED_OBJECTS). A path that root does not hold is
    the host's own (the installed Kelvo's libraries)."""
    command = [emulator, "-L", str(root), "-E", "LD_TRACE_LOADED_OBJECTS=1"]
    if library_path:
        command += ["-E", f"LD_LIBRARY_PATH={library_path}"]
    output = _Run(command + [str(program)])
    libraries = []
    for line in output.splitlines():
        words = line.split()
        if "=>" in words:
            path = words[words.index("=>") + 1]
            if path == "not":
                raise ForeignRootError(f"{program} needs {words[0]}, which no package of {root} holds")
        elif words and words[0].startswith("/"):
            path = words[0]
        else:
            continue
        if not path.startswith("/"):
            continue
        inside = root / path.lstrip("/")
        libraries.append((path, inside if os.path.lexists(inside) else pathlib.Path(path)))
    return libraries
