/*
 * Checks the layout of the encoded text, as opposed to its characters, against a table of chosen
 * input lengths. Rows builds the table, and the parameterised test encodes bytes of each length
 * through Base64Encode and then CBase64Coder. LineLengths turns the buffer's text back into a list
 * of line lengths to compare with the row. The rows sit where the layout changes: a line that has
 * just filled, a line with one character over, and a count that reaches the block size.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "encoding/base64_coder.h"
#include "encoding/base64_encode.h"
#include "tests/encoding/reference_base64.h"

namespace {

using encoding_test::BufferText;
using encoding_test::Bytes;

// One row per input length. The buffer is a run of lines, each ended by a
// line feed; lines gives their lengths in characters, so {72, 0} is 72
// characters, a line feed and the final line feed.
struct LengthRow {
    int nInput;
    int nCharacters;
    std::vector<int> lines;
    // Equals nCharacters plus one line feed per entry of lines: 144 characters on three lines give
    // 147. nHeld is one less, for the dropped final line feed.
    int nCount;
    int nCapacity;
    int nHeld;  // characters of the coder's text before its zero byte
};

void PrintTo(const LengthRow& row, std::ostream* os) { *os << row.nInput << " bytes"; }

std::vector<LengthRow> Rows() {
    const std::vector<int> sixLines = {72, 71, 71, 71, 71, 71, 71};
    std::vector<int> lines376 = sixLines;
    lines376.push_back(6);
    std::vector<int> lines384 = sixLines;
    lines384.push_back(14);

    std::vector<LengthRow> rows;
    const auto add = [&rows](int nFirst, int nLast, int nCharacters, std::vector<int> lines, int nCount,
                             int nCapacity, int nHeld) {
        // One call covers neighbouring lengths that need the same number of groups, such as 52 to
        // 54 bytes with 18 groups, and so share one layout.
        for (int n = nFirst; n <= nLast; ++n) rows.push_back({n, nCharacters, lines, nCount, nCapacity, nHeld});
    };
    add(1, 3, 4, {4}, 5, 512, 4);
    add(16, 16, 24, {24}, 25, 512, 24);
    add(52, 54, 72, {72, 0}, 74, 512, 73);
    add(55, 57, 76, {72, 4}, 78, 512, 77);
    add(60, 60, 80, {72, 8}, 82, 512, 81);
    add(105, 105, 140, {72, 68}, 142, 512, 141);
    add(106, 108, 144, {72, 71, 1}, 147, 512, 146);
    add(256, 256, 344, {72, 71, 71, 71, 59}, 349, 512, 348);
    add(265, 267, 356, {72, 71, 71, 71, 71, 0}, 362, 512, 361);
    // The final line feed is the 512th byte: appending it grows the block.
    add(376, 378, 504, lines376, 512, 1024, 511);
    add(384, 384, 512, lines384, 520, 1024, 519);
    return rows;
}

std::vector<int> LineLengths(const std::string& text) {
    std::vector<int> lines;
    int nLine = 0;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(nLine);
            nLine = 0;
        } else {
            ++nLine;
        }
    }
    // Characters after the last line feed would otherwise be missing from the result unnoticed.
    // This has to be an EXPECT, since an ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(nLine, 0) << "the text must end in a line feed";
    return lines;
}

class Base64LengthTableTest : public testing::TestWithParam<LengthRow> {};

TEST_P(Base64LengthTableTest, BufferAndHeldTextHaveTheirLengthsAndLines) {
    const LengthRow& row = GetParam();
    const Bytes input = encoding_test::RandomBytes(row.nInput, 1000u + static_cast<unsigned>(row.nInput));

    ByteBuffer buffer{nullptr, 0, nullptr, 0};
    ASSERT_TRUE(Base64Encode(&buffer, encoding_test::AsChars(input), row.nInput));
    const std::string text = BufferText(buffer);
    EXPECT_EQ(static_cast<int>(encoding_test::WithoutLineFeeds(text).size()), row.nCharacters);
    EXPECT_EQ(LineLengths(text), row.lines);
    EXPECT_EQ(buffer.count, row.nCount);
    EXPECT_EQ(buffer.capacity, row.nCapacity);
    ByteBufferFree(&buffer);

    CBase64Coder coder;
    const char* pszHeld = coder.Encode(encoding_test::AsChars(input), row.nInput);
    ASSERT_NE(pszHeld, nullptr);
    EXPECT_EQ(static_cast<int>(std::strlen(pszHeld)), row.nHeld);
    EXPECT_EQ(std::string(pszHeld) + "\n", text) << "only the final line feed is dropped";
}

INSTANTIATE_TEST_SUITE_P(Table, Base64LengthTableTest, testing::ValuesIn(Rows()));

}  // namespace
