#include "machine_kind/machine_kind.h"

#include "exports/kelvo.h"
#include "machine_kind/machine_signals.h"
#include "wmi/firmware_query.h"

const char* VirtualMachineText(VirtualMachineKind kind) {
    switch (kind) {
        case VirtualMachineKind::None: return "none";
        case VirtualMachineKind::Kvm: return "kvm";
        case VirtualMachineKind::Qemu: return "qemu";
        case VirtualMachineKind::Amazon: return "amazon";
        case VirtualMachineKind::Bochs: return "bochs";
        case VirtualMachineKind::Xen: return "xen";
        case VirtualMachineKind::Vmware: return "vmware";
        case VirtualMachineKind::Microsoft: return "microsoft";
        case VirtualMachineKind::Oracle: return "oracle";
        case VirtualMachineKind::Parallels: return "parallels";
        case VirtualMachineKind::Bhyve: return "bhyve";
        case VirtualMachineKind::Qnx: return "qnx";
        case VirtualMachineKind::Acrn: return "acrn";
        case VirtualMachineKind::PowerVm: return "powervm";
        case VirtualMachineKind::Apple: return "apple";
        case VirtualMachineKind::Google: return "google";
        case VirtualMachineKind::Other: return "vm-other";
    }
    return "vm-other";
}

const char* ContainerText(ContainerKind kind) {
    switch (kind) {
        case ContainerKind::None: return "none";
        case ContainerKind::OpenVz: return "openvz";
        case ContainerKind::Lxc: return "lxc";
        case ContainerKind::LxcLibvirt: return "lxc-libvirt";
        case ContainerKind::SystemdNspawn: return "systemd-nspawn";
        case ContainerKind::Docker: return "docker";
        case ContainerKind::Podman: return "podman";
        case ContainerKind::Rkt: return "rkt";
        case ContainerKind::Wsl: return "wsl";
        case ContainerKind::Proot: return "proot";
        case ContainerKind::Pouch: return "pouch";
        case ContainerKind::Other: return "container-other";
    }
    return "container-other";
}

int DecideMachineKind(CWmiConnection& connection, MachineKind* kind) {
    // Containers first, as systemd-detect-virt decides; both kinds are
    // reported, since a container on a virtual machine is the usual cloud.
    CSignalReader reader;
    kind->container = DecideContainer(reader);
    if (reader.HasFailed()) return reader.Result();

    FirmwareStrings firmware;
    {
        CFirmwareQuery query(&connection);
        if (query.GetFirmwareStrings(firmware) < 0) return KELVO_E_QUERY_FAILED;
    }
    kind->virtualMachine = DecideVirtualMachine(reader, firmware);
    if (reader.HasFailed()) return reader.Result();

#if defined(_WIN32)
    const CProcfsView procfs;
#else
    const CProcfsView procfs(reader);
#endif
    kind->flags = 0;
    if (!ProvesFirstUserNamespace(reader, procfs)) kind->flags |= KELVO_KIND_USER_NAMESPACE;
    if (MayFilterSystemCalls(reader, procfs)) kind->flags |= KELVO_KIND_SYSCALL_FILTER;
    return reader.Result();
}
