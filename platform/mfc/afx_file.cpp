/*
 * Owns a stream and closes it once: Close nulls the pointer, so the destructor may follow it.
 */
#include "platform/mfc/afx_file.h"

namespace kelvo_mfc {

CStdioFile::CStdioFile() noexcept : m_pStream(nullptr) {}

CStdioFile::~CStdioFile() { Close(); }

void CStdioFile::Close() noexcept {
    if (m_pStream != nullptr) {
        std::fclose(m_pStream);
        m_pStream = nullptr;
    }
}

}  // namespace kelvo_mfc
