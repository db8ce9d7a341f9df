"""One guest boot: a row's QEMU command, its run, and its console read back.

QEMU runs under TCG (nested KVM cannot be relied on), with no default
devices (-nodefaults: only the row's disks and adapters are there), the
serial console on its standard output, which goes to the guest's console
log, and -no-reboot, so that the init's power-off, or the kernel's reboot
on a panic (panic=-1), ends QEMU. Each disk is a blank 64 MiB of QEMU's
null driver; each adapter sits on a network hub of its own with nothing
else on it, so no guest reaches any network.
"""

import pathlib
import re
import subprocess
import time

DISK_BYTES = 64 * 1024 * 1024
# Seconds the init waits for the row's devices; the host's timeout is
# longer, so a guest missing a device still says so and powers off.
DEVICE_WAIT_SECONDS = 20


def _QemuOption(text):
    """A value inside a QEMU option list: its commas doubled."""
    return text.replace(",", ",,")


def KernelCommandLine(machine, architecture):
    words = [f"console={architecture.serial_console}", "panic=-1",
             "lab.modules=" + ",".join(machine.modules),
             f"lab.block={len(machine.disks) + len(machine.optical_drives) + machine.path_devices}",
             f"lab.adapters={len(machine.adapters)}",
             f"lab.user={machine.user}",
             f"lab.wait={DEVICE_WAIT_SECONDS}"]
    down = [adapter.mac.lower() for adapter in machine.adapters if not adapter.up]
    if down:
        words.append("lab.down=" + ",".join(down))
    words.extend(machine.kernel_arguments)
    return " ".join(words)


def QemuCommand(machine, architecture, kernel_image, initrd):
    command = [architecture.qemu, "-accel", "tcg", "-M", machine.machine, "-cpu", machine.cpu,
               "-m", str(machine.memory_mib), "-smp", machine.smp, "-nodefaults", "-no-user-config",
               "-display", "none", "-serial", "stdio", "-no-reboot"]
    command += list(architecture.qemu_arguments)
    command += ["-kernel", str(kernel_image), "-initrd", str(initrd),
                "-append", KernelCommandLine(machine, architecture)]
    if machine.smbios is not None:
        smbios = machine.smbios
        for smbios_type, values in ((1, (("uuid", smbios.uuid), ("manufacturer", smbios.manufacturer),
                                         ("product", smbios.product), ("serial", smbios.serial))),
                                    (2, (("manufacturer", smbios.board_manufacturer),
                                         ("product", smbios.board_product)))):
            fields = [f"{name}={_QemuOption(value)}" for name, value in values if value is not None]
            if fields:
                command += ["-smbios", f"type={smbios_type}," + ",".join(fields)]
    for controller in machine.controllers:
        command += ["-device", controller]
    for index, disk in enumerate(machine.disks):
        command += ["-blockdev", f"driver=null-co,node-name=disk{index},size={DISK_BYTES},read-zeroes=on",
                    "-device", f"{disk.device},drive=disk{index}"]
    for drive in machine.optical_drives:
        command += ["-device", drive]
    for index, adapter in enumerate(machine.adapters):
        options = f",{adapter.options}" if adapter.options else ""
        command += ["-netdev", f"hubport,id=net{index},hubid={index}",
                    "-device", f"{adapter.device},netdev=net{index},mac={adapter.mac}{options}"]
    return command


class Boot:
    """What one boot left: its console, QEMU's own messages, its sections."""

    def __init__(self, machine, console_path, qemu_log_path, command, timeout):
        self.machine = machine
        self.timeout = timeout
        self.console_path = pathlib.Path(console_path)
        self.qemu_log_path = pathlib.Path(qemu_log_path)
        self.command = command
        self.seconds = 0.0
        self.returncode = None
        self.timed_out = False
        self.console = ""
        # name -> (status, text)
        self.sections = {}
        self.started = False
        self.done = False

    def Text(self, name):
        return self.sections.get(name, (None, ""))[1]

    def Status(self, name):
        return self.sections.get(name, (None, ""))[0]

    def Problem(self):
        """Why the boot itself failed, or None: it must have printed, run the
        init to its end and powered off before its timeout."""
        if self.timed_out:
            return f"ran past its timeout of {self.timeout} s"
        if not self.console.strip():
            return f"printed nothing (QEMU exited with {self.returncode})"
        if not self.started:
            return "never started the lab's init"
        if not self.done:
            return "did not finish the lab's init"
        if self.returncode != 0:
            return f"QEMU exited with {self.returncode}"
        return None

    def Tail(self, lines=80):
        console = self.console.splitlines()
        shown = "\n".join(console[-lines:])
        skipped = f"[{len(console) - lines} earlier lines in {self.console_path}]\n" if len(console) > lines else ""
        qemu = self.qemu_log_path.read_text(errors="replace").strip() if self.qemu_log_path.exists() else ""
        return f"{skipped}{shown}" + (f"\nQEMU said:\n{qemu}" if qemu else "")


_SECTION = re.compile(r"@@lab (begin|end) (\S+)(?: (\d+))?$")
# A kernel message on the console (the init lets only emergencies through).
_KERNEL_MESSAGE = re.compile(r"\[\s*\d+\.\d+\] ")


def _ReadSections(boot):
    current = None
    lines = []
    for line in boot.console.splitlines():
        if line == "@@lab init":
            boot.started = True
            continue
        if line == "@@lab done":
            boot.done = True
            continue
        match = _SECTION.match(line)
        if match and match.group(1) == "begin":
            current, lines = match.group(2), []
        elif match and match.group(1) == "end" and match.group(2) == current:
            boot.sections[current] = (int(match.group(3) or 0), "\n".join(lines))
            current = None
        elif current is not None and (current == "kernel-log" or not _KERNEL_MESSAGE.match(line)):
            lines.append(line)


def RunBoot(machine, architecture, kernel_image, initrd, logs, timeout):
    logs = pathlib.Path(logs)
    logs.mkdir(parents=True, exist_ok=True)
    command = QemuCommand(machine, architecture, kernel_image, initrd)
    boot = Boot(machine, logs / f"{machine.name}.console", logs / f"{machine.name}.qemu", command, timeout)
    started = time.monotonic()
    with open(boot.console_path, "wb") as console, open(boot.qemu_log_path, "wb") as qemu_log:
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=console, stderr=qemu_log)
        try:
            boot.returncode = process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            boot.timed_out = True
            process.kill()
            boot.returncode = process.wait()
    boot.seconds = time.monotonic() - started
    # The serial line ends its lines with CR LF.
    boot.console = boot.console_path.read_bytes().decode("utf-8", errors="replace").replace("\r", "")
    _ReadSections(boot)
    return boot
