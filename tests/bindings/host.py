"""The Python host of the README's licensing example (licence.py): it
activates when nothing is stored and checks at each start after, asking its
user on standard input to confirm where the comparison is unsure. Exits 0
to run, 10 to refuse; an exception of the package ends it with 1."""
import sys
from pathlib import Path

import licence


def ask_the_user() -> bool:
    print("Is this the activated machine? [y/n]", flush=True)
    return sys.stdin.readline().startswith("y")


if not Path("licence.fingerprint").exists():
    licence.activate()
    print("activated")
    sys.exit(0)
if licence.check_at_start(ask_the_user):
    print("this is the activated machine")
    sys.exit(0)
print("not the activated machine")
sys.exit(10)
