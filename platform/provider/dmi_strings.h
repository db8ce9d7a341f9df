// The firmware's identity strings (SMBIOS, "DMI" to Linux) as the kernel
// shows them in sys/class/dmi/id, and the fill the classes built on them
// share: one object, each column from one attribute.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/provider/machine_class.h"

namespace kelvo_com {

// Where a DMI class column comes from, and how its text is shaped.
struct DmiColumn {
    const char* column;     // the property, as the class table spells it
    const char* attribute;  // the file in sys/class/dmi/id
    bool upperCase;         // letters in upper case, as Windows writes a UUID
};

// The text of an attribute as the firmware gave the string: up to its first
// zero byte (an SMBIOS string ends there) and without the kernel's line
// feed; nothing when the attribute is missing or unreadable (the serial
// numbers and the UUID are root's alone).
std::optional<std::string> ReadDmiString(const MachineFolder& dmi, const char* attribute);

// One object whose columns come from their attributes (null where an
// attribute gives nothing), as Windows gives one object of each of these
// classes on every machine. The folder is the connection's, opened once for
// all its firmware queries, and each attribute is read when its property
// is first read.
void FillFromDmi(const MachineContext& context, const MachineClass& table, std::vector<MachineRow>* rows,
                 const DmiColumn* columns, std::size_t count);

}  // namespace kelvo_com
