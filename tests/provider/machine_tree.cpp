#include "tests/provider/machine_tree.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/com/wbem_interfaces.h"
#include "platform/provider/machine_provider.h"

namespace kelvo_test {

namespace fs = std::filesystem;

namespace {

std::string Utf8(const std::u16string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair and steps past its second half: D83D DE00 gives 0x10000 +
            // (0x3D << 10) + 0x200 = 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
        }
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            // U+FFFD, for example, becomes EF BF BD.
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

// Widens char by char without decoding, so it holds for ASCII alone.
std::u16string Utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace

MachineTree::MachineTree() {
    const char* base = getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp replaces the six X's in place, so the pattern has
    // to be a writable string.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kelvo-machine-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    m_root = pattern;
}

MachineTree::~MachineTree() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
}

void MachineTree::File(const std::string& relative, const std::string& bytes) {
    // The path must not start with a slash: joining an absolute path would drop m_root and write
    // outside the tree.
    const fs::path path = fs::path(m_root) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void MachineTree::Folder(const std::string& relative) { fs::create_directories(fs::path(m_root) / relative); }

void MachineTree::Link(const std::string& relative, const std::string& target) {
    const fs::path path = fs::path(m_root) / relative;
    fs::create_directories(path.parent_path());
    fs::create_symlink(target, path);
}

void MachineTree::Fifo(const std::string& relative) {
    const fs::path path = fs::path(m_root) / relative;
    fs::create_directories(path.parent_path());
    if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("cannot make a fifo");
}

// Takes a folder with its contents, but a link without its target; a path that does not exist is
// no error.
void MachineTree::Remove(const std::string& relative) { fs::remove_all(fs::path(m_root) / relative); }

kelvo_com::CpuidSource FixedCpuid(std::map<uint32_t, CpuidRegisters> leaves) {
    // The lambda owns the map, so the source stays usable after the caller's map is gone. A leaf
    // not listed gives nullopt, which differs from a leaf of zeros.
    return [leaves = std::move(leaves)](uint32_t leaf) -> std::optional<CpuidRegisters> {
        const auto found = leaves.find(leaf);
        if (found == leaves.end()) return std::nullopt;
        return found->second;
    };
}

kelvo_com::CpuidSource FixedLeaf1(uint32_t eax, uint32_t edx) {
    CpuidRegisters leaf;
    leaf.eax = eax;
    leaf.edx = edx;
    return FixedCpuid({{kCpuidLeafVersion, leaf}});
}

kelvo_com::CpuidSource NoCpuid() {
    return [](uint32_t) { return std::optional<CpuidRegisters>(); };
}

std::vector<kelvo_com::WmiObjectData> QueryObjects(const std::string& root, const std::string& className,
                                                   kelvo_com::CpuidSource cpuid) {
    // Without a source given, results do not depend on the processor running the test.
    if (!cpuid) cpuid = NoCpuid();
    kelvo_com::MachineProvider provider(root, std::move(cpuid));
    std::vector<kelvo_com::WmiObjectData> objects;
    const HRESULT hr = provider.QueryClass(className, &objects);
    // Does not stop the test, so callers check the size before they index the list.
    EXPECT_EQ(hr, WBEM_S_NO_ERROR) << className;
    return objects;
}

namespace {

std::string ShowValue(const kelvo_com::WmiObjectData& object, const std::string& name) {
    const kelvo_com::WmiValue* value = object.Find(Utf16(name));
    if (value == nullptr) return "(absent)";
    switch (value->type) {
        case VT_NULL: return "(null)";
        case VT_BSTR: return Utf8(value->text);
        case VT_I4: return "I4 " + std::to_string(value->number);
        case VT_BOOL: return value->flag ? "TRUE" : "FALSE";
        default: return "(type " + std::to_string(value->type) + ")";
    }
}

}  // namespace

std::string Show(const kelvo_com::WmiObjectData& object, const std::string& name) {
    try {
        return ShowValue(object, name);
    } catch (const kelvo_com::MachineReadFailure&) {
        return "(read failed)";
    }
}

std::vector<std::string> PropertyNames(const kelvo_com::WmiObjectData& object) {
    std::vector<std::string> names;
    for (const auto& property : object.properties) names.push_back(property.first);
    return names;
}

std::vector<std::string> ShowAll(const std::vector<kelvo_com::WmiObjectData>& objects, const std::string& name) {
    std::vector<std::string> shown;
    // Objects lacking the property still add "(absent)", so positions match those in objects.
    for (const auto& object : objects) shown.push_back(Show(object, name));
    return shown;
}

}  // namespace kelvo_test
