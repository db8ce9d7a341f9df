#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "encoding/base64_coder.h"
#include "encoding/base64_encode.h"
#include "tests/encoding/allocation_watch.h"
#include "tests/encoding/reference_base64.h"

namespace {

using encoding_test::Bytes;
using encoding_test::HeapCall;
using encoding_test::HeapEvent;
using encoding_test::ScopedWatch;

// Makes each allocation of one encoding fail in turn, the buffer's first
// block, each growth and the held text, until an encoding runs through.
class Base64AllocationFailureTest : public testing::TestWithParam<int> {};

TEST_P(Base64AllocationFailureTest, EachFailedAllocationGivesNullHoldsNothingAndLeaksNothing) {
    const int nLength = GetParam();
    const Bytes input = encoding_test::RandomBytes(nLength, 9u);
    const std::string expected = encoding_test::ReferenceBase64(input);
    const long long nCount = encoding_test::FormulaCount(nLength);
    // The first block, one growth per 512-byte step past the first, the text.
    const long nAllocations = static_cast<long>(nCount / 512) + 2;

    long nFailures = 0;
    for (long nFailAt = 1;; ++nFailAt) {
        CBase64Coder coder;
        const char* pszBefore = coder.Encode("abc", 3);
        ASSERT_NE(pszBefore, nullptr);
        const char* pszHeld = nullptr;
        {
            ScopedWatch watch(nFailAt);
            pszHeld = coder.Encode(encoding_test::AsChars(input), nLength);
        }
        const std::vector<HeapEvent> events = encoding_test::WatchedEvents();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events[0].call, HeapCall::Delete) << "the text held before goes first";
        EXPECT_EQ(events[0].pBlock, pszBefore);
        if (!encoding_test::FailureDelivered()) {
            ASSERT_NE(pszHeld, nullptr);
            EXPECT_EQ(encoding_test::WithoutLineFeeds(pszHeld), expected);
            EXPECT_EQ(encoding_test::AllocationsSeen(), nAllocations);
            EXPECT_EQ(encoding_test::LiveWatchedBlocks(), 1) << "only the held text is left";
            break;
        }
        ++nFailures;
        EXPECT_EQ(pszHeld, nullptr) << "allocation " << nFailAt;
        EXPECT_EQ(coder.m_pszEncoded, nullptr) << "allocation " << nFailAt;
        EXPECT_EQ(coder.m_pszSecond, nullptr);
        EXPECT_EQ(encoding_test::AllocationsSeen(), nFailAt) << "a failure ends the encoding at once";
        EXPECT_EQ(encoding_test::LiveWatchedBlocks(), 0) << "allocation " << nFailAt << " leaked";

        // The coder is as good as new afterwards.
        const char* pszAgain = coder.Encode(encoding_test::AsChars(input), nLength);
        ASSERT_NE(pszAgain, nullptr);
        EXPECT_EQ(encoding_test::WithoutLineFeeds(pszAgain), expected);
        if (HasFailure()) return;
    }
    EXPECT_EQ(nFailures, nAllocations);
}

INSTANTIATE_TEST_SUITE_P(Lengths, Base64AllocationFailureTest, testing::Values(1, 54, 376, 384, 1200, 4096));

// The allocations of an encoding, in order: the buffer's block grows by 512
// bytes each time it fills, the final line feed included, and the held text
// takes one block of the buffer's count.
TEST(Base64AllocationOrderTest, BlockGrowsIn512ByteStepsThenTheTextIsTaken) {
    const Bytes input = encoding_test::RandomBytes(376, 3u);
    CBase64Coder coder;
    const char* pszHeld = nullptr;
    {
        ScopedWatch watch(0);
        pszHeld = coder.Encode(encoding_test::AsChars(input), 376);
    }
    ASSERT_NE(pszHeld, nullptr);
    const std::vector<HeapEvent> events = encoding_test::WatchedEvents();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].call, HeapCall::Malloc);
    EXPECT_EQ(events[0].nSize, 512u);
    EXPECT_EQ(events[1].call, HeapCall::Realloc);
    EXPECT_EQ(events[1].nSize, 1024u);
    EXPECT_EQ(events[2].call, HeapCall::New);
    EXPECT_EQ(events[2].nSize, 512u) << "511 characters and the zero byte";
    EXPECT_EQ(events[3].call, HeapCall::Free);
    EXPECT_EQ(events[3].pBlock, events[1].pBlock);
}

TEST(Base64AllocationOrderTest, LongInputGrowsOneStepAtATime) {
    const Bytes input = encoding_test::RandomBytes(4096, 4u);
    ByteBuffer buffer{nullptr, 0, nullptr, 0};
    bool bDone = false;
    {
        ScopedWatch watch(0);
        bDone = Base64Encode(&buffer, encoding_test::AsChars(input), 4096);
    }
    ByteBufferFree(&buffer);
    ASSERT_TRUE(bDone);
    std::vector<std::size_t> sizes;
    for (const HeapEvent& event : encoding_test::WatchedEvents()) sizes.push_back(event.nSize);
    std::vector<std::size_t> expected;
    for (std::size_t nSize = 512; nSize <= 5632; nSize += 512) expected.push_back(nSize);
    EXPECT_EQ(sizes, expected);
}

TEST(Base64EncodeFailureTest, FailedFirstBlockLeavesTheRecordReleased) {
    const Bytes input = encoding_test::RandomBytes(10, 5u);
    ByteBuffer buffer{nullptr, 0, nullptr, 0};
    bool bDone = true;
    {
        ScopedWatch watch(1);
        bDone = Base64Encode(&buffer, encoding_test::AsChars(input), 10);
    }
    EXPECT_FALSE(bDone);
    EXPECT_EQ(buffer.data, nullptr);
    EXPECT_EQ(buffer.cursor, nullptr);
    EXPECT_EQ(buffer.capacity, 0);
    EXPECT_EQ(buffer.count, 0);
    ByteBufferFree(&buffer);
}

TEST(Base64EncodeFailureTest, FailedGrowthLeavesTheOldBlockToBeFreed) {
    const Bytes input = encoding_test::RandomBytes(1000, 6u);
    ByteBuffer buffer{nullptr, 0, nullptr, 0};
    bool bDone = true;
    {
        ScopedWatch watch(3);  // the block, its first growth, then this one
        bDone = Base64Encode(&buffer, encoding_test::AsChars(input), 1000);
    }
    EXPECT_FALSE(bDone);
    ASSERT_NE(buffer.data, nullptr);
    EXPECT_EQ(buffer.capacity, 1024);
    EXPECT_LT(buffer.count, buffer.capacity);
    EXPECT_EQ(buffer.cursor, buffer.data + buffer.count);
    // What was stored is the start of the text.
    const std::string text = encoding_test::WithLineFeeds(encoding_test::ReferenceBase64(input));
    EXPECT_EQ(encoding_test::BufferText(buffer), text.substr(0, static_cast<std::size_t>(buffer.count)));
    EXPECT_EQ(encoding_test::LiveWatchedBlocks(), 1);
    ByteBufferFree(&buffer);
    EXPECT_EQ(encoding_test::LiveWatchedBlocks(), 0);
}

TEST(ByteBufferFailureTest, FailedGrowthLeavesTheBufferAsItWas) {
    ByteBuffer buffer{nullptr, 0, nullptr, 0};
    ASSERT_TRUE(ByteBufferInit(&buffer));
    for (int i = 0; i < 511; ++i) ASSERT_TRUE(ByteBufferPut(&buffer, 'a'));
    char* pBlock = buffer.data;
    bool bPut = true;
    {
        ScopedWatch watch(1);
        bPut = ByteBufferPut(&buffer, 'b');
    }
    EXPECT_FALSE(bPut);
    EXPECT_EQ(buffer.data, pBlock);
    EXPECT_EQ(buffer.capacity, 512);
    EXPECT_EQ(buffer.count, 511);
    EXPECT_EQ(buffer.cursor, buffer.data + 511);
    EXPECT_EQ(encoding_test::BufferText(buffer), std::string(511, 'a'));

    // The same put goes through once memory is there again.
    ASSERT_TRUE(ByteBufferPut(&buffer, 'b'));
    EXPECT_EQ(buffer.capacity, 1024);
    EXPECT_EQ(encoding_test::BufferText(buffer), std::string(511, 'a') + "b");
    ByteBufferFree(&buffer);
}

TEST(ByteBufferFailureTest, FailedGrowthInARunKeepsTheBytesBeforeIt) {
    ByteBuffer buffer{nullptr, 0, nullptr, 0};
    ASSERT_TRUE(ByteBufferInit(&buffer));
    const std::string run(2000, 'r');
    bool bPut = true;
    {
        ScopedWatch watch(2);  // the second growth
        bPut = ByteBufferPutBytes(&buffer, run.data(), static_cast<int>(run.size()));
    }
    EXPECT_FALSE(bPut);
    EXPECT_EQ(buffer.capacity, 1024);
    EXPECT_EQ(buffer.count, 1023);
    EXPECT_EQ(buffer.cursor, buffer.data + buffer.count);
    EXPECT_EQ(encoding_test::BufferText(buffer), std::string(1023, 'r'));
    ByteBufferFree(&buffer);
}

// The coder releases what it holds: the text at the next encoding (before it
// takes anything new) and everything at its destruction; a coder that never
// encoded releases nothing.
TEST(Base64CoderReleaseTest, NextEncodingReleasesTheTextBeforeItAllocates) {
    CBase64Coder coder;
    const char* pszFirst = nullptr;
    const char* pszSecond = nullptr;
    {
        ScopedWatch watch(0);
        pszFirst = coder.Encode("abc", 3);
        pszSecond = coder.Encode("abcd", 4);
    }
    ASSERT_NE(pszFirst, nullptr);
    ASSERT_NE(pszSecond, nullptr);
    EXPECT_STREQ(pszSecond, "YWJjZA==");
    // The first encoding: its block, its text, the block released.
    const std::vector<HeapEvent> events = encoding_test::WatchedEvents();
    ASSERT_GE(events.size(), 5u);
    EXPECT_EQ(events[3].call, HeapCall::Delete);
    EXPECT_EQ(events[3].pBlock, pszFirst);
    EXPECT_EQ(events[4].call, HeapCall::Malloc);
    EXPECT_EQ(encoding_test::LiveWatchedBlocks(), 1);
}

TEST(Base64CoderReleaseTest, DestructionReleasesBothBlocksOnce) {
    {
        ScopedWatch watch(0);
        CBase64Coder coder;
        (void)coder.Encode("abc", 3);
        coder.m_pszSecond = static_cast<char*>(::operator new(8));
    }
    EXPECT_EQ(encoding_test::LiveWatchedBlocks(), 0);
    int nDeletes = 0;
    for (const HeapEvent& event : encoding_test::WatchedEvents()) {
        if (event.call == HeapCall::Delete) ++nDeletes;
    }
    EXPECT_EQ(nDeletes, 2);
}

TEST(Base64CoderReleaseTest, CoderThatNeverEncodedReleasesNothing) {
    {
        ScopedWatch watch(0);
        CBase64Coder coder;
        coder.FreeBuffer(1);
        coder.FreeBuffer(2);
    }
    EXPECT_TRUE(encoding_test::WatchedEvents().empty());
}

// The longest input whose text the buffer can count, worked out here from
// the closed formula: the count must stay below a capacity that is a
// multiple of 512 and fits an int.
int LongestCountableLength() {
    const long long nLargestCount = static_cast<long long>(INT_MAX) / 512 * 512 - 1;
    long long nLow = 1;
    long long nHigh = INT_MAX;
    while (nLow < nHigh) {
        const long long nMiddle = (nLow + nHigh + 1) / 2;
        if (encoding_test::FormulaCount(nMiddle) <= nLargestCount) {
            nLow = nMiddle;
        } else {
            nHigh = nMiddle - 1;
        }
    }
    return static_cast<int>(nLow);
}

// The length guard stands exactly at the limit: one byte more is refused
// before anything is allocated (or read), the longest countable length goes
// on to take its first block. That block is made to fail here, so neither
// call reads the three real bytes, nor allocates gigabytes.
TEST(Base64LengthGuardTest, RefusesExactlyTheLengthsTooLongToCount) {
    const int nLongest = LongestCountableLength();
    ASSERT_GT(nLongest, 1500000000);
    const Bytes input = {'a', 'b', 'c'};
    CBase64Coder coder;

    for (int nLength : {nLongest + 1, INT_MAX}) {
        const char* pszHeld = reinterpret_cast<const char*>(1);
        {
            ScopedWatch watch(1);
            pszHeld = coder.Encode(encoding_test::AsChars(input), nLength);
        }
        EXPECT_EQ(pszHeld, nullptr) << nLength;
        EXPECT_EQ(encoding_test::AllocationsSeen(), 0) << nLength << " must be refused up front";
    }

    const char* pszHeld = reinterpret_cast<const char*>(1);
    {
        ScopedWatch watch(1);
        pszHeld = coder.Encode(encoding_test::AsChars(input), nLongest);
    }
    EXPECT_EQ(pszHeld, nullptr);
    EXPECT_TRUE(encoding_test::FailureDelivered()) << nLongest << " must get as far as its first block";
    EXPECT_EQ(encoding_test::AllocationsSeen(), 1);
    EXPECT_EQ(encoding_test::LiveWatchedBlocks(), 0);
}

}  // namespace
