// Win32_Processor: one object per processor package, by package id.
#include <cstdio>
#include <string>

#include "platform/provider/machine_class.h"
#include "platform/provider/machine_text.h"
#include "platform/provider/processor_packages.h"

namespace kelvo_com {

namespace {

// Windows writes ProcessorId as EDX then EAX of CPUID leaf 1, sixteen
// upper-case hexadecimal digits: "BFEBFBFF000906E9".
std::string WindowsProcessorId(const CpuidLeaf1& leaf) {
    char text[17];
    std::snprintf(text, sizeof text, "%08X%08X", static_cast<unsigned>(leaf.edx), static_cast<unsigned>(leaf.eax));
    return text;
}

void FillProcessors(const MachineContext& context, const MachineClass& table, std::vector<MachineRow>* rows) {
    const std::vector<ProcessorPackage> packages = ReadProcessorPackages(context.root);
    if (packages.empty()) return;

    // One CPUID for all packages: leaf 1's EAX and EDX hold the model and the
    // feature flags, which the packages of one machine share.
    std::optional<std::string> processorId;
    if (const std::optional<CpuidLeaf1> leaf = context.cpuid()) processorId = WindowsProcessorId(*leaf);

    for (std::size_t i = 0; i < packages.size(); ++i) {
        MachineRow& row = table.AddRow(rows);
        row.Set("DeviceID", TextValue("CPU" + std::to_string(i)));
        row.Set("Manufacturer", TextOrNull(packages[i].vendorId));
        row.Set("Name", TextOrNull(packages[i].modelName));
        row.Set("ProcessorId", TextOrNull(processorId));
    }
}

}  // namespace

const MachineClass& Win32ProcessorClass() {
    static const MachineClass table{
        "Win32_Processor",
        {"DeviceID", "Manufacturer", "Name", "ProcessorId"},
        FillProcessors,
    };
    return table;
}

}  // namespace kelvo_com
