/*
 * A host as MSVC builds one, in C or in C++: compiled by clang in MSVC
 * mode, linked by lld-link against the zip's kelvo.lib, with no C runtime at
 * all (its own entry point, and kernel32 through an import library made from
 * kernel32.def). It prints what `kelvo-id` prints, from GetHardwareIDABuf
 * and KelvoGetMachineKind, and checks that GetHardwareIDA, into buffers of
 * kelvo.h's sizes, gives the same texts.
 *
 * Exit status: 0 printed; 1 a sized call failed; 2 GetHardwareIDA failed or
 * gave other texts; 3 no memory or the output could not be written.
 */
#include <kelvo.h>

#include <stddef.h> /* the compiler's own: size_t, no C runtime */

#ifdef __cplusplus
extern "C" {
#endif

/* The few kernel32 functions it calls, declared as the SDK does. */
typedef void* HANDLE;
#define STD_OUTPUT_HANDLE ((unsigned long)-11)
__declspec(dllimport) HANDLE __stdcall GetStdHandle(unsigned long nStdHandle);
__declspec(dllimport) int __stdcall WriteFile(HANDLE hFile, const void* pBuffer, unsigned long cbToWrite,
                                              unsigned long* pcbWritten, void* pOverlapped);
__declspec(dllimport) HANDLE __stdcall GetProcessHeap(void);
__declspec(dllimport) void* __stdcall HeapAlloc(HANDLE hHeap, unsigned long dwFlags, size_t cbBytes);
__declspec(dllimport) int __stdcall HeapFree(HANDLE hHeap, unsigned long dwFlags, void* pMemory);
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(unsigned int uExitCode);

#ifdef __cplusplus
}
#endif

static int Write(const char* pszText) {
    unsigned long cbLength = 0, cbWritten = 0;
    while (pszText[cbLength] != '\0') ++cbLength;
    return WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), pszText, cbLength, &cbWritten, 0) && cbWritten == cbLength;
}

static int Same(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) ++a, ++b;
    return *a == *b;
}

static unsigned int Run(void) {
    const HANDLE hHeap = GetProcessHeap();
    char* texts[3] = {0, 0, 0};
    KELVO_SIZE sizes[3] = {0, 0, 0};
    char mac[KELVO_MAC_SIZE], processor[KELVO_PROCESSOR_ID_SIZE], disk[KELVO_DISK_ID_SIZE];
    char virtualMachine[KELVO_KIND_SIZE], container[KELVO_KIND_SIZE];
    KELVO_SIZE cbVirtualMachine = sizeof virtualMachine, cbContainer = sizeof container;
    unsigned flags = 0;
    int result = KELVO_E_BUFFER_TOO_SMALL;
    int call, i;
    unsigned int status = 0;

    /* Null buffers and sizes of 0 ask for the sizes; call again while the
       machine grows between two calls. */
    for (call = 0; call < 5 && result == KELVO_E_BUFFER_TOO_SMALL; ++call) {
        result = GetHardwareIDABuf(texts[0], &sizes[0], texts[1], &sizes[1], texts[2], &sizes[2]);
        if (result != KELVO_E_BUFFER_TOO_SMALL) break;
        for (i = 0; i < 3; ++i) {
            if (texts[i] != 0) HeapFree(hHeap, 0, texts[i]);
            texts[i] = (char*)HeapAlloc(hHeap, 0, sizes[i]);
            if (texts[i] == 0) return 3;
        }
    }
    if (result != KELVO_OK) return 1;
    if (KelvoGetMachineKind(virtualMachine, &cbVirtualMachine, container, &cbContainer, &flags) != KELVO_OK) return 1;

    if (!GetHardwareIDA(mac, processor, disk) || !Same(mac, texts[0]) || !Same(processor, texts[1]) ||
        !Same(disk, texts[2])) {
        status = 2;
    } else if (!Write("MAC: ") || !Write(texts[0]) || !Write("\nProcessor ID: ") || !Write(texts[1]) ||
               !Write("\nDisk drive ID: ") || !Write(texts[2]) || !Write("\nVirtual machine: ") ||
               !Write(virtualMachine) || !Write("\nContainer: ") || !Write(container) || !Write("\nUser namespace: ") ||
               !Write((flags & KELVO_KIND_USER_NAMESPACE) ? "yes" : "no") || !Write("\nSystem call filter: ") ||
               !Write((flags & KELVO_KIND_SYSCALL_FILTER) ? "yes\n" : "no\n")) {
        status = 3;
    }
    for (i = 0; i < 3; ++i) HeapFree(hHeap, 0, texts[i]);
    return status;
}

/* The entry point (lld-link /entry:HostEntry): no runtime runs before it. */
#ifdef __cplusplus
extern "C"
#endif
__declspec(noreturn) void __cdecl HostEntry(void) { ExitProcess(Run()); }
