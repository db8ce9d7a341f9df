/*
 * Watches the heap calls of one stretch of a test, through the linker's wrapped malloc, realloc
 * and free and through replaced operator new and delete. Each allocation is counted and may be
 * chosen to fail, then is recorded as an event and tracked as live until it is freed.
 * StartWatching clears the shared state and StopWatching ends the recording, leaving the results
 * to read. The state is plain globals without locks, so the watched code must keep to one thread.
 */
#include "tests/encoding/allocation_watch.h"

#include <cstdlib>
#include <new>

// The linker sends the program's calls of malloc, realloc and free here, and
// the __real_ names to the C runtime's own.
extern "C" {
void* __real_malloc(std::size_t nSize);
void* __real_realloc(void* pBlock, std::size_t nSize);
void __real_free(void* pBlock);
void* __wrap_malloc(std::size_t nSize);
void* __wrap_realloc(void* pBlock, std::size_t nSize);
void __wrap_free(void* pBlock);
}

namespace {

// Fixed storage: the watch must not allocate while it runs.
const int kMaxLiveBlocks = 256;
// Events past this number are dropped silently, while g_nAllocations goes on counting.
const int kMaxEvents = 256;

bool g_bWatching = false;
long g_nFailAt = 0;
long g_nAllocations = 0;
bool g_bDelivered = false;

const void* g_liveBlocks[kMaxLiveBlocks];
int g_nLiveBlocks = 0;

encoding_test::HeapEvent g_events[kMaxEvents];
int g_nEvents = 0;

void Record(encoding_test::HeapCall call, std::size_t nSize, const void* pBlock) {
    if (g_bWatching && g_nEvents < kMaxEvents) g_events[g_nEvents++] = {call, nSize, pBlock};
}

// Counts one allocation; true when it is the one to fail.
bool CountAllocation() {
    if (!g_bWatching) return false;
    ++g_nAllocations;
    // Equality makes just one allocation fail; with 0 nothing fails and the calls are only
    // counted.
    if (g_nFailAt != 0 && g_nAllocations == g_nFailAt) {
        g_bDelivered = true;
        return true;
    }
    return false;
}

void Track(const void* pBlock) {
    if (g_bWatching && pBlock != nullptr && g_nLiveBlocks < kMaxLiveBlocks) g_liveBlocks[g_nLiveBlocks++] = pBlock;
}

// Works even when the watch is off, so a block freed after StopWatching still leaves the live
// list. A block that was never tracked is not found, and nothing changes.
void Untrack(const void* pBlock) {
    for (int i = 0; i < g_nLiveBlocks; ++i) {
        if (g_liveBlocks[i] == pBlock) {
            // The last entry fills the gap, as order does not matter: removing index 0 of three
            // moves index 2 there and leaves two.
            g_liveBlocks[i] = g_liveBlocks[--g_nLiveBlocks];
            return;
        }
    }
}

void* NewBlock(std::size_t nSize) {
    if (CountAllocation()) {
        // The null block marks this event as a refused allocation.
        Record(encoding_test::HeapCall::New, nSize, nullptr);
        throw std::bad_alloc();
    }
    // Calling the real malloc directly keeps one new from being counted and recorded a second time
    // as a malloc.
    void* pBlock = __real_malloc(nSize == 0 ? 1 : nSize);
    if (pBlock == nullptr) throw std::bad_alloc();
    Record(encoding_test::HeapCall::New, nSize, pBlock);
    Track(pBlock);
    return pBlock;
}

void DeleteBlock(void* pBlock) {
    if (pBlock == nullptr) return;
    Record(encoding_test::HeapCall::Delete, 0, pBlock);
    Untrack(pBlock);
    __real_free(pBlock);
}

}  // namespace

extern "C" void* __wrap_malloc(std::size_t nSize) {
    if (CountAllocation()) {
        Record(encoding_test::HeapCall::Malloc, nSize, nullptr);
        return nullptr;
    }
    void* pBlock = __real_malloc(nSize);
    Record(encoding_test::HeapCall::Malloc, nSize, pBlock);
    Track(pBlock);
    return pBlock;
}

extern "C" void* __wrap_realloc(void* pBlock, std::size_t nSize) {
    if (CountAllocation()) {
        Record(encoding_test::HeapCall::Realloc, nSize, nullptr);
        return nullptr;  // as a real failure: the old block stays as it was
    }
    void* pMoved = __real_realloc(pBlock, nSize);
    Record(encoding_test::HeapCall::Realloc, nSize, pMoved);
    if (pMoved != nullptr) {
        // Dropping the old entry before adding the new one leaves a single entry whether or not
        // the block moved.
        Untrack(pBlock);
        Track(pMoved);
    }
    return pMoved;
}

extern "C" void __wrap_free(void* pBlock) {
    if (pBlock == nullptr) return;
    Record(encoding_test::HeapCall::Free, 0, pBlock);
    Untrack(pBlock);
    __real_free(pBlock);
}

void* operator new(std::size_t nSize) { return NewBlock(nSize); }
void* operator new[](std::size_t nSize) { return NewBlock(nSize); }
void* operator new(std::size_t nSize, const std::nothrow_t&) noexcept {
    try {
        return NewBlock(nSize);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t nSize, const std::nothrow_t&) noexcept {
    try {
        return NewBlock(nSize);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* pBlock) noexcept { DeleteBlock(pBlock); }
void operator delete[](void* pBlock) noexcept { DeleteBlock(pBlock); }
void operator delete(void* pBlock, std::size_t) noexcept { DeleteBlock(pBlock); }
void operator delete[](void* pBlock, std::size_t) noexcept { DeleteBlock(pBlock); }

namespace encoding_test {

// Blocks still live from an earlier watch are forgotten here, so their later release no longer
// affects the live count.
void StartWatching(long nFailAt) {
    g_nFailAt = nFailAt;
    g_nAllocations = 0;
    g_bDelivered = false;
    g_nLiveBlocks = 0;
    g_nEvents = 0;
    g_bWatching = true;
}

void StopWatching() { g_bWatching = false; }

long AllocationsSeen() { return g_nAllocations; }

bool FailureDelivered() { return g_bDelivered; }

int LiveWatchedBlocks() { return g_nLiveBlocks; }

// The vector takes its memory from the watched operator new, so call this after StopWatching, or
// the copy itself is counted and may be the allocation that fails.
std::vector<HeapEvent> WatchedEvents() { return std::vector<HeapEvent>(g_events, g_events + g_nEvents); }

}  // namespace encoding_test
