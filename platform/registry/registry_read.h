// Reading the registry the one way the library does: a key's presence, or
// one REG_SZ value, through RegOpenKeyExW and RegGetValueW, telling a key
// or value that is not there from a read that failed.
#pragma once

#include <string>

#include "platform/machine_platform.h"
#include "platform/platform_handles.h"

using RegistryString = std::basic_string<WCHAR>;

enum class RegistryRead {
    Found,
    Absent,       // no such key or value
    TooLong,      // a value longer than the reader takes
    Failed,       // the registry refused or could not answer
    OutOfMemory,  // memory ran out, in the library or in the platform's answer
};

// What a registry function's result says.
inline RegistryRead RegistryReadOfError(LSTATUS error) {
    switch (error) {
        case ERROR_SUCCESS:
            return RegistryRead::Found;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return RegistryRead::Absent;
        case ERROR_OUTOFMEMORY:
        case ERROR_NOT_ENOUGH_MEMORY:
            return RegistryRead::OutOfMemory;
        default:
            return RegistryRead::Failed;
    }
}

// Whether root's subkey exists, opened for reading in the view given
// (KEY_WOW64_64KEY, KEY_WOW64_32KEY or 0 for the caller's own).
inline RegistryRead ReadRegistryKey(HKEY root, const WCHAR* subkey, REGSAM view) {
    ScopedRegistryKey key;
    return RegistryReadOfError(RegOpenKeyExW(root, subkey, 0, KEY_QUERY_VALUE | view, key.Receive()));
}

// The text of the REG_SZ value name of root's subkey, without its
// terminating zero, in the view given; TooLong past maxChars characters.
// *text is set only when Found. Throws std::bad_alloc only.
inline RegistryRead ReadRegistryText(HKEY root, const WCHAR* subkey, const WCHAR* name, REGSAM view,
                                     DWORD maxChars, RegistryString* text) {
    ScopedRegistryKey key;
    const RegistryRead opened =
        RegistryReadOfError(RegOpenKeyExW(root, subkey, 0, KEY_QUERY_VALUE | view, key.Receive()));
    if (opened != RegistryRead::Found) return opened;

    // Most values fit the first buffer; a longer one says its size, and a
    // value that changes between two reads is read again, a few times.
    RegistryString buffer(64, WCHAR());
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD cbData = static_cast<DWORD>(buffer.size() * sizeof(WCHAR));
        const LSTATUS error = RegGetValueW(key.Get(), nullptr, name, RRF_RT_REG_SZ, nullptr, &buffer[0], &cbData);
        if (error == ERROR_MORE_DATA) {
            const DWORD chars = cbData / sizeof(WCHAR);
            if (chars > maxChars + 1) return RegistryRead::TooLong;
            buffer.assign(chars + 1, WCHAR());
            continue;
        }
        const RegistryRead read = RegistryReadOfError(error);
        if (read != RegistryRead::Found) return read;
        // cbData counts the terminating zero.
        DWORD chars = cbData / sizeof(WCHAR);
        if (chars > 0 && buffer[chars - 1] == 0) --chars;
        if (chars > maxChars) return RegistryRead::TooLong;
        text->assign(buffer.data(), chars);
        return RegistryRead::Found;
    }
    return RegistryRead::Failed;
}
