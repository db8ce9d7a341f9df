// Appending grows a string's block geometrically: a text built by many
// appends, as the MAC list of thousands of adapters is, takes a number of
// allocations that grows with the logarithm of its length, not with the
// number of appends, and the appends that fit the block write in place,
// text of the string's own included.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "platform/mfc/afx.h"
#include "tests/harness/failing_allocations.h"

namespace {

std::string Text(const CString& str) { return std::string(static_cast<LPCSTR>(str), str.GetLength()); }

// Counts the allocations of a scope without failing any.
class AllocationCount {
public:
    AllocationCount() { kelvo_test::FailNthAllocation(LONG_MAX); }
    ~AllocationCount() { kelvo_test::FailNthAllocation(0); }
    long Made() const { return kelvo_test::AllocationsSinceArmed(); }
};

TEST(CStringGrowthTest, ManyAppendsTakeLogarithmicallyFewAllocations) {
    struct Case {
        const char* piece;
        int appends;
    };
    // One character at a time, and the MAC list's own pieces.
    for (const Case& c : {Case{"x", 100000}, Case{"02:FC:00:00:00:01", 8000}, Case{";;;", 8000}}) {
        SCOPED_TRACE(c.piece);
        CString str;
        std::string expected;
        long made = 0;
        {
            AllocationCount count;
            for (int i = 0; i < c.appends; ++i) str += c.piece;
            made = count.Made();
        }
        for (int i = 0; i < c.appends; ++i) expected += c.piece;
        EXPECT_EQ(expected, Text(str));
        const double bound = std::log2(static_cast<double>(expected.size())) + 2;
        EXPECT_LE(made, static_cast<long>(bound)) << c.appends << " appends made " << made << " blocks";
    }
}

TEST(CStringGrowthTest, AppendsInPlaceTakeTheStringsOwnText) {
    // Built by appends, so the block has room to spare for what follows.
    auto grown = [] {
        CString str;
        for (const char* piece : {"ab", "cd", "ef", "gh", "ij"}) str += piece;
        return str;
    };
    struct Case {
        const char* name;
        void (*append)(CString&);
        const char* expected;
    };
    const Case cases[] = {
        {"itself", [](CString& s) { s += s; }, "abcdefghijabcdefghij"},
        {"its own tail", [](CString& s) { s += static_cast<LPCSTR>(s) + 7; }, "abcdefghijhij"},
        {"one of its characters", [](CString& s) { s += s.GetAt(0); }, "abcdefghija"},
        {"nothing", [](CString& s) { s += ""; }, "abcdefghij"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CString str = grown();
        c.append(str);
        EXPECT_EQ(c.expected, Text(str));
        EXPECT_EQ('\0', static_cast<LPCSTR>(str)[str.GetLength()]) << "the zero byte after the text";
        // Trimmed and grown again, the block still holds the right text.
        str.TrimRight("abcdefghij");
        str += "z";
        EXPECT_EQ("z", Text(str));
    }
}

}  // namespace
