"""The guests' initramfs: no root file system image, one cpio archive.

The base archive holds busybox (static), the installed Kelvo (kelvo-id and
its libraries, as `cmake --install` laid them out, under /opt/kelvo), the
lab's probes (/opt/lab/bin), systemd-detect-virt with the libraries it
loads, the kernel modules of the rows, /etc/passwd with the unprivileged
user, the fingerprint key and the init (tests/machines/guest_init.sh). The
machine's OS image, its etc/machine-id, is a small archive of its own
appended after the base: the kernel unpacks every archive of the initrd in
turn. So an OS reinstall is another appendix, not another base, and every
row of one architecture boots the same base.

Archives are written here, in the kernel's "newc" form, so that owners are
root, times are fixed and device nodes exist without root's rights on the
host. The base is cached under a hash of every input file's bytes: a
second run with the same inputs builds nothing.
"""

import hashlib
import json
import os
import pathlib
import shutil
import stat
import subprocess

import foreign_root

# The entry that ends a newc archive.
_TRAILER = "TRAILER!!!"


class InitramfsError(Exception):
    pass


class CpioWriter:
    """A newc archive built in memory, entries in the order added."""

    def __init__(self):
        self._parts = []
        self._inode = 1
        self._folders = set()

    def _Entry(self, name, mode, data=b"", major=0, minor=0):
        """A newc header (the magic, then 13 fields of 8 hexadecimal digits:
        inode, mode, owner, group, links, time, size, device, the node's
        major and minor, name size, check), the name, the data, each
        padded to 4 bytes."""
        encoded = name.encode() + b"\0"
        fields = [self._inode, mode, 0, 0, 1, 0, len(data), 0, 0, major, minor, len(encoded), 0]
        self._inode += 1
        header = b"070701" + b"".join(b"%08X" % field for field in fields)
        self._parts.append(header + encoded)
        self._parts.append(b"\0" * (-(len(header) + len(encoded)) % 4))
        self._parts.append(data)
        self._parts.append(b"\0" * (-len(data) % 4))

    def Folder(self, name):
        name = name.strip("/")
        if not name or name in self._folders:
            return
        self.Folder(os.path.dirname(name))
        self._folders.add(name)
        self._Entry(name, stat.S_IFDIR | 0o755)

    def File(self, name, data, mode=0o644):
        name = name.strip("/")
        self.Folder(os.path.dirname(name))
        self._Entry(name, stat.S_IFREG | mode, data)

    def Link(self, name, target):
        name = name.strip("/")
        self.Folder(os.path.dirname(name))
        self._Entry(name, stat.S_IFLNK | 0o777, target.encode())

    def CharacterDevice(self, name, major, minor, mode=0o600):
        name = name.strip("/")
        self.Folder(os.path.dirname(name))
        self._Entry(name, stat.S_IFCHR | mode, major=major, minor=minor)

    def Tree(self, source, target):
        """Every file, link and folder below source, as target's."""
        source = pathlib.Path(source)
        for path in sorted(source.rglob("*")):
            name = f"{target.strip('/')}/{path.relative_to(source)}"
            if path.is_symlink():
                self.Link(name, os.readlink(path))
            elif path.is_dir():
                self.Folder(name)
            else:
                self.File(name, path.read_bytes(), path.stat().st_mode & 0o777)

    def Bytes(self):
        self._Entry(_TRAILER, 0)
        return b"".join(self._parts)


def _LoadedLibraries(program, library_path):
    """(path in the guest, file on the host) of the shared objects the host's
    loader maps for program, by ldd, with the loader: for programs of the
    host's architecture (a foreign one's: foreign_root.TracedLibraries)."""
    environment = dict(os.environ, LD_LIBRARY_PATH=library_path) if library_path else None
    result = subprocess.run(["ldd", str(program)], capture_output=True, text=True, env=environment)
    if "not a dynamic executable" in result.stdout + result.stderr:
        return []
    if result.returncode != 0:
        raise InitramfsError(f"ldd {program} failed:\n{result.stdout}{result.stderr}")
    libraries = []
    for line in result.stdout.splitlines():
        words = line.split()
        if "=>" in words:
            target = words[words.index("=>") + 1]
            if target.startswith("/"):
                libraries.append((target, pathlib.Path(target)))
            elif target == "not":
                raise InitramfsError(f"{program} needs {words[0]}, which the loader does not find")
        elif words and words[0].startswith("/"):
            libraries.append((words[0], pathlib.Path(words[0])))
    return libraries


class BaseInputs:
    """Where the base archive's parts are on the host."""

    def __init__(self, busybox, prefix, probes, detect_virt, init, modules_root, kernel_version, key,
                 library_folder, user_emulator=None, root="/"):
        self.busybox = pathlib.Path(busybox)
        self.prefix = pathlib.Path(prefix).resolve()
        self.probes = [pathlib.Path(probe).resolve() for probe in probes]
        self.detect_virt = pathlib.Path(detect_virt)
        self.init = pathlib.Path(init)
        self.modules_root = pathlib.Path(modules_root)
        self.kernel_version = kernel_version
        self.key = key
        # The installed libraries' folder, relative to the prefix
        # (lib/x86_64-linux-gnu).
        self.library_folder = library_folder
        # For a foreign architecture: QEMU's user-mode emulator and the root
        # of its unpacked packages, where its loader finds the libraries.
        self.user_emulator = user_emulator
        self.root = pathlib.Path(root)

    def Libraries(self, program, library_path):
        if self.user_emulator:
            try:
                return foreign_root.TracedLibraries(self.user_emulator, self.root, program, library_path)
            except foreign_root.ForeignRootError as error:
                raise InitramfsError(str(error))
        return _LoadedLibraries(program, library_path)


def _BaseFiles(inputs):
    """(name in the archive, host path) of every file of the base but the
    modules, the init and the generated ones."""
    files = [("bin/busybox", inputs.busybox)]
    kelvo_libraries = inputs.prefix / inputs.library_folder
    for path in sorted((inputs.prefix / "bin").iterdir()):
        files.append((f"opt/kelvo/bin/{path.name}", path))
    for path in sorted(kelvo_libraries.glob("lib*.so*")):
        files.append((f"opt/kelvo/{inputs.library_folder}/{path.name}", path))
    for probe in inputs.probes:
        files.append((f"opt/lab/bin/{probe.name}", probe))
    files.append(("bin/systemd-detect-virt", inputs.detect_virt))
    system = {}
    for program in [inputs.prefix / "bin" / "kelvo-id", inputs.detect_virt] + inputs.probes:
        for name, path in inputs.Libraries(program, str(kelvo_libraries)):
            if not name.startswith(str(inputs.prefix)):
                system[name] = path
    for name in sorted(system):
        files.append((name.lstrip("/"), system[name]))
    return files


def _Digest(inputs, files):
    digest = hashlib.sha256()
    entries = [(name, path) for name, path in files]
    entries.append(("init", inputs.init))
    for path in sorted(inputs.modules_root.rglob("*")):
        if path.is_file():
            entries.append((f"modules/{path.relative_to(inputs.modules_root)}", path))
    for name, path in entries:
        digest.update(name.encode() + b"\0")
        digest.update(hashlib.sha256(path.read_bytes()).digest())
        digest.update(b"%o" % (path.stat().st_mode & 0o111))
    digest.update(inputs.key)
    digest.update(inputs.kernel_version.encode())
    digest.update(pathlib.Path(__file__).read_bytes())
    return digest.hexdigest()[:16]


_PASSWD = "root:x:0:0:root:/root:/bin/sh\nlab:x:1000:1000:machine lab:/tmp:/bin/sh\n"
_GROUP = "root:x:0:\nlab:x:1000:\n"


def BaseArchive(inputs, cache):
    """The base archive for these inputs: built, or taken from the cache."""
    files = _BaseFiles(inputs)
    key = _Digest(inputs, files)
    cache = pathlib.Path(cache)
    target = cache / f"base-{key}.cpio"
    if target.is_file():
        return target
    archive = CpioWriter()
    for folder in ("dev", "proc", "sys", "tmp", "run", "root", "etc/lab"):
        archive.Folder(folder)
    archive.CharacterDevice("dev/console", 5, 1)
    archive.CharacterDevice("dev/null", 1, 3, 0o666)
    archive.Link("bin/sh", "busybox")
    archive.Link("sbin", "bin")
    for name, path in files:
        mode = path.stat().st_mode & 0o777
        archive.File(name, path.read_bytes(), mode)
    archive.Tree(inputs.modules_root / "lib" / "modules" / inputs.kernel_version,
                 f"lib/modules/{inputs.kernel_version}")
    archive.File("init", inputs.init.read_bytes(), 0o755)
    archive.File("etc/passwd", _PASSWD.encode())
    archive.File("etc/group", _GROUP.encode())
    # Readable by the unprivileged user, who reads the fingerprint too.
    archive.File("etc/lab/fingerprint.key", inputs.key, 0o644)
    cache.mkdir(parents=True, exist_ok=True)
    partial = target.with_suffix(".partial")
    partial.write_bytes(archive.Bytes())
    partial.rename(target)
    return target


def OsArchive(machine_id):
    """The OS image's appendix: its etc/machine-id, as systemd writes it."""
    archive = CpioWriter()
    archive.File("etc/machine-id", f"{machine_id}\n".encode(), 0o444)
    return archive.Bytes()


def Initrd(base, os_name, machine_id, cache):
    """The base followed by the OS image's appendix, as one file for -initrd."""
    cache = pathlib.Path(cache)
    target = cache / f"{base.stem}-{os_name}.img"
    if not target.is_file():
        partial = target.with_suffix(".partial")
        with open(partial, "wb") as output, open(base, "rb") as source:
            shutil.copyfileobj(source, output)
            output.write(OsArchive(machine_id))
        partial.rename(target)
    return target
