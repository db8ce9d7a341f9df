/*
 * Checks how the MFC-style arrays grow, shrink and refuse bad arguments, and that a CStdioFile
 * built without a file has no stream. Each test builds its own object and reads its state back
 * through the public interface. The arrays of numbers, strings and pointers take turns, so new
 * elements are seen as zero, empty text and null.
 */
#include <gtest/gtest.h>

#include "platform/mfc/afx.h"

namespace {

TEST(ArraysTest, SetAtGrowFillsTheGapWithEmptyElements) {
    CUIntArray flags;
    flags.SetSize(0, -1);
    EXPECT_EQ(0, flags.GetSize());
    flags.SetAtGrow(flags.GetSize(), 1);
    // The size is 1 here, so writing index 3 makes it 4.
    flags.SetAtGrow(3, 7);
    ASSERT_EQ(4, flags.GetSize());
    EXPECT_EQ(1u, flags.GetAt(0));
    EXPECT_EQ(0u, flags.GetAt(1));
    EXPECT_EQ(0u, flags.GetAt(2));
    EXPECT_EQ(7u, flags.GetAt(3));

    CStringArray values;
    values.SetAtGrow(1, "b");
    ASSERT_EQ(2, values.GetSize());
    EXPECT_TRUE(values.GetAt(0).IsEmpty());
    EXPECT_TRUE(values.GetAt(1) == "b");
}

TEST(ArraysTest, SetSizeShrinksGrowsAndEmpties) {
    CPtrArray records;
    int a = 0;
    records.SetSize(3, 4);
    EXPECT_EQ(3, records.GetSize());
    EXPECT_EQ(nullptr, records.GetAt(2));
    records.SetAt(0, &a);
    // Shrinking drops the tail but must keep element 0.
    records.SetSize(1, -1);
    ASSERT_EQ(1, records.GetSize());
    EXPECT_EQ(&a, records.GetAt(0));
    records.SetSize(0, -1);
    EXPECT_EQ(0, records.GetSize());
}

TEST(ArraysTest, RejectsIndexesAndSizesOutOfRange) {
    CStringArray values;
    EXPECT_THROW(values.GetAt(0), CInvalidArgException);
    EXPECT_THROW(values.SetAtGrow(-1, "x"), CInvalidArgException);
    EXPECT_THROW(values.SetSize(-1), CInvalidArgException);
    values.Add("x");
    EXPECT_THROW(values.GetAt(1), CInvalidArgException);
    EXPECT_NO_THROW(values.GetAt(0));
}

TEST(StdioFileTest, BuiltWithoutAFileHoldsNone) {
    CStdioFile file;
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(nullptr, file.m_pStream);
}

}  // namespace
