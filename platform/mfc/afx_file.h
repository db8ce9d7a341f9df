// CStdioFile: a buffered file. The library only builds and destroys one;
// a CStdioFile built without a file name holds no file.
#pragma once

#include <cstdio>

#include "kelvo/afx_export.h"

namespace kelvo_mfc {

class KELVO_MFC_API CStdioFile {
public:
    CStdioFile() noexcept;
    ~CStdioFile();

    CStdioFile(const CStdioFile&) = delete;
    CStdioFile& operator=(const CStdioFile&) = delete;

    bool IsOpen() const noexcept { return m_pStream != nullptr; }
    void Close() noexcept;

    FILE* m_pStream;
};

}  // namespace kelvo_mfc

using kelvo_mfc::CStdioFile;
