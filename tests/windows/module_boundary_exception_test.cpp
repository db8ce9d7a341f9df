// No exception crosses a module boundary. Every module (this test program,
// Kelvo.dll, kelvomfc.dll) carries its own copy of the compiler's runtime,
// so the string class's exceptions are thrown by its inline members in the
// module that called them, here the host: caught with the host's exception
// state right, also when kelvomfc.dll itself ran out of memory. And
// kelvomfc.dll exports nothing of the compiler's runtime, only the layer's
// own functions.
#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "platform/mfc/afx.h"
#include "tests/windows/binary_folder.h"
#include "tests/windows/layer_allocation_failure.h"
#include "tests/windows/pe_file.h"

namespace windows_test {
namespace {

// Notes how many exceptions were in flight while the unwinding destroyed it.
struct InFlightWitness {
    int* pnInFlight;
    ~InFlightWitness() { *pnInFlight = std::uncaught_exceptions(); }
};

TEST(ModuleBoundaryExceptionTest, BadIndexIsCaughtInTheHostWithItsExceptionStateRight) {
    const CString str("ab");
    int nInFlightWhileUnwinding = -1;
    bool bCaught = false;
    try {
        InFlightWitness witness{&nInFlightWhileUnwinding};
        str.GetAt(2);
    } catch (const CInvalidArgException&) {
        bCaught = true;
        EXPECT_EQ(std::uncaught_exceptions(), 0);
        EXPECT_NE(std::current_exception(), nullptr);
    }
    EXPECT_TRUE(bCaught);
    EXPECT_EQ(nInFlightWhileUnwinding, 1);
    EXPECT_EQ(std::uncaught_exceptions(), 0);
    EXPECT_EQ(std::current_exception(), nullptr);

    bool bCaughtAgain = false;
    try {
        try {
            str.GetAt(-1);
        } catch (const std::invalid_argument&) {
            throw;
        }
    } catch (const CInvalidArgException&) {
        bCaughtAgain = true;
    }
    EXPECT_TRUE(bCaughtAgain);
    EXPECT_EQ(std::uncaught_exceptions(), 0);
}

// kelvomfc.dll's own allocation fails inside each kind of step; the library
// says so, and the host's inline code throws. Were the exception thrown in
// kelvomfc.dll, it could not reach this program's handler (on x86 the
// process would end).
TEST(ModuleBoundaryExceptionTest, LayerOutOfMemoryIsThrownInTheHostAndKeepsTheText) {
    const WCHAR wide[] = {'w', 'i', 'd', 'e', 0};
    struct Step {
        const char* pszName;
        void (*run)(CString& str, const WCHAR* pwsz);
    };
    const Step steps[] = {
        {"assign", [](CString& str, const WCHAR*) { str = "after"; }},
        {"assign UTF-16", [](CString& str, const WCHAR* pwsz) { AssignWide(str, pwsz); }},
        {"append", [](CString& str, const WCHAR*) { str += "more"; }},
        {"append a character", [](CString& str, const WCHAR*) { str += '!'; }},
        {"copy", [](CString& str, const WCHAR*) { CString copy(str); }},
    };
    LayerAllocationFailure failure;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.pszName);
        CString str("before");
        int nInFlightWhileUnwinding = -1;
        bool bCaught = false;
        LayerAllocationFailure::Arm(1);
        try {
            InFlightWitness witness{&nInFlightWhileUnwinding};
            step.run(str, wide);
        } catch (const CMemoryException&) {
            bCaught = true;
        }
        const bool bDelivered = LayerAllocationFailure::Delivered();
        LayerAllocationFailure::Arm(0);
        EXPECT_TRUE(bDelivered);
        EXPECT_TRUE(bCaught);
        EXPECT_EQ(nInFlightWhileUnwinding, 1);
        EXPECT_EQ(std::uncaught_exceptions(), 0);
        EXPECT_STREQ(static_cast<LPCSTR>(str), "before");
    }
}

// Every name kelvomfc.dll exports is one of the layer's, in Kelvo's
// namespace kelvo_mfc: nothing of libgcc's unwinder or of the C++ runtime
// that a host linking its own would find twice, and no name a host's own
// class (a CString of its own) could have.
TEST(ModuleBoundaryExceptionTest, LayerExportsOnlyItsOwnNames) {
    const PeFile pe = ReadPeFile(BinaryPath(L"kelvomfc.dll"));
    ASSERT_FALSE(pe.exports.empty());
    for (const PeExport& entry : pe.exports) {
        SCOPED_TRACE(entry.strName);
        // As the compiler writes them: "_ZN9kelvo_mfc7CString..." and the
        // like, the namespace's name after its length.
        EXPECT_EQ(entry.strName.rfind("_Z", 0), 0u);
        EXPECT_NE(entry.strName.find("9kelvo_mfc"), std::string::npos);
    }
}

}  // namespace
}  // namespace windows_test
