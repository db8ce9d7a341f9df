#!/usr/bin/env python3
"""kelvo-id's fingerprint of the machine it runs on against the one
fingerprint_method.py works out from that machine's own facts.

  live_fingerprint_check.py KELVO_ID WMI_CLASS_PROBE   on Linux
  live_fingerprint_check.py --run EMULATOR KELVO_ID WMI_CLASS_PROBE
                                                        a cross build on Linux, its
                                                        programs run through EMULATOR
                                                        ("qemu-aarch64 -L /")
  live_fingerprint_check.py --wine KELVO_ID_EXE         under Wine (WINEPREFIX set)

The MAC list, the processor identifier and the machine kind are kelvo-id's,
the disk's SerialNumber WMI's (the stand-in's, through the probe, on Linux;
Wine's through wmic): the tests of the identity check those against the
machine. The system UUID and the OS id are read here, apart from the
library: on Linux from sysfs and the machine-id files, under Wine with wmic
and reg. The key is new on every run. Prints the values of s and o it
found. Exits 1 on a difference.
"""
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fingerprint_method  # noqa: E402


def run(command):
    done = subprocess.run(command, capture_output=True)
    return done.returncode, done.stdout.decode("latin-1").replace("\r\n", "\n")


def identity(kelvo_id):
    status, out = run(kelvo_id + ["--all", "--decode"])
    if status != 0:
        sys.exit(f"kelvo-id --all --decode exited with {status}")
    labels = {"MAC": "", "Processor ID": "", "Container": "", "User namespace": ""}
    for line in out.splitlines():
        label, _, value = line.partition(": ")
        if label in labels:
            labels[label] = value
    return (labels["MAC"], labels["Processor ID"], labels["Container"] not in ("", "none"),
            labels["User namespace"] == "yes")


def linux_disk_serial(probe):
    """SerialNumber of the last disk WMI returns, the one whose PNPDeviceID
    the identity reads."""
    status, out = run(probe + ["Win32_DiskDrive", "SerialNumber"])
    if status != 0:
        sys.exit(f"{probe[-1]} exited with {status}")
    disks = json.loads(out)
    return (disks[-1].get("SerialNumber") or "") if disks else ""


def wine_disk_serial():
    done = subprocess.run(["wine", "wmic", "diskdrive", "get", "SerialNumber"], capture_output=True)
    lines = [line.strip() for line in done.stdout.decode("utf-16", errors="replace").splitlines() if line.strip()]
    return lines[-1] if len(lines) > 1 and lines[0] == "SerialNumber" else ""


def read_file(path):
    try:
        with open(path, encoding="latin-1") as file:
            return file.read()
    except OSError:
        return None


def linux_facts():
    uuid = read_file("/sys/class/dmi/id/product_uuid") or ""
    machine_id = read_file("/etc/machine-id")
    if machine_id is None:
        machine_id = read_file("/var/lib/dbus/machine-id") or ""
    return uuid, machine_id


def wine_facts():
    done = subprocess.run(["wine", "wmic", "path", "Win32_ComputerSystemProduct", "get", "UUID"],
                          capture_output=True)
    lines = done.stdout.decode("utf-16", errors="replace").split()
    uuid = lines[1] if len(lines) > 1 and lines[0] == "UUID" else ""
    _, out = run(["wine", "reg", "query", r"HKLM\SOFTWARE\Microsoft\Cryptography", "/v", "MachineGuid",
                  "/reg:64"])
    machine_id = ""
    for line in out.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[0] == "MachineGuid" and fields[1] == "REG_SZ":
            machine_id = fields[2]
    return uuid, machine_id


def main(argv):
    wine = argv[:1] == ["--wine"]
    if wine:
        argv = argv[1:]
    runner = []
    if not wine and argv[:1] == ["--run"] and len(argv) > 1:
        runner = argv[1].split()
        argv = argv[2:]
    if len(argv) != (1 if wine else 2):
        sys.exit(__doc__)
    kelvo_id = (["wine"] if wine else runner) + [argv[0]]

    key = os.urandom(32)
    with tempfile.NamedTemporaryFile(prefix="kelvo-key-", delete=False) as file:
        file.write(key)
        key_file = file.name
    try:
        status, out = run(kelvo_id + ["--fingerprint", "--key-file", key_file])
        if status != 0:
            sys.exit(f"kelvo-id --fingerprint exited with {status}")
        text = out.strip("\n")
        mac_list, processor, container, user_namespace = identity(kelvo_id)
        serial = wine_disk_serial() if wine else linux_disk_serial(runner + [argv[1]])
        uuid, machine_id = wine_facts() if wine else linux_facts()
        print(f"d from {serial!r}: {fingerprint_method.disk_value(serial) or '(absent)'}")
        print(f"s from {uuid.strip()!r}: {fingerprint_method.system_value(uuid) or '(absent)'}")
        print(f"o from {machine_id.strip()!r}: {fingerprint_method.os_value(machine_id) or '(absent)'}")
        expected = fingerprint_method.fingerprint(key, mac_list, processor, serial, uuid, machine_id, container,
                                                  user_namespace)
        print(f"kelvo-id: {text}\nexpected: {expected}")
        if text != expected:
            print("the fingerprints differ", file=sys.stderr)
            return 1
        # Compared with itself (as kelvo-id wrote it, line end included) it
        # matches in every part it has, and its exit status is the verdict's.
        status, out = run(kelvo_id + ["--compare", out, "--key-file", key_file])
        parts = [line.split(" ", 1)[0] for line in out.splitlines() if line.endswith(": matches")]
        others = [line for line in out.splitlines() if ": " in line and not line.endswith(": matches")
                  and not line.startswith(("verdict: ", "flags: "))]
        tags = [part[0] for part in text.split(";")[1:] if part[0] not in "kf"]
        verdict = next((line.split(" ")[1] for line in out.splitlines() if line.startswith("verdict: ")), None)
        if parts != tags or others or status != {"same": 0, "unsure": 13, "other": 10}.get(verdict):
            print(f"kelvo-id --compare of the machine's own fingerprint: status {status}\n{out}", file=sys.stderr)
            return 1
        print(out, end="")
        return 0
    finally:
        os.unlink(key_file)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
