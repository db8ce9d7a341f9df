#!/usr/bin/env python3
"""The fingerprint worked out with Python's own hmac, hashlib and base64,
apart from the library's code: the expected texts of the format table in
fingerprint_format_test.cpp were computed with it (run this file to print
them again), and the live checks compare the library with it.

  fingerprint_method.py             prints the format table's rows
"""
import base64
import hashlib
import hmac
import re

TAGS = "kmlpdso"  # the hashed parts, in text order; the flags (f) follow k
PLACEHOLDER_UUIDS = {
    "03000200-0400-0500-0006-000700080009",
    "03020100-0504-0706-0809-0A0B0C0D0E0F",
    "10000000-0000-8000-0040-000000000000",
}
GUID = re.compile(r"^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$")
HEX32 = re.compile(r"^[0-9A-Fa-f]{32}$")
QEMU_SERIAL = re.compile(r"^QM[0-9]{5}$")
SPACE = " \t\n\r\v\f"


def repeats(text, period):
    return all(text[i] == text[i - period] for i in range(period, len(text)))


def system_value(uuid):
    uuid = uuid.strip(SPACE)
    if not GUID.match(uuid):
        return ""
    uuid = uuid.upper()
    digits = uuid.replace("-", "")
    if repeats(digits, 1) or repeats(digits, 2) or uuid in PLACEHOLDER_UUIDS:
        return ""
    return uuid


def disk_value(serial):
    serial = serial.strip(SPACE).upper()
    if not serial or repeats(serial, 1) or QEMU_SERIAL.match(serial):
        return ""
    return serial


def os_value(machine_id):
    machine_id = machine_id.strip(SPACE)
    if not (HEX32.match(machine_id) or GUID.match(machine_id)):
        return ""
    return machine_id.lower()


def is_local(mac):
    return int(mac[:2], 16) & 0x02 != 0


def part_hash(key, tag, value):
    digest = hmac.new(key, tag.encode() + b"\0" + value.encode("latin-1"), hashlib.sha256).digest()
    return base64.urlsafe_b64encode(digest[:16]).decode().rstrip("=")


def fingerprint(key, mac_list, processor, serial, uuid, machine_id, container=False, user_namespace=False):
    """The text for the facts Kelvo reads: GetMacID's list, ProcessorId, the
    disk's SerialNumber, the system UUID, the OS machine id, and the machine
    kind's container and user namespace."""
    macs = [mac for mac in mac_list.split(";;;") if mac]
    values = {
        "k": [""],
        "m": [mac for mac in macs if not is_local(mac)],
        "l": [mac for mac in macs if is_local(mac)],
        "p": [processor] if processor else [],
        "d": [v for v in [disk_value(serial)] if v],
        "s": [v for v in [system_value(uuid)] if v],
        "o": [v for v in [os_value(machine_id)] if v],
    }
    flags = ("c" if container else "") + ("u" if user_namespace else "")
    text = "kelvo2"
    for tag in TAGS:
        hashes = sorted({part_hash(key, tag, value) for value in values[tag]})
        if hashes:
            text += ";" + tag + "=" + ",".join(hashes)
        if tag == "k" and flags:
            text += ";f=" + flags
    return text


# The format table: (name, key, MAC list, ProcessorId, SerialNumber, UUID,
# machine id, container, user namespace), as fingerprint_format_test.cpp
# writes them.
TABLE = [
    ("every part", b"application key of Example Ltd",
     "02:FC:00:00:00:01;;;00:1B:21:3A:4F:5C;;;52:54:00:12:34:56;;;02:FC:00:00:00:01", "178BFBFD00A00F11",
     " WD-WCC7K1234567 ", " 4c4c4544-0042-3510-8052-b4c04f4e4e32 ", "3D1219C7C4C5404AAA1F6D2A48ADFDA4\n",
     False, False),
    ("every part, another key", bytes(range(32)),
     "02:FC:00:00:00:01;;;00:1B:21:3A:4F:5C;;;52:54:00:12:34:56;;;02:FC:00:00:00:01", "178BFBFD00A00F11",
     " WD-WCC7K1234567 ", " 4c4c4544-0042-3510-8052-b4c04f4e4e32 ", "3D1219C7C4C5404AAA1F6D2A48ADFDA4\n",
     False, False),
    ("a container in a user namespace, local addresses only", b"sixteen byte key",
     "02:42:AC:11:00:02", "BFEBFBFF000906EA", "vm-disk-01", "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF",
     "B7E0F8A2-3C4D-4E5F-8A9B-0C1D2E3F4A5B", True, True),
    ("placeholders everywhere, a container", b"\0" * 16,
     "", "178BFBFD00A00F11", "QM00001", "FEFEFEFE-FEFE-FEFE-FEFE-FEFEFEFEFEFE", "uninitialized\n", True, False),
    ("no part but the key check, the longest key", bytes((7 * i) % 256 for i in range(1024)),
     "", "", "00000000", "10000000-0000-8000-0040-000000000000", "3d1219c7c4c5404aaa1f6d2a48adfda",
     False, True),
]

if __name__ == "__main__":
    for name, *row in TABLE:
        print(f"{name}: {fingerprint(*row)}")
