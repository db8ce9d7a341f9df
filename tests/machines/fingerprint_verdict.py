"""KelvoCompareFingerprints on two fingerprints the guests printed, called
on the host in the installed libkelvo.so through ctypes: the comparison
reads no machine, so the guest that printed a text need not be running.

The verdict is the last argument as the export writes it: 0 another
machine, 1 the same, 2 unsure.
"""

import ctypes

VERDICT_NAMES = {0: "other", 1: "same", 2: "unsure"}
# The KELVO_PART_ bits, as kelvo.h names them.
PART_TAGS = ((1, "m"), (2, "p"), (4, "d"), (8, "s"), (16, "o"), (32, "l"))


class VerdictError(Exception):
    pass


def _Tags(mask):
    return " ".join(tag for bit, tag in PART_TAGS if mask & bit) or "none"


class FingerprintComparer:
    def __init__(self, library_path):
        self._library = ctypes.CDLL(str(library_path))
        self._compare = self._library.KelvoCompareFingerprints
        self._compare.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.POINTER(ctypes.c_uint),
                                  ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_int)]
        self._compare.restype = ctypes.c_int
        self._result_text = self._library.KelvoResultText
        self._result_text.argtypes = [ctypes.c_int]
        self._result_text.restype = ctypes.c_char_p

    def Compare(self, stored, current):
        """(verdict name, what was present in both, what matched)."""
        present, matched, verdict = ctypes.c_uint(0), ctypes.c_uint(0), ctypes.c_int(-1)
        result = self._compare(stored.encode(), current.encode(), ctypes.byref(present), ctypes.byref(matched),
                               ctypes.byref(verdict))
        if result != 0:
            raise VerdictError(f"KelvoCompareFingerprints gave {result} "
                               f"({self._result_text(result).decode()})")
        name = VERDICT_NAMES.get(verdict.value, f"verdict {verdict.value}")
        return name, _Tags(present.value), _Tags(matched.value)
