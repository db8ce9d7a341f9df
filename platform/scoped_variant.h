// A VARIANT that is initialised when built and cleared when it goes, so it is
// never cleared uninitialised and never left holding a string.
#pragma once

#include "platform/wmi_platform.h"

class ScopedVariant {
public:
    ScopedVariant() { VariantInit(&m_var); }
    ~ScopedVariant() { VariantClear(&m_var); }

    ScopedVariant(const ScopedVariant&) = delete;
    ScopedVariant& operator=(const ScopedVariant&) = delete;

    const VARIANT& Get() const { return m_var; }
    VARTYPE Type() const { return m_var.vt; }

    // For an out-parameter: clears what is held and hands out the VARIANT.
    VARIANT* Receive() {
        VariantClear(&m_var);
        return &m_var;
    }

private:
    VARIANT m_var;
};
