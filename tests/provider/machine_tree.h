// A small machine tree in a temporary folder of its own, removed again when
// the test ends: the files and links the provider reads under its root.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/wmi_provider.h"
#include "platform/provider/cpuid_source.h"

namespace kelvo_test {

class MachineTree {
public:
    MachineTree();
    ~MachineTree();
    MachineTree(const MachineTree&) = delete;
    MachineTree& operator=(const MachineTree&) = delete;

    const std::string& Root() const { return m_root; }

    // Writes a file (making its folders) with exactly these bytes.
    void File(const std::string& relative, const std::string& bytes);
    void Folder(const std::string& relative);
    // A symbolic link at relative whose target is taken as written, like the
    // relative links of sysfs ("../../devices/...").
    void Link(const std::string& relative, const std::string& target);
    // A named pipe: reading it would wait for ever.
    void Fifo(const std::string& relative);
    void Remove(const std::string& relative);

private:
    std::string m_root;
};

// A processor that answers these CPUID leaves and has no other.
kelvo_com::CpuidSource FixedCpuid(std::map<uint32_t, CpuidRegisters> leaves);
// Leaf 1 alone, with these registers (as ProcessorId shows EDX and EAX).
kelvo_com::CpuidSource FixedLeaf1(uint32_t eax, uint32_t edx);
// A processor without CPUID.
kelvo_com::CpuidSource NoCpuid();

// The objects of a class as MachineProvider(root, cpuid) gives them; fails the
// test when the query does not succeed.
std::vector<kelvo_com::WmiObjectData> QueryObjects(const std::string& root, const std::string& className,
                                                   kelvo_com::CpuidSource cpuid = nullptr);

// A property as text, to compare in one step: a string as its UTF-8 text,
// "I4 <n>", "TRUE"/"FALSE" for VT_BOOL, "(null)", "(absent)" when the
// object has no such property, and "(read failed)" for a value worked out
// when read whose fact could not be read (MachineReadFailure).
std::string Show(const kelvo_com::WmiObjectData& object, const std::string& name);

// The names of the object's properties, in order.
std::vector<std::string> PropertyNames(const kelvo_com::WmiObjectData& object);

// One property of every object, shown as above.
std::vector<std::string> ShowAll(const std::vector<kelvo_com::WmiObjectData>& objects, const std::string& name);

}  // namespace kelvo_test
