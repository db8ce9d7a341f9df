// Kelvo.dll loaded with its exports found, and what WMI itself reports read
// once per test suite, for tests that compare the library's texts with it.
#pragma once

#include <gtest/gtest.h>

#include "tests/windows/kelvo_exports.h"
#include "tests/windows/wmi_reference.h"

namespace windows_test {

class ReferenceFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_reference = new ReferenceIdentity(ReadReferenceIdentity()); }
    static void TearDownTestSuite() {
        delete s_reference;
        s_reference = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(m_library) << "LoadLibrary(Kelvo.dll): " << GetLastError();
        m_exports = FindKelvoExports(m_library);
        ASSERT_TRUE(m_exports.IsComplete());
    }

    static const ReferenceIdentity& Reference() { return *s_reference; }

    LoadedLibrary m_library{L"Kelvo.dll"};
    KelvoExports m_exports;

private:
    static inline ReferenceIdentity* s_reference = nullptr;
};

}  // namespace windows_test
