#include "tests/harness/failing_allocations.h"

#include <cstdlib>
#include <new>

namespace {

thread_local long t_nFailAt = 0;
thread_local long t_nCount = 0;
thread_local bool t_bDelivered = false;
thread_local int t_nPauses = 0;

void* Allocate(std::size_t nSize) {
    if (t_nPauses == 0) ++t_nCount;
    if (t_nPauses == 0 && t_nFailAt != 0 && t_nCount == t_nFailAt) {
        t_bDelivered = true;
        throw std::bad_alloc();
    }
    void* p = std::malloc(nSize == 0 ? 1 : nSize);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

}  // namespace

namespace kelvo_test {

void FailNthAllocation(long n) {
    t_nFailAt = n;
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
void* operator new(std::size_t nSize, const std::nothrow_t&) noexcept {
    try {
        return Allocate(nSize);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t nSize, const std::nothrow_t&) noexcept {
    try {
        return Allocate(nSize);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
