// Owners of CNG handles: each closes or destroys its handle once, on every
// way out of a scope.
#pragma once

#include "platform/cng_platform.h"

// Holds either null or one open handle that it alone must close. Copying is deleted because two
// owners of one handle would close it twice.
class ScopedAlgorithmProvider {
public:
    ScopedAlgorithmProvider() = default;
    ~ScopedAlgorithmProvider() { Reset(); }

    ScopedAlgorithmProvider(const ScopedAlgorithmProvider&) = delete;
    ScopedAlgorithmProvider& operator=(const ScopedAlgorithmProvider&) = delete;

    BCRYPT_ALG_HANDLE Get() const { return m_handle; }

    // For BCryptOpenAlgorithmProvider's out-parameter.
    BCRYPT_ALG_HANDLE* Receive() {
        // Closes the handle held so far, which the call about to write through the pointer would
        // otherwise overwrite and leak.
        Reset();
        return &m_handle;
    }

    void Reset() {
        if (m_handle != nullptr) {
            BCryptCloseAlgorithmProvider(m_handle, 0);
            // Back to null, so that the destructor running after an explicit Reset does not close
            // the handle a second time.
            m_handle = nullptr;
        }
    }

private:
    BCRYPT_ALG_HANDLE m_handle = nullptr;
};

class ScopedHash {
public:
    ScopedHash() = default;
    ~ScopedHash() { Reset(); }

    ScopedHash(const ScopedHash&) = delete;
    ScopedHash& operator=(const ScopedHash&) = delete;

    BCRYPT_HASH_HANDLE Get() const { return m_handle; }

    // For BCryptCreateHash's out-parameter.
    BCRYPT_HASH_HANDLE* Receive() {
        // Lets one owner serve several hashes in turn: the previous one is destroyed before its
        // slot is handed out.
        Reset();
        return &m_handle;
    }

    void Reset() {
        if (m_handle != nullptr) {
            BCryptDestroyHash(m_handle);
            m_handle = nullptr;
        }
    }

private:
    BCRYPT_HASH_HANDLE m_handle = nullptr;
};
