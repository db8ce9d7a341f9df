#!/usr/bin/env python3
"""The machine lab: Kelvo's identity read on Debian's own kernel, on the
emulated machines of machine_table.py, and the fingerprint's verdicts
across boots of scenario_table.py.

    machine_lab.py --prefix x86_64=PREFIX [--prefix arm64=PREFIX] [--build FOLDER] [--jobs N] [--timeout S]
                   [MACHINE...]
    machine_lab.py --list

PREFIX is Kelvo installed by `cmake --install` (kelvo-id and its
libraries go into the guests; the host's comparison loads its
libkelvo.so). With machine names only those rows boot, and only the
scenarios both of whose rows are among them run. Every guest's console is
kept in FOLDER/logs/. Exits 1 when a guest or a scenario failed.
"""

import argparse
import concurrent.futures
import hashlib
import os
import pathlib
import re
import shlex
import subprocess
import sys
import time

import fingerprint_verdict
import foreign_root
import guest_boot
import guest_checks
import initramfs
import kernel_package
from machine_table import ARCHITECTURES, MACHINES, OS_IMAGES
from scenario_table import SCENARIOS

SOURCE = pathlib.Path(__file__).resolve().parent
PROJECT = SOURCE.parent.parent
# The key every guest's fingerprint is made under (the lab's own; 32 bytes).
FINGERPRINT_KEY = b"Kelvo machine lab fingerprints!!"


class LabError(Exception):
    pass


def Say(text):
    print(f"machine lab: {text}", flush=True)


def Indented(text, prefix="    "):
    return "\n".join(prefix + line for line in text.splitlines())


def _Compiled(compiler, source, output, arguments):
    """The probe built from source, unless the same compiler already built it
    from the same bytes with the same arguments."""
    key = hashlib.sha256("\0".join([compiler] + arguments).encode() + source.read_bytes())
    for argument in arguments:
        if argument.startswith("/") and pathlib.Path(argument).is_file():
            key.update(pathlib.Path(argument).read_bytes())
    stamp = output.with_name(output.name + ".key")
    if output.is_file() and stamp.is_file() and stamp.read_text() == key.hexdigest():
        return output
    output.parent.mkdir(parents=True, exist_ok=True)
    result = subprocess.run([compiler, str(source), "-o", str(output)] + arguments, capture_output=True, text=True)
    if result.returncode != 0:
        raise LabError(f"{compiler} {source.name} failed:\n{result.stdout}{result.stderr}")
    stamp.write_text(key.hexdigest())
    return output


def BuildProbes(architecture, prefix, folder):
    """The WMI probe, on the installed libkelvocom.so (whose folder in the
    guest is /opt/kelvo/...), and where the processor's oracle is CPUID the
    CPUID probe, static."""
    library = prefix / architecture.library_folder / "libkelvocom.so.1"
    if not library.is_file():
        raise LabError(f"no {library}: is Kelvo installed in {prefix}?")
    warnings = ["-O2", "-Wall", "-Wextra", "-Werror"]
    wmi = _Compiled(architecture.cxx_compiler, SOURCE / "wmi_class_probe.cpp", folder / "wmi-class-probe",
                    warnings + ["-std=c++17", f"-I{PROJECT}", str(library),
                                f"-Wl,-rpath,/opt/kelvo/{architecture.library_folder}"])
    if architecture.processor_oracle != "cpuid":
        return [wmi]
    cpuid = _Compiled(architecture.c_compiler, SOURCE / "cpuid_probe.c", folder / "cpuid-probe",
                      warnings + ["-static"])
    return [cpuid, wmi]


def ProgramsRoot(architecture, cache):
    """Where the guest's busybox, systemd-detect-virt and system libraries
    come from: the host itself, or for a foreign architecture Debian's
    packages of it, unpacked (foreign_root.py)."""
    if not architecture.IsForeign():
        return pathlib.Path("/")
    packages = set(architecture.root_packages)
    packages |= foreign_root.HostLibraryPackages("/usr/bin/systemd-detect-virt")
    return foreign_root.PreparedRoot(architecture.debian_architecture, packages, cache)


def QemuFacts(architecture):
    """QEMU's version, device names and machine types."""
    def Run(*arguments):
        result = subprocess.run([architecture.qemu, *arguments], capture_output=True, text=True)
        if result.returncode != 0:
            raise LabError(f"{architecture.qemu} {' '.join(arguments)} failed:\n{result.stdout}{result.stderr}")
        return result.stdout
    try:
        version = Run("--version").splitlines()[0]
    except FileNotFoundError:
        raise LabError(f"{architecture.qemu} is not installed (scripts/install-debian-packages.sh --with-lab)")
    devices = set(re.findall(r'^name "([^"]+)"', Run("-device", "help"), re.M))
    machines = {line.split()[0] for line in Run("-M", "help").splitlines()[1:] if line.strip()}
    return version, devices, machines


def WhySkipped(machine, kernel, devices, machine_types):
    """Why a row cannot run here (a driver the kernel lacks, a device QEMU
    lacks), or None."""
    lacking = [module for module in machine.modules if kernel.Lacks(module)]
    if lacking:
        return f"kernel {kernel.version} has no module {', '.join(lacking)}"
    wanted = [text.split(",")[0] for text in machine.controllers]
    wanted += [disk.device.split(",")[0] for disk in machine.disks]
    wanted += [adapter.device for adapter in machine.adapters]
    missing = sorted({device for device in wanted if device not in devices})
    if missing:
        return f"QEMU has no device {', '.join(missing)}"
    if machine.machine.split(",")[0] not in machine_types:
        return f"QEMU has no machine type {machine.machine.split(',')[0]}"
    return None


def Arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--prefix", action="append", default=[], metavar="ARCH=PREFIX",
                        help="where Kelvo for ARCH is installed")
    parser.add_argument("--build", default=str(PROJECT / "build" / "machines"),
                        help="the lab's cache and logs (default: build/machines)")
    parser.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)),
                        help="guests booted at once (default: the processors this process may run on)")
    parser.add_argument("--timeout", type=float, default=120, help="seconds a guest may take")
    parser.add_argument("--list", action="store_true", help="list the machines and scenarios")
    parser.add_argument("machines", nargs="*", help="boot only these rows")
    return parser.parse_args()


def List():
    for machine in MACHINES:
        print(f"{machine.name:22} {machine.arch:7} {machine.summary}")
    print()
    for scenario in SCENARIOS:
        print(f"{scenario.verdict:7} {scenario.stored} -> {scenario.current}: {scenario.name}")


def main():
    options = Arguments()
    if options.list:
        List()
        return 0
    started = time.monotonic()
    names = {machine.name for machine in MACHINES}
    unknown = [name for name in options.machines if name not in names]
    if unknown:
        Say(f"no machine {', '.join(unknown)}; --list shows them")
        return 2
    selected = [machine for machine in MACHINES if not options.machines or machine.name in options.machines]
    prefixes = {}
    for text in options.prefix:
        arch, _, path = text.partition("=")
        prefixes[arch] = pathlib.Path(path).resolve()
    build = pathlib.Path(options.build).resolve()
    logs = build / "logs"
    logs.mkdir(parents=True, exist_ok=True)
    for old in logs.glob("*"):
        old.unlink()

    # Per architecture: QEMU, the kernel with every row's modules (so that
    # one machine alone shares the cache with the whole table), the probes
    # and the base initramfs.
    prepared = {}
    skipped = {}
    for arch in sorted({machine.arch for machine in selected}):
        architecture = ARCHITECTURES[arch]
        if arch not in prefixes:
            raise LabError(f"no --prefix {arch}=... for the {arch} rows")
        qemu_version, devices, machine_types = QemuFacts(architecture)
        kernel = kernel_package.PreparedKernel(
            architecture, [module for machine in MACHINES if machine.arch == arch for module in machine.modules],
            build / "cache")
        Say(f"{arch}: kernel {kernel.version} from {kernel.package} {kernel.package_version}; {qemu_version}")
        probes = BuildProbes(architecture, prefixes[arch], build / arch / "probes")
        root = ProgramsRoot(architecture, build / "cache")
        inputs = initramfs.BaseInputs(root / architecture.busybox, prefixes[arch], probes,
                                      root / architecture.detect_virt, SOURCE / "guest_init.sh", kernel.modules_root,
                                      kernel.version, FINGERPRINT_KEY, architecture.library_folder,
                                      architecture.user_emulator, root)
        base = initramfs.BaseArchive(inputs, build / arch / "initramfs")
        Say(f"{arch}: initramfs {base.name}, {base.stat().st_size // 1024} KiB")
        initrds = {name: initramfs.Initrd(base, name, machine_id, build / arch / "initramfs")
                   for name, machine_id in OS_IMAGES.items()}
        prepared[arch] = (architecture, kernel, initrds)
        for machine in selected:
            if machine.arch == arch:
                reason = WhySkipped(machine, kernel, devices, machine_types)
                if reason:
                    skipped[machine.name] = reason
    Say(f"prepared in {time.monotonic() - started:.1f} s; booting {len(selected) - len(skipped)} guests, "
        f"{options.jobs} at a time")

    passed = failed = 0
    boots = {}

    def Boot(machine):
        architecture, kernel, initrds = prepared[machine.arch]
        return guest_boot.RunBoot(machine, architecture, kernel.image, initrds[machine.os], logs, options.timeout)

    for name, reason in skipped.items():
        print(f"SKIP {name}: {reason}", flush=True)
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, options.jobs)) as pool:
        futures = {pool.submit(Boot, machine): machine for machine in selected if machine.name not in skipped}
        for future in concurrent.futures.as_completed(futures):
            machine = futures[future]
            boot = future.result()
            boots[machine.name] = boot
            kernel = prepared[machine.arch][1]
            problem = boot.Problem()
            if problem:
                failed += 1
                print(f"FAIL {machine.name}: the guest {problem} ({boot.seconds:.1f} s); its console:\n"
                      f"{Indented(boot.Tail())}\n  to boot it again: {shlex.join(boot.command)}", flush=True)
                continue
            results = guest_checks.CheckGuest(machine, boot, kernel)
            bad = [(name, failures) for name, failures in results if failures]
            if bad:
                failed += 1
                print(f"FAIL {machine.name} ({boot.seconds:.1f} s), console {boot.console_path}:", flush=True)
                for name, failures in bad:
                    print(f"  {name}:\n{Indented(chr(10).join(failures))}", flush=True)
                print(f"  to boot it again: {shlex.join(boot.command)}", flush=True)
            else:
                passed += 1
                print(f"PASS {machine.name} ({boot.seconds:.1f} s): {len(results)} checks; {machine.summary}",
                      flush=True)

    comparer = None
    for scenario in SCENARIOS:
        rows = (scenario.stored, scenario.current)
        if any(row not in {machine.name for machine in selected} for row in rows):
            continue
        label = f"scenario {scenario.name} ({scenario.stored} -> {scenario.current})"
        lacking = [row for row in rows if row in skipped]
        if lacking:
            print(f"SKIP {label}: {', '.join(lacking)} skipped", flush=True)
            continue
        broken = [row for row in rows if boots[row].Problem() or boots[row].Status("fingerprint") != 0]
        if broken:
            failed += 1
            print(f"FAIL {label}: no fingerprint from {', '.join(broken)}", flush=True)
            continue
        if comparer is None:
            # The comparison runs on the host, in the host's own build: it
            # reads no machine, so any architecture's texts serve.
            native = next(arch for arch in prefixes if not ARCHITECTURES[arch].IsForeign())
            comparer = fingerprint_verdict.FingerprintComparer(
                prefixes[native] / ARCHITECTURES[native].library_folder / "libkelvo.so.1")
        stored = boots[scenario.stored].Text("fingerprint").strip()
        current = boots[scenario.current].Text("fingerprint").strip()
        try:
            verdict, present, matched = comparer.Compare(stored, current)
        except fingerprint_verdict.VerdictError as error:
            failed += 1
            print(f"FAIL {label}: {error}\n    stored:  {stored}\n    current: {current}", flush=True)
            continue
        if verdict == scenario.verdict:
            passed += 1
            print(f"PASS {label}: {verdict} (present {present}; matched {matched})", flush=True)
        else:
            failed += 1
            print(f"FAIL {label}: {verdict}, the rule's table says {scenario.verdict} "
                  f"(present {present}; matched {matched})\n    stored:  {stored}\n    current: {current}",
                  flush=True)

    skip_count = len(skipped) + sum(
        1 for scenario in SCENARIOS
        if {scenario.stored, scenario.current} <= {machine.name for machine in selected}
        and {scenario.stored, scenario.current} & set(skipped))
    Say(f"{passed} passed, {failed} failed, {skip_count} skipped in {time.monotonic() - started:.1f} s")
    return 1 if failed else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (LabError, kernel_package.KernelError, initramfs.InitramfsError, foreign_root.ForeignRootError) as error:
        Say(f"FAIL: {error}")
        sys.exit(1)
