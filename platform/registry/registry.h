// The registry functions the library calls, as Windows declares them. The
// stand-in's registry holds only the keys the library reads, each answered
// by the current provider: the machine provider gives MachineGuid under
// HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Cryptography from the machine's
// own id (etc/machine-id, else var/lib/dbus/machine-id), and has no
// HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\cexecsvc: that
// service runs only in Windows containers. Nothing can be written.
#pragma once

#include <cstdint>

#include "platform/com/com_export.h"
#include "platform/com/com_types.h"

typedef struct HKEY__* HKEY;
typedef HKEY* PHKEY;
typedef DWORD REGSAM;
typedef LONG LSTATUS;
typedef DWORD* LPDWORD;
typedef void* PVOID;

// The predefined root key, as Windows numbers it (sign-extended).
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<intptr_t>(static_cast<LONG>(0x80000002u))))

// Access rights.
#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_NOTIFY 0x0010u
#define KEY_CREATE_LINK 0x0020u
#define KEY_WOW64_64KEY 0x0100u
#define KEY_WOW64_32KEY 0x0200u
#define READ_CONTROL 0x00020000u
#define KEY_READ 0x00020019u

// Value types.
#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
#define REG_MULTI_SZ 7u
#define REG_QWORD 11u

// RegGetValueW's flags: the types taken, and the view of the subkey.
#define RRF_RT_REG_NONE 0x00000001u
#define RRF_RT_REG_SZ 0x00000002u
#define RRF_RT_REG_EXPAND_SZ 0x00000004u
#define RRF_RT_REG_BINARY 0x00000008u
#define RRF_RT_REG_DWORD 0x00000010u
#define RRF_RT_REG_MULTI_SZ 0x00000020u
#define RRF_RT_REG_QWORD 0x00000040u
#define RRF_RT_ANY 0x0000FFFFu
#define RRF_SUBKEY_WOW6464KEY 0x00010000u
#define RRF_SUBKEY_WOW6432KEY 0x00020000u
#define RRF_NOEXPAND 0x10000000u
#define RRF_ZEROONFAILURE 0x20000000u

// The system error codes the registry functions return.
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_READ_FAULT 30L
#define ERROR_GEN_FAILURE 31L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_MORE_DATA 234L
#define ERROR_UNSUPPORTED_TYPE 1630L

extern "C" {

// Opens hKey's subkey (a path of names joined by '\', any letter case;
// null or empty for hKey itself). ulOptions must be 0. samDesired may ask
// only to read (KEY_READ and its parts) and may name one view,
// KEY_WOW64_64KEY or KEY_WOW64_32KEY: the stand-in has one registry, seen
// alike from both. ERROR_FILE_NOT_FOUND for a key that does not exist,
// ERROR_ACCESS_DENIED for a right to change anything, ERROR_INVALID_PARAMETER
// for a null phkResult, both views or options. *phkResult is null on every
// failure. A key opened must be closed with RegCloseKey.
KELVO_COM_API LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                                    PHKEY phkResult) KELVO_COM_NAME(RegOpenKeyExW);

// Reads a value of hKey or of its subkey lpSubKey, as Windows does: dwFlags
// names the types taken (at least one RRF_RT_ flag; a value of another type
// gives ERROR_UNSUPPORTED_TYPE) and may name a view. A REG_SZ value comes
// with its terminating zero, *pcbData counting it. With pvData null,
// *pcbData is set to the bytes needed; when they are more than *pcbData,
// ERROR_MORE_DATA with *pcbData set to them (and, with RRF_ZEROONFAILURE,
// the buffer zeroed). ERROR_FILE_NOT_FOUND for a key or value that does not
// exist; ERROR_INVALID_PARAMETER for no type flag, or pvData without
// pcbData; another error when the machine could not be read.
KELVO_COM_API LSTATUS RegGetValueW(HKEY hKey, LPCWSTR lpSubKey, LPCWSTR lpValue, DWORD dwFlags, LPDWORD pdwType,
                                   PVOID pvData, LPDWORD pcbData) KELVO_COM_NAME(RegGetValueW);

// Closes a key RegOpenKeyExW opened; ERROR_INVALID_HANDLE for null, a
// handle the stand-in did not give or one already closed. Closing the
// predefined HKEY_LOCAL_MACHINE does nothing and succeeds. At most 4,096
// keys are open at once; beyond that RegOpenKeyExW gives ERROR_OUTOFMEMORY.
KELVO_COM_API LSTATUS RegCloseKey(HKEY hKey) KELVO_COM_NAME(RegCloseKey);

}  // extern "C"
