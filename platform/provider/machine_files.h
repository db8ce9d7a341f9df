// The machine provider's answer to a look at a file of its tree (the
// stand-in's machine file service, machine_services.h): what is there, and
// when nothing could be learnt, why, so that a file that is missing and a
// read that failed stay apart.
#pragma once

#include "platform/machine/machine_services.h"
#include "platform/provider/machine_root.h"

namespace kelvo_com {

// The look at request.path below the root. Throws std::bad_alloc only.
MachineFileAnswer LookAtMachineTree(const MachineRoot& root, const MachineFileRequest& request);

}  // namespace kelvo_com
