"""Which machine is this? Kelvo's identity of the machine, where it comes
from, and an application's fingerprint of it, with the comparison that tells
a licensing host whether a stored fingerprint is of this machine.

A thin layer over the installed library (libkelvo.so.1 on Linux, Kelvo.dll
on Windows) through ctypes: no child process, nothing compiled. Every
function may be called from any number of threads at once. A result of the
library other than KELVO_OK raises the KelvoError subclass named for it.
"""

import ctypes
import enum
from dataclasses import dataclass
from typing import List, Union

from . import _native
from ._errors import (
    KELVO_E_NOT_A_FINGERPRINT,
    KELVO_OK,
    BufferTooSmallError,
    HashFailedError,
    InternalError,
    InvalidArgumentError,
    KelvoError,
    KeyMismatchError,
    NoConnectionError,
    NotAFingerprintError,
    OutOfMemoryError,
    QueryFailedError,
    TimeoutError,
    error_for,
    result_text,
)
from ._sized import sized_texts

# The library's version, as CMakeLists.txt's project() gives it.
__version__ = "1.0.4.59"

__all__ = [
    "BufferTooSmallError",
    "Comparison",
    "HardwareId",
    "HashFailedError",
    "InternalError",
    "InvalidArgumentError",
    "KelvoError",
    "KeyMismatchError",
    "KindFlag",
    "MachineKind",
    "NoConnectionError",
    "NotAFingerprintError",
    "OutOfMemoryError",
    "Part",
    "QueryFailedError",
    "TimeoutError",
    "Verdict",
    "compare",
    "fingerprint",
    "hardware_id",
    "load",
    "mac_list",
    "machine_kind",
    "result_text",
    "version",
]

load = _native.load


class KindFlag(enum.IntFlag):
    """KelvoGetMachineKind's flags (KELVO_KIND_)."""

    NONE = 0
    # The process may run in a Linux user namespace other than the machine's
    # first one, whose user may have chosen what the identity shows.
    USER_NAMESPACE = 1
    # A seccomp filter is in force, or that cannot be told: a fact may have
    # been hidden as if it were absent.
    SYSCALL_FILTER = 2


class Part(enum.IntFlag):
    """The parts of a fingerprint, as compare() reports them (KELVO_PART_)."""

    NONE = 0
    MAC = 1  # m: universal MAC addresses
    PROCESSOR = 2  # p
    DISK = 4  # d: the disk's serial
    SYSTEM = 8  # s: the system UUID
    OS = 16  # o: the OS's machine id
    LOCAL_MAC = 32  # l: locally administered MAC addresses


class Verdict(enum.IntEnum):
    """What compare() concludes (KELVO_VERDICT_)."""

    OTHER = 0  # another machine: refuse, or activate again
    SAME = 1  # the same machine: store the current fingerprint again
    UNSURE = 2  # confirm another way (the licence server, the user), then store


@dataclass(frozen=True)
class HardwareId:
    """The three texts of the identity. mac is the first qualifying
    adapter's MAC address, or with hardware_id(all_adapters=True) every
    qualifying one joined by ";;;"; empty when none qualifies. The two
    identifiers are in Kelvo's Base64, long ones broken by line feeds."""

    mac: str
    processor_id: str
    disk_drive_id: str


@dataclass(frozen=True)
class MachineKind:
    """Where the identity comes from, as systemd-detect-virt names it
    ("none", "kvm", "docker", ...), and the flags."""

    virtual_machine: str
    container: str
    flags: KindFlag


@dataclass(frozen=True)
class Comparison:
    """compare()'s answer: the parts present in both texts, those of them
    that match, and the verdict."""

    present: Part
    matched: Part
    verdict: Verdict


def version() -> str:
    """The version of the library loaded, as its KelvoVersion() gives it."""
    text: bytes = _native.library().KelvoVersion()
    return text.decode("ascii")


def hardware_id(all_adapters: bool = False) -> HardwareId:
    """The machine's identity: GetHardwareIDABuf's texts, or with
    all_adapters GetHardwareIDAExBuf's (every qualifying MAC address)."""
    library = _native.library()
    function = library.GetHardwareIDAExBuf if all_adapters else library.GetHardwareIDABuf
    mac, processor_id, disk_drive_id = sized_texts(function, 3)
    return HardwareId(mac, processor_id, disk_drive_id)


def mac_list() -> List[str]:
    """The MAC address of every qualifying adapter, in WMI's order (on
    Linux, interface index order); an address twice where two adapters share
    it. Empty when none qualifies."""
    (text,) = sized_texts(_native.library().GetMacIDBuf, 1)
    return text.split(";;;") if text else []


def machine_kind() -> MachineKind:
    """The virtual machine and the container the identity comes from."""
    flags = ctypes.c_uint(0)
    kelvo_get_machine_kind = _native.library().KelvoGetMachineKind
    virtual_machine, container = sized_texts(
        lambda *texts: kelvo_get_machine_kind(*texts, ctypes.byref(flags)), 2)
    return MachineKind(virtual_machine, container, KindFlag(flags.value))


Key = Union[bytes, bytearray, memoryview]


def fingerprint(key: Key) -> str:
    """This machine's fingerprint for the application whose key is given:
    16 to 1,024 bytes of the application's own (InvalidArgumentError
    otherwise). The same key on the same machine gives the same text."""
    if not isinstance(key, (bytes, bytearray, memoryview)):
        raise TypeError(f"the key is bytes, not {type(key).__name__}")
    key_bytes = bytes(key)
    kelvo_get_fingerprint = _native.library().KelvoGetFingerprint
    (text,) = sized_texts(lambda *text: kelvo_get_fingerprint(key_bytes, len(key_bytes), *text), 1)
    return text


def _c_text(text: str, argument: str) -> bytes:
    if not isinstance(text, str):
        raise TypeError(f"{argument} is a str, not {type(text).__name__}")
    # A zero character would end the text the library reads early, and what
    # came after it would go unseen: no fingerprint holds one.
    if "\0" in text:
        raise error_for(KELVO_E_NOT_A_FINGERPRINT)
    return text.encode("utf-8")


def compare(stored: str, current: str) -> Comparison:
    """Whether the fingerprint stored (at activation, or at the last start
    that was the same machine) and the current one are of the same machine.
    Blanks around either text are ignored. NotAFingerprintError when a text
    is not a fingerprint, KeyMismatchError when they were made under
    different keys."""
    stored_text, current_text = _c_text(stored, "stored"), _c_text(current, "current")
    present, matched, verdict = ctypes.c_uint(0), ctypes.c_uint(0), ctypes.c_int(0)
    result = _native.library().KelvoCompareFingerprints(
        stored_text, current_text, ctypes.byref(present), ctypes.byref(matched), ctypes.byref(verdict))
    if result != KELVO_OK:
        raise error_for(result)
    return Comparison(Part(present.value), Part(matched.value), Verdict(verdict.value))
