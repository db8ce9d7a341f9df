// A run of bytes whose last byte is the last readable byte of its memory: an
// inaccessible page follows it, so a read one byte too far faults.
#pragma once

#include <cstddef>

namespace encoding_test {

class GuardedBytes {
public:
    explicit GuardedBytes(std::size_t nCount);
    ~GuardedBytes();
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    // Null when the pages could not be had.
    char* Data() const { return m_pData; }
    std::size_t Count() const { return m_nCount; }

private:
    void* m_pMapping = nullptr;
    std::size_t m_nMappingSize = 0;
    char* m_pData = nullptr;
    std::size_t m_nCount = 0;
};

}  // namespace encoding_test
