// A caller's output buffer, filled with a pattern first, so a test sees
// every byte an export writes and every byte it leaves.
#pragma once

#include <string>
#include <vector>

namespace kelvo_test {

class CallerBuffer {
public:
    static constexpr unsigned char kFill = 0xA5;

    explicit CallerBuffer(size_t nSize = 512) : m_bytes(nSize, static_cast<char>(kFill)) {}

    char* data() { return m_bytes.data(); }
    const char* data() const { return m_bytes.data(); }
    char At(size_t i) const { return m_bytes.at(i); }
    std::string Text() const { return std::string(m_bytes.data()); }

    bool Untouched() const {
        for (char ch : m_bytes) {
            if (static_cast<unsigned char>(ch) != kFill) return false;
        }
        return true;
    }

private:
    std::vector<char> m_bytes;
};

}  // namespace kelvo_test
