#include "platform/com/stand_in_object.h"

namespace kelvo_com {

void ReportReference(const IUnknown* object, const char* kind, int delta, ULONG countAfter) {
    WmiProvider& provider = CurrentWmiProvider();
    if (!provider.WatchesSteps()) return;
    try {
        ReferenceEvent event;
        event.object = object;
        event.kind = kind;
        event.delta = delta;
        event.countAfter = countAfter;
        provider.OnReference(event);
    } catch (const std::bad_alloc&) {
        // The reference changed all the same; only the report is lost.
    }
}

}  // namespace kelvo_com
