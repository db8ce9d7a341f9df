// Win32_Processor: one object per processor package, by package id.
#include <memory>
#include <string>

#include "platform/provider/arm_main_id.h"
#include "platform/provider/machine_class.h"
#include "platform/provider/machine_text.h"
#include "platform/provider/once_reading.h"
#include "platform/provider/processor_packages.h"

namespace kelvo_com {

namespace {

// Windows writes ProcessorId as EDX then EAX of CPUID leaf 1, sixteen
// upper-case hexadecimal digits: "BFEBFBFF000906E9".
std::string WindowsProcessorId(const CpuidRegisters& leaf) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text(16, '0');
    for (int i = 0; i < 8; ++i) {
        text[i] = kDigits[(leaf.edx >> (28 - 4 * i)) & 0xF];
        text[8 + i] = kDigits[(leaf.eax >> (28 - 4 * i)) & 0xF];
    }
    return text;
}

using DescribedPackages = OnceReading<std::vector<ProcessorPackage>>;

const ProcessorPackage* FindPackage(const std::vector<ProcessorPackage>& packages, long long packageId) {
    for (const ProcessorPackage& package : packages) {
        if (package.packageId == packageId) return &package;
    }
    return nullptr;
}

void FillProcessors(const MachineContext& context, const MachineClass& table, std::vector<MachineRow>* rows) {
    const auto layout = std::make_shared<const ProcessorLayout>(ReadProcessorLayout(*context.root));

    // Where the topology knows every processor's package, it alone gives the
    // packages, and cpuinfo is read only for a Name or Manufacturer that is
    // read. Otherwise cpuinfo helps to count them.
    std::vector<long long> packageIds;
    std::vector<ProcessorPackage> packages;
    std::shared_ptr<DescribedPackages> described;
    if (std::optional<std::vector<long long>> known = layout->KnownPackages()) {
        packageIds = std::move(*known);
        described = std::make_shared<DescribedPackages>(
            [root = context.root, layout] { return ReadProcessorPackages(*root, layout->AsTopology()); });
    } else {
        packages = ReadProcessorPackages(*context.root, layout->AsTopology());
        for (const ProcessorPackage& package : packages) packageIds.push_back(package.packageId);
    }
    if (packageIds.empty()) return;

    // One identifier for all packages, the processor's model code, which the
    // packages of one machine share: on x86 CPUID leaf 1 (EAX and EDX hold
    // the model and the feature flags); where there is no CPUID (Arm), cpu0's
    // Main ID Register.
    std::optional<std::string> processorId;
    if (const std::optional<CpuidRegisters> leaf = context.cpuid(kCpuidLeafVersion)) {
        processorId = WindowsProcessorId(*leaf);
    } else if (const std::optional<uint64_t> mainId = ReadMainId(*context.root, 0)) {
        processorId = MainIdProcessorId(*mainId);
    }

    rows->reserve(packageIds.size());
    for (std::size_t i = 0; i < packageIds.size(); ++i) {
        MachineRow& row = table.AddRow(rows);
        row.Set("DeviceID", TextValue("CPU" + std::to_string(i)));
        row.Set("ProcessorId", TextOrNull(processorId));
        if (described) {
            const long long packageId = packageIds[i];
            row.Set("Manufacturer", DeferredMachineValue([described, packageId] {
                        const ProcessorPackage* package = FindPackage(described->Get(), packageId);
                        return package ? TextOrNull(package->vendorId) : WmiValue::Null();
                    }));
            row.Set("Name", DeferredMachineValue([described, packageId] {
                        const ProcessorPackage* package = FindPackage(described->Get(), packageId);
                        return package ? TextOrNull(package->modelName) : WmiValue::Null();
                    }));
        } else {
            row.Set("Manufacturer", TextOrNull(packages[i].vendorId));
            row.Set("Name", TextOrNull(packages[i].modelName));
        }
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
