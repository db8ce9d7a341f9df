// The least reading of the machine-kind signals: what a program written
// for this one question would read, straight from the files and the CPUID
// instruction in the same order, stopping where the decision is made, with
// no WMI, no objects and no platform layer. It is no second detector: it
// reads in full the signals that machines it is timed on reach (a
// container's files, the firmware's strings, CPUID, proc/xen), and cuts
// the rarer branches short; the benchmark checks that its answer is the
// export's before it times anything.
#pragma once

#include <string>

struct DirectMachineKind {
    std::string virtualMachine;
    std::string container;
    bool userNamespace = false;
    bool syscallFilter = false;
};

// Reads the live machine.
void ReadDirectMachineKind(DirectMachineKind* kind);
