/*
 * Returns null for one counted malloc call of the armed thread and forwards the rest; the count
 * and the target are globals, so only one failure can be armed at a time.
 */
#include "tests/windows/layer_allocation_failure.h"

#include <windows.h>

#include <cstddef>

namespace windows_test {

namespace {

typedef void*(__cdecl* MallocFunction)(size_t);

void* __cdecl FailingMalloc(size_t nSize);

MallocFunction g_pRealMalloc = nullptr;
volatile DWORD g_dwArmedThread = 0;
long g_nCalls = 0;
long g_nFailAt = 0;
bool g_bDelivered = false;

void* __cdecl FailingMalloc(size_t nSize) {
    // After Arm(3), calls 1 and 2 pass, the third returns null and the fourth passes; other
    // threads' calls are not counted.
    if (GetCurrentThreadId() == g_dwArmedThread && ++g_nCalls == g_nFailAt) {
        g_bDelivered = true;
        return nullptr;
    }
    return g_pRealMalloc(nSize);
}

}  // namespace

LayerAllocationFailure::LayerAllocationFailure()
    : m_patch(GetModuleHandleW(L"kelvomfc.dll"), "msvcrt.dll", "malloc", reinterpret_cast<void*>(&FailingMalloc)) {
    g_pRealMalloc = reinterpret_cast<MallocFunction>(m_patch.Original());
}

LayerAllocationFailure::~LayerAllocationFailure() { Arm(0); }

void LayerAllocationFailure::Arm(long n) {
    // No thread has the id 0, so the counters are reset while nothing matches.
    g_dwArmedThread = 0;
    g_nCalls = 0;
    g_nFailAt = n;
    g_bDelivered = false;
    if (n != 0) g_dwArmedThread = GetCurrentThreadId();
}

bool LayerAllocationFailure::Delivered() { return g_bDelivered; }

}  // namespace windows_test
