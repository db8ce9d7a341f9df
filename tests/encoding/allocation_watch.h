// Watches every heap allocation the encoding makes, malloc and realloc as
// much as operator new, in one count, and can make a chosen one fail. The
// test program is linked with --wrap=malloc,--wrap=realloc,--wrap=free and
// replaces the global operator new and delete, so the library itself carries
// no hook. Single-threaded use only.
#pragma once

#include <cstddef>
#include <vector>

namespace encoding_test {

enum class HeapCall { Malloc, Realloc, New, Free, Delete };

struct HeapEvent {
    HeapCall call;
    std::size_t nSize;   // asked for; 0 for a release
    const void* pBlock;  // given, or released; null for a failed allocation
};

// From now on counts allocations, with the nth (from 1) failing; 0 fails
// none. Also starts a fresh record of allocations and releases.
void StartWatching(long nFailAt);

// Stops counting and recording. Releases of watched blocks still count
// against LiveWatchedBlocks afterwards.
void StopWatching();

long AllocationsSeen();
bool FailureDelivered();

// Blocks allocated while watching that are not yet released.
int LiveWatchedBlocks();

// What happened while watching, in order.
std::vector<HeapEvent> WatchedEvents();

// Watches for one scope.
class ScopedWatch {
public:
    explicit ScopedWatch(long nFailAt) { StartWatching(nFailAt); }
    ~ScopedWatch() { StopWatching(); }
    ScopedWatch(const ScopedWatch&) = delete;
    ScopedWatch& operator=(const ScopedWatch&) = delete;
};

}  // namespace encoding_test
