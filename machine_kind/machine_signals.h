// The two decisions and the flags, each from its signals in their order.
#pragma once

#include "machine_kind/machine_kind.h"
#include "machine_kind/procfs_view.h"
#include "machine_kind/signal_reader.h"
#include "wmi/firmware_query.h"

// The container, from the first signal that names one.
ContainerKind DecideContainer(CSignalReader& reader);

// The virtual machine, from CPUID, the firmware's strings and (on Linux)
// the hypervisor's files, in systemd-detect-virt's order.
VirtualMachineKind DecideVirtualMachine(CSignalReader& reader, const FirmwareStrings& firmware);

#if defined(_WIN32)
class CProcfsView {};
#endif

// Whether the process is proved to run in the machine's first user
// namespace (KELVO_KIND_USER_NAMESPACE is set otherwise); always on Windows.
bool ProvesFirstUserNamespace(CSignalReader& reader, const CProcfsView& procfs);

// Whether a seccomp filter is in force, or that cannot be told from procfs
// itself (KELVO_KIND_SYSCALL_FILTER); never on Windows.
bool MayFilterSystemCalls(CSignalReader& reader, const CProcfsView& procfs);
