"""The library's exports through ctypes: which file is loaded, and the C
signature of every function this package calls, as kelvo.h declares it."""

import ctypes
import struct
import sys
import threading
from typing import Optional

# KELVO_SIZE: unsigned long (DWORD) on Windows, uint32_t elsewhere; 32 bits
# on every platform Kelvo is built for.
KELVO_SIZE = ctypes.c_uint32

_text = ctypes.c_char_p
_buffer = ctypes.POINTER(ctypes.c_char)
_size = ctypes.POINTER(KELVO_SIZE)
_unsigned = ctypes.POINTER(ctypes.c_uint)

# Each export this package calls, with its result type and its arguments.
_SIGNATURES = {
    "GetHardwareIDABuf": (ctypes.c_int, [_buffer, _size, _buffer, _size, _buffer, _size]),
    "GetHardwareIDAExBuf": (ctypes.c_int, [_buffer, _size, _buffer, _size, _buffer, _size]),
    "GetMacIDBuf": (ctypes.c_int, [_buffer, _size]),
    "KelvoGetMachineKind": (ctypes.c_int, [_buffer, _size, _buffer, _size, _unsigned]),
    "KelvoGetFingerprint": (ctypes.c_int, [ctypes.c_void_p, KELVO_SIZE, _buffer, _size]),
    "KelvoCompareFingerprints": (ctypes.c_int, [_text, _text, _unsigned, _unsigned, ctypes.POINTER(ctypes.c_int)]),
    "KelvoVersion": (ctypes.c_char_p, []),
    "KelvoResultText": (ctypes.c_char_p, [ctypes.c_int]),
}

_lock = threading.Lock()
_library: Optional[ctypes.CDLL] = None


def default_library_name() -> str:
    """The file loaded when load() is given none: the loader finds it."""
    if sys.platform == "win32":
        return "Kelvo.dll"
    return "libkelvo.so.1"


def load(path: Optional[str] = None) -> ctypes.CDLL:
    """Loads Kelvo from path (by default the system loader's libkelvo.so.1,
    or Kelvo.dll on Windows) and declares its functions. The first load of a
    process is the one every call uses; a second load must name the same
    file or none."""
    global _library
    with _lock:
        if _library is not None:
            if path is not None and path != _library._name:
                raise RuntimeError(f"Kelvo is loaded from {_library._name} already, not from {path}")
            return _library
        name = path if path is not None else default_library_name()
        try:
            # The exports use the C calling convention on Windows too: CDLL,
            # not WinDLL.
            library = ctypes.CDLL(name)
        except OSError as error:
            bits = struct.calcsize("P") * 8
            hint = ""
            if sys.platform == "win32":
                zip_name = "win64" if bits == 64 else "win32"
                hint = (f"; this is a {bits}-bit Python, which loads the Kelvo.dll of kelvo-<version>-{zip_name}.zip "
                        f"(with kelvomfc.dll beside it)")
            raise OSError(f"cannot load Kelvo ({name}): {error}{hint}") from error
        for function_name, (result_type, argument_types) in _SIGNATURES.items():
            function = getattr(library, function_name)
            function.restype = result_type
            function.argtypes = argument_types
        _library = library
        return library


def library() -> ctypes.CDLL:
    """The loaded library, loaded by its default name on first use."""
    return _library if _library is not None else load()
