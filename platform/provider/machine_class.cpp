#include "platform/provider/machine_class.h"

#include <stdexcept>

namespace kelvo_com {

MachineRow::MachineRow(const std::vector<std::string>* columns)
    : m_columns(columns), m_values(columns->size(), WmiValue::Null()) {}

MachineRow& MachineRow::Set(std::string_view column, WmiValue value) {
    for (std::size_t i = 0; i < m_columns->size(); ++i) {
        if ((*m_columns)[i] == column) {
            m_values[i] = std::move(value);
            return *this;
        }
    }
    throw std::logic_error("column not in the class table: " + std::string(column));
}

WmiObjectData MachineRow::TakeObject() {
    // The column names of a class differ in more than letter case, so each
    // column is a property of its own and goes straight to the end.
    WmiObjectData object;
    object.properties.reserve(m_columns->size());
    for (std::size_t i = 0; i < m_columns->size(); ++i) {
        object.properties.emplace_back((*m_columns)[i], std::move(m_values[i]));
    }
    return object;
}

MachineRow& MachineClass::AddRow(std::vector<MachineRow>* rows) const {
    rows->emplace_back(&columns);
    return rows->back();
}

}  // namespace kelvo_com
