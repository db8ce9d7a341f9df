"""The scenarios across guests: each a pair of boots, the fingerprint of the
first stored, that of the second current, and the verdict that
KelvoCompareFingerprints must give on them.

The verdict column is the fingerprint rule's table (the README's, for
kelvo2): the system UUID a veto, two identifying parts the same machine
where no text was read in a user namespace, one identifying or two
confirming parts unsure. QEMU's addresses (52:54:00:...) are locally
administered, so a guest's MAC only confirms. The verdict is read as
KelvoCompareFingerprints' last argument holds it: 0 other, 1 same, 2
unsure (fingerprint_verdict.py).
"""

from dataclasses import dataclass


@dataclass(frozen=True)
class Scenario:
    name: str
    # Rows of machine_table.MACHINES, booted each on its own.
    stored: str
    current: str
    verdict: str


SCENARIOS = (
    Scenario("the same machine booted twice", "sata", "sata-again", "same"),
    Scenario("an adapter replaced", "sata", "sata-new-adapter", "same"),
    Scenario("the disk replaced", "sata", "sata-new-disk", "same"),
    Scenario("the OS reinstalled (a new etc/machine-id)", "sata", "sata-reinstalled", "same"),
    # The new SMBIOS UUID vetoes.
    Scenario("a clone: the same image with a new MAC and a new SMBIOS UUID", "sata", "sata-clone", "other"),
    Scenario("a clone that kept its SMBIOS UUID", "sata", "sata-clone-kept-uuid", "same"),
    Scenario("a golden image on other hardware", "sata", "virtio-scsi", "other"),
    Scenario("the same machine read as root and as an unprivileged user", "sata", "sata-user", "same"),
    # The user namespace's flag keeps it from "same".
    Scenario("the same machine read in an unprivileged user namespace", "sata", "sata-userns", "unsure"),
)
