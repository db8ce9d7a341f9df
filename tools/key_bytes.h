// The bytes of an application's key while kelvo-id holds them: in one block
// that never moves (room for one byte more than a key may have), written over
// when the holder goes, on every way out, an exception included.
#pragma once

#include <cstddef>
#include <vector>

namespace kelvo_id {

class KeyBytes {
public:
    KeyBytes();
    ~KeyBytes();
    KeyBytes(const KeyBytes&) = delete;
    KeyBytes& operator=(const KeyBytes&) = delete;

    unsigned char* Data() { return m_bytes.data(); }
    const unsigned char* Data() const { return m_bytes.data(); }
    std::size_t Capacity() const { return m_bytes.size(); }
    std::size_t Size() const { return m_size; }
    void SetSize(std::size_t size) { m_size = size <= m_bytes.size() ? size : m_bytes.size(); }

private:
    std::vector<unsigned char> m_bytes;
    std::size_t m_size = 0;
};

}  // namespace kelvo_id
