#include "platform/registry/machine_registry.h"

#include <cerrno>
#include <new>

#include "platform/ascii_text.h"
#include "platform/registry/registry.h"
#include "platform/com/utf_text.h"
#include "platform/provider/machine_files.h"

namespace kelvo_com {

namespace {

const char* const kKeys[] = {
    "HKEY_LOCAL_MACHINE",
    "HKEY_LOCAL_MACHINE\\SOFTWARE",
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft",
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Cryptography",
    "HKEY_LOCAL_MACHINE\\SYSTEM",
    "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet",
    "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services",
};

constexpr char kCryptography[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Cryptography";

// Where the OS keeps its machine id, in the order they are tried.
const char* const kMachineIdFiles[] = {"etc/machine-id", "var/lib/dbus/machine-id"};

LONG ErrorOfFile(const MachineFileAnswer& answer) {
    switch (answer.outcome) {
        case MachineFileOutcome::Denied:
            return ERROR_ACCESS_DENIED;
        case MachineFileOutcome::OutOfMemory:
            throw std::bad_alloc();
        default:
            break;
    }
    switch (answer.error) {
        case EMFILE:
        case ENFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        default:
            return ERROR_READ_FAULT;
    }
}

LONG MachineGuid(const MachineRoot& root, RegistryValue* value) {
    for (const char* file : kMachineIdFiles) {
        MachineFileRequest request;
        request.look = MachineFileLook::Read;
        request.path = file;
        request.maxBytes = MachineRoot::kDefaultLimit;
        const MachineFileAnswer answer = LookAtMachineTree(root, request);
        switch (answer.outcome) {
            case MachineFileOutcome::Found:
                // A file past the bound holds no machine id the value could
                // carry whole.
                if (answer.truncated) return ERROR_FILE_NOT_FOUND;
                value->type = REG_SZ;
                value->text = Utf8ToUtf16(answer.bytes);
                return ERROR_SUCCESS;
            case MachineFileOutcome::Absent:
            case MachineFileOutcome::NotReadable:
                continue;
            default:
                return ErrorOfFile(answer);
        }
    }
    return ERROR_FILE_NOT_FOUND;
}

}  // namespace

LONG MachineRegistryKey(const std::string& path) {
    for (const char* key : kKeys) {
        if (EqualsIgnoringAsciiCase(path, key)) return ERROR_SUCCESS;
    }
    return ERROR_FILE_NOT_FOUND;
}

LONG MachineRegistryValue(const MachineRoot& root, const std::string& keyPath, const std::string& name,
                          RegistryValue* value) {
    if (MachineRegistryKey(keyPath) != ERROR_SUCCESS) return ERROR_FILE_NOT_FOUND;
    if (EqualsIgnoringAsciiCase(keyPath, kCryptography) && EqualsIgnoringAsciiCase(name, "MachineGuid")) {
        return MachineGuid(root, value);
    }
    return ERROR_FILE_NOT_FOUND;
}

}  // namespace kelvo_com
