/*
 * Decides which kinds of object count as proxies, and passes reference changes on to the current
 * provider when the test seam is compiled in; without it the report does nothing.
 */
#include "platform/com/stand_in_object.h"

#include <cstring>

namespace kelvo_com {

bool IsProxyKind(const char* kind) {
    return std::strcmp(kind, kServicesKind) == 0 || std::strcmp(kind, kEnumeratorKind) == 0;
}

void ReportReference([[maybe_unused]] const IUnknown* object, [[maybe_unused]] const char* kind,
                     [[maybe_unused]] int delta, [[maybe_unused]] ULONG countAfter) noexcept {
#if defined(KELVO_TEST_SEAM)
    WmiProvider& provider = CurrentWmiProvider();
    if (!provider.WatchesSteps()) return;
    // The function is noexcept, so an exception leaving it would end the process.
    try {
        ReferenceEvent event;
        event.object = object;
        event.kind = kind;
        event.delta = delta;
        event.countAfter = countAfter;
        provider.OnReference(event);
    } catch (...) {
        // The reference changed all the same; only the report is lost.
    }
#endif
}

}  // namespace kelvo_com
