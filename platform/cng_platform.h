// The one header through which the library reaches CNG's keyed hashes: the
// system's bcrypt on Windows, our stand-in over nettle's HMAC-SHA-256
// elsewhere.
#pragma once

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <bcrypt.h>
#else
#include "platform/cng/cng_hash.h"
#endif

// The statuses the library tells apart, with ntstatus.h's values: <windows.h>
// gives some of them as DWORD, and ntstatus.h cannot follow it.
inline constexpr NTSTATUS kCngSuccess = 0;
inline constexpr NTSTATUS kCngInvalidParameter = static_cast<NTSTATUS>(0xC000000Du);
inline constexpr NTSTATUS kCngNoMemory = static_cast<NTSTATUS>(0xC0000017u);
