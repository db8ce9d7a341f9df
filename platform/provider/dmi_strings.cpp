#include "platform/provider/dmi_strings.h"

#include <memory>

#include "platform/provider/machine_connection.h"
#include "platform/provider/machine_text.h"

namespace kelvo_com {

namespace {

// An SMBIOS string is at most 64 bytes by the standard; firmware writes
// longer ones, and the kernel shows them whole within a page.
constexpr std::size_t kDmiStringLimit = 4096;

}  // namespace

std::optional<std::string> ReadDmiString(const MachineFolder& dmi, const char* attribute) {
    std::optional<std::string> text = dmi.ReadText(attribute, kDmiStringLimit);
    if (!text) return text;
    const std::size_t zero = text->find('\0');
    if (zero != std::string::npos) {
        text->resize(zero);
        while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) text->pop_back();
    }
    return text;
}

void FillFromDmi(const MachineContext& context, const MachineClass& table, std::vector<MachineRow>* rows,
                 const DmiColumn* columns, std::size_t count) {
    const std::shared_ptr<const MachineFolder> dmi = context.connection.FirmwareFolder();
    MachineRow& row = table.AddRow(rows);
    for (std::size_t i = 0; i < count; ++i) {
        // Without the folder every property is null, and nothing is left to read.
        if (!dmi->IsOpen()) continue;
        const DmiColumn column = columns[i];
        row.Set(column.column, DeferredMachineValue([dmi, column] {
                    std::optional<std::string> text = ReadDmiString(*dmi, column.attribute);
                    if (text && column.upperCase) text = UpperAscii(*text);
                    return TextOrNull(text);
                }));
    }
}

}  // namespace kelvo_com
