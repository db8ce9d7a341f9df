// kelvo-id: prints the identity of the machine it runs on.
#include <cstdio>
#include <cstring>
#include <vector>

#include "exports/kelvo.h"

namespace {

// Big enough for the MAC list of any machine: 17 characters and a
// separator of 3 for each of thousands of adapters.
constexpr size_t kMacBufferSize = 64 * 1024;

void PrintUsage(FILE* out) {
    std::fputs(
        "usage: kelvo-id [--help]\n"
        "Prints the MAC addresses of this machine's qualifying network adapters,\n"
        "joined by \";;;\".\n",
        out);
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            PrintUsage(stdout);
            return 0;
        }
        std::fprintf(stderr, "kelvo-id: unknown option '%s'\n", argv[i]);
        PrintUsage(stderr);
        return 2;
    }

    std::vector<char> macList(kMacBufferSize, '\0');
    if (!GetMacID(macList.data())) {
        std::fputs("kelvo-id: could not open a WMI connection on this thread\n", stderr);
        return 1;
    }
    std::printf("%s\n", macList.data());
    return 0;
}
