#include "platform/provider/cpu_info.h"

#include "platform/provider/machine_text.h"

namespace kelvo_com {

CpuInfoParser::CpuInfoParser(const Topology& topology) : m_topology(topology) {
    for (const auto& [cpu, package] : topology) {
        if (!package) {
            m_mayStop = false;  // cpuinfo's "physical id" may be needed
            break;
        }
        m_unnamed[*package] = Wanted{};
    }
    if (topology.empty()) m_mayStop = false;
}

namespace {
const Topology kNoTopology;
}  // namespace

CpuInfoParser::CpuInfoParser(OnlyProcessor only) : m_topology(kNoTopology), m_onlyProcessor(only.cpu) {}

bool CpuInfoParser::Feed(std::string_view piece, bool fromProcfs) {
    if (!fromProcfs) m_mayStop = false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = piece.find('\n', start);
        if (end == std::string_view::npos) break;
        std::string_view line = piece.substr(start, end - start);
        start = end + 1;
        if (!m_partial.empty()) {
            m_partial.append(line.data(), line.size());
            const std::string whole = std::move(m_partial);
            m_partial.clear();
            if (!ParseLine(whole)) return false;
        } else if (!ParseLine(line)) {
            return false;
        }
    }
    m_partial.append(piece.data() + start, piece.size() - start);
    return true;
}

void CpuInfoParser::Finish() {
    const std::string last = std::move(m_partial);
    m_partial.clear();
    ParseLine(last);
}

bool CpuInfoParser::ParseLine(std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return true;
    const std::string_view key = TrimBlanksView(line.substr(0, colon));
    const std::string_view value = TrimBlanksView(line.substr(colon + 1));
    if (key == "processor") {
        if (const std::optional<long long> number = ParseDecimal(value)) {
            if (!StartEntry(*number)) return false;
            m_current = &m_info.cpus[*number];
            return true;
        }
    }
    if (key == "physical id") {
        m_current->physicalId = ParseDecimal(value);
    } else if (key == "model name" && !value.empty()) {
        m_current->modelName = std::string(value);
    } else if (key == "vendor_id" && !value.empty()) {
        m_current->vendorId = std::string(value);
    } else if (key == "CPU implementer") {
        m_current->arm.implementer = std::string(value);
    } else if (key == "CPU architecture") {
        m_current->arm.architecture = std::string(value);
    } else if (key == "CPU variant") {
        m_current->arm.variant = std::string(value);
    } else if (key == "CPU part") {
        m_current->arm.part = std::string(value);
    } else if (key == "CPU revision") {
        m_current->arm.revision = std::string(value);
    }
    return true;
}

bool CpuInfoParser::StartEntry(long long cpu) {
    if (!m_mayStop) return true;
    if (m_lastCpu && cpu <= *m_lastCpu) {
        m_mayStop = false;  // not the kernel's order
        return true;
    }
    if (m_onlyProcessor) {
        // An entry past the processor's: its own, if it has one, is whole.
        m_lastCpu = cpu;
        return cpu <= *m_onlyProcessor;
    }
    if (m_topology.find(cpu) == m_topology.end()) {
        m_mayStop = false;  // not the kernel's order
        return true;
    }
    if (m_lastCpu) {
        const CpuInfoEntry& done = m_info.cpus[*m_lastCpu];
        const auto wanted = m_unnamed.find(*m_topology.at(*m_lastCpu));
        if (wanted != m_unnamed.end()) {
            if (done.modelName) wanted->second.modelName = false;
            if (done.vendorId) wanted->second.vendorId = false;
            if (done.arm.Complete()) wanted->second = Wanted{false, false};  // all an Arm entry tells
            if (!wanted->second.modelName && !wanted->second.vendorId) m_unnamed.erase(wanted);
        }
    }
    m_lastCpu = cpu;
    return !m_unnamed.empty();
}

}  // namespace kelvo_com
