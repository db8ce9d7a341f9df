// Owns one BSTR and frees it on every way out of a scope.
#pragma once

#include "platform/wmi_platform.h"

class ScopedBstr {
public:
    ScopedBstr() = default;
    explicit ScopedBstr(BSTR bstr) : m_bstr(bstr) {}
    ~ScopedBstr() { Reset(); }

    ScopedBstr(const ScopedBstr&) = delete;
    ScopedBstr& operator=(const ScopedBstr&) = delete;

    BSTR Get() const { return m_bstr; }
    bool IsNull() const { return m_bstr == nullptr; }

    void Reset(BSTR bstr = nullptr) {
        if (m_bstr != nullptr) SysFreeString(m_bstr);
        m_bstr = bstr;
    }

private:
    BSTR m_bstr = nullptr;
};
