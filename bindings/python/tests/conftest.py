"""What the tests compare the package with: kelvo-id of the same install
(KELVO_ID, else the one on PATH) and its kelvo.h (KELVO_HEADER)."""

import os
import shutil
import subprocess
from pathlib import Path
from typing import Callable

import pytest

RunKelvoId = Callable[..., subprocess.CompletedProcess]


@pytest.fixture(scope="session")
def kelvo_id() -> RunKelvoId:
    path = os.environ.get("KELVO_ID") or shutil.which("kelvo-id")
    if not path:
        pytest.skip("no kelvo-id to compare with: set KELVO_ID to the installed one's path")

    def run(*args: str, check: bool = True) -> subprocess.CompletedProcess:
        return subprocess.run([path, *args], capture_output=True, text=True, check=check)

    return run


@pytest.fixture(scope="session")
def header() -> str:
    path = os.environ.get("KELVO_HEADER")
    if not path:
        pytest.skip("no kelvo.h to compare with: set KELVO_HEADER to the installed one's path")
    return Path(path).read_text()


@pytest.fixture
def key_file(tmp_path: Path) -> Callable[[bytes], str]:
    """Writes a key to a file of its own, for kelvo-id --key-file."""
    made = []

    def write(key: bytes) -> str:
        path = tmp_path / f"key-{len(made)}"
        path.write_bytes(key)
        made.append(path)
        return str(path)

    return write
