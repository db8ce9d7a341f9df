#!/usr/bin/env python3
"""A Python host of Kelvo through ctypes, with the sized functions; nothing
to build.

    python3 kelvo_example.py [LIBRARY]

LIBRARY is the path of libkelvo.so.1 (Kelvo.dll on Windows); by default the
one the system's loader finds. Prints what `kelvo-id --all` prints.
"""
import ctypes
import ctypes.util
import sys

# The results of kelvo.h.
KELVO_OK = 0
KELVO_E_NO_CONNECTION = 1
KELVO_E_BUFFER_TOO_SMALL = 2
KELVO_E_INVALID_ARGUMENT = 3
KELVO_E_TIMEOUT = 4
KELVO_E_OUT_OF_MEMORY = 5
KELVO_E_QUERY_FAILED = 6

# KelvoGetMachineKind's flag.
KELVO_KIND_USER_NAMESPACE = 1
KELVO_KIND_SYSCALL_FILTER = 2

# KELVO_SIZE: DWORD on Windows, uint32_t elsewhere; 32 bits either way.
KELVO_SIZE = ctypes.c_uint32

# The machine may change between two calls (an adapter comes up), so a
# sized function is called again while it says the texts grew, a few times.
MAX_CALLS = 5


class KelvoError(Exception):
    def __init__(self, result):
        super().__init__(f"Kelvo result {result}")
        self.result = result


def load_kelvo(path=None):
    if path is None:
        if sys.platform == "win32":
            path = "Kelvo.dll"
        else:
            path = ctypes.util.find_library("kelvo") or "libkelvo.so.1"
    # The exports use the C calling convention on Windows too: CDLL, not WinDLL.
    kelvo = ctypes.CDLL(path)
    text, size = ctypes.POINTER(ctypes.c_char), ctypes.POINTER(KELVO_SIZE)
    kelvo.GetHardwareIDAExBuf.argtypes = [text, size, text, size, text, size]
    kelvo.GetHardwareIDAExBuf.restype = ctypes.c_int
    kelvo.GetMacIDBuf.argtypes = [text, size]
    kelvo.GetMacIDBuf.restype = ctypes.c_int
    kelvo.KelvoGetMachineKind.argtypes = [text, size, text, size, ctypes.POINTER(ctypes.c_uint)]
    kelvo.KelvoGetMachineKind.restype = ctypes.c_int
    return kelvo


def sized_texts(function, count):
    """The texts of a sized function: null buffers with sizes of 0 ask for
    the sizes, then buffers of those sizes take the texts."""
    sizes = [KELVO_SIZE(0) for _ in range(count)]
    buffers = [None] * count
    for _ in range(MAX_CALLS):
        arguments = []
        for buffer, size in zip(buffers, sizes):
            arguments += [buffer, ctypes.byref(size)]
        result = function(*arguments)
        if result == KELVO_OK:
            # Each size holds the length of its text, without the zero byte.
            return [buffer.raw[:size.value].decode("utf-8") for buffer, size in zip(buffers, sizes)]
        if result != KELVO_E_BUFFER_TOO_SMALL:
            raise KelvoError(result)
        # Each size holds the bytes its text needs, zero byte included.
        buffers = [ctypes.create_string_buffer(size.value) for size in sizes]
    raise KelvoError(KELVO_E_BUFFER_TOO_SMALL)


def main(argv):
    kelvo = load_kelvo(argv[1] if len(argv) > 1 else None)
    flags = ctypes.c_uint(0)
    try:
        mac_list, processor_id, disk_drive_id = sized_texts(kelvo.GetHardwareIDAExBuf, 3)
        # Where the identity comes from: the virtual machine and the container.
        virtual_machine, container = sized_texts(
            lambda *arguments: kelvo.KelvoGetMachineKind(*arguments, ctypes.byref(flags)), 2)
    except KelvoError as error:
        print(f"kelvo_example: {error}", file=sys.stderr)
        return 1
    user_namespace = "yes" if flags.value & KELVO_KIND_USER_NAMESPACE else "no"
    syscall_filter = "yes" if flags.value & KELVO_KIND_SYSCALL_FILTER else "no"
    sys.stdout.write(f"MAC: {mac_list}\nProcessor ID: {processor_id}\nDisk drive ID: {disk_drive_id}\n"
                     f"Virtual machine: {virtual_machine}\nContainer: {container}\nUser namespace: {user_namespace}\n"
                     f"System call filter: {syscall_filter}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
