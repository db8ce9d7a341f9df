/*
 * A host's own COM shim: the platform's functions and identifiers under
 * their usual names, exported from the program (it links with
 * -rdynamic), as a program that brings a COM layer of its own has them.
 * Linked with the C example, it makes a host that must still print what
 * kelvo-id --all prints: Kelvo may take none of these. Each function that is
 * called anyway says so and ends the program with status 70, and the
 * identifiers hold nothing a real one holds.
 */
#include <stdio.h>
#include <stdlib.h>

static void Taken(const char* name) {
    fprintf(stderr, "own_com_names: Kelvo called the host's own %s\n", name);
    exit(70);
}

#define HOST_FUNCTION(name) \
    long name(void);        \
    long name(void) {       \
        Taken(#name);       \
        return 0;           \
    }

HOST_FUNCTION(CoInitialize)
HOST_FUNCTION(CoInitializeEx)
HOST_FUNCTION(CoUninitialize)
HOST_FUNCTION(CoCreateInstance)
HOST_FUNCTION(CoSetProxyBlanket)
HOST_FUNCTION(SysAllocString)
HOST_FUNCTION(SysAllocStringLen)
HOST_FUNCTION(SysFreeString)
HOST_FUNCTION(SysStringLen)
HOST_FUNCTION(SysStringByteLen)
HOST_FUNCTION(VariantInit)
HOST_FUNCTION(VariantClear)
HOST_FUNCTION(WideCharToMultiByte)
HOST_FUNCTION(MultiByteToWideChar)

/* Identifiers of the same size as a GUID, all zero. */
const unsigned char IID_IUnknown[16];
const unsigned char CLSID_WbemLocator[16];
const unsigned char IID_IWbemLocator[16];
const unsigned char IID_IWbemServices[16];
const unsigned char IID_IEnumWbemClassObject[16];
const unsigned char IID_IWbemClassObject[16];
