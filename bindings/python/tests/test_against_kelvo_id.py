"""The package gives what kelvo-id of the same install prints."""

import json
import os
import re
from pathlib import Path

import pytest

import kelvo

KEYS = [
    bytes(range(16)),  # the shortest key
    b"a key of 32 bytes, as made once\n",  # a final line feed is a byte of it
    bytes([0]) * 20 + b"\xff" * 12,  # zero bytes too
    os.urandom(1024),  # the longest
]

# kelvo-id's tags of the parts.
TAGS = {"m": kelvo.Part.MAC, "p": kelvo.Part.PROCESSOR, "d": kelvo.Part.DISK, "s": kelvo.Part.SYSTEM,
        "o": kelvo.Part.OS, "l": kelvo.Part.LOCAL_MAC}


def test_the_library_is_the_installed_ones(kelvo_id):
    assert kelvo.version() == kelvo_id("--version").stdout.split()[1]
    assert kelvo.__version__ == kelvo.version()
    libdir = os.environ.get("KELVO_LIBDIR")
    if libdir:
        maps = Path("/proc/self/maps").read_text().splitlines()
        loaded = {os.path.dirname(line.split()[-1]) for line in maps if "/libkelvo.so" in line}
        assert loaded == {os.path.realpath(libdir)}


def test_the_identity_is_kelvo_ids(kelvo_id):
    for all_adapters, arguments, mac_member in [(False, ["--json"], "mac"), (True, ["--json", "--all"], "macList")]:
        printed = json.loads(kelvo_id(*arguments).stdout)
        assert kelvo.hardware_id(all_adapters=all_adapters) == kelvo.HardwareId(
            printed[mac_member], printed["processorId"], printed["diskDriveId"])
    assert ";;;".join(kelvo.mac_list()) == kelvo_id("--mac-list").stdout.rstrip("\n")

    printed = json.loads(kelvo_id("--json").stdout)
    kind = kelvo.machine_kind()
    assert (kind.virtual_machine, kind.container) == (printed["virtualMachine"], printed["container"])
    assert bool(kind.flags & kelvo.KindFlag.USER_NAMESPACE) == printed["userNamespace"]
    assert bool(kind.flags & kelvo.KindFlag.SYSCALL_FILTER) == printed["syscallFilter"]
    assert kind.flags & ~(kelvo.KindFlag.USER_NAMESPACE | kelvo.KindFlag.SYSCALL_FILTER) == 0


@pytest.mark.parametrize("key", KEYS, ids=["16 bytes", "32 bytes", "zero bytes", "1024 bytes"])
def test_the_fingerprint_is_kelvo_ids(kelvo_id, key_file, key):
    printed = kelvo_id("--fingerprint", "--key-file", key_file(key)).stdout
    assert kelvo.fingerprint(key) + "\n" == printed
    # Any bytes-like key is its bytes.
    assert kelvo.fingerprint(bytearray(key)) == kelvo.fingerprint(memoryview(key)) == printed.rstrip("\n")


def without(text: str, *tags: str) -> str:
    """A fingerprint with the parts of the tags taken out."""
    return ";".join(field for field in text.split(";") if field.split("=")[0] not in tags)


def kelvo_ids_comparison(kelvo_id, stored: str, key_path: str) -> kelvo.Comparison:
    """What kelvo-id --compare --json prints: the state of each part (the
    parts present in both texts are those that match or differ) and the
    verdict."""
    run = kelvo_id("--compare", stored, "--json", "--key-file", key_path, check=False)
    assert run.returncode in (0, 10, 13), run.stderr  # same, other, unsure
    printed = json.loads(run.stdout)
    states = printed["parts"]
    present = kelvo.Part(sum(TAGS[tag] for tag, state in states.items() if state in ("matches", "differs")))
    matched = kelvo.Part(sum(TAGS[tag] for tag, state in states.items() if state == "matches"))
    return kelvo.Comparison(present, matched, kelvo.Verdict[printed["verdict"].upper()])


def test_the_comparison_is_kelvo_ids(kelvo_id, key_file):
    key = KEYS[1]
    key_path = key_file(key)
    current = kelvo.fingerprint(key)
    tags = [field.split("=")[0] for field in current.split(";")[1:] if field.split("=")[0] in TAGS]
    assert tags, f"a fingerprint with no part: {current}"
    # The text itself, each part taken out alone, and every part taken out.
    stored_texts = [current] + [without(current, tag) for tag in tags] + [without(current, *tags)]
    for stored in stored_texts:
        comparison = kelvo.compare(stored, current)
        assert comparison == kelvo_ids_comparison(kelvo_id, stored, key_path), stored
        assert comparison.matched & ~comparison.present == 0
    assert kelvo.compare(current, current).matched == kelvo.Part(sum(TAGS[tag] for tag in tags))
    assert kelvo.compare(without(current, *tags), current) == kelvo.Comparison(
        kelvo.Part.NONE, kelvo.Part.NONE, kelvo.Verdict.OTHER)


def test_the_comparison_ignores_blanks_around_either_text():
    current = kelvo.fingerprint(KEYS[0])
    expected = kelvo.compare(current, current)
    for stored in [current + "\n", current + "\r\n", " \t" + current, "\r\n" + current + " "]:
        assert kelvo.compare(stored, current) == expected, repr(stored)
        assert kelvo.compare(current, stored) == expected, repr(stored)


def test_the_constants_are_kelvo_hs(header):
    def defined(prefix: str) -> dict:
        return {name: int(number) for name, number in
                re.findall(rf"^#define {prefix}(\w+) (\d+)u?\b", header, re.M)}

    assert defined("KELVO_PART_") == {part.name: part.value for part in kelvo.Part if part.value}
    assert defined("KELVO_VERDICT_") == {verdict.name: verdict.value for verdict in kelvo.Verdict}
    kind_flags = {name: number for name, number in defined("KELVO_KIND_").items() if name != "SIZE"}
    assert kind_flags == {flag.name: flag.value for flag in kelvo.KindFlag if flag.value}
    results = {int(number): name for name, number in re.findall(r"^#define (KELVO_E_\w+) (\d+)", header, re.M)}
    assert {number: error.name for number, error in kelvo._errors.ERRORS.items()} == results
