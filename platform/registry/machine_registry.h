// The registry of a Linux machine as the machine provider answers it: the
// few keys the library reads, their values from files of the tree.
//
//   HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Cryptography   MachineGuid (REG_SZ):
//       the bytes of etc/machine-id as they are (the library trims and checks
//       them), else of var/lib/dbus/machine-id where etc/machine-id is
//       missing or no regular file; no value where neither is there
//   HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services: no cexecsvc key
//       under it (that service runs in Windows containers only)
//
// and the keys above these. Key and value names compare without regard to
// letter case, as Windows' do.
#pragma once

#include <string>

#include "platform/machine/machine_services.h"
#include "platform/provider/machine_root.h"

namespace kelvo_com {

// ERROR_SUCCESS for a key the machine has, ERROR_FILE_NOT_FOUND otherwise.
LONG MachineRegistryKey(const std::string& path);

// A value of a key: ERROR_SUCCESS with *value set, ERROR_FILE_NOT_FOUND,
// or the error of a file that could not be read (ERROR_ACCESS_DENIED,
// ERROR_TOO_MANY_OPEN_FILES, ERROR_NOT_ENOUGH_MEMORY, ERROR_READ_FAULT).
// Throws std::bad_alloc only.
LONG MachineRegistryValue(const MachineRoot& root, const std::string& keyPath, const std::string& name,
                          RegistryValue* value);

}  // namespace kelvo_com
