// Symbol visibility and linker names of the COM stand-in's shared library.
#pragma once

#if defined(KELVO_COM_BUILDING)
#define KELVO_COM_API __attribute__((visibility("default")))
#else
#define KELVO_COM_API
#endif

// The name the linker sees for a platform function or identifier of the
// stand-in. The source keeps the platform's names (CoCreateInstance,
// SysAllocString, IID_IWbemLocator), so the library reads the same on both
// builds; the symbols are Kelvo's own (kelvo_CoCreateInstance), so a host
// that defines a CoCreateInstance of its own, as a program with a COM shim
// may, can never take a call meant for the stand-in, nor the stand-in one of
// the host's. Every declaration of the stand-in's C interface carries it,
// and a new one must too: the install check refuses an exported name
// without the prefix.
#define KELVO_COM_NAME(name) __asm__("kelvo_" #name)
