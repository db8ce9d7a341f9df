// Running out of memory in the strings and arrays throws CMemoryException and
// leaves the object as it was.
#include <gtest/gtest.h>

#include <string>

#include "platform/mfc/afx.h"
#include "tests/harness/failing_allocations.h"

namespace {

using kelvo_test::ScopedAllocationFailure;

std::string Text(const CString& str) { return std::string(static_cast<LPCSTR>(str), str.GetLength()); }

// Each block arms a failure of the first allocation for a single operation. The block ends before
// the text is compared, so the comparison runs outside the failure.
TEST(MemoryExhaustionTest, StringOperationsThrowAndKeepTheirText) {
    CString str("before");
    {
        ScopedAllocationFailure failure(1);
        EXPECT_THROW(str = "after", CMemoryException);
    }
    EXPECT_EQ("before", Text(str));
    {
        ScopedAllocationFailure failure(1);
        EXPECT_THROW(str += "more", CMemoryException);
    }
    EXPECT_EQ("before", Text(str));
    {
        const WCHAR wide[] = {'w', 0};
        ScopedAllocationFailure failure(1);
        EXPECT_THROW(AssignWide(str, wide), CMemoryException);
    }
    EXPECT_EQ("before", Text(str));
    {
        ScopedAllocationFailure failure(1);
        EXPECT_THROW(CString copy(str), CMemoryException);
    }
}

TEST(MemoryExhaustionTest, ArrayGrowthThrowsCMemoryException) {
    CStringArray values;
    values.Add("kept");
    // Built before the failure is armed: passing "x" directly would make a temporary CString
    // inside the scope, and its allocation could throw in place of the array's.
    const CString strNew("x");
    {
        ScopedAllocationFailure failure(1);
        EXPECT_THROW(values.SetAtGrow(100, strNew), CMemoryException);
    }
    // The size is still 1, not 101, so it was not raised ahead of the failed allocation.
    ASSERT_EQ(1, values.GetSize());
    EXPECT_TRUE(values.GetAt(0) == "kept");
}

// Code that catches only std::bad_alloc therefore handles this exception as well.
TEST(MemoryExhaustionTest, CMemoryExceptionIsAStdBadAlloc) {
    CString str;
    ScopedAllocationFailure failure(1);
    EXPECT_THROW(str = "x", std::bad_alloc);
}

}  // namespace
