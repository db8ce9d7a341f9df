#!/usr/bin/env python3
"""A Python host of Kelvo through its package, kelvo (bindings/python).

    python3 kelvo_example.py

Prints what `kelvo-id --all` prints: the identity with every qualifying MAC
address, then where it comes from.
"""
import sys

import kelvo


def main() -> int:
    try:
        identity = kelvo.hardware_id(all_adapters=True)
        kind = kelvo.machine_kind()
    except kelvo.KelvoError as error:
        print(f"kelvo_example: {error}", file=sys.stderr)
        return 1
    user_namespace = "yes" if kind.flags & kelvo.KindFlag.USER_NAMESPACE else "no"
    syscall_filter = "yes" if kind.flags & kelvo.KindFlag.SYSCALL_FILTER else "no"
    sys.stdout.write(f"MAC: {identity.mac}\nProcessor ID: {identity.processor_id}\n"
                     f"Disk drive ID: {identity.disk_drive_id}\n"
                     f"Virtual machine: {kind.virtual_machine}\nContainer: {kind.container}\n"
                     f"User namespace: {user_namespace}\nSystem call filter: {syscall_filter}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
