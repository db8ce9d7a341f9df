// A provider for tests that stands where the live machine would: it answers
// each WMI class with objects the test writes, makes chosen platform steps
// fail (or answer another success code), and records every call and every
// reference taken and released, so a test can check what the code under test
// asked for and that it gave back all it took.
//
//   ScriptedProvider provider;
//   provider.AddObject("Win32_NetworkAdapter")
//       .Set("Installed", WmiValue::Bool(true))
//       .Set("MACAddress", WmiValue::Utf8("02:FC:00:00:00:01"))
//       .Set("AdapterTypeID", WmiValue::Int32(0));
//   provider.DeclareClass("Win32_NetworkAdapterConfiguration");  // known, no objects
//   provider.FailConnectServer(WBEM_E_ACCESS_DENIED);
//   provider.FailGet("Win32_NetworkAdapter", "MACAddress", WBEM_E_FAILED).AtIndex(1);
//   ScopedProviderInstall install(provider);
//   ... run the code under test ...
//   EXPECT_EQ(1, provider.CountOf(PlatformStep::CoUninitialize));
//   EXPECT_TRUE(provider.NothingHeld()) << provider.JournalText();
//
// Set up objects and answers before the code under test runs; the provider
// may then be called from several threads at once, and every member is safe
// to call from any thread. Its records allocate: a test that makes
// allocations fail should keep its own failures out of the provider's calls
// (or rely on the census), since a note lost that way makes
// ReferencesBalanced fail.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/cng/cng_hash.h"
#include "platform/registry/registry.h"
#include "platform/com/wmi_provider.h"
#include "platform/wmi_platform.h"

namespace kelvo_test {

using kelvo_com::PlatformCall;
using kelvo_com::PlatformStep;
using kelvo_com::ReferenceEvent;
using kelvo_com::WmiObjectData;
using kelvo_com::WmiValue;

// Which calls of one step an answer applies to, narrowed with the members
// below; a field left unset matches every call. Names compare without regard
// to letter case, as WMI's do.
class StepRule {
public:
    StepRule(PlatformStep step, HRESULT result) : m_step(step), m_result(result) {}

    // ExecQuery, Next, Get: the class of the query (PlatformCall::className).
    StepRule& OfClass(const std::string& className);
    // Next: the k-th Next of one enumerator, from 1. Get: the object's
    // position in its query's results, from 0 (PlatformCall::index).
    StepRule& AtIndex(int index);
    // Get: the property asked for.
    StepRule& Named(const std::string& propertyName);
    // The n-th call of the step this provider has seen, from 1, counting
    // every call of the step whatever the other filters say.
    StepRule& OnOccurrence(int n);
    // The matched call takes this long (on the caller's thread) before the
    // provider answers.
    StepRule& Taking(std::chrono::milliseconds delay);
    // The matched call first runs action on the caller's thread, outside the
    // provider's lock, so a test can look at its own state at that step.
    StepRule& Running(std::function<void()> action);

    PlatformStep Step() const { return m_step; }
    HRESULT Result() const { return m_result; }
    std::chrono::milliseconds Delay() const { return m_delay; }
    const std::function<void()>& Action() const { return m_action; }
    bool Matches(const PlatformCall& call, int occurrence) const;

private:
    PlatformStep m_step;
    HRESULT m_result;
    bool m_anyClass = true;
    std::string m_className;
    bool m_anyIndex = true;
    int m_index = 0;
    bool m_anyName = true;
    std::string m_propertyName;
    int m_occurrence = 0;  // 0: any
    std::chrono::milliseconds m_delay{0};
    std::function<void()> m_action;
};

class ScriptedProvider final : public kelvo_com::WmiProvider {
public:
    // Takes the number of live BSTRs as its baseline for NothingHeld.
    ScriptedProvider();
    // Puts the live provider back if this one is still installed.
    ~ScriptedProvider() override;

    ScriptedProvider(const ScriptedProvider&) = delete;
    ScriptedProvider& operator=(const ScriptedProvider&) = delete;

    // ---- The classes and their objects ----

    // A new object at the end of the class's results, for chained Set calls.
    // The reference stays valid for the provider's life. Declares the class.
    WmiObjectData& AddObject(const std::string& className);
    // Makes the class known with no objects (a query of it finds nothing).
    // A class neither declared nor given an object is unknown: its query
    // fails with WBEM_E_INVALID_CLASS.
    void DeclareClass(const std::string& className);

    // ---- The registry ----

    // Makes the key exist (a whole path from its root key,
    // "HKEY_LOCAL_MACHINE\\SYSTEM\\..."; its parents are not made). Every
    // other key is missing.
    void AddRegistryKey(const std::string& path);
    // A REG_SZ value of the key, which it makes exist.
    void SetRegistryValue(const std::string& keyPath, const std::string& name, const std::u16string& text);

    // ---- The machine's files and CPUID ----

    // A regular file, a folder or a symbolic link at a path below the
    // machine's root ("proc/self/ns/user"); every other path is absent. A
    // listing gives the scripted entries right below the folder.
    void AddFile(const std::string& path, const std::string& bytes);
    void AddFolder(const std::string& path);
    void AddLink(const std::string& path, const std::string& target);
    // What the kernel tells of the file at an existing path (its file system,
    // inode, mount), for an Identity look and an identifying Read; an entry
    // not given one tells zeros.
    void SetFileIdentity(const std::string& path, const kelvo_com::MachineFileIdentity& identity);
    // A CPUID leaf; the machine has no other (and no CPUID without any).
    void SetCpuidLeaf(uint32_t leaf, const CpuidRegisters& registers);

    // ---- Answers ----

    // The generic form: the calls of `step` that the returned rule matches
    // get `result`. A negative result makes the step fail with no effect;
    // another success code lets it run and is returned instead (see
    // WmiProvider::OnCall). When several rules match a call, the first added
    // wins. Every other call is answered S_OK.
    StepRule& Answer(PlatformStep step, HRESULT result);

    // Every CoInitialize / CoCreateInstance / ConnectServer /
    // CoSetProxyBlanket fails with hr.
    StepRule& FailCoInitialize(HRESULT hr);
    StepRule& FailCoCreateInstance(HRESULT hr);
    StepRule& FailConnectServer(HRESULT hr);
    StepRule& FailProxyBlanket(HRESULT hr);
    // Every query of the class fails with hr.
    StepRule& FailExecQuery(const std::string& className, HRESULT hr);
    // The n-th ExecQuery of all (from 1) fails with hr, whatever its class.
    StepRule& FailExecQueryNumber(int n, HRESULT hr);
    // The k-th Next (from 1) of every query of the class fails with hr.
    StepRule& FailNext(const std::string& className, int k, HRESULT hr);
    // Get of the property on every object of the class fails with hr; add
    // .AtIndex(n) for the n-th object only (from 0).
    StepRule& FailGet(const std::string& className, const std::string& propertyName, HRESULT hr);

    // A service that hangs (see WmiProvider::OnCall): every ConnectServer, or
    // the k-th Next of every query of the class, answers only after any
    // finite wait its caller gives, and at once to a caller that waits
    // without limit.
    StepRule& StallConnectServer();
    StepRule& StallNext(const std::string& className, int k);

    // ---- The record ----

    // Every call seen, in order, with its arguments as wmi_provider.h writes
    // them (calls that were made to fail included).
    std::vector<PlatformCall> Calls() const;
    std::vector<PlatformCall> CallsOf(PlatformStep step) const;
    int CountOf(PlatformStep step) const;
    int UninitializeCount() const { return CountOf(PlatformStep::CoUninitialize); }
    // Every reference event, in order.
    std::vector<ReferenceEvent> References() const;

    // Calls and reference events in one order, one line each, to read when a
    // test fails or to check the order of steps and releases:
    //   "CoInitialize(null)"
    //   "ExecQuery(WQL, select * from Win32_Processor, 0x20, null) on Win32_Processor"
    //   "Next(-1, 1) on Win32_Processor #2"        (the 2nd Next of its enumerator)
    //   "Get(ProcessorId, 0x0) on Win32_Processor #0 -> 0x80041002"   (answer when not S_OK)
    //   "IWbemServices#1 +1 = 1", "IWbemServices#1 -1 = 0"
    // Objects are numbered per kind from 1 in the order they were made.
    std::vector<std::string> Journal() const;
    std::string JournalText() const;  // the lines joined with '\n'

    // Every object's references taken and released sum to zero, and no
    // stand-in object is alive (kelvo_com::LiveObjectCount() == 0).
    ::testing::AssertionResult ReferencesBalanced() const;
    // ReferencesBalanced, and the BSTRs and CNG handles alive are as many as
    // when the provider was made: nothing the code under test took is still
    // held.
    ::testing::AssertionResult NothingHeld() const;

    // Forgets the record (calls, occurrences, references, journal); objects
    // and answers stay.
    void ClearRecord();

    // ---- kelvo_com::WmiProvider ----
    HRESULT QueryClass(const std::string& className, std::vector<WmiObjectData>* objects) override;
    HRESULT OnCall(const PlatformCall& call) override;
    void OnReference(const ReferenceEvent& event) override;
    std::optional<CpuidRegisters> Cpuid(uint32_t leaf) override;
    kelvo_com::MachineFileAnswer LookAtFile(const kelvo_com::MachineFileRequest& request) override;
    LONG OpenRegistryKey(const std::string& path) override;
    LONG ReadRegistryValue(const std::string& keyPath, const std::string& name,
                           kelvo_com::RegistryValue* value) override;

private:
    struct ScriptedClass {
        std::string name;
        std::deque<WmiObjectData> objects;
    };
    struct ObjectTally {
        std::string label;
        int sum = 0;
    };

    ScriptedClass& ClassLocked(const std::string& className);
    const ScriptedClass* FindClassLocked(const std::string& className) const;

    mutable std::mutex m_mutex;
    std::deque<ScriptedClass> m_classes;
    struct ScriptedKey {
        std::string path;
        std::vector<std::pair<std::string, std::u16string>> values;
    };
    ScriptedKey* FindKeyLocked(const std::string& path);
    std::deque<ScriptedKey> m_keys;
    enum class EntryKind { File, Folder, Link };
    struct ScriptedEntry {
        EntryKind kind;
        std::string bytes;  // a file's bytes, a link's target
        kelvo_com::MachineFileIdentity identity;
    };
    std::map<std::string, ScriptedEntry> m_entries;
    std::map<uint32_t, CpuidRegisters> m_cpuid;
    std::deque<StepRule> m_rules;
    std::vector<PlatformCall> m_calls;
    std::map<PlatformStep, int> m_occurrences;
    std::vector<ReferenceEvent> m_references;
    std::vector<std::string> m_journal;
    std::map<const void*, std::string> m_liveLabels;  // objects alive now
    std::map<std::string, int> m_madeOfKind;
    std::vector<ObjectTally> m_tallies;
    std::map<std::string, size_t> m_tallyOfLabel;
    bool m_recordLost = false;
    long m_stringBaseline;
    long m_cngHandleBaseline;
};

// Installs a provider for one scope and puts back the one that was in place
// when the scope ends, so each test leaves the live provider installed.
class ScopedProviderInstall {
public:
    explicit ScopedProviderInstall(kelvo_com::WmiProvider& provider);
    ~ScopedProviderInstall();

    ScopedProviderInstall(const ScopedProviderInstall&) = delete;
    ScopedProviderInstall& operator=(const ScopedProviderInstall&) = delete;

private:
    kelvo_com::WmiProvider* m_previous;
};

// "0x80041002" for an HRESULT, for messages.
std::string HresultText(HRESULT hr);

}  // namespace kelvo_test
