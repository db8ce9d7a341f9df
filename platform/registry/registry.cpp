// The stand-in's registry functions: the key paths they name, handed to
// the current provider, with Windows' rules for arguments and sizes.
#include "platform/registry/registry.h"

#include <atomic>
#include <cstring>
#include <new>
#include <string>

#include "platform/com/platform_call_seam.h"
#include "platform/com/utf_text.h"
#include "platform/com/wmi_provider.h"

namespace kelvo_com {

namespace {

constexpr char kLocalMachine[] = "HKEY_LOCAL_MACHINE";

// What a caller may ask for: reading, in either view. The stand-in's
// registry cannot be changed.
constexpr REGSAM kGenericRead = 0x80000000u;
constexpr REGSAM kMaximumAllowed = 0x02000000u;
constexpr REGSAM kSynchronize = 0x00100000u;
constexpr REGSAM kReadRights =
    KEY_READ | KEY_WOW64_64KEY | KEY_WOW64_32KEY | kGenericRead | kMaximumAllowed | kSynchronize;

// An open key is a slot of this table, its handle the slot's number; a
// slot holds the key's path. The slots are taken and given back without a
// lock, so a process forked while another thread opens a key finds the
// table usable.
constexpr std::size_t kKeySlots = 4096;
std::atomic<std::string*> g_openKeys[kKeySlots];

HKEY HandleOfSlot(std::size_t slot) { return reinterpret_cast<HKEY>(static_cast<uintptr_t>((slot + 1) * 16)); }

// The slot a handle names, or kKeySlots for none.
std::size_t SlotOfHandle(HKEY key) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(key);
    if (value == 0 || value % 16 != 0 || value / 16 > kKeySlots) return kKeySlots;
    return value / 16 - 1;
}

// The path a handle names: the predefined root or an open key.
bool PathOfKey(HKEY key, std::string* path) {
    if (key == HKEY_LOCAL_MACHINE) {
        *path = kLocalMachine;
        return true;
    }
    const std::size_t slot = SlotOfHandle(key);
    if (slot == kKeySlots) return false;
    const std::string* open = g_openKeys[slot].load();
    if (open == nullptr) return false;
    *path = *open;
    return true;
}

std::string KeyArg(HKEY key) {
    if (key == nullptr) return "null";
    std::string path;
    return PathOfKey(key, &path) ? path : "invalid";
}

// The path of a subkey of base: base itself for no subkey.
std::string SubkeyPath(const std::string& base, LPCWSTR subkey) {
    if (subkey == nullptr || subkey[0] == 0) return base;
    return base + "\\" + Utf16ToUtf8(std::u16string_view(subkey));
}

// A provider's negative answer to a registry step, as the system error the
// function returns.
LSTATUS ErrorOfAnswer(HRESULT answer) {
    const uint32_t code = static_cast<uint32_t>(answer);
    if ((code & 0xFFFF0000u) == 0x80070000u) return static_cast<LSTATUS>(code & 0xFFFFu);
    if (answer == E_OUTOFMEMORY) return ERROR_OUTOFMEMORY;
    return ERROR_GEN_FAILURE;
}

// Runs a registry function's body; running out of memory anywhere in it is
// ERROR_OUTOFMEMORY, and nothing else leaves it.
template <typename Body>
LSTATUS GuardRegistry(Body&& body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return ERROR_OUTOFMEMORY;
    } catch (...) {
        return ERROR_GEN_FAILURE;
    }
}

bool BothViews(DWORD flags, DWORD view64, DWORD view32) { return (flags & view64) != 0 && (flags & view32) != 0; }

}  // namespace

}  // namespace kelvo_com

using namespace kelvo_com;

extern "C" LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                                 PHKEY phkResult) {
    if (phkResult != nullptr) *phkResult = nullptr;
    return GuardRegistry([&]() -> LSTATUS {
        const HRESULT answer = AskProvider(PlatformStep::RegOpenKeyEx, [&] {
            return StepArgs{KeyArg(hKey), TextArg(lpSubKey), HexArg(ulOptions), HexArg(samDesired)};
        });
        if (FAILED(answer)) return ErrorOfAnswer(answer);
        if (phkResult == nullptr || ulOptions != 0) return ERROR_INVALID_PARAMETER;
        if (BothViews(samDesired, KEY_WOW64_64KEY, KEY_WOW64_32KEY)) return ERROR_INVALID_PARAMETER;
        if ((samDesired & ~kReadRights) != 0) return ERROR_ACCESS_DENIED;
        std::string base;
        if (!PathOfKey(hKey, &base)) return ERROR_INVALID_HANDLE;

        std::string* path = new std::string(SubkeyPath(base, lpSubKey));
        const LSTATUS opened = CurrentWmiProvider().OpenRegistryKey(*path);
        if (opened != ERROR_SUCCESS) {
            delete path;
            return opened;
        }
        for (std::size_t slot = 0; slot < kKeySlots; ++slot) {
            std::string* empty = nullptr;
            if (g_openKeys[slot].compare_exchange_strong(empty, path)) {
                *phkResult = HandleOfSlot(slot);
                return ERROR_SUCCESS;
            }
        }
        delete path;
        return ERROR_OUTOFMEMORY;
    });
}

extern "C" LSTATUS RegGetValueW(HKEY hKey, LPCWSTR lpSubKey, LPCWSTR lpValue, DWORD dwFlags, LPDWORD pdwType,
                                PVOID pvData, LPDWORD pcbData) {
    return GuardRegistry([&]() -> LSTATUS {
        const HRESULT answer = AskProvider(PlatformStep::RegGetValue, [&] {
            return StepArgs{KeyArg(hKey), TextArg(lpSubKey), TextArg(lpValue), HexArg(dwFlags)};
        });
        if (FAILED(answer)) return ErrorOfAnswer(answer);
        if ((dwFlags & RRF_RT_ANY) == 0 || (pvData != nullptr && pcbData == nullptr)) return ERROR_INVALID_PARAMETER;
        if (BothViews(dwFlags, RRF_SUBKEY_WOW6464KEY, RRF_SUBKEY_WOW6432KEY)) return ERROR_INVALID_PARAMETER;
        std::string base;
        if (!PathOfKey(hKey, &base)) return ERROR_INVALID_HANDLE;

        // From here on a failure zeroes the caller's buffer when asked to.
        const auto fail = [&](LSTATUS error) {
            if ((dwFlags & RRF_ZEROONFAILURE) != 0 && pvData != nullptr) std::memset(pvData, 0, *pcbData);
            return error;
        };
        WmiProvider& provider = CurrentWmiProvider();
        const std::string path = SubkeyPath(base, lpSubKey);
        if (path != base) {
            const LSTATUS opened = provider.OpenRegistryKey(path);
            if (opened != ERROR_SUCCESS) return fail(opened);
        }
        RegistryValue value;
        const std::string name = lpValue != nullptr ? Utf16ToUtf8(std::u16string_view(lpValue)) : std::string();
        const LSTATUS read = provider.ReadRegistryValue(path, name, &value);
        if (read != ERROR_SUCCESS) return fail(read);
        if (value.type != REG_SZ || (dwFlags & RRF_RT_REG_SZ) == 0) return fail(ERROR_UNSUPPORTED_TYPE);

        const uint64_t needed = (static_cast<uint64_t>(value.text.size()) + 1) * sizeof(char16_t);
        if (needed > 0xFFFFFFFFu) return fail(ERROR_MORE_DATA);
        if (pdwType != nullptr) *pdwType = value.type;
        if (pvData == nullptr) {
            if (pcbData != nullptr) *pcbData = static_cast<DWORD>(needed);
            return ERROR_SUCCESS;
        }
        if (*pcbData < needed) {
            const LSTATUS error = fail(ERROR_MORE_DATA);
            *pcbData = static_cast<DWORD>(needed);
            return error;
        }
        std::memcpy(pvData, value.text.data(), value.text.size() * sizeof(char16_t));
        static_cast<char16_t*>(pvData)[value.text.size()] = 0;
        *pcbData = static_cast<DWORD>(needed);
        return ERROR_SUCCESS;
    });
}

extern "C" LSTATUS RegCloseKey(HKEY hKey) {
    return GuardRegistry([&]() -> LSTATUS {
        // A key is closed whatever the provider answers, as nothing could
        // close it later; a failing answer is still returned.
        const HRESULT answer = AskProvider(PlatformStep::RegCloseKey, [&] { return StepArgs{KeyArg(hKey)}; });
        LSTATUS result = ERROR_SUCCESS;
        if (hKey != HKEY_LOCAL_MACHINE) {
            const std::size_t slot = SlotOfHandle(hKey);
            std::string* path = slot == kKeySlots ? nullptr : g_openKeys[slot].exchange(nullptr);
            if (path == nullptr) result = ERROR_INVALID_HANDLE;
            delete path;
        }
        return FAILED(answer) ? ErrorOfAnswer(answer) : result;
    });
}
