// The owners of the platform's resources the library holds, each a
// UniqueHandle: BSTRs and VARIANTs of OLE Automation, registry keys, and
// CNG's algorithm providers and hashes.
#pragma once

#include "platform/cng_platform.h"
#include "platform/machine_platform.h"
#include "platform/unique_handle.h"
#include "platform/wmi_platform.h"

namespace platform_handles_detail {

inline void CloseAlgorithmProvider(BCRYPT_ALG_HANDLE hAlgorithm) { BCryptCloseAlgorithmProvider(hAlgorithm, 0); }

}  // namespace platform_handles_detail

using ScopedBstr = UniqueHandle<BSTR, SysFreeString>;
using ScopedVariant = UniqueHandle<VARIANT, VariantClear, VariantInit>;
using ScopedRegistryKey = UniqueHandle<HKEY, RegCloseKey>;
using ScopedAlgorithmProvider = UniqueHandle<BCRYPT_ALG_HANDLE, platform_handles_detail::CloseAlgorithmProvider>;
using ScopedHash = UniqueHandle<BCRYPT_HASH_HANDLE, BCryptDestroyHash>;
