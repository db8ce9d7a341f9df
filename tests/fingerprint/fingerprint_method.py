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

TAGS = "mpdso"
PLACEHOLDER_UUID = "03000200-0400-0500-0006-000700080009"
GUID = re.compile(r"^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$")
HEX32 = re.compile(r"^[0-9A-Fa-f]{32}$")
SPACE = " \t\n\r\v\f"


def system_value(uuid):
    uuid = uuid.strip(SPACE)
    if not GUID.match(uuid):
        return ""
    uuid = uuid.upper()
    digits = uuid.replace("-", "")
    if digits == "0" * 32 or digits == "F" * 32 or uuid == PLACEHOLDER_UUID:
        return ""
    return uuid


def os_value(machine_id):
    machine_id = machine_id.strip(SPACE)
    if not (HEX32.match(machine_id) or GUID.match(machine_id)):
        return ""
    return machine_id.lower()


def part_hash(key, tag, value):
    digest = hmac.new(key, tag.encode() + b"\0" + value.encode("latin-1"), hashlib.sha256).digest()
    return base64.urlsafe_b64encode(digest[:16]).decode().rstrip("=")


def fingerprint(key, mac_list, processor, disk, uuid, machine_id):
    """The text for the texts Kelvo reads: GetMacID's list, ProcessorId,
    PNPDeviceID, the system UUID and the OS machine id."""
    values = {
        "m": [mac for mac in mac_list.split(";;;") if mac],
        "p": [processor] if processor else [],
        "d": [disk] if disk else [],
        "s": [v for v in [system_value(uuid)] if v],
        "o": [v for v in [os_value(machine_id)] if v],
    }
    text = "kelvo1"
    for tag in TAGS:
        hashes = sorted({part_hash(key, tag, value) for value in values[tag]})
        if hashes:
            text += ";" + tag + "=" + ",".join(hashes)
    return text


# The format table: (name, key, MAC list, ProcessorId, PNPDeviceID, UUID,
# machine id), as fingerprint_format_test.cpp writes them.
TABLE = [
    ("every part", b"application key of Example Ltd",
     "02:FC:00:00:00:01;;;52:54:00:12:34:56;;;02:FC:00:00:00:01", "178BFBFD00A00F11",
     "SCSI\\DISK&VEN_RED_HAT&PROD_VIRTIO\\2416633893460932", " 4c4c4544-0042-3510-8052-b4c04f4e4e32 ",
     "3D1219C7C4C5404AAA1F6D2A48ADFDA4\n"),
    ("every part, another key", bytes(range(32)),
     "02:FC:00:00:00:01;;;52:54:00:12:34:56;;;02:FC:00:00:00:01", "178BFBFD00A00F11",
     "SCSI\\DISK&VEN_RED_HAT&PROD_VIRTIO\\2416633893460932", " 4c4c4544-0042-3510-8052-b4c04f4e4e32 ",
     "3D1219C7C4C5404AAA1F6D2A48ADFDA4\n"),
    ("a Windows machine without a system UUID", b"k",
     "00:15:5D:01:02:03", "BFEBFBFF000906EA", "SCSI\\DISK&VEN_&PROD_QEMU_HARDDISK\\4&1A2B3C4D&0&000000",
     "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", "B7E0F8A2-3C4D-4E5F-8A9B-0C1D2E3F4A5B"),
    ("no adapter, placeholder UUID, OS id not made yet", b"\0",
     "", "178BFBFD00A00F11", "SCSI\\DISK&VEN_RED_HAT&PROD_VIRTIO\\2416633893460932", PLACEHOLDER_UUID,
     "uninitialized\n"),
    ("no part, the longest key", bytes((7 * i) % 256 for i in range(1024)),
     "", "", "", "00000000-0000-0000-0000-000000000000", "3d1219c7c4c5404aaa1f6d2a48adfda"),
]

if __name__ == "__main__":
    for name, *row in TABLE:
        print(f"{name}: {fingerprint(*row)}")
