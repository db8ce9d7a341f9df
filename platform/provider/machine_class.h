// One WMI class of the machine provider: its column list and the fill
// function that reads the machine. Every object carries every column, in the
// order of the list, null where the machine did not tell; a name outside
// the list is not a property of the class at all.
#pragma once

#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/wmi_provider.h"
#include "platform/provider/cpuid_source.h"
#include "platform/provider/machine_root.h"

namespace kelvo_com {

class MachineConnection;

// What a fill function may read: the machine tree (shared with the deferred
// values that read it later), the processor's CPUID, what the query's
// connection has read already, and until when a reading that has to start
// again may go on.
struct MachineContext {
    std::shared_ptr<const MachineRoot> root;
    const CpuidSource& cpuid;
    MachineConnection& connection;
    const ReadingDeadline& deadline;
};

class MachineRow {
public:
    explicit MachineRow(const std::vector<std::string>* columns);

    // Sets a column by its name as the list spells it. A name outside the
    // list is a fault of the class table and throws std::logic_error.
    MachineRow& Set(std::string_view column, WmiValue value);

    // The object, its properties in column order; it moves out of the row.
    WmiObjectData TakeObject();

private:
    WmiObjectData m_object;  // every column, in order, null until set
};

struct MachineClass {
    std::string name;
    std::vector<std::string> columns;
    void (*fill)(const MachineContext& context, const MachineClass& table, std::vector<MachineRow>* rows);

    // A row with every column null, appended to rows.
    MachineRow& AddRow(std::vector<MachineRow>* rows) const;
};

// A value worked out from the machine when it is first read (see
// WmiDeferredValue), for a property that costs a reading of its own. Running
// out of memory, or a fact that could not be read (MachineReadFailure),
// fails the read of the property, to be tried again; any other failure of
// the computation gives null.
template <typename Compute>
WmiValue DeferredMachineValue(Compute compute) {
    return DeferredWmiValue([compute = std::move(compute)]() -> WmiValue {
        try {
            return compute();
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const MachineReadFailure&) {
            throw;
        } catch (...) {
            return WmiValue::Null();
        }
    });
}

// The class tables, one per file.
const MachineClass& Win32NetworkAdapterClass();
const MachineClass& Win32NetworkAdapterConfigurationClass();
const MachineClass& Win32ProcessorClass();
const MachineClass& Win32DiskDriveClass();
const MachineClass& Win32ComputerSystemClass();
const MachineClass& Win32ComputerSystemProductClass();
const MachineClass& Win32BaseBoardClass();
const MachineClass& Win32BiosClass();

}  // namespace kelvo_com
