#include "platform/com/object_census.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

#include "platform/com/wmi_provider.h"

namespace kelvo_com {

namespace {

struct Census {
    std::mutex mutex;
    std::unordered_map<const IUnknown*, const char*> objects;
    std::atomic<long> strings{0};
};

// Never destroyed, so objects freed while the process ends still find it.
Census& TheCensus() {
    static Census* census = new Census();
    return *census;
}

}  // namespace

void CensusAddObject(const IUnknown* object, const char* kind) {
    Census& census = TheCensus();
    std::lock_guard<std::mutex> lock(census.mutex);
    census.objects[object] = kind;
}

void CensusRemoveObject(const IUnknown* object) {
    Census& census = TheCensus();
    std::lock_guard<std::mutex> lock(census.mutex);
    census.objects.erase(object);
}

const char* CensusKindOf(const IUnknown* object) {
    Census& census = TheCensus();
    std::lock_guard<std::mutex> lock(census.mutex);
    auto found = census.objects.find(object);
    return found == census.objects.end() ? nullptr : found->second;
}

void CensusAddString() { TheCensus().strings.fetch_add(1); }
void CensusRemoveString() { TheCensus().strings.fetch_sub(1); }

#if defined(KELVO_TEST_SEAM)
long LiveObjectCount() {
    Census& census = TheCensus();
    std::lock_guard<std::mutex> lock(census.mutex);
    return static_cast<long>(census.objects.size());
}

long LiveStringCount() { return TheCensus().strings.load(); }
#endif

}  // namespace kelvo_com
