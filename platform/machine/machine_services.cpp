// CPUID and the machine's files, handed to the current provider.
#include "platform/machine/machine_services.h"

#include <cerrno>
#include <new>

#include "platform/com/wmi_provider.h"

namespace kelvo_com {

namespace {

// Only paths below the root: relative, and without a part that climbs out.
bool StaysBelowRoot(const std::string& path) {
    if (path.empty() || path.front() == '/') return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

MachineFileAnswer LookAtMachineFile(const MachineFileRequest& request) noexcept {
    MachineFileAnswer refused;
    refused.outcome = MachineFileOutcome::Failed;
    refused.error = EINVAL;
    if (!StaysBelowRoot(request.path)) return refused;
    try {
        MachineFileAnswer answer = CurrentWmiProvider().LookAtFile(request);
        if (answer.outcome == MachineFileOutcome::Found && answer.bytes.size() > request.maxBytes) {
            answer.bytes.resize(request.maxBytes);
            answer.truncated = true;
        }
        return answer;
    } catch (const std::bad_alloc&) {
        MachineFileAnswer answer;
        answer.outcome = MachineFileOutcome::OutOfMemory;
        answer.error = ENOMEM;
        return answer;
    } catch (...) {
        return refused;
    }
}

HRESULT MachineCpuid(uint32_t leaf, CpuidRegisters* registers) noexcept {
    if (registers == nullptr) return E_POINTER;
    try {
        const std::optional<CpuidRegisters> answer = CurrentWmiProvider().Cpuid(leaf);
        if (!answer) return S_FALSE;
        *registers = *answer;
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

}  // namespace kelvo_com
