#include "platform/provider/machine_class.h"

#include <stdexcept>

namespace kelvo_com {

MachineRow::MachineRow(const std::vector<std::string>* columns)
    : m_columns(columns), m_values(columns->size(), WmiValue::Null()) {}

MachineRow& MachineRow::Set(const std::string& column, WmiValue value) {
    for (std::size_t i = 0; i < m_columns->size(); ++i) {
        if ((*m_columns)[i] == column) {
            m_values[i] = std::move(value);
            return *this;
        }
    }
    throw std::logic_error("column not in the class table: " + column);
}

WmiObjectData MachineRow::ToObject() const {
    WmiObjectData object;
    for (std::size_t i = 0; i < m_columns->size(); ++i) object.Set((*m_columns)[i], m_values[i]);
    return object;
}

MachineRow& MachineClass::AddRow(std::vector<MachineRow>* rows) const {
    rows->emplace_back(&columns);
    return rows->back();
}

}  // namespace kelvo_com
