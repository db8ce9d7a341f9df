#include "platform/provider/arm_main_id.h"

#include <utility>

#include "platform/provider/machine_text.h"

namespace kelvo_com {

namespace {

const char kCpuInfoFile[] = "proc/cpuinfo";

// The architecture field the arm64 kernel's "CPU architecture: 8" stands
// for: 0xF, the architecture told by the feature registers, which every
// processor that runs arm64 has.
constexpr uint64_t kArchitectureByFeatures = 0xF;

// A field of cpuinfo as a number no wider than its field of the register.
std::optional<uint64_t> HexField(const std::optional<std::string>& text, uint64_t largest) {
    if (!text) return std::nullopt;
    const std::optional<unsigned long long> value = ParseHex(*text);
    if (!value || *value > largest) return std::nullopt;
    return *value;
}

std::optional<uint64_t> DecimalField(const std::optional<std::string>& text, uint64_t largest) {
    if (!text) return std::nullopt;
    const std::optional<long long> value = ParseDecimal(*text);
    if (!value || static_cast<unsigned long long>(*value) > largest) return std::nullopt;
    return static_cast<uint64_t>(*value);
}

// The implementer codes of MIDR_EL1 as Arm's architecture manual lists
// them, with the two the Linux kernel names beside them (HiSilicon and
// Apple).
const std::pair<uint64_t, const char*> kImplementers[] = {
    {0x41, "Arm Limited"},
    {0x42, "Broadcom Corporation"},
    {0x43, "Cavium Inc."},
    {0x44, "Digital Equipment Corporation"},
    {0x46, "Fujitsu Ltd."},
    {0x48, "HiSilicon Technologies Co., Ltd."},
    {0x49, "Infineon Technologies AG"},
    {0x4D, "Motorola or Freescale Semiconductor Inc."},
    {0x4E, "NVIDIA Corporation"},
    {0x50, "Applied Micro Circuits Corporation"},
    {0x51, "Qualcomm Inc."},
    {0x56, "Marvell International Ltd."},
    {0x61, "Apple Inc."},
    {0x69, "Intel Corporation"},
    {0x6D, "Microsoft Corporation"},
    {0xC0, "Ampere Computing"},
};

}  // namespace

std::optional<uint64_t> MainIdFromSysfs(std::string_view text) {
    const std::optional<unsigned long long> value = ParseHex(text);
    if (!value) return std::nullopt;
    return static_cast<uint64_t>(*value);
}

std::optional<uint64_t> MainIdFromCpuInfo(const ArmIdFields& fields) {
    const std::optional<uint64_t> implementer = HexField(fields.implementer, 0xFF);
    const std::optional<uint64_t> variant = HexField(fields.variant, 0xF);
    const std::optional<uint64_t> part = HexField(fields.part, 0xFFF);
    const std::optional<uint64_t> revision = DecimalField(fields.revision, 0xF);
    if (!implementer || !variant || !part || !revision || !fields.architecture) return std::nullopt;
    if (TrimBlanksView(*fields.architecture) != "8") return std::nullopt;
    return (*implementer << 24) | (*variant << 20) | (kArchitectureByFeatures << 16) | (*part << 4) | *revision;
}

std::optional<uint64_t> ReadMainIdFile(const MachineRoot& root, long long cpu) {
    const std::optional<std::string> text =
        root.ReadText("sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/regs/identification/midr_el1");
    if (!text) return std::nullopt;
    return MainIdFromSysfs(*text);
}

std::optional<uint64_t> ReadMainId(const MachineRoot& root, long long cpu) {
    if (const std::optional<uint64_t> mainId = ReadMainIdFile(root, cpu)) return mainId;
    CpuInfoParser parser(CpuInfoParser::OnlyProcessor{cpu});
    bool complete = true;
    const bool read = root.ReadPieces(kCpuInfoFile, MachineRoot::kDefaultLimit,
                                      [&](std::string_view piece, bool fromProcfs) {
                                          complete = parser.Feed(piece, fromProcfs);
                                          return complete;
                                      });
    if (!read) return std::nullopt;
    if (complete) parser.Finish();
    const auto entry = parser.Info().cpus.find(cpu);
    if (entry == parser.Info().cpus.end()) return std::nullopt;
    return MainIdFromCpuInfo(entry->second.arm);
}

std::string MainIdProcessorId(uint64_t mainId) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text(16, '0');
    for (int i = 0; i < 16; ++i) text[i] = kDigits[(mainId >> (60 - 4 * i)) & 0xF];
    return text;
}

std::optional<std::string> ImplementerName(uint64_t mainId) {
    const uint64_t code = (mainId >> 24) & 0xFF;
    for (const auto& [known, name] : kImplementers) {
        if (known == code) return std::string(name);
    }
    return std::nullopt;
}

}  // namespace kelvo_com
