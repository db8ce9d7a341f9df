// Which virtual machine and which container the process runs in, decided
// the way systemd-detect-virt decides on Linux (containers first, then
// virtual machines, each from its signals in their order), and on Windows
// from what Windows has: CPUID, the firmware's strings through WMI, and the
// container service's registry key.
#pragma once

#include "wmi/wmi_connection.h"

enum class VirtualMachineKind {
    None,
    Kvm,
    Qemu,
    Amazon,
    Bochs,
    Xen,
    Vmware,
    Microsoft,
    Oracle,
    Parallels,
    Bhyve,
    Qnx,
    Acrn,
    PowerVm,
    Apple,
    Google,
    Other,
};

enum class ContainerKind {
    None,
    OpenVz,
    Lxc,
    LxcLibvirt,
    SystemdNspawn,
    Docker,
    Podman,
    Rkt,
    Wsl,
    Proot,
    Pouch,
    Other,
};

struct MachineKind {
    VirtualMachineKind virtualMachine = VirtualMachineKind::None;
    ContainerKind container = ContainerKind::None;
    unsigned flags = 0;  // KELVO_KIND_USER_NAMESPACE, KELVO_KIND_SYSCALL_FILTER
};

// The identifiers kelvo.h lists: "kvm", "docker", "none", ...
const char* VirtualMachineText(VirtualMachineKind kind);
const char* ContainerText(ContainerKind kind);

// Decides on an open connection. KELVO_OK with *kind set; KELVO_E_QUERY_FAILED
// when a signal could not be read (a WMI query refused, a file that is there
// but failed to read), KELVO_E_OUT_OF_MEMORY when memory ran out; *kind is
// then unspecified. A wait that ran out is noted on the connection.
int DecideMachineKind(CWmiConnection& connection, MachineKind* kind);
