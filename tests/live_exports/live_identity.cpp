/*
 * Calls the four legacy exports once each through their C++ signatures and keeps results and texts
 * as owned strings, so two such snapshots can be compared field by field and a mismatch printed.
 * Failed calls are recorded like successful ones; judging the results is left to the caller.
 */
#include "tests/live_exports/live_identity.h"

#include <vector>

#include "exports/kelvo_cstring.h"

namespace kelvo_test {

namespace {

// Big enough for any machine's MAC list; the exports take no size.
constexpr size_t kBufferSize = 64 * 1024;

// Zero-filled on construction, so an output the export leaves untouched reads back as an empty
// string.
struct CallerBuffers {
    std::vector<char> bytes[3] = {std::vector<char>(kBufferSize, '\0'), std::vector<char>(kBufferSize, '\0'),
                                  std::vector<char>(kBufferSize, '\0')};

    char* operator[](size_t i) { return bytes[i].data(); }
    // Each copy stops at the first NUL, so bytes an export wrote after its terminator are not
    // compared.
    void CopyTo(std::string (&texts)[3]) const {
        for (size_t i = 0; i < 3; ++i) texts[i] = bytes[i].data();
    }
};

}  // namespace

bool LiveIdentity::operator==(const LiveIdentity& other) const {
    for (size_t i = 0; i < 4; ++i) {
        if (results[i] != other.results[i]) return false;
    }
    for (size_t i = 0; i < 3; ++i) {
        if (hardwareId[i] != other.hardwareId[i] || hardwareIdA[i] != other.hardwareIdA[i] ||
            hardwareIdAEx[i] != other.hardwareIdAEx[i])
            return false;
    }
    return macList == other.macList;
}

LiveIdentity CallEveryExport() {
    LiveIdentity identity;

    CString strings[3];
    identity.results[0] = GetHardwareID(strings[0], strings[1], strings[2]);
    for (size_t i = 0; i < 3; ++i) identity.hardwareId[i] = strings[i].GetString();

    // Fresh buffers for each export, so text left by one call cannot pass for the answer of the
    // next.
    CallerBuffers a;
    identity.results[1] = GetHardwareIDA(a[0], a[1], a[2]);
    a.CopyTo(identity.hardwareIdA);

    CallerBuffers ex;
    identity.results[2] = GetHardwareIDAEx(ex[0], ex[1], ex[2]);
    ex.CopyTo(identity.hardwareIdAEx);

    std::vector<char> list(kBufferSize, '\0');
    identity.results[3] = GetMacID(list.data());
    identity.macList = list.data();
    return identity;
}

std::string Describe(const LiveIdentity& identity) {
    std::string text;
    // Takes a pointer and a count so that the single MAC list prints like the arrays: result 1
    // with texts a, b, c gives "GetHardwareIDA -> 1 [a] [b] [c]", and an empty text shows as [].
    auto line = [&](const char* pszName, int nResult, const std::string* texts, size_t nTexts) {
        text += std::string(pszName) + " -> " + std::to_string(nResult);
        for (size_t i = 0; i < nTexts; ++i) text += " [" + texts[i] + "]";
        text += '\n';
    };
    line("GetHardwareID", identity.results[0], identity.hardwareId, 3);
    line("GetHardwareIDA", identity.results[1], identity.hardwareIdA, 3);
    line("GetHardwareIDAEx", identity.results[2], identity.hardwareIdAEx, 3);
    line("GetMacID", identity.results[3], &identity.macList, 1);
    return text;
}

}  // namespace kelvo_test
