#include "encoding/base64_coder.h"

#include <gtest/gtest.h>

#include <climits>
#include <new>
#include <string>

namespace {

TEST(Base64CoderStateTest, NewCoderHoldsNothing) {
    CBase64Coder coder;
    EXPECT_EQ(coder.m_pszEncoded, nullptr);
    EXPECT_EQ(coder.m_pszSecond, nullptr);
}

TEST(Base64CoderStateTest, SecondEncodingReplacesTheFirst) {
    CBase64Coder coder;
    const char* pszFirst = coder.Encode("abc", 3);
    ASSERT_NE(pszFirst, nullptr);
    EXPECT_STREQ(pszFirst, "YWJj");

    const std::string longer(60, 'z');
    const char* pszSecond = coder.Encode(longer.data(), static_cast<int>(longer.size()));
    ASSERT_NE(pszSecond, nullptr);
    EXPECT_EQ(coder.m_pszEncoded, pszSecond);
    CBase64Coder fresh;
    EXPECT_STREQ(pszSecond, fresh.Encode(longer.data(), static_cast<int>(longer.size())));
    EXPECT_EQ(coder.m_pszSecond, nullptr);
}

// A call that gives null still releases the text held before it.
class Base64CoderEmptyEncodeTest : public testing::TestWithParam<int> {};

TEST_P(Base64CoderEmptyEncodeTest, ReleasesTheHeldText) {
    CBase64Coder coder;
    ASSERT_NE(coder.Encode("abc", 3), nullptr);
    EXPECT_EQ(coder.Encode("abc", GetParam()), nullptr);
    EXPECT_EQ(coder.m_pszEncoded, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Lengths, Base64CoderEmptyEncodeTest, testing::Values(0, -1, INT_MIN));

// Kinds other than 1 and 2 leave both blocks alone.
class Base64CoderOtherKindTest : public testing::TestWithParam<int> {};

TEST_P(Base64CoderOtherKindTest, ChangesNothing) {
    CBase64Coder coder;
    const char* pszHeld = coder.Encode("ab", 2);
    ASSERT_NE(pszHeld, nullptr);
    coder.FreeBuffer(GetParam());
    EXPECT_EQ(coder.m_pszEncoded, pszHeld);
    EXPECT_STREQ(coder.m_pszEncoded, "YWI=");
    EXPECT_EQ(coder.m_pszSecond, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Base64CoderOtherKindTest, testing::Values(0, 3, -1, INT_MIN, INT_MAX));

TEST(Base64CoderStateTest, FreeBufferOneTwiceReleasesOnce) {
    CBase64Coder coder;
    ASSERT_NE(coder.Encode("abc", 3), nullptr);
    coder.FreeBuffer(1);
    EXPECT_EQ(coder.m_pszEncoded, nullptr);
    coder.FreeBuffer(1);
    EXPECT_EQ(coder.m_pszEncoded, nullptr);
    // The coder is still good for another encoding.
    EXPECT_STREQ(coder.Encode("a", 1), "YQ==");
}

// Nothing of the library fills the second block; one given to the coder is
// its own to release, by kind 2 or at destruction.
TEST(Base64CoderStateTest, FreeBufferTwoReleasesOnlyTheSecondBlock) {
    CBase64Coder coder;
    ASSERT_NE(coder.Encode("abc", 3), nullptr);
    coder.FreeBuffer(2);
    EXPECT_EQ(coder.m_pszSecond, nullptr);
    EXPECT_STREQ(coder.m_pszEncoded, "YWJj");

    coder.m_pszSecond = static_cast<char*>(::operator new(16));
    coder.FreeBuffer(2);
    EXPECT_EQ(coder.m_pszSecond, nullptr);
    EXPECT_STREQ(coder.m_pszEncoded, "YWJj");

    // Left for the destructor, which must release it (a leak check or the
    // allocation tests would see it otherwise).
    coder.m_pszSecond = static_cast<char*>(::operator new(16));
}

}  // namespace
