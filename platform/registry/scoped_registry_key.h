// Owns one open registry key and closes it on every way out of a scope.
#pragma once

#include "platform/machine_platform.h"

class ScopedRegistryKey {
public:
    ScopedRegistryKey() = default;
    ~ScopedRegistryKey() { Reset(); }

    ScopedRegistryKey(const ScopedRegistryKey&) = delete;
    ScopedRegistryKey& operator=(const ScopedRegistryKey&) = delete;

    HKEY Get() const { return m_key; }
    // For RegOpenKeyExW's out-parameter; closes a key already held.
    HKEY* Receive() {
        Reset();
        return &m_key;
    }

    void Reset() {
        if (m_key != nullptr) RegCloseKey(m_key);
        m_key = nullptr;
    }

private:
    HKEY m_key = nullptr;
};
