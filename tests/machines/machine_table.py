"""The machine lab's table: each row a machine, its QEMU arguments and the
facts they promise.

A row names its devices; machine_lab.py turns them into QEMU's arguments
(guest_boot.py) and, after the boot, checks what the guest read against
them (guest_checks.py). To add a machine, add a row to MACHINES (a new one,
or `replace(...)` of a row it resembles): its disks with the PNPDeviceID and
SerialNumber they must give, its adapters with their MAC addresses, its
SMBIOS, its processor model with the CPUID leaf 1 EAX that model shows, the
kernel modules its devices need, and who reads the machine. A row whose
module the kernel lacks, or whose device QEMU lacks, is skipped with that
reason.

Architectures are a table too. Each has its QEMU, its kernel metapackage,
its busybox, its compiler for the probes, the way its kernel image is
booted and how the guest reads its processor's model code; a row names its
architecture, and every row of one architecture boots the same initramfs.
An architecture other than the host's takes its programs from Debian's
packages of it (foreign_root.py).
"""

from dataclasses import dataclass, field, replace
from typing import Optional, Tuple


@dataclass(frozen=True)
class Architecture:
    name: str
    # dpkg's name of it: the kernel and, for a foreign one, every program of
    # the guest come from Debian's packages of this architecture.
    debian_architecture: str
    # Debian's metapackage, whose dependency names today's kernel package.
    kernel_metapackage: str
    qemu: str
    # QEMU arguments every guest of the architecture takes (firmware, ...).
    qemu_arguments: Tuple[str, ...]
    serial_console: str
    # The guest's busybox and systemd-detect-virt, as paths below the root
    # they come from: the host's own "/" for the host's architecture, else
    # the unpacked packages of foreign_root.py.
    busybox: str
    detect_virt: str
    # The C and C++ compilers that build the probes for it.
    c_compiler: str
    cxx_compiler: str
    # Where `cmake --install` puts the libraries below the prefix.
    library_folder: str
    # How the kernel image is handed to QEMU: "pvh-elf", the kernel's ELF
    # unpacked from Debian's compressed bzImage and started at its PVH
    # entry (under TCG, unpacking an XZ kernel at every boot costs seconds);
    # "as-is", the package's image as it is.
    kernel_boot: str
    # How the guest reads its processor's model code, the processor ID's
    # oracle: "cpuid", CPUID leaf 1 through the lab's probe; "midr", cpu0's
    # MIDR_EL1 as the kernel shows it in sysfs.
    processor_oracle: str
    # For a foreign architecture, QEMU's user-mode emulator, which runs its
    # loader to find what a program loads; and the packages of its root
    # beyond those of the libraries the host's systemd-detect-virt loads.
    user_emulator: Optional[str] = None
    root_packages: Tuple[str, ...] = ()

    def IsForeign(self):
        return self.user_emulator is not None


ARCHITECTURES = {
    "x86_64": Architecture(
        name="x86_64",
        debian_architecture="amd64",
        kernel_metapackage="linux-image-amd64",
        qemu="qemu-system-x86_64",
        qemu_arguments=(),
        serial_console="ttyS0",
        busybox="bin/busybox",
        detect_virt="usr/bin/systemd-detect-virt",
        c_compiler="gcc",
        cxx_compiler="g++",
        library_folder="lib/x86_64-linux-gnu",
        kernel_boot="pvh-elf",
        processor_oracle="cpuid",
    ),
    # QEMU's virt board with UEFI firmware (edk2), which gives the guest
    # SMBIOS, booting Debian's arm64 kernel image as it is (an EFI stub).
    "arm64": Architecture(
        name="arm64",
        debian_architecture="arm64",
        kernel_metapackage="linux-image-arm64",
        qemu="qemu-system-aarch64",
        qemu_arguments=("-bios", "/usr/share/qemu-efi-aarch64/QEMU_EFI.fd"),
        serial_console="ttyAMA0",
        busybox="bin/busybox",
        detect_virt="usr/bin/systemd-detect-virt",
        c_compiler="aarch64-linux-gnu-gcc",
        cxx_compiler="aarch64-linux-gnu-g++",
        library_folder="lib/aarch64-linux-gnu",
        kernel_boot="as-is",
        processor_oracle="midr",
        user_emulator="qemu-aarch64",
        # busybox, systemd-detect-virt (systemd, with libsystemd-shared)
        # and what Kelvo's libraries and the WMI probe load.
        root_packages=("busybox-static", "systemd", "libsystemd-shared", "libc6", "libgcc-s1", "libstdc++6",
                       "libnettle8"),
    ),
}


@dataclass(frozen=True)
class Disk:
    """A disk: its QEMU device, and what Win32_DiskDrive must say of it."""
    # The -device text without drive= (the lab gives each disk a blank
    # backing of its own): "ide-hd,bus=ide.0,serial=...".
    device: str
    # PNPDeviceID exactly; "{hash}" stands for the 8 hexadecimal digits of
    # the instance the provider hashes from the device path.
    pnp_device_id: str
    # SerialNumber; None where it must be null.
    serial: Optional[str]
    interface_type: str
    model: Optional[str]


@dataclass(frozen=True)
class Adapter:
    """A network adapter: its QEMU device and address, and whether the
    guest brings it up (only an adapter that is up qualifies)."""
    device: str
    mac: str
    up: bool = True
    options: str = ""


@dataclass(frozen=True)
class Smbios:
    """SMBIOS type 1 (the system) and 2 (the board) as the row sets them;
    None leaves QEMU's own value."""
    uuid: Optional[str] = None
    manufacturer: Optional[str] = None
    product: Optional[str] = None
    serial: Optional[str] = None
    board_manufacturer: Optional[str] = None
    board_product: Optional[str] = None


# The OS images, each an etc/machine-id appended to the initramfs.
OS_IMAGES = {
    "debian-a": "4c1d5e2f8a9b4c3d8e7f6a5b4c3d2e1f",
    "debian-b": "9e8d7c6b5a4f4e3d9c2b1a0f9e8d7c6b",
}

# UUIDs the fingerprint never takes for a machine's own: the placeholders
# firmware writes (those of one or two characters repeated are told by
# IsPlaceholderUuid).
PLACEHOLDER_UUIDS = {
    "03000200-0400-0500-0006-000700080009",
    "03020100-0504-0706-0809-0A0B0C0D0E0F",
    "10000000-0000-8000-0040-000000000000",
}


def IsPlaceholderUuid(uuid):
    digits = uuid.upper().replace("-", "")
    repeats = lambda period: all(digits[i] == digits[i - period] for i in range(period, len(digits)))
    return uuid.upper() in PLACEHOLDER_UUIDS or repeats(1) or repeats(2)


@dataclass(frozen=True)
class Machine:
    name: str
    summary: str
    disks: Tuple[Disk, ...]
    adapters: Tuple[Adapter, ...]
    # Drivers the devices need, loaded in this order.
    modules: Tuple[str, ...]
    arch: str = "x86_64"
    # QEMU's -M; "microvm" boards have no SMBIOS at all.
    machine: str = "q35"
    cpu: str = "qemu64"
    # QEMU's -smp: "1", or sockets and cores ("2,sockets=2").
    smp: str = "1"
    # The model code the -cpu model shows: on x86 CPUID leaf 1 EAX
    # (family, model, stepping); on Arm MIDR_EL1 as the processor ID's 16
    # hexadecimal digits.
    cpu_signature: str = "00060FB1"
    # None: firmware without SMBIOS.
    smbios: Optional[Smbios] = field(default_factory=Smbios)
    # -device lines the disks and adapters sit on (controllers).
    controllers: Tuple[str, ...] = ()
    # -device lines of optical drives, which are no Win32_DiskDrive.
    optical_drives: Tuple[str, ...] = ()
    # Block devices of the kernel's own that are no disk either: the
    # hidden per-path devices of NVMe multipath.
    path_devices: int = 0
    kernel_arguments: Tuple[str, ...] = ()
    # root, user (uid 1000) or userns (that user in a user namespace of its
    # own, mapped to root there).
    user: str = "root"
    os: str = "debian-a"
    memory_mib: int = 256

    def UuidReadable(self):
        """Whether the fingerprint's reader may see a UUID the machine has."""
        return self.user == "root"

    def Uuid(self):
        """The UUID the kernel shows in product_uuid: the row's, upper case,
        or None where the firmware gives none (QEMU's default is all zeros,
        which the kernel does not show)."""
        if self.smbios is None or self.smbios.uuid is None:
            return None
        return self.smbios.uuid.upper()


SATA_DISK = Disk("ide-hd,bus=ide.0,serial=KLV-SATA-0001,model=Kelvo Lab SATA Disk",
                 "SCSI\\DISK&VEN_KELVO&PROD_LAB_SATA_DISK\\KLV-SATA-0001", "KLV-SATA-0001", "IDE",
                 "Kelvo Lab SATA Disk")
SATA_SMBIOS = Smbios(uuid="6a1f2c3e-4b5d-4e6f-8a7b-9c0d1e2f3a4b", manufacturer="Kelvo Lab",
                     product="Office PC 100", serial="KLV-PC-100-0001", board_manufacturer="Kelvo Boards",
                     board_product="KB-100")

# The office PC: AHCI SATA, e1000e, SMBIOS of its own. The scenarios change
# one thing of it at a time.
SATA = Machine(
    name="sata",
    summary="q35, AHCI SATA disk with serial and model, e1000e, SMBIOS type 1 with UUID, manufacturer, product",
    disks=(SATA_DISK,),
    adapters=(Adapter("e1000e", "52:54:00:4b:01:01"),),
    modules=("ahci", "sd_mod", "e1000e"),
    smbios=SATA_SMBIOS,
)

# The Arm server: virt with UEFI firmware, SMBIOS strings of its own. With
# no CPUID, the firmware's SMBIOS "virtual machine" bit is what tells root
# that it is a virtual machine.
ARM64_VIRT = Machine(
    name="arm64-virt",
    arch="arm64",
    summary="arm64 virt with UEFI: Cortex-A57, virtio-blk with a serial, virtio-net, SMBIOS type 1 with UUID, "
            "manufacturer, product",
    machine="virt",
    cpu="cortex-a57",
    cpu_signature="00000000411FD070",
    disks=(Disk("virtio-blk-pci,serial=KLV-ARM-VBLK-01", "SCSI\\DISK&VEN_RED_HAT&PROD_VIRTIO\\KLV-ARM-VBLK-01",
                "KLV-ARM-VBLK-01", "SCSI", "Red Hat VirtIO SCSI Disk Device"),),
    adapters=(Adapter("virtio-net-pci", "52:54:00:4b:0c:01"),),
    modules=("virtio_pci", "virtio_blk", "virtio_net"),
    smbios=Smbios(uuid="7c2e9a41-5d3b-4f6a-8e1c-2b4d6f8a0c3e", manufacturer="Kelvo Lab",
                  product="Arm Server 300", serial="KLV-ARM-300-0001"),
    memory_mib=512,
)

MACHINES = (
    SATA,
    replace(SATA, name="sata-again", summary="the office PC booted again"),
    replace(SATA, name="sata-new-adapter", summary="the office PC with its e1000e replaced",
            adapters=(Adapter("e1000e", "52:54:00:4b:01:02"),)),
    replace(SATA, name="sata-new-disk", summary="the office PC with its disk replaced",
            disks=(replace(SATA_DISK, device="ide-hd,bus=ide.0,serial=KLV-SATA-0002,model=Kelvo Lab SATA Disk",
                           pnp_device_id="SCSI\\DISK&VEN_KELVO&PROD_LAB_SATA_DISK\\KLV-SATA-0002",
                           serial="KLV-SATA-0002"),)),
    replace(SATA, name="sata-reinstalled", summary="the office PC with its OS reinstalled (a new etc/machine-id)",
            os="debian-b"),
    replace(SATA, name="sata-clone", summary="a clone of the office PC: its image, a new MAC and a new SMBIOS UUID",
            adapters=(Adapter("e1000e", "52:54:00:4b:01:03"),),
            smbios=replace(SATA_SMBIOS, uuid="0d9c8b7a-6f5e-4d3c-9b2a-1f0e9d8c7b6a")),
    replace(SATA, name="sata-clone-kept-uuid", summary="a clone of the office PC that kept its SMBIOS UUID",
            adapters=(Adapter("e1000e", "52:54:00:4b:01:04"),)),
    replace(SATA, name="sata-user", summary="the office PC read by an unprivileged user", user="user"),
    replace(SATA, name="sata-userns", summary="the office PC read by an unprivileged user in a user namespace",
            user="userns"),
    Machine(
        name="sata-models",
        summary="q35, AHCI: a model without a blank, a 40-character model with a 20-character serial, an ATAPI drive",
        disks=(Disk("ide-hd,bus=ide.0,serial=Z9A1B2C3,model=ST1000DM003-1SB102",
                    "SCSI\\DISK&VEN_&PROD_ST1000DM003-1SB1\\Z9A1B2C3", "Z9A1B2C3", "IDE", "ST1000DM003-1SB102"),
               Disk("ide-hd,bus=ide.1,serial=KLV-SATA-0003-ABCDEF,model=Kelvo Lab SATA Disk With A Forty Char Md",
                    "SCSI\\DISK&VEN_KELVO&PROD_LAB_SATA_DISK_WI\\KLV-SATA-0003-ABCDEF", "KLV-SATA-0003-ABCDEF", "IDE",
                    "Kelvo Lab SATA Disk With A Forty Char Md")),
        optical_drives=("ide-cd,bus=ide.2",),
        adapters=(Adapter("e1000e", "52:54:00:4b:08:01"),),
        modules=("ahci", "sd_mod", "sr_mod", "e1000e"),
    ),
    Machine(
        name="nvme",
        summary="q35, NVMe with serial, rtl8139 (8139C+), the placeholder SMBIOS UUID, two Westmere sockets, read by "
                "an unprivileged user",
        disks=(Disk("nvme,serial=KLV-NVME-0001", "SCSI\\DISK&VEN_NVME&PROD_QEMU_NVME_CTRL\\KLV-NVME-0001",
                    "KLV-NVME-0001", "SCSI", "QEMU NVMe Ctrl"),),
        adapters=(Adapter("rtl8139", "52:54:00:4b:02:01"),),
        # QEMU's rtl8139 is an 8139C+, which 8139cp drives (8139too refuses it).
        modules=("nvme", "8139cp"),
        user="user",
        cpu="Westmere",
        cpu_signature="000206C1",
        # Two sockets: two Win32_Processor objects, one ProcessorId.
        smp="2,sockets=2",
        smbios=Smbios(uuid="03000200-0400-0500-0006-000700080009"),
    ),
    Machine(
        name="nvme-subsystem",
        summary="q35, an NVMe subsystem: the kernel's multipath head and its hidden path device",
        controllers=("nvme-subsys,id=subsystem,nqn=kelvo-lab", "nvme,id=nvme0,serial=KLV-NVME-0002,subsys=subsystem"),
        disks=(Disk("nvme-ns,bus=nvme0,nsid=1", "SCSI\\DISK&VEN_NVME&PROD_QEMU_NVME_CTRL\\KLV-NVME-0002",
                    "KLV-NVME-0002", "SCSI", "QEMU NVMe Ctrl"),),
        path_devices=1,
        adapters=(Adapter("e1000e", "52:54:00:4b:0b:01"),),
        modules=("nvme", "e1000e"),
    ),
    Machine(
        name="sd-card",
        summary="q35, an SD card on SDHCI: the SD shape from the card identification register, read in a user "
                "namespace",
        controllers=("sdhci-pci",),
        # QEMU's card: manufacturer 0xAA, OEM "XY", product "QEMU!",
        # revision 0.1, serial 0xDEADBEEF.
        disks=(Disk("sd-card", "SD\\VID_AA&OID_5859&PID_QEMU!&REV_0.1\\0XDEADBEEF", "0xdeadbeef", "SCSI", "QEMU!"),),
        adapters=(Adapter("e1000e", "52:54:00:4b:0a:01"),),
        modules=("sdhci_pci", "mmc_block", "e1000e"),
        user="userns",
    ),
    Machine(
        name="virtio-blk",
        summary="q35, virtio-blk without a serial and with a 20-character one, two virtio-net (the second left "
                "down), QEMU's SMBIOS",
        # The first disk has no serial: its instance is the hash of its
        # place. virtio-blk holds 20 bytes of serial, without a terminating
        # zero when all 20 are used.
        disks=(Disk("virtio-blk-pci", "SCSI\\DISK&VEN_RED_HAT&PROD_VIRTIO\\4&{hash}&0&000000", None, "SCSI",
                    "Red Hat VirtIO SCSI Disk Device"),
               Disk("virtio-blk-pci,serial=KLV-VBLK-0001-ABCDE",
                    "SCSI\\DISK&VEN_RED_HAT&PROD_VIRTIO\\KLV-VBLK-0001-ABCDE", "KLV-VBLK-0001-ABCDE", "SCSI",
                    "Red Hat VirtIO SCSI Disk Device"),),
        adapters=(Adapter("virtio-net-pci", "52:54:00:4b:03:01"),
                  Adapter("virtio-net-pci", "52:54:00:4b:03:02", up=False)),
        modules=("virtio_pci", "virtio_blk", "virtio_net"),
    ),
    Machine(
        name="virtio-scsi",
        summary="q35, virtio-scsi disks: serial and WWN; WWN alone; neither; a vendor and product of its own",
        controllers=("virtio-scsi-pci,id=scsi",),
        disks=(
            Disk("scsi-hd,bus=scsi.0,scsi-id=0,lun=0,serial=KLV-VSCSI-0001,wwn=0x5000c500a1b2c3d4",
                 "SCSI\\DISK&VEN_QEMU&PROD_QEMU_HARDDISK\\KLV-VSCSI-0001", "KLV-VSCSI-0001", "SCSI",
                 "QEMU QEMU HARDDISK SCSI Disk Device"),
            Disk("scsi-hd,bus=scsi.0,scsi-id=1,lun=0,wwn=0x5000c500a1b2c3d5",
                 "SCSI\\DISK&VEN_QEMU&PROD_QEMU_HARDDISK\\NAA.5000C500A1B2C3D5", None, "SCSI",
                 "QEMU QEMU HARDDISK SCSI Disk Device"),
            Disk("scsi-hd,bus=scsi.0,scsi-id=2,lun=0",
                 "SCSI\\DISK&VEN_QEMU&PROD_QEMU_HARDDISK\\4&{hash}&0&000200", None, "SCSI",
                 "QEMU QEMU HARDDISK SCSI Disk Device"),
            Disk("scsi-hd,bus=scsi.0,scsi-id=3,lun=0,vendor=SEAGATE,product=ST4000NM0023,serial=Z1Z0ABCD",
                 "SCSI\\DISK&VEN_SEAGATE&PROD_ST4000NM0023\\Z1Z0ABCD", "Z1Z0ABCD", "SCSI",
                 "SEAGATE ST4000NM0023 SCSI Disk Device"),
        ),
        adapters=(Adapter("virtio-net-pci", "52:54:00:4b:04:01"),),
        modules=("virtio_pci", "virtio_scsi", "sd_mod", "virtio_net"),
        # The product name ends in a blank, which SMBIOS and Windows keep.
        smbios=Smbios(uuid="5b7e0c1d-2a3f-4e8d-9c6b-7a1e2d3f4c5b", manufacturer="Kelvo Lab", product="Server 200 "),
    ),
    Machine(
        name="usb",
        summary="q35, xHCI with USB storage (serial) and a USB network adapter (CDC Ethernet), read in a user "
                "namespace",
        controllers=("qemu-xhci,id=xhci",),
        disks=(Disk("usb-storage,bus=xhci.0,serial=KLV-USB-0001",
                    "USBSTOR\\DISK&VEN_QEMU&PROD_QEMU_HARDDISK&REV_2.5+\\KLV-USB-0001&0", "KLV-USB-0001", "USB",
                    "QEMU QEMU HARDDISK USB Device"),),
        adapters=(Adapter("usb-net", "52:54:00:4b:05:01", options="bus=xhci.0"),),
        modules=("xhci_pci", "usb_storage", "sd_mod", "cdc_ether"),
        # usb-storage waits a second before it scans a new device.
        kernel_arguments=("usb-storage.delay_use=0",),
        user="userns",
    ),
    Machine(
        name="usb-card-reader",
        summary="q35, xHCI with a USB card reader: one USB device (one serial), two logical units, read by an "
                "unprivileged user",
        controllers=("qemu-xhci,id=xhci", "usb-bot,bus=xhci.0,id=reader,serial=KLV-READER-01"),
        disks=(Disk("scsi-hd,bus=reader.0,lun=0",
                    "USBSTOR\\DISK&VEN_QEMU&PROD_QEMU_HARDDISK&REV_2.5+\\KLV-READER-01&0", "KLV-READER-01", "USB",
                    "QEMU QEMU HARDDISK USB Device"),
               Disk("scsi-hd,bus=reader.0,lun=1",
                    "USBSTOR\\DISK&VEN_QEMU&PROD_QEMU_HARDDISK&REV_2.5+\\KLV-READER-01&1", "KLV-READER-01", "USB",
                    "QEMU QEMU HARDDISK USB Device")),
        adapters=(Adapter("e1000e", "52:54:00:4b:09:01"),),
        modules=("xhci_pci", "usb_storage", "sd_mod", "e1000e"),
        kernel_arguments=("usb-storage.delay_use=0",),
        user="user",
    ),
    Machine(
        name="ide",
        summary="i440FX, PIIX IDE disk without a serial (QEMU's QM00001), e1000, one socket of two cores",
        machine="pc",
        smp="2,cores=2",
        disks=(Disk("ide-hd,bus=ide.0,unit=0", "SCSI\\DISK&VEN_QEMU&PROD_HARDDISK\\QM00001", "QM00001", "IDE",
                    "QEMU HARDDISK"),),
        adapters=(Adapter("e1000", "52:54:00:4b:06:01"),),
        modules=("ata_piix", "sd_mod", "e1000"),
    ),
    # 64-bit Arm: QEMU's virt board with UEFI firmware, so SMBIOS exists,
    # on two processor models.
    ARM64_VIRT,
    # No CPUID on Arm: with firmware strings that name no hypervisor, only
    # the SMBIOS "virtual machine" bit tells, and only root may read it.
    replace(ARM64_VIRT, name="arm64-virt-user",
            summary="arm64 virt with UEFI and SMBIOS strings of its own, read by an unprivileged user, who may not "
                    "read the SMBIOS virtual machine bit",
            adapters=(Adapter("virtio-net-pci", "52:54:00:4b:0c:02"),), user="user"),
    Machine(
        name="arm64-virt-a72",
        arch="arm64",
        summary="arm64 virt with UEFI: two Cortex-A72, NVMe with a serial, e1000e, QEMU's SMBIOS, read by an "
                "unprivileged user",
        machine="virt",
        cpu="cortex-a72",
        smp="2",
        cpu_signature="00000000410FD083",
        disks=(Disk("nvme,serial=KLV-ARM-NVME-01", "SCSI\\DISK&VEN_NVME&PROD_QEMU_NVME_CTRL\\KLV-ARM-NVME-01",
                    "KLV-ARM-NVME-01", "SCSI", "QEMU NVMe Ctrl"),),
        adapters=(Adapter("e1000e", "52:54:00:4b:0d:01"),),
        modules=("nvme", "e1000e"),
        user="user",
        memory_mib=512,
    ),
    Machine(
        name="microvm",
        summary="microvm: no SMBIOS at all, virtio-mmio disk and adapter, a serial with a blank in it",
        # microvm has no HPET and no ACPI timer: the kernel calibrates its
        # clock against the PIT, which under TCG on a busy host can fail
        # and hang the boot, so it is told the TSC's rate.
        machine="microvm,pit=on,pic=on,rtc=on",
        kernel_arguments=("tsc_early_khz=2000000",),
        smbios=None,
        disks=(Disk("virtio-blk-device,serial=KLV MMIO 0001",
                    "SCSI\\DISK&VEN_RED_HAT&PROD_VIRTIO\\KLV_MMIO_0001", "KLV MMIO 0001", "SCSI",
                    "Red Hat VirtIO SCSI Disk Device"),),
        adapters=(Adapter("virtio-net-device", "52:54:00:4b:07:01"),),
        modules=("virtio_mmio", "virtio_blk", "virtio_net"),
    ),
)


def MachineNamed(name):
    for machine in MACHINES:
        if machine.name == name:
            return machine
    raise KeyError(name)
