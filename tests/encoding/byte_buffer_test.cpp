/*
 * Checks that a growing byte buffer keeps its bytes, count, cursor and capacity consistent as it
 * fills, whether bytes arrive singly or in runs. Single puts are checked first against a computed
 * pattern, and then serve as the yardstick for runs. Capacity is expected to move in steps of 512
 * and to stay above the count. Each buffer must be initialised before bytes go in and freed at the
 * end, which a holder does except where freeing is itself under test.
 */
#include "encoding/byte_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Frees the buffer however the test ends.
struct BufferHolder {
    // Starts in the zeroed state that a free is expected to leave, so the destructor has a defined
    // record to work on even if initialisation fails.
    ByteBuffer buffer{nullptr, 0, nullptr, 0};
    ~BufferHolder() { ByteBufferFree(&buffer); }
};

// Since 7 is odd, 256 consecutive indexes give 256 different values: 0 gives 3, 36 gives 255, 37
// wraps to 6. Index 219 gives a zero byte, so the contents must be compared by count, not as C
// strings.
char PatternByte(int nIndex) { return static_cast<char>((nIndex * 7 + 3) & 0xFF); }

// At least one byte stays free: a count of 511 goes with capacity 512, but 512 already needs 1024.
void ExpectSound(const ByteBuffer& buffer) {
    EXPECT_EQ(buffer.cursor, buffer.data + buffer.count);
    EXPECT_LT(buffer.count, buffer.capacity);
    // The block grows when it fills, so it is the smallest step above count.
    EXPECT_EQ(buffer.capacity, (buffer.count / 512 + 1) * 512);
}

TEST(ByteBufferTest, InitTakesOneStepAndReadsAsEmptyString) {
    BufferHolder held;
    ASSERT_TRUE(ByteBufferInit(&held.buffer));
    ASSERT_NE(held.buffer.data, nullptr);
    EXPECT_EQ(held.buffer.capacity, 512);
    EXPECT_EQ(held.buffer.count, 0);
    EXPECT_EQ(held.buffer.cursor, held.buffer.data);
    EXPECT_EQ(held.buffer.data[0], '\0');
}

TEST(ByteBufferTest, PutGrowsBy512WhenTheBlockFillsAndKeepsTheBytes) {
    BufferHolder held;
    ASSERT_TRUE(ByteBufferInit(&held.buffer));
    // 1600 bytes fill the block at 512, 1024 and 1536, so three growths are crossed and the
    // capacity ends at 2048.
    for (int i = 0; i < 1600; ++i) {
        ASSERT_TRUE(ByteBufferPut(&held.buffer, PatternByte(i)));
        ASSERT_EQ(held.buffer.count, i + 1);
        ExpectSound(held.buffer);
        if (i + 1 == 511) {
            EXPECT_EQ(held.buffer.capacity, 512);
        }
        if (i + 1 == 512) {
            EXPECT_EQ(held.buffer.capacity, 1024) << "the byte that fills the block grows it at once";
        }
    }
    for (int i = 0; i < 1600; ++i) {
        ASSERT_EQ(held.buffer.data[i], PatternByte(i)) << "at " << i;
    }
}

// Runs appended in one call must leave what the same bytes one at a time
// leave: bytes, count and capacity, also across one or more block edges.
struct RunCase {
    int nBefore;  // bytes put one at a time first
    int nRun;     // then one run of this many bytes
};

class ByteBufferRunTest : public testing::TestWithParam<RunCase> {};

TEST_P(ByteBufferRunTest, MatchesBytesPutOneAtATime) {
    const RunCase c = GetParam();
    std::vector<char> run(static_cast<std::size_t>(c.nRun));
    // The run continues the pattern where the single bytes stop, so a run written at the wrong
    // offset shows up in the comparison.
    for (int i = 0; i < c.nRun; ++i) run[static_cast<std::size_t>(i)] = PatternByte(c.nBefore + i);

    BufferHolder byRun;
    BufferHolder byByte;
    ASSERT_TRUE(ByteBufferInit(&byRun.buffer));
    ASSERT_TRUE(ByteBufferInit(&byByte.buffer));
    for (int i = 0; i < c.nBefore; ++i) {
        ASSERT_TRUE(ByteBufferPut(&byRun.buffer, PatternByte(i)));
        ASSERT_TRUE(ByteBufferPut(&byByte.buffer, PatternByte(i)));
    }
    ASSERT_TRUE(ByteBufferPutBytes(&byRun.buffer, run.data(), c.nRun));
    for (int i = 0; i < c.nRun; ++i) ASSERT_TRUE(ByteBufferPut(&byByte.buffer, run[static_cast<std::size_t>(i)]));

    EXPECT_EQ(byRun.buffer.count, byByte.buffer.count);
    EXPECT_EQ(byRun.buffer.capacity, byByte.buffer.capacity);
    EXPECT_EQ(std::string(byRun.buffer.data, static_cast<std::size_t>(byRun.buffer.count)),
              std::string(byByte.buffer.data, static_cast<std::size_t>(byByte.buffer.count)));
    ExpectSound(byRun.buffer);
}

// The totals fall just below, on and just past a block edge. 511 + 1024 gives 1535, which crosses
// two edges and stops one byte short of a third; 100 + 3000 crosses six in one call.
INSTANTIATE_TEST_SUITE_P(Runs, ByteBufferRunTest,
                         testing::Values(RunCase{0, 0}, RunCase{0, 1}, RunCase{0, 511}, RunCase{0, 512},
                                         RunCase{0, 513}, RunCase{1, 511}, RunCase{510, 1}, RunCase{510, 2},
                                         RunCase{511, 1}, RunCase{511, 1024}, RunCase{100, 3000},
                                         RunCase{1023, 1}));

TEST(ByteBufferTest, FreeZeroesTheRecordAndASecondFreeLeavesItSo) {
    ByteBuffer buffer{nullptr, 0, nullptr, 0};
    ASSERT_TRUE(ByteBufferInit(&buffer));
    // 600 bytes take the buffer past its first block, so the free is tried on one that has grown.
    for (int i = 0; i < 600; ++i) ASSERT_TRUE(ByteBufferPut(&buffer, 'x'));
    for (int round = 0; round < 2; ++round) {
        ByteBufferFree(&buffer);
        EXPECT_EQ(buffer.data, nullptr);
        EXPECT_EQ(buffer.cursor, nullptr);
        EXPECT_EQ(buffer.capacity, 0);
        EXPECT_EQ(buffer.count, 0);
    }
}

}  // namespace
