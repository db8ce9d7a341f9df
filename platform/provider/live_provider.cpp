// Placeholder until the machine classes land: knows no class yet.
#include "platform/com/wmi_provider.h"
#include "platform/com/wbem_interfaces.h"

namespace kelvo_com {

namespace {

class CLiveProviderPlaceholder : public WmiProvider {
public:
    HRESULT QueryClass(const std::string&, std::vector<WmiObjectData>*) override { return WBEM_E_INVALID_CLASS; }
};

}  // namespace

WmiProvider& LiveProvider() {
    static CLiveProviderPlaceholder provider;
    return provider;
}

}  // namespace kelvo_com
