#include "machine_kind/signal_reader.h"

#include "exports/kelvo.h"

void CSignalReader::Fail(int nResult) {
    if (m_nResult == KELVO_OK) m_nResult = nResult;
}

std::optional<CpuidRegisters> CSignalReader::Cpuid(uint32_t leaf) {
    if (HasFailed()) return std::nullopt;
    CpuidRegisters registers;
    const HRESULT hr = ReadCpuidLeaf(leaf, &registers);
    if (hr == S_OK) return registers;
    if (hr == E_OUTOFMEMORY) {
        Fail(KELVO_E_OUT_OF_MEMORY);
    } else if (FAILED(hr)) {
        Fail(KELVO_E_QUERY_FAILED);
    }
    return std::nullopt;
}

bool CSignalReader::RegistryKeyExists(HKEY root, const WCHAR* subkey, REGSAM view) {
    if (HasFailed()) return false;
    switch (ReadRegistryKey(root, subkey, view)) {
        case RegistryRead::Found:
            return true;
        case RegistryRead::Absent:
            return false;
        case RegistryRead::OutOfMemory:
            Fail(KELVO_E_OUT_OF_MEMORY);
            return false;
        default:
            Fail(KELVO_E_QUERY_FAILED);
            return false;
    }
}

#if !defined(_WIN32)

using kelvo_com::MachineFileAnswer;
using kelvo_com::MachineFileLook;
using kelvo_com::MachineFileOutcome;

std::optional<MachineFileAnswer> CSignalReader::Look(MachineFileLook look, const std::string& path,
                                                     std::size_t maxBytes, Refused refused, bool identify) {
    if (HasFailed()) return std::nullopt;
    kelvo_com::MachineFileRequest request;
    request.look = look;
    request.path = path;
    request.maxBytes = maxBytes;
    request.identify = identify;
    MachineFileAnswer answer = kelvo_com::LookAtMachineFile(request);
    switch (answer.outcome) {
        case MachineFileOutcome::Found:
            return answer;
        case MachineFileOutcome::Absent:
        case MachineFileOutcome::NotReadable:
            return std::nullopt;
        case MachineFileOutcome::Denied:
            if (refused == Refused::IsFailure) Fail(KELVO_E_QUERY_FAILED);
            return std::nullopt;
        case MachineFileOutcome::OutOfMemory:
            Fail(KELVO_E_OUT_OF_MEMORY);
            return std::nullopt;
        case MachineFileOutcome::Failed:
            break;
    }
    if (refused != Refused::LeavesUnproven) Fail(KELVO_E_QUERY_FAILED);
    return std::nullopt;
}

bool CSignalReader::Exists(const char* path) {
    return Look(MachineFileLook::Exists, path, 0, Refused::IsFailure).has_value();
}

std::optional<std::string> CSignalReader::Read(const std::string& path, std::size_t maxBytes, Refused refused,
                                               bool* truncated) {
    std::optional<MachineFileAnswer> answer = Look(MachineFileLook::Read, path, maxBytes, refused);
    if (!answer) return std::nullopt;
    if (truncated != nullptr) *truncated = answer->truncated;
    return std::move(answer->bytes);
}

std::optional<std::string> CSignalReader::ReadLine(const std::string& path, std::size_t maxBytes, Refused refused) {
    std::optional<std::string> text = Read(path, maxBytes, refused);
    if (!text || text->empty()) return std::nullopt;
    const std::size_t end = text->find('\n');
    if (end != std::string::npos) text->resize(end);
    while (!text->empty() && text->back() == '\r') text->pop_back();
    return text;
}

std::optional<std::string> CSignalReader::ReadLink(const char* path) {
    std::optional<MachineFileAnswer> answer = Look(MachineFileLook::ReadLink, path, 4096, Refused::IsFailure);
    if (!answer) return std::nullopt;
    return std::move(answer->bytes);
}

std::optional<std::string> CSignalReader::List(const char* path, std::size_t maxBytes) {
    std::optional<MachineFileAnswer> answer = Look(MachineFileLook::List, path, maxBytes, Refused::IsFailure);
    if (!answer) return std::nullopt;
    return std::move(answer->bytes);
}

std::optional<CSignalReader::IdentifiedText> CSignalReader::ReadIdentified(const char* path, std::size_t maxBytes) {
    std::optional<MachineFileAnswer> answer =
        Look(MachineFileLook::Read, path, maxBytes, Refused::LeavesUnproven, /*identify=*/true);
    if (!answer) return std::nullopt;
    return IdentifiedText{std::move(answer->bytes), answer->truncated, answer->identity};
}

std::optional<kelvo_com::MachineFileIdentity> CSignalReader::Identity(const char* path) {
    std::optional<MachineFileAnswer> answer = Look(MachineFileLook::Identity, path, 0, Refused::LeavesUnproven);
    if (!answer) return std::nullopt;
    return answer->identity;
}

#endif
