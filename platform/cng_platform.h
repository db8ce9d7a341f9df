// The one header through which the library reaches CNG's keyed hashes: the
// system's bcrypt on Windows, our stand-in over OpenSSL's libcrypto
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
