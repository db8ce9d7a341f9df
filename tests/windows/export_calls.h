// One call of each of the four exports, for tests that run the same case on
// all of them. The outputs are three caller buffers of kBufferSize bytes,
// filled with a pattern, and three caller strings.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "tests/windows/kelvo_exports.h"

namespace windows_test {

struct ExportOutputs {
    static constexpr size_t kBufferSize = 4096;
    static constexpr unsigned char kPattern = 0xA5;

    char buffers[3][kBufferSize];
    CString strings[3] = {CString("mac"), CString("processor"), CString("disk")};

    ExportOutputs() { std::memset(buffers, kPattern, sizeof buffers); }

    // No byte of the buffers written.
    bool BuffersUntouched() const {
        for (const auto& buffer : buffers) {
            for (char ch : buffer) {
                if (static_cast<unsigned char>(ch) != kPattern) return false;
            }
        }
        return true;
    }

    // No byte of the buffers written and the strings as they were built.
    bool Untouched() const {
        return BuffersUntouched() && std::string(strings[0]) == "mac" && std::string(strings[1]) == "processor" &&
               std::string(strings[2]) == "disk";
    }
};

struct ExportCall {
    const char* pszName;
    std::function<BOOL(const KelvoExports&, ExportOutputs&)> call;
};

// Names the case in gtest's messages.
inline void PrintTo(const ExportCall& call, std::ostream* pOut) { *pOut << call.pszName; }

inline const ExportCall kEveryExportCall[] = {
    {"GetHardwareID",
     [](const KelvoExports& e, ExportOutputs& o) { return e.pGetHardwareID(o.strings[0], o.strings[1], o.strings[2]); }},
    {"GetHardwareIDA",
     [](const KelvoExports& e, ExportOutputs& o) {
         return e.pGetHardwareIDA(o.buffers[0], o.buffers[1], o.buffers[2]);
     }},
    {"GetHardwareIDAEx",
     [](const KelvoExports& e, ExportOutputs& o) {
         return e.pGetHardwareIDAEx(o.buffers[0], o.buffers[1], o.buffers[2]);
     }},
    {"GetMacID", [](const KelvoExports& e, ExportOutputs& o) { return e.pGetMacID(o.buffers[0]); }},
};

inline std::string ExportCallName(const ::testing::TestParamInfo<ExportCall>& info) { return info.param.pszName; }

// Kelvo.dll loaded for one test, with its four exports found, for tests that
// run one case on every export.
class EveryExportTest : public ::testing::TestWithParam<ExportCall> {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_library);
        m_exports = FindKelvoExports(m_library);
        ASSERT_TRUE(m_exports.IsComplete());
    }

    BOOL CallExport(ExportOutputs& outputs) const { return GetParam().call(m_exports, outputs); }

    LoadedLibrary m_library{L"Kelvo.dll"};
    KelvoExports m_exports;
};

}  // namespace windows_test
