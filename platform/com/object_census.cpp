#include "platform/com/object_census.h"

#if defined(KELVO_TEST_SEAM)
#include <atomic>

#include "platform/com/wmi_provider.h"

namespace kelvo_com {

namespace {

// Constant-initialised, so that they exist before any object and stay after
// the last one, whatever the order of the process's start and end.
std::atomic<long> g_objects{0};
std::atomic<long> g_strings{0};

}  // namespace

void CensusAddObject() noexcept { g_objects.fetch_add(1); }
void CensusRemoveObject() noexcept { g_objects.fetch_sub(1); }
void CensusAddString() noexcept { g_strings.fetch_add(1); }
void CensusRemoveString() noexcept { g_strings.fetch_sub(1); }

long LiveObjectCount() { return g_objects.load(); }
long LiveStringCount() { return g_strings.load(); }

}  // namespace kelvo_com
#endif
