// Makes a chosen call of the global operator new fail, on the calling thread
// only, so a test can walk every allocation of an operation and see what the
// code does when memory runs out. Linking this library replaces the global
// operator new and delete of the test program (and, on Linux, of the shared
// libraries it loads).
#pragma once

namespace kelvo_test {

// What the failing call of operator new throws: std::bad_alloc, or an
// exception of another kind (std::length_error), as a fault of the code
// would throw one from wherever it allocates.
enum class AllocationFailure { OutOfMemory, OtherException };

// From now on, the nth call of operator new on this thread (counted from 1)
// throws, and every later one succeeds again. 0 disarms and keeps what the
// two functions below report.
void FailNthAllocation(long n, AllocationFailure failure = AllocationFailure::OutOfMemory);

// Calls of operator new on this thread since the last FailNthAllocation.
long AllocationsSinceArmed();

// Whether the failure last armed has been delivered.
bool AllocationFailureDelivered();

// Allocations made while a pause is in force on this thread are neither
// counted nor failed: for test code that runs inside the code under test,
// such as a provider's record keeping.
class ScopedAllocationCountingPause {
public:
    ScopedAllocationCountingPause();
    ~ScopedAllocationCountingPause();
    ScopedAllocationCountingPause(const ScopedAllocationCountingPause&) = delete;
    ScopedAllocationCountingPause& operator=(const ScopedAllocationCountingPause&) = delete;
};

// Arms a failure for one scope and disarms it when the scope ends.
class ScopedAllocationFailure {
public:
    explicit ScopedAllocationFailure(long n, AllocationFailure failure = AllocationFailure::OutOfMemory) {
        FailNthAllocation(n, failure);
    }
    ~ScopedAllocationFailure() { FailNthAllocation(0); }
    ScopedAllocationFailure(const ScopedAllocationFailure&) = delete;
    ScopedAllocationFailure& operator=(const ScopedAllocationFailure&) = delete;
};

}  // namespace kelvo_test
