// BSTR layout and lifetime, and the VARIANT types the stand-in clears.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/com/wmi_provider.h"
#include "platform/wmi_platform.h"

namespace {

uint32_t PrefixOf(BSTR bstr) {
    uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<const unsigned char*>(bstr) - sizeof bytes, sizeof bytes);
    return bytes;
}

TEST(BstrTest, HoldsItsByteLengthBeforeAndAZeroAfter) {
    const long before = kelvo_com::LiveStringCount();
    BSTR text = SysAllocString(u"cimv2");
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(before + 1, kelvo_com::LiveStringCount());
    EXPECT_EQ(10u, PrefixOf(text));
    EXPECT_EQ(5u, SysStringLen(text));
    EXPECT_EQ(10u, SysStringByteLen(text));
    EXPECT_EQ(0, std::memcmp(u"cimv2", text, 6 * sizeof(OLECHAR)));
    SysFreeString(text);
    EXPECT_EQ(before, kelvo_com::LiveStringCount());
}

TEST(BstrTest, LengthCountsZerosInsideTheText) {
    const OLECHAR withZero[] = {u'a', 0, u'b'};
    BSTR text = SysAllocStringLen(withZero, 3);
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(3u, SysStringLen(text));
    EXPECT_EQ(u'b', text[2]);
    EXPECT_EQ(0, text[3]);
    SysFreeString(text);
}

TEST(BstrTest, WithoutSourceTheCharactersAreZeroed) {
    BSTR text = SysAllocStringLen(nullptr, 4);
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(4u, SysStringLen(text));
    for (int i = 0; i <= 4; ++i) EXPECT_EQ(0, text[i]);
    SysFreeString(text);
}

TEST(BstrTest, EmptyIsAStringAndNullIsNone) {
    const long before = kelvo_com::LiveStringCount();
    BSTR empty = SysAllocString(u"");
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0u, SysStringLen(empty));
    EXPECT_EQ(0, empty[0]);
    SysFreeString(empty);
    EXPECT_EQ(nullptr, SysAllocString(nullptr));
    EXPECT_EQ(0u, SysStringLen(nullptr));
    EXPECT_EQ(0u, SysStringByteLen(nullptr));
    SysFreeString(nullptr);
    // A length whose bytes do not fit the prefix cannot be made.
    EXPECT_EQ(nullptr, SysAllocStringLen(nullptr, 0x80000000u));
    EXPECT_EQ(before, kelvo_com::LiveStringCount());
}

// As on Windows, only the type is set: a reader that takes a value from an
// empty VARIANT reads what was there before, which the memory checkers see.
TEST(VariantTest, InitMakesItEmptyAndSetsOnlyTheType) {
    VARIANT value;
    std::memset(&value, 0xAB, sizeof value);
    VariantInit(&value);
    EXPECT_EQ(VT_EMPTY, value.vt);
    EXPECT_EQ(0xABABu, value.wReserved1);
    EXPECT_EQ(static_cast<LONGLONG>(0xABABABABABABABABull), value.llVal);
}

TEST(VariantTest, ClearFreesTheStringAndLeavesItEmpty) {
    const long before = kelvo_com::LiveStringCount();
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(u"held");
    ASSERT_EQ(before + 1, kelvo_com::LiveStringCount());
    EXPECT_EQ(S_OK, VariantClear(&value));
    EXPECT_EQ(VT_EMPTY, value.vt);
    EXPECT_EQ(before, kelvo_com::LiveStringCount());
    // A cleared VARIANT may be cleared again; a null BSTR is allowed.
    EXPECT_EQ(S_OK, VariantClear(&value));
    value.vt = VT_BSTR;
    value.bstrVal = nullptr;
    EXPECT_EQ(S_OK, VariantClear(&value));
}

TEST(VariantTest, ClearEmptiesEveryPlainType) {
    for (VARTYPE type : {VT_EMPTY, VT_NULL, VT_I2, VT_I4, VT_BOOL, VT_I1, VT_UI1, VT_UI2, VT_UI4, VT_INT, VT_UINT}) {
        VARIANT value;
        VariantInit(&value);
        value.vt = type;
        value.lVal = 42;
        EXPECT_EQ(S_OK, VariantClear(&value)) << type;
        EXPECT_EQ(VT_EMPTY, value.vt) << type;
    }
}

TEST(VariantTest, ClearRefusesATypeItDoesNotKnow) {
    VARIANT value;
    VariantInit(&value);
    value.vt = 0x2008;  // an array of strings
    value.lVal = 42;
    EXPECT_EQ(DISP_E_BADVARTYPE, VariantClear(&value));
    EXPECT_EQ(0x2008, value.vt);
    EXPECT_EQ(E_INVALIDARG, VariantClear(nullptr));
}

// An interface reference held in a VARIANT is released by the clear.
TEST(VariantTest, ClearReleasesAnInterface) {
    ASSERT_EQ(S_OK, CoInitialize(nullptr));
    VARIANT value;
    VariantInit(&value);
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                     reinterpret_cast<void**>(&value.punkVal)));
    value.vt = VT_UNKNOWN;
    ASSERT_EQ(1, kelvo_com::LiveObjectCount());
    EXPECT_EQ(S_OK, VariantClear(&value));
    EXPECT_EQ(0, kelvo_com::LiveObjectCount());
    CoUninitialize();
}

}  // namespace
