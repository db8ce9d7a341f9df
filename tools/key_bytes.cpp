#include "tools/key_bytes.h"

#include "exports/kelvo.h"

namespace kelvo_id {

KeyBytes::KeyBytes() : m_bytes(KELVO_FINGERPRINT_KEY_MAX + 1) {}

KeyBytes::~KeyBytes() {
    // Through a volatile pointer, so that the compiler keeps the stores to
    // memory that is about to go.
    volatile unsigned char* bytes = m_bytes.data();
    for (std::size_t i = 0; i < m_bytes.size(); ++i) bytes[i] = 0;
}

}  // namespace kelvo_id
