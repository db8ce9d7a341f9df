// The two decisions and the flag, each from its signals in their order.
#pragma once

#include "machine_kind/machine_kind.h"
#include "machine_kind/signal_reader.h"
#include "wmi/firmware_query.h"

// The container, from the first signal that names one.
ContainerKind DecideContainer(CSignalReader& reader);

// The virtual machine, from CPUID, the firmware's strings and (on Linux)
// the hypervisor's files, in systemd-detect-virt's order.
VirtualMachineKind DecideVirtualMachine(CSignalReader& reader, const FirmwareStrings& firmware);

// KELVO_KIND_USER_NAMESPACE when the process runs in a user namespace
// other than the machine's first one; 0 on Windows.
unsigned UserNamespaceFlags(CSignalReader& reader);
