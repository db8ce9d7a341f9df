#include "tests/windows/entry_probe.h"

#include "exports/module_entry.h"
#include "tests/windows/entry_recorder.h"

namespace {

// Records "<who> <reason> <result>". Built by hand: RawDllMain runs before
// the runtime has started, so no runtime formatting is used here.
void Record(const char* pszWho, DWORD dwReason, BOOL bResult) {
    char step[64];
    size_t n = 0;
    for (const char* p = pszWho; *p != '\0' && n < 40; ++p) step[n++] = *p;
    step[n++] = ' ';
    step[n++] = static_cast<char>('0' + dwReason % 10);
    step[n++] = ' ';
    for (const char* p = bResult ? "TRUE" : "FALSE"; *p != '\0'; ++p) step[n++] = *p;
    step[n] = '\0';
    EntryRecorderAdd(step);
}

CRuntimeClass g_probeClass = {"CEntryProbe", nullptr};

// A static initialiser of the kind a library's runtime classes have: it
// registers its class in the module state while the library loads.
struct StaticObject {
    StaticObject() {
        EntryRecorderAdd("static init");
        AfxGetModuleState()->m_classList.AddHead(&g_probeClass);
    }
    ~StaticObject() { EntryRecorderAdd("static exit"); }
};

StaticObject g_staticObject;

}  // namespace

// The linker sends the runtime's call of DllMain and the hook's pointer to
// RawDllMain here (--wrap); the __real_ names are the library's functions.
extern "C" {

BOOL WINAPI __real_DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID lpReserved);
BOOL WINAPI __real_RawDllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID lpReserved);
BOOL WINAPI __wrap_DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID lpReserved);
BOOL WINAPI __wrap_RawDllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID lpReserved);
BOOL WINAPI DllEntryPoint(HINSTANCE hInstance, DWORD dwReason, LPVOID lpReserved);

BOOL WINAPI __wrap_DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID lpReserved) {
    if (dwReason == DLL_PROCESS_ATTACH && EntryRecorderFailRegistration()) hInstance = nullptr;
    const BOOL bResult = __real_DllMain(hInstance, dwReason, lpReserved);
    Record("DllMain", dwReason, bResult);
    return bResult;
}

BOOL WINAPI __wrap_RawDllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID lpReserved) {
    const BOOL bResult = __real_RawDllMain(hInstance, dwReason, lpReserved);
    Record("RawDllMain", dwReason, bResult);
    return bResult;
}

// The runtime's start ends in a hook of its own, DllEntryPoint, called after
// the runtime's initialisers and before the static constructors. Its FALSE
// at process attach makes the runtime undo its start and refuse the attach
// before DllMain runs: a failed runtime start, as for want of memory.
BOOL WINAPI DllEntryPoint(HINSTANCE /*hInstance*/, DWORD dwReason, LPVOID /*lpReserved*/) {
    if (dwReason == DLL_PROCESS_ATTACH && EntryRecorderFailRuntimeStart()) {
        Record("runtime start", dwReason, FALSE);
        return FALSE;
    }
    return TRUE;
}

const AFX_EXTENSION_MODULE* ProbeExtensionModule() { return &ExtensionModule; }

CRuntimeClass* ProbeRuntimeClass() { return &g_probeClass; }

}  // extern "C"
