"""KelvoError and one exception for each KELVO_E_ result of kelvo.h, whose
message is the library's own text for the result (KelvoResultText)."""

import builtins
from typing import Dict, Optional, Type

from . import _native


class KelvoError(Exception):
    """A result of the library other than KELVO_OK. result is kelvo.h's
    number, name its KELVO_E_ name (None for a result this package does not
    know, from a newer library), text the library's text for it."""

    name: Optional[str] = None

    def __init__(self, result: int) -> None:
        self.result = result
        self.text = result_text(result)
        super().__init__(f"{self.name or 'Kelvo result ' + str(result)}: {self.text}")


class NoConnectionError(KelvoError):
    """COM or WMI's root\\cimv2 could not be reached."""

    name = "KELVO_E_NO_CONNECTION"


class BufferTooSmallError(KelvoError):
    """The identity grew between each of the calls this package made."""

    name = "KELVO_E_BUFFER_TOO_SMALL"


class InvalidArgumentError(KelvoError, ValueError):
    """The library refused an argument: a key of another size than 16 to
    1,024 bytes, among others."""

    name = "KELVO_E_INVALID_ARGUMENT"


class TimeoutError(KelvoError, builtins.TimeoutError):
    """WMI did not answer within the library's deadline (KELVO_DEADLINE_MS)."""

    name = "KELVO_E_TIMEOUT"


class OutOfMemoryError(KelvoError, MemoryError):
    """Memory ran out in the library."""

    name = "KELVO_E_OUT_OF_MEMORY"


class QueryFailedError(KelvoError):
    """A fact of the machine could not be read: no identity is given, since
    one without that fact would be another machine's."""

    name = "KELVO_E_QUERY_FAILED"


class HashFailedError(KelvoError):
    """The platform's cryptography could not compute the fingerprint."""

    name = "KELVO_E_HASH_FAILED"


class InternalError(KelvoError):
    """The library failed unexpectedly: a fault of Kelvo's, to be reported."""

    name = "KELVO_E_INTERNAL"


class NotAFingerprintError(KelvoError, ValueError):
    """A text given to compare() is not a fingerprint of the library's
    format: a stored record that was corrupted, or another text."""

    name = "KELVO_E_NOT_A_FINGERPRINT"


class KeyMismatchError(KelvoError):
    """The two fingerprints were made under different keys: the host's key
    changed, which is the host's fault, not another machine."""

    name = "KELVO_E_KEY_MISMATCH"


# kelvo.h's number of each result.
ERRORS: Dict[int, Type[KelvoError]] = {
    1: NoConnectionError,
    2: BufferTooSmallError,
    3: InvalidArgumentError,
    4: TimeoutError,
    5: OutOfMemoryError,
    6: QueryFailedError,
    7: HashFailedError,
    8: InternalError,
    9: NotAFingerprintError,
    10: KeyMismatchError,
}

KELVO_OK = 0
KELVO_E_BUFFER_TOO_SMALL = 2
KELVO_E_NOT_A_FINGERPRINT = 9


def result_text(result: int) -> str:
    """The library's short English text for a result, for a person to read."""
    text: bytes = _native.library().KelvoResultText(result)
    return text.decode("ascii", "replace")


def error_for(result: int) -> KelvoError:
    """The exception of a result other than KELVO_OK; a plain KelvoError for
    one this package does not know (a newer library)."""
    return ERRORS.get(result, KelvoError)(result)
