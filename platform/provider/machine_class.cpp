#include "platform/provider/machine_class.h"

#include <stdexcept>

namespace kelvo_com {

MachineRow::MachineRow(const std::vector<std::string>* columns) {
    // The column names of a class differ in more than letter case, so each
    // column is a property of its own.
    m_object.properties.reserve(columns->size());
    for (const std::string& column : *columns) m_object.properties.emplace_back(column, WmiValue::Null());
}

MachineRow& MachineRow::Set(std::string_view column, WmiValue value) {
    for (auto& property : m_object.properties) {
        if (property.first.size() == column.size() && property.first == column) {
            property.second = std::move(value);
            return *this;
        }
    }
    throw std::logic_error("column not in the class table: " + std::string(column));
}

WmiObjectData MachineRow::TakeObject() { return std::move(m_object); }

MachineRow& MachineClass::AddRow(std::vector<MachineRow>* rows) const {
    rows->emplace_back(&columns);
    return rows->back();
}

}  // namespace kelvo_com
