// The Main ID Register of an Arm processor, MIDR_EL1, as Linux shows it:
// the processor's model code, the Arm counterpart of CPUID leaf 1 (which
// exists only on x86). Its fields: implementer [31:24], variant [23:20],
// architecture [19:16], part number [15:4], revision [3:0]; the upper 32
// bits are reserved (zero).
//
// The arm64 kernel shows it two ways:
// - sys/devices/system/cpu/cpu<n>/regs/identification/midr_el1, the whole
//   register ("0x%016llx": "0x00000000410fd083"), since Linux 4.7;
// - in proc/cpuinfo, field by field, in each processor's entry:
//       CPU implementer : 0x41       (0x%02x)
//       CPU architecture: 8          (always "8": the field is 0xF, "the
//                                      architecture by its feature
//                                      registers", on every arm64 processor)
//       CPU variant     : 0x0        (0x%x)
//       CPU part        : 0xd08      (0x%03x)
//       CPU revision    : 3          (%d)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/com_export.h"
#include "platform/provider/cpu_info.h"
#include "platform/provider/machine_root.h"

namespace kelvo_com {

// The register from the text of its sysfs file: one hexadecimal number
// between blanks, as the provider reads numbers (with or without "0x", any
// count of digits whose value fits 64 bits); nothing for any other text.
KELVO_COM_API std::optional<uint64_t> MainIdFromSysfs(std::string_view text);

// The register rebuilt from a cpuinfo entry's five fields, as the arm64
// kernel writes them (the numbers read as the provider reads numbers);
// nothing when one is missing, not a number, wider than its field, or an
// architecture other than the kernel's "8".
KELVO_COM_API std::optional<uint64_t> MainIdFromCpuInfo(const ArmIdFields& fields);

// MIDR_EL1 of processor cpu from its sysfs file alone; nothing when the
// file is not there or not in its form.
std::optional<uint64_t> ReadMainIdFile(const MachineRoot& root, long long cpu);

// MIDR_EL1 of processor cpu: its sysfs file, else its cpuinfo entry (read
// only when the file is not there or not in its form, and on procfs only
// up to the end of that entry); nothing when neither gives it. A file that
// cannot be read throws MachineReadFailure, as every read does.
std::optional<uint64_t> ReadMainId(const MachineRoot& root, long long cpu);

// The register as Win32_Processor's ProcessorId shows it on Arm: 16
// upper-case hexadecimal digits ("00000000410FD083").
KELVO_COM_API std::string MainIdProcessorId(uint64_t mainId);

// The implementer's name, as Arm's architecture manual lists the codes of
// the field ("Arm Limited", "Ampere Computing"); nothing for a code it does
// not list.
KELVO_COM_API std::optional<std::string> ImplementerName(uint64_t mainId);

}  // namespace kelvo_com
