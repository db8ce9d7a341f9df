/*
 * Replaces the global operator new and delete with forms over malloc and free. Every new goes
 * through one function that counts calls per thread and throws at the armed number, so arming on
 * one thread leaves the others undisturbed.
 */
#include "tests/harness/failing_allocations.h"

#include <cstdlib>
#include <new>
#include <stdexcept>

namespace {

thread_local long t_nFailAt = 0;
thread_local long t_nCount = 0;
thread_local bool t_bDelivered = false;
thread_local kelvo_test::AllocationFailure t_failure = kelvo_test::AllocationFailure::OutOfMemory;
// A depth, not a flag, so that the end of an inner pause does not end the outer one.
thread_local int t_nPauses = 0;

void* Allocate(std::size_t nSize) {
    if (t_nPauses == 0) ++t_nCount;
    // The test is for equality and the count runs on: armed at 3, calls 1 and 2 succeed, 3 throws
    // and 4 succeeds.
    if (t_nPauses == 0 && t_nFailAt != 0 && t_nCount == t_nFailAt) {
        t_bDelivered = true;
        if (t_failure == kelvo_test::AllocationFailure::OtherException) throw std::length_error("a fault");
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would be taken for exhausted memory here, so an empty
    // request asks for one byte.
    void* p = std::malloc(nSize == 0 ? 1 : nSize);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

}  // namespace

namespace kelvo_test {

void FailNthAllocation(long n, AllocationFailure failure) {
    t_nFailAt = n;
    t_failure = failure;
    if (n == 0) return;  // disarming keeps the count and the outcome to read
    t_nCount = 0;
    t_bDelivered = false;
}

long AllocationsSinceArmed() { return t_nCount; }

bool AllocationFailureDelivered() { return t_bDelivered; }

ScopedAllocationCountingPause::ScopedAllocationCountingPause() { ++t_nPauses; }

ScopedAllocationCountingPause::~ScopedAllocationCountingPause() { --t_nPauses; }

}  // namespace kelvo_test

void* operator new(std::size_t nSize) { return Allocate(nSize); }
void* operator new[](std::size_t nSize) { return Allocate(nSize); }
// A nothrow allocation can only fail: an exception of another kind is
// memory that was not had, to it.
void* operator new(std::size_t nSize, const std::nothrow_t&) noexcept {
    try {
        return Allocate(nSize);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t nSize, const std::nothrow_t&) noexcept {
    try {
        return Allocate(nSize);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
// The size is not needed, as free finds the block by its pointer alone.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
