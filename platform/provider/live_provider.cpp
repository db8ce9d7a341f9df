// The live provider: the machine provider on the machine itself.
#include "platform/provider/machine_provider.h"

namespace kelvo_com {

WmiProvider& LiveProvider() {
    static MachineProvider provider("/");
    return provider;
}

}  // namespace kelvo_com
