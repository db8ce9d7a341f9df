/*
 * Places a run of bytes directly against an inaccessible page, using the virtual memory calls of
 * Windows or POSIX. The constructor maps whole pages plus one, protects the last and counts back
 * from it to find the data; the destructor releases the whole mapping.
 */
#include "tests/encoding/guarded_bytes.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace encoding_test {

namespace {

std::size_t PageSize() {
#ifdef _WIN32
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
}

}  // namespace

GuardedBytes::GuardedBytes(std::size_t nCount) : m_nCount(nCount) {
    const std::size_t nPage = PageSize();
    // Rounds up to whole pages. With 4096-byte pages, 5000 bytes take two, the guard starts at
    // offset 8192 and the data at 3192.
    const std::size_t nDataPages = (nCount + nPage - 1) / nPage;
    m_nMappingSize = (nDataPages + 1) * nPage;
    char* pGuard = nullptr;
#ifdef _WIN32
    m_pMapping = VirtualAlloc(nullptr, m_nMappingSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (m_pMapping == nullptr) return;
    pGuard = static_cast<char*>(m_pMapping) + nDataPages * nPage;
    DWORD nOld = 0;
    // The data pointer stays null here, but the mapping is already recorded, so the destructor
    // still releases it.
    if (!VirtualProtect(pGuard, nPage, PAGE_NOACCESS, &nOld)) return;
#else
    void* pMapping = mmap(nullptr, m_nMappingSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // MAP_FAILED is not null, so it must not reach m_pMapping, which the destructor compares with
    // null.
    if (pMapping == MAP_FAILED) return;
    m_pMapping = pMapping;
    pGuard = static_cast<char*>(m_pMapping) + nDataPages * nPage;
    if (mprotect(pGuard, nPage, PROT_NONE) != 0) return;
#endif
    m_pData = pGuard - nCount;
}

GuardedBytes::~GuardedBytes() {
    if (m_pMapping == nullptr) return;
#ifdef _WIN32
    VirtualFree(m_pMapping, 0, MEM_RELEASE);
#else
    munmap(m_pMapping, m_nMappingSize);
#endif
}

}  // namespace encoding_test
