#include "tests/fakes/scripted_provider.h"

#include <cstdio>
#include <new>
#include <sstream>
#include <thread>

#include "platform/ascii_text.h"

namespace kelvo_test {

namespace {

std::string CallLine(const PlatformCall& call, HRESULT answer) {
    std::string line = kelvo_com::PlatformStepName(call.step);
    line += '(';
    for (size_t i = 0; i < call.args.size(); ++i) {
        if (i > 0) line += ", ";
        line += call.args[i];
    }
    line += ')';
    if (!call.className.empty()) {
        line += " on " + call.className;
        if (call.step == PlatformStep::Next || call.step == PlatformStep::Get) {
            line += " #" + std::to_string(call.index);
        }
    }
    if (answer != S_OK) line += " -> " + HresultText(answer);
    return line;
}

}  // namespace

std::string HresultText(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

// ---- StepRule ----

StepRule& StepRule::OfClass(const std::string& className) {
    m_anyClass = false;
    m_className = className;
    return *this;
}

StepRule& StepRule::Taking(std::chrono::milliseconds delay) {
    m_delay = delay;
    return *this;
}

StepRule& StepRule::Running(std::function<void()> action) {
    m_action = std::move(action);
    return *this;
}

StepRule& StepRule::AtIndex(int index) {
    m_anyIndex = false;
    m_index = index;
    return *this;
}

StepRule& StepRule::Named(const std::string& propertyName) {
    m_anyName = false;
    m_propertyName = propertyName;
    return *this;
}

StepRule& StepRule::OnOccurrence(int n) {
    m_occurrence = n;
    return *this;
}

bool StepRule::Matches(const PlatformCall& call, int occurrence) const {
    if (call.step != m_step) return false;
    if (!m_anyClass && !EqualsIgnoringAsciiCase(call.className, m_className)) return false;
    if (!m_anyIndex && call.index != m_index) return false;
    if (!m_anyName && (call.args.empty() || !EqualsIgnoringAsciiCase(call.args[0], m_propertyName))) return false;
    if (m_occurrence != 0 && occurrence != m_occurrence) return false;
    return true;
}

// ---- ScriptedProvider: set-up ----

ScriptedProvider::ScriptedProvider()
    : m_stringBaseline(kelvo_com::LiveStringCount()), m_cngHandleBaseline(kelvo_com::LiveCngHandleCount()) {}

// A provider that goes while still installed would leave every later call to
// a dead object; put the live one back instead.
ScriptedProvider::~ScriptedProvider() {
    if (&kelvo_com::CurrentWmiProvider() == this) kelvo_com::SetWmiProvider(nullptr);
}

ScriptedProvider::ScriptedClass& ScriptedProvider::ClassLocked(const std::string& className) {
    for (ScriptedClass& scripted : m_classes) {
        if (EqualsIgnoringAsciiCase(scripted.name, className)) return scripted;
    }
    m_classes.push_back(ScriptedClass{className, {}});
    return m_classes.back();
}

const ScriptedProvider::ScriptedClass* ScriptedProvider::FindClassLocked(const std::string& className) const {
    for (const ScriptedClass& scripted : m_classes) {
        if (EqualsIgnoringAsciiCase(scripted.name, className)) return &scripted;
    }
    return nullptr;
}

WmiObjectData& ScriptedProvider::AddObject(const std::string& className) {
    std::lock_guard<std::mutex> lock(m_mutex);
    ScriptedClass& scripted = ClassLocked(className);
    scripted.objects.emplace_back();
    return scripted.objects.back();
}

void ScriptedProvider::DeclareClass(const std::string& className) {
    std::lock_guard<std::mutex> lock(m_mutex);
    ClassLocked(className);
}

StepRule& ScriptedProvider::Answer(PlatformStep step, HRESULT result) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rules.emplace_back(step, result);
    return m_rules.back();
}

StepRule& ScriptedProvider::FailCoInitialize(HRESULT hr) { return Answer(PlatformStep::CoInitialize, hr); }
StepRule& ScriptedProvider::FailCoCreateInstance(HRESULT hr) { return Answer(PlatformStep::CoCreateInstance, hr); }
StepRule& ScriptedProvider::FailConnectServer(HRESULT hr) { return Answer(PlatformStep::ConnectServer, hr); }
StepRule& ScriptedProvider::FailProxyBlanket(HRESULT hr) { return Answer(PlatformStep::CoSetProxyBlanket, hr); }

StepRule& ScriptedProvider::FailExecQuery(const std::string& className, HRESULT hr) {
    return Answer(PlatformStep::ExecQuery, hr).OfClass(className);
}

StepRule& ScriptedProvider::FailExecQueryNumber(int n, HRESULT hr) {
    return Answer(PlatformStep::ExecQuery, hr).OnOccurrence(n);
}

StepRule& ScriptedProvider::FailNext(const std::string& className, int k, HRESULT hr) {
    return Answer(PlatformStep::Next, hr).OfClass(className).AtIndex(k);
}

StepRule& ScriptedProvider::FailGet(const std::string& className, const std::string& propertyName, HRESULT hr) {
    return Answer(PlatformStep::Get, hr).OfClass(className).Named(propertyName);
}

StepRule& ScriptedProvider::StallConnectServer() { return Answer(PlatformStep::ConnectServer, WBEM_S_TIMEDOUT); }

StepRule& ScriptedProvider::StallNext(const std::string& className, int k) {
    return Answer(PlatformStep::Next, WBEM_S_TIMEDOUT).OfClass(className).AtIndex(k);
}

// ---- ScriptedProvider: the provider's part ----

HRESULT ScriptedProvider::QueryClass(const std::string& className, std::vector<WmiObjectData>* objects) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const ScriptedClass* scripted = FindClassLocked(className);
    if (scripted == nullptr) return WBEM_E_INVALID_CLASS;
    objects->assign(scripted->objects.begin(), scripted->objects.end());
    return WBEM_S_NO_ERROR;
}

ScriptedProvider::ScriptedKey* ScriptedProvider::FindKeyLocked(const std::string& path) {
    for (ScriptedKey& key : m_keys) {
        if (EqualsIgnoringAsciiCase(key.path, path)) return &key;
    }
    return nullptr;
}

void ScriptedProvider::AddRegistryKey(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (FindKeyLocked(path) == nullptr) m_keys.push_back(ScriptedKey{path, {}});
}

void ScriptedProvider::SetRegistryValue(const std::string& keyPath, const std::string& name,
                                        const std::u16string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    ScriptedKey* key = FindKeyLocked(keyPath);
    if (key == nullptr) {
        m_keys.push_back(ScriptedKey{keyPath, {}});
        key = &m_keys.back();
    }
    for (auto& value : key->values) {
        if (EqualsIgnoringAsciiCase(value.first, name)) {
            value.second = text;
            return;
        }
    }
    key->values.emplace_back(name, text);
}

void ScriptedProvider::AddFile(const std::string& path, const std::string& bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries[path] = ScriptedEntry{EntryKind::File, bytes, {}};
}

void ScriptedProvider::AddFolder(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries[path] = ScriptedEntry{EntryKind::Folder, std::string(), {}};
}

void ScriptedProvider::AddLink(const std::string& path, const std::string& target) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries[path] = ScriptedEntry{EntryKind::Link, target, {}};
}

void ScriptedProvider::SetFileIdentity(const std::string& path, const kelvo_com::MachineFileIdentity& identity) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.at(path).identity = identity;
}

void ScriptedProvider::SetCpuidLeaf(uint32_t leaf, const CpuidRegisters& registers) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cpuid[leaf] = registers;
}

std::optional<CpuidRegisters> ScriptedProvider::Cpuid(uint32_t leaf) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_cpuid.find(leaf);
    if (found == m_cpuid.end()) return std::nullopt;
    return found->second;
}

kelvo_com::MachineFileAnswer ScriptedProvider::LookAtFile(const kelvo_com::MachineFileRequest& request) {
    using kelvo_com::MachineFileLook;
    using kelvo_com::MachineFileOutcome;
    std::lock_guard<std::mutex> lock(m_mutex);
    kelvo_com::MachineFileAnswer answer;
    const auto found = m_entries.find(request.path);
    if (found == m_entries.end()) return answer;  // absent
    const ScriptedEntry& entry = found->second;
    answer.outcome = MachineFileOutcome::Found;
    if (request.look == MachineFileLook::Identity || request.identify) answer.identity = entry.identity;
    switch (request.look) {
        case MachineFileLook::Exists:
        case MachineFileLook::Identity:
            break;
        case MachineFileLook::Read:
            if (entry.kind != EntryKind::File) answer.outcome = MachineFileOutcome::NotReadable;
            answer.bytes = entry.kind == EntryKind::File ? entry.bytes : std::string();
            break;
        case MachineFileLook::ReadLink:
            if (entry.kind != EntryKind::Link) answer.outcome = MachineFileOutcome::NotReadable;
            answer.bytes = entry.kind == EntryKind::Link ? entry.bytes : std::string();
            break;
        case MachineFileLook::List:
            if (entry.kind != EntryKind::Folder) {
                answer.outcome = MachineFileOutcome::NotReadable;
                break;
            }
            for (const auto& other : m_entries) {
                const std::string& path = other.first;
                if (path.size() > request.path.size() + 1 && path.compare(0, request.path.size(), request.path) == 0 &&
                    path[request.path.size()] == '/' && path.find('/', request.path.size() + 1) == std::string::npos) {
                    answer.bytes += path.substr(request.path.size() + 1);
                    answer.bytes += '\0';
                }
            }
            break;
    }
    if (answer.bytes.size() > request.maxBytes) {
        answer.bytes.resize(request.maxBytes);
        answer.truncated = true;
    }
    return answer;
}

LONG ScriptedProvider::OpenRegistryKey(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return FindKeyLocked(path) != nullptr ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LONG ScriptedProvider::ReadRegistryValue(const std::string& keyPath, const std::string& name,
                                         kelvo_com::RegistryValue* value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const ScriptedKey* key = FindKeyLocked(keyPath);
    if (key == nullptr) return ERROR_FILE_NOT_FOUND;
    for (const auto& scripted : key->values) {
        if (EqualsIgnoringAsciiCase(scripted.first, name)) {
            value->type = REG_SZ;
            value->text = scripted.second;
            return ERROR_SUCCESS;
        }
    }
    return ERROR_FILE_NOT_FOUND;
}

HRESULT ScriptedProvider::OnCall(const PlatformCall& call) {
    HRESULT answer = S_OK;
    std::chrono::milliseconds delay{0};
    std::function<void()> action;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int occurrence = ++m_occurrences[call.step];
        for (const StepRule& rule : m_rules) {
            if (rule.Matches(call, occurrence)) {
                answer = rule.Result();
                delay = rule.Delay();
                action = rule.Action();
                break;
            }
        }
        // Running out of memory while taking note loses the note, not the
        // answer; the lost note is reported by ReferencesBalanced.
        try {
            m_calls.push_back(call);
            m_journal.push_back(CallLine(call, answer));
        } catch (const std::bad_alloc&) {
            m_recordLost = true;
        }
    }
    if (action) action();
    if (delay.count() > 0) std::this_thread::sleep_for(delay);
    return answer;
}

void ScriptedProvider::OnReference(const ReferenceEvent& event) {
    std::lock_guard<std::mutex> lock(m_mutex);
    try {
        m_references.push_back(event);
        auto live = m_liveLabels.find(event.object);
        std::string label;
        if (live == m_liveLabels.end()) {
            // A new object (an address freed earlier may come back as another).
            label = event.kind + "#" + std::to_string(++m_madeOfKind[event.kind]);
            m_tallyOfLabel[label] = m_tallies.size();
            m_tallies.push_back(ObjectTally{label, 0});
            live = m_liveLabels.emplace(event.object, label).first;
        } else {
            label = live->second;
        }
        m_tallies[m_tallyOfLabel[label]].sum += event.delta;
        m_journal.push_back(label + (event.delta > 0 ? " +1 = " : " -1 = ") + std::to_string(event.countAfter));
        if (event.countAfter == 0) m_liveLabels.erase(live);
    } catch (const std::bad_alloc&) {
        m_recordLost = true;
    }
}

// ---- ScriptedProvider: the record ----

std::vector<PlatformCall> ScriptedProvider::Calls() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

std::vector<PlatformCall> ScriptedProvider::CallsOf(PlatformStep step) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<PlatformCall> calls;
    for (const PlatformCall& call : m_calls) {
        if (call.step == step) calls.push_back(call);
    }
    return calls;
}

int ScriptedProvider::CountOf(PlatformStep step) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    int count = 0;
    for (const PlatformCall& call : m_calls) {
        if (call.step == step) ++count;
    }
    return count;
}

std::vector<ReferenceEvent> ScriptedProvider::References() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_references;
}

std::vector<std::string> ScriptedProvider::Journal() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_journal;
}

std::string ScriptedProvider::JournalText() const {
    std::string text;
    for (const std::string& line : Journal()) {
        text += line;
        text += '\n';
    }
    return text;
}

::testing::AssertionResult ScriptedProvider::ReferencesBalanced() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::ostringstream faults;
    if (m_recordLost) faults << "a record was lost to memory exhaustion; ";
    for (const ObjectTally& tally : m_tallies) {
        if (tally.sum != 0) faults << tally.label << " is off by " << tally.sum << "; ";
    }
    const long alive = kelvo_com::LiveObjectCount();
    if (alive != 0) faults << alive << " stand-in objects are still alive; ";
    if (faults.str().empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "references do not balance: " << faults.str();
}

::testing::AssertionResult ScriptedProvider::NothingHeld() const {
    ::testing::AssertionResult balanced = ReferencesBalanced();
    if (!balanced) return balanced;
    const long strings = kelvo_com::LiveStringCount();
    if (strings != m_stringBaseline) {
        return ::testing::AssertionFailure() << (strings - m_stringBaseline) << " BSTRs more than at the start are alive";
    }
    const long handles = kelvo_com::LiveCngHandleCount();
    if (handles != m_cngHandleBaseline) {
        return ::testing::AssertionFailure() << (handles - m_cngHandleBaseline)
                                             << " CNG handles more than at the start are alive";
    }
    return ::testing::AssertionSuccess();
}

void ScriptedProvider::ClearRecord() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
    m_occurrences.clear();
    m_references.clear();
    m_journal.clear();
    m_tallies.clear();
    m_tallyOfLabel.clear();
    m_recordLost = false;
    // Numbering goes on, so a new object never takes a live one's label.
    // Objects alive now keep their labels' places, counted from here on.
    for (const auto& live : m_liveLabels) {
        m_tallyOfLabel[live.second] = m_tallies.size();
        m_tallies.push_back(ObjectTally{live.second, 0});
    }
}

// ---- ScopedProviderInstall ----

ScopedProviderInstall::ScopedProviderInstall(kelvo_com::WmiProvider& provider)
    : m_previous(kelvo_com::SetWmiProvider(&provider)) {}

ScopedProviderInstall::~ScopedProviderInstall() { kelvo_com::SetWmiProvider(m_previous); }

}  // namespace kelvo_test
