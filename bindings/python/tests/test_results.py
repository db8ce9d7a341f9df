"""Each result of the library is its own exception, with the library's text;
the size protocol stays inside the package."""

import ctypes

import pytest

import kelvo
from kelvo import _sized
from kelvo._errors import ERRORS, error_for

CURRENT_KEY = bytes(range(32))


@pytest.mark.parametrize("key", [b"", bytes(15), bytes(1025)], ids=["empty", "15 bytes", "1025 bytes"])
def test_a_key_of_another_size_is_an_invalid_argument(key):
    with pytest.raises(kelvo.InvalidArgumentError) as raised:
        kelvo.fingerprint(key)
    assert raised.value.result == 3
    assert raised.value.text == kelvo.result_text(3)
    assert str(raised.value) == f"KELVO_E_INVALID_ARGUMENT: {kelvo.result_text(3)}"
    assert isinstance(raised.value, ValueError)


def test_a_key_that_is_not_bytes_is_a_type_error():
    with pytest.raises(TypeError):
        kelvo.fingerprint("a text is no key")  # type: ignore[arg-type]


def malformed_texts(current: str):
    """Texts that are not fingerprints, whatever the machine."""
    return [
        "",
        "not a fingerprint",
        "kelvo2",
        "kelvo2;",
        "kelvo1;p=UX56SGgwOoSOTAKVAyq5DQ",  # the format before this one
        current + ";",
        current + ";x=UX56SGgwOoSOTAKVAyq5DQ",
        current.replace("=", "=!", 1),
        current + "\0" + current,  # a zero character would hide the rest
        "\t" + current[:-1] + " " + current[-1],
    ]


def test_a_malformed_stored_text_is_not_a_fingerprint():
    current = kelvo.fingerprint(CURRENT_KEY)
    for stored in malformed_texts(current):
        with pytest.raises(kelvo.NotAFingerprintError) as raised:
            kelvo.compare(stored, current)
        assert raised.value.result == 9, repr(stored)
        assert raised.value.text == kelvo.result_text(9) != kelvo.result_text(-1)
        with pytest.raises(kelvo.NotAFingerprintError):
            kelvo.compare(current, stored)


def test_fingerprints_of_two_keys_are_a_key_mismatch():
    with pytest.raises(kelvo.KeyMismatchError) as raised:
        kelvo.compare(kelvo.fingerprint(CURRENT_KEY), kelvo.fingerprint(CURRENT_KEY[::-1]))
    assert raised.value.result == 10
    assert raised.value.text == kelvo.result_text(10) != kelvo.result_text(-1)


def test_every_result_is_an_exception_of_its_own_with_the_librarys_text():
    classes = set()
    for result, error_class in ERRORS.items():
        error = error_for(result)
        assert type(error) is error_class and isinstance(error, kelvo.KelvoError)
        assert error.text == kelvo.result_text(result) != kelvo.result_text(-1), error.name
        assert str(error) == f"{error.name}: {error.text}"
        classes.add(error_class)
    assert len(classes) == len(ERRORS)
    assert isinstance(error_for(4), TimeoutError) and isinstance(error_for(5), MemoryError)
    # A result of a newer library than the package: a KelvoError still.
    unknown = error_for(99)
    assert type(unknown) is kelvo.KelvoError and unknown.name is None
    assert str(unknown) == f"Kelvo result 99: {kelvo.result_text(99)}"


class GrowingTexts:
    """A sized function of two texts whose sizes grow for the first calls,
    as when adapters come up between calls; then a result of its own."""

    def __init__(self, growths: int, final_result: int = 0) -> None:
        self.growths = growths
        self.final_result = final_result
        self.calls = 0

    def __call__(self, first, first_size, second, second_size) -> int:
        self.calls += 1
        grown = min(self.calls, self.growths)
        texts = [b"A" * (10 + grown), b"B" * (3 * grown)]
        sizes = [ctypes.cast(first_size, ctypes.POINTER(ctypes.c_uint32)).contents,
                 ctypes.cast(second_size, ctypes.POINTER(ctypes.c_uint32)).contents]
        if self.calls > self.growths and self.final_result != 0:
            return self.final_result
        if self.calls > self.growths and all(size.value >= len(text) + 1 for size, text in zip(sizes, texts)):
            for buffer, size, text in zip([first, second], sizes, texts):
                ctypes.memmove(buffer, text + b"\0", len(text) + 1)
                size.value = len(text)
            return 0
        for size, text in zip(sizes, texts):
            size.value = len(text) + 1
        return 2


def test_the_size_protocol_is_the_packages_own():
    # Asked for the sizes, then grown once more: the third call has room.
    grows_once = GrowingTexts(growths=2)
    assert _sized.sized_texts(grows_once, 2) == ["A" * 12, "B" * 6]
    assert grows_once.calls == 3

    keeps_growing = GrowingTexts(growths=_sized.MAX_CALLS)
    with pytest.raises(kelvo.BufferTooSmallError):
        _sized.sized_texts(keeps_growing, 2)
    assert keeps_growing.calls == _sized.MAX_CALLS

    refused = GrowingTexts(growths=1, final_result=6)
    with pytest.raises(kelvo.QueryFailedError):
        _sized.sized_texts(refused, 2)
    assert refused.calls == 2
