"""The guests' kernel: Debian's own, as its metapackage names it today.

For an architecture the lab asks apt which package the metapackage
(linux-image-amd64, linux-image-arm64) depends on, downloads that package
of that architecture with `apt-get download` into the download cache, unpacks it in a scratch folder
and keeps only what the guests boot with: the kernel image, and the modules
the machine table asks for with every module they need (modprobe's own
closure over the package's modules.dep, which depmod writes, since the
package ships none), in a modules tree of their own with its modules.dep.
The names of every module the kernel has, loadable or built in, are kept
too, so that a row whose driver the kernel lacks is skipped with that
reason. Where the architecture boots its kernel as an ELF (x86: QEMU starts
it at its PVH entry), the image kept is the ELF unpacked from the
package's compressed bzImage, byte for byte what the bzImage would unpack
at every boot. A second run with the same package and the same modules
reads the cache and unpacks nothing.
"""

import gzip
import hashlib
import io
import json
import lzma
import os
import pathlib
import re
import shutil
import subprocess
import tempfile

import foreign_root


class KernelError(Exception):
    pass


def ModuleName(name):
    """Modules are named with '-' and '_' alike; modprobe reads both."""
    return name.replace("-", "_")


class Kernel:
    """An unpacked kernel: its image, version, package, and modules."""

    def __init__(self, folder):
        self.folder = pathlib.Path(folder)
        facts = json.loads((self.folder / "kernel.json").read_text())
        self.package = facts["package"]
        self.package_version = facts["package_version"]
        self.version = facts["version"]
        self.image = self.folder / "vmlinuz"
        self.modules_root = self.folder / "modules"
        self.available = set(facts["available"])
        self.builtin = set(facts["builtin"])

    def Lacks(self, module):
        return ModuleName(module) not in self.available


def _Run(command, **options):
    result = subprocess.run(command, capture_output=True, text=True, **options)
    if result.returncode != 0:
        raise KernelError(f"{' '.join(map(str, command))} failed ({result.returncode}):\n"
                          f"{result.stdout}{result.stderr}")
    return result.stdout


def KernelPackageName(metapackage, architecture):
    """The package the metapackage of the architecture (dpkg's name)
    depends on now, from apt's lists."""
    output = _Run(["apt-cache", "depends", "--important", f"{metapackage}:{architecture}"])
    for line in output.splitlines():
        match = re.match(r"\s*Depends:\s*(linux-image-[^\s:]+)", line)
        if match:
            return match.group(1)
    raise KernelError(f"apt-cache names no kernel package that {metapackage}:{architecture} depends on (have "
                      f"apt's lists been read, apt-get update?):\n{output}")


def _UnpackedElf(image):
    """The kernel's ELF from a compressed x86 bzImage: the payload after the
    setup code, in the first compressed stream that unpacks to an ELF."""
    data = image.read_bytes()
    for magic, unpack in ((b"\xfd7zXZ\x00", lambda payload: lzma.LZMADecompressor(lzma.FORMAT_XZ).decompress(payload)),
                          (b"\x1f\x8b\x08", lambda payload: gzip.GzipFile(fileobj=io.BytesIO(payload)).read())):
        start = data.find(magic)
        while start >= 0:
            try:
                elf = unpack(data[start:])
            except (lzma.LZMAError, OSError, EOFError):
                elf = b""
            if elf.startswith(b"\x7fELF"):
                return elf
            start = data.find(magic, start + 1)
    raise KernelError(f"{image.name} holds no XZ or gzip payload that unpacks to an ELF kernel")


def PreparedKernel(architecture, modules, cache):
    """The kernel of the architecture's metapackage, with the given modules,
    from the cache.

    modules: the drivers the rows load. Raises KernelError when the package
    cannot be had or unpacked."""
    cache = pathlib.Path(cache).resolve()
    package = KernelPackageName(architecture.kernel_metapackage, architecture.debian_architecture)
    try:
        deb, package_version = foreign_root.DownloadedPackage(package, architecture.debian_architecture,
                                                              cache / "downloads")
    except foreign_root.ForeignRootError as error:
        raise KernelError(str(error))
    requested = sorted({ModuleName(module) for module in modules})
    key = hashlib.sha256(json.dumps([deb.name, requested, architecture.kernel_boot]).encode()).hexdigest()[:16]
    folder = cache / "kernels" / f"{package}-{key}"
    if (folder / "kernel.json").is_file():
        return Kernel(folder)

    if folder.exists():
        shutil.rmtree(folder)
    with tempfile.TemporaryDirectory(dir=cache) as scratch:
        unpacked = pathlib.Path(scratch) / "package"
        _Run(["dpkg-deb", "-x", str(deb), str(unpacked)])
        images = sorted((unpacked / "boot").glob("vmlinuz-*"))
        if len(images) != 1:
            raise KernelError(f"{deb.name} holds {len(images)} kernel images")
        version = images[0].name[len("vmlinuz-"):]
        tree = unpacked / "lib" / "modules" / version
        _Run(["depmod", "-b", str(unpacked), version])

        available = set()
        for line in (tree / "modules.dep").read_text().splitlines():
            available.add(ModuleName(pathlib.Path(line.split(":")[0]).name.split(".ko")[0]))
        builtin = set()
        for line in (tree / "modules.builtin").read_text().splitlines():
            builtin.add(ModuleName(pathlib.Path(line).name.split(".ko")[0]))
        available |= builtin

        staging = pathlib.Path(scratch) / "modules"
        kept = staging / "lib" / "modules" / version
        kept.mkdir(parents=True)
        for name in ("modules.builtin", "modules.builtin.modinfo", "modules.order"):
            shutil.copy2(tree / name, kept / name)
        for module in requested:
            if module not in available or module in builtin:
                continue
            closure = _Run(["modprobe", "-d", str(unpacked), "-S", version, "--show-depends", module])
            for line in closure.splitlines():
                words = line.split()
                if len(words) >= 2 and words[0] == "insmod":
                    source = pathlib.Path(words[1])
                    target = kept / source.relative_to(tree)
                    target.parent.mkdir(parents=True, exist_ok=True)
                    shutil.copy2(source, target)
        _Run(["depmod", "-b", str(staging), version])

        partial = folder.with_name(folder.name + ".partial")
        if partial.exists():
            shutil.rmtree(partial)
        partial.mkdir(parents=True)
        if architecture.kernel_boot == "pvh-elf":
            (partial / "vmlinuz").write_bytes(_UnpackedElf(images[0]))
        else:
            shutil.copy2(images[0], partial / "vmlinuz")
        shutil.move(str(staging), partial / "modules")
        (partial / "kernel.json").write_text(json.dumps({
            "package": package,
            "package_version": package_version,
            "version": version,
            "requested": requested,
            "available": sorted(available),
            "builtin": sorted(builtin),
        }, indent=1))
        partial.rename(folder)
    return Kernel(folder)
