"""The checks every guest must pass, on what its init printed.

Each check compares what Kelvo reported in the guest (kelvo-id, and the
stand-in's WMI classes through the probe) with what the row promised QEMU
would show and with what the guest's own kernel and tools showed (sysfs,
the CPUID probe or the Arm processor's ID register, systemd-detect-virt).
A check gives the differences it found, each a line saying what was
expected and what came; none is a pass.
"""

import json
import re

from machine_table import ARCHITECTURES, IsPlaceholderUuid

IFF_UP = 0x1


class CheckFailed(Exception):
    pass


def _Sysfs(boot, section):
    """path -> value of a sysfs section's "path=value" lines."""
    values = {}
    for line in boot.Text(section).splitlines():
        path, equals, value = line.partition("=")
        if equals and "!" not in path:
            values[path] = value
    return values


def _Json(boot, section):
    if boot.Status(section) != 0:
        raise CheckFailed(f"{section} exited with {boot.Status(section)}: "
                          f"{boot.Text(section)}\n{boot.Text(section + '-stderr')}".rstrip())
    try:
        return json.loads(boot.Text(section))
    except ValueError as error:
        raise CheckFailed(f"{section} printed no JSON ({error}): {boot.Text(section)!r}")


def _Line(boot, section):
    return boot.Text(section).strip()


def _Expect(failures, what, expected, actual):
    if expected != actual:
        failures.append(f"{what}: expected {expected!r}, got {actual!r}")


def CheckGuestRan(machine, boot, kernel):
    failures = []
    _Expect(failures, "kernel release", kernel.version, _Line(boot, "kernel"))
    for section in ("modules", "devices", "adapters-up"):
        if boot.Status(section) != 0:
            failures.append(f"{section} failed: {boot.Text(section)}")
    return failures


def CheckMacList(machine, boot, kernel):
    """The MAC list is exactly the adapters QEMU was given and the guest
    brought up, in interface index order."""
    failures = []
    sysfs = _Sysfs(boot, "sysfs-net")
    interfaces = {}
    for path, value in sysfs.items():
        match = re.match(r"/sys/class/net/([^/]+)/(\w+)$", path)
        if match:
            interfaces.setdefault(match.group(1), {})[match.group(2)] = value
    given = {adapter.mac.upper(): adapter for adapter in machine.adapters}
    shown = {facts.get("address", "").upper(): facts for facts in interfaces.values()}
    _Expect(failures, "the guest's adapters (sysfs)", sorted(given), sorted(shown))
    for mac, adapter in given.items():
        facts = shown.get(mac)
        if facts is None:
            continue
        up = bool(int(facts.get("flags", "0"), 16) & IFF_UP)
        if up != adapter.up:
            failures.append(f"{mac} is {'up' if up else 'down'} in the guest, the row wants it "
                            f"{'up' if adapter.up else 'down'}")
    expected = [mac for mac, facts in sorted(shown.items(), key=lambda item: int(item[1].get("ifindex", "0")))
                if mac in given and given[mac].up]
    identity = _Json(boot, "kelvo-id")
    listed = identity.get("macList", "")
    _Expect(failures, "kelvo-id's MAC list", ";;;".join(expected), listed)
    return failures


def _Pattern(expected):
    return re.compile(re.escape(expected).replace(r"\{hash\}", "[0-9A-F]{8}") + "$")


def CheckDisks(machine, boot, kernel):
    """Every disk has the PNPDeviceID of its bus's Windows shape with its
    serial, and SerialNumber is that serial; the identity's disk is WMI's
    last."""
    failures = []
    disks = _Json(boot, "wmi-disks")
    if len(disks) != len(machine.disks):
        failures.append(f"Win32_DiskDrive has {len(disks)} disks, the row gives {len(machine.disks)}: {disks}")
    unmatched = list(disks)
    for disk in machine.disks:
        pattern = _Pattern(disk.pnp_device_id)
        found = [shown for shown in unmatched if pattern.match(shown.get("PNPDeviceID") or "")]
        if not found:
            failures.append(f"no Win32_DiskDrive has PNPDeviceID {disk.pnp_device_id!r}; "
                            f"they are {[shown.get('PNPDeviceID') for shown in disks]}")
            continue
        shown = found[0]
        unmatched.remove(shown)
        _Expect(failures, f"SerialNumber of {shown['PNPDeviceID']}", disk.serial, shown.get("SerialNumber"))
        _Expect(failures, f"InterfaceType of {shown['PNPDeviceID']}", disk.interface_type,
                shown.get("InterfaceType"))
        _Expect(failures, f"Model of {shown['PNPDeviceID']}", disk.model, shown.get("Model"))
    sysfs = _Sysfs(boot, "sysfs-block")
    optical = sorted(path.split("/")[3] for path, value in sysfs.items()
                     if path.endswith("/device/type") and value.strip() in ("4", "5", "7"))
    if len(optical) != len(machine.optical_drives):
        failures.append(f"the kernel shows optical drives {optical}, the row gives {len(machine.optical_drives)}")
    hidden = sorted(path.split("/")[3] for path, value in sysfs.items() if path.endswith("/hidden") and value == "1")
    if len(hidden) != machine.path_devices:
        failures.append(f"the kernel shows hidden path devices {hidden}, the row gives {machine.path_devices}")
    identity = _Json(boot, "kelvo-id")
    last = max(disks, key=lambda shown: shown.get("Index", -1))["PNPDeviceID"] if disks else ""
    _Expect(failures, "kelvo-id's disk ID (the last Win32_DiskDrive)", last, identity.get("diskDriveIdDecoded"))
    if failures:
        failures.append("the kernel shows:\n" + boot.Text("sysfs-block"))
    return failures


# Arm's implementer codes (MIDR_EL1 bits 31:24, cpuinfo's "CPU implementer")
# of the processors the rows emulate, and the names Win32_Processor gives.
ARM_IMPLEMENTERS = {"0x41": "Arm Limited"}


def _ProcessorOracle(machine, boot):
    """The processor ID as the guest itself shows its model code: CPUID leaf
    1 (EDX EAX) through the probe, or cpu0's MIDR_EL1 from sysfs as 16
    upper-case hexadecimal digits."""
    if ARCHITECTURES[machine.arch].processor_oracle == "cpuid":
        if boot.Status("cpuid") != 0:
            raise CheckFailed(f"the CPUID probe failed: {boot.Text('cpuid')} {boot.Text('cpuid-stderr')}")
        return _Line(boot, "cpuid")
    midr = _Sysfs(boot, "sysfs-cpu").get("/sys/devices/system/cpu/cpu0/regs/identification/midr_el1")
    if midr is None or not re.fullmatch(r"0x[0-9a-fA-F]{16}", midr):
        raise CheckFailed(f"the guest shows no MIDR_EL1 of cpu0: {boot.Text('sysfs-cpu')}")
    return midr[2:].upper()


def CheckProcessor(machine, boot, kernel):
    """The processor ID is the model code the guest itself reads (CPUID leaf
    1 by the probe, or MIDR_EL1 from sysfs), with the signature of the row's
    -cpu model."""
    failures = []
    identity = _Json(boot, "kelvo-id")
    probe = _ProcessorOracle(machine, boot)
    _Expect(failures, "kelvo-id's processor ID against the guest's own model code", probe,
            identity.get("processorIdDecoded"))
    if ARCHITECTURES[machine.arch].processor_oracle == "cpuid":
        _Expect(failures, f"CPUID leaf 1 EAX of -cpu {machine.cpu}", machine.cpu_signature, probe[8:])
    else:
        _Expect(failures, f"MIDR_EL1 of -cpu {machine.cpu}", machine.cpu_signature, probe)

    # One Win32_Processor per package the kernel's topology shows, each
    # with cpuinfo's vendor and model name of its first processor (on Arm,
    # whose cpuinfo has neither, the implementer's name and no name).
    packages = {}
    cpuinfo = []
    for line in boot.Text("sysfs-cpu").splitlines():
        key, _, value = line.partition("=")
        if key.endswith("/topology/physical_package_id"):
            packages.setdefault(int(value), None)
        elif key in ("processor", "vendor_id", "model name", "physical id", "CPU implementer"):
            if key == "processor":
                cpuinfo.append({})
            if cpuinfo:
                cpuinfo[-1][key] = value
    processors = _Json(boot, "wmi-processors")
    _Expect(failures, "Win32_Processor objects against the kernel's packages", len(packages), len(processors))
    for index, (package, shown) in enumerate(zip(sorted(packages), processors)):
        first = next((entry for entry in cpuinfo if entry.get("physical id") in (None, str(package))), {})
        if "CPU implementer" in first:
            manufacturer = ARM_IMPLEMENTERS.get(first["CPU implementer"])
        else:
            manufacturer = first.get("vendor_id")
        _Expect(failures, f"Win32_Processor {index}", {"DeviceID": f"CPU{index}", "ProcessorId": probe,
                                                       "Manufacturer": manufacturer,
                                                       "Name": first.get("model name")}, shown)
    return failures


def CheckFirmware(machine, boot, kernel):
    """Win32_ComputerSystemProduct and Win32_ComputerSystem as the kernel
    shows SMBIOS, and as the row set it; the UUID only to root."""
    failures = []
    dmi = _Sysfs(boot, "sysfs-dmi")
    objects = {name: _Json(boot, f"wmi-{name}") for name in ("product", "system", "board", "bios")}
    counts = {name: len(found) for name, found in objects.items()}
    if set(counts.values()) != {1}:
        return [f"the firmware classes give {counts} objects, not one each"]
    product, system, board, bios = (objects[name][0] for name in ("product", "system", "board", "bios"))

    def Kernel(name):
        return dmi.get(f"/sys/class/dmi/id/{name}")

    if machine.smbios is None and dmi:
        failures.append(f"the row has no SMBIOS, the kernel shows {dmi}")
    kernel_uuid = Kernel("product_uuid")
    _Expect(failures, "the kernel's product_uuid", machine.Uuid(), kernel_uuid.upper() if kernel_uuid else None)
    _Expect(failures, "Win32_ComputerSystemProduct.UUID",
            machine.Uuid() if machine.UuidReadable() else None, product.get("UUID"))
    # The system's serial, like the UUID, is root's alone.
    readable_serial = Kernel("product_serial") if machine.UuidReadable() else None
    for what, kernel_name, values in (
            ("manufacturer", "sys_vendor", (("Win32_ComputerSystem.Manufacturer", system.get("Manufacturer")),
                                            ("Win32_ComputerSystemProduct.Vendor", product.get("Vendor")))),
            ("product", "product_name", (("Win32_ComputerSystem.Model", system.get("Model")),
                                         ("Win32_ComputerSystemProduct.Name", product.get("Name")))),
            (None, "product_version", (("Win32_ComputerSystemProduct.Version", product.get("Version")),)),
            ("serial", "product_serial", (("Win32_BIOS.SerialNumber", bios.get("SerialNumber")),)),
            ("board_manufacturer", "board_vendor", (("Win32_BaseBoard.Manufacturer", board.get("Manufacturer")),)),
            ("board_product", "board_name", (("Win32_BaseBoard.Product", board.get("Product")),)),
            (None, "bios_vendor", (("Win32_BIOS.Manufacturer", bios.get("Manufacturer")),)),
            (None, "bios_version", (("Win32_BIOS.SMBIOSBIOSVersion", bios.get("SMBIOSBIOSVersion")),
                                    ("Win32_BIOS.Version", bios.get("Version"))))):
        promised = getattr(machine.smbios, what) if what and machine.smbios is not None else None
        if promised is not None:
            _Expect(failures, f"the kernel's {kernel_name}", promised, Kernel(kernel_name))
        shown = readable_serial if kernel_name == "product_serial" else Kernel(kernel_name)
        for name, value in values:
            _Expect(failures, name, shown, value)
    return failures


def CheckFingerprint(machine, boot, kernel):
    """`s` is there exactly when the UUID is neither absent nor a
    placeholder and the reader may read it."""
    failures = []
    if boot.Status("fingerprint") != 0:
        return [f"kelvo-id --fingerprint exited with {boot.Status('fingerprint')}: "
                f"{boot.Text('fingerprint')} {boot.Text('fingerprint-stderr')}"]
    text = _Line(boot, "fingerprint")
    tags = [part.split("=")[0] for part in text.split(";")[1:]]
    uuid = machine.Uuid()
    wanted = uuid is not None and not IsPlaceholderUuid(uuid) and machine.UuidReadable()
    if ("s" in tags) != wanted:
        failures.append(f"the fingerprint {'has' if 's' in tags else 'lacks'} s; UUID {uuid}, "
                        f"read by {machine.user}: {text}")
    return failures


def ExpectedVirtualMachine(machine):
    """What a TCG guest is found to be. On x86, qemu: CPUID's hypervisor
    leaf says so. On Arm, which has no CPUID: qemu where the firmware's
    strings are QEMU's own; where the row gave SMBIOS strings of its own,
    the SMBIOS "virtual machine" bit, which only root may read: vm-other
    for root, none for anyone else."""
    if ARCHITECTURES[machine.arch].processor_oracle == "cpuid":
        return "qemu"
    own_strings = machine.smbios is not None and (machine.smbios.manufacturer or machine.smbios.product)
    if not own_strings:
        return "qemu"
    return "vm-other" if machine.user == "root" else "none"


def CheckMachineKind(machine, boot, kernel):
    """The machine kind is systemd-detect-virt's in the same guest, as the
    same user, and what TCG's guest must be found to be; the user-namespace
    flag exactly in the user-namespace guest."""
    failures = []
    identity = _Json(boot, "kelvo-id")
    _Expect(failures, "kelvo-id's virtual machine against systemd-detect-virt --vm", _Line(boot, "detect-virt-vm"),
            identity.get("virtualMachine"))
    _Expect(failures, "kelvo-id's container against systemd-detect-virt --container",
            _Line(boot, "detect-virt-container"), identity.get("container"))
    _Expect(failures, "the virtual machine under TCG", ExpectedVirtualMachine(machine), identity.get("virtualMachine"))
    in_namespace = machine.user == "userns"
    _Expect(failures, "kelvo-id's user-namespace flag", in_namespace, identity.get("userNamespace"))
    _Expect(failures, "systemd-detect-virt --private-users says a user namespace",
            in_namespace, boot.Status("detect-virt-private-users") == 0)
    uid = {"root": "0", "user": "1000", "userns": "0"}[machine.user]
    if not re.match(rf"uid={uid}\b", _Line(boot, "id")):
        failures.append(f"the reader is {_Line(boot, 'id')!r}, the row wants uid {uid}")
    return failures


CHECKS = (
    ("the guest's kernel, drivers and devices", CheckGuestRan),
    ("the MAC list", CheckMacList),
    ("the disks", CheckDisks),
    ("the processor", CheckProcessor),
    ("the firmware's strings and UUID", CheckFirmware),
    ("the fingerprint's s", CheckFingerprint),
    ("the machine kind", CheckMachineKind),
)


def CheckGuest(machine, boot, kernel):
    """(check name, failures) of every check, in order."""
    results = []
    for name, check in CHECKS:
        try:
            failures = check(machine, boot, kernel)
        except CheckFailed as error:
            failures = [str(error)]
        results.append((name, failures))
    return results
