"""The size protocol of the sized functions, hidden: null buffers with sizes
of 0 ask for the sizes, buffers of those sizes take the texts, and a call is
made again while the machine grew between two (an adapter came up)."""

import ctypes
from typing import Callable, List, Optional

from ._errors import KELVO_E_BUFFER_TOO_SMALL, KELVO_OK, error_for
from ._native import KELVO_SIZE

# Calls of one function before BufferTooSmallError: the texts kept growing.
MAX_CALLS = 5

# A sized function's arguments: each text's buffer (None at first) and a
# pointer to its size.
SizedCall = Callable[..., int]


def sized_texts(function: SizedCall, count: int) -> List[str]:
    """The count texts of a sized function, which takes a buffer and a
    size pointer for each text, in that order."""
    sizes = [KELVO_SIZE(0) for _ in range(count)]
    buffers: List[Optional[ctypes.Array]] = [None] * count
    for _ in range(MAX_CALLS):
        arguments: list = []
        for buffer, size in zip(buffers, sizes):
            arguments += [buffer, ctypes.byref(size)]
        result = function(*arguments)
        if result == KELVO_OK:
            # Each size holds the length of its text, without the zero byte.
            return [buffer.raw[:size.value].decode("ascii") if buffer is not None else ""
                    for buffer, size in zip(buffers, sizes)]
        if result != KELVO_E_BUFFER_TOO_SMALL:
            raise error_for(result)
        # Each size holds the bytes its text needs, zero byte included.
        buffers = [ctypes.create_string_buffer(size.value) for size in sizes]
    raise error_for(KELVO_E_BUFFER_TOO_SMALL)
