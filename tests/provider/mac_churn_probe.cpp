// Calls GetMacIDBuf and GetMacID again and again where adapters come and go,
// and sorts each answer by whether such a set of adapters can have existed
// at one instant: "S" is always there, and "A" or "B" (or both) beside it.
// Prints "<possible> <impossible> <failed>" and, for the first impossible
// answer, the text. The churn test runs it in a network namespace of its own.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "exports/kelvo.h"

namespace {

std::set<std::string> Addresses(const std::string& list) {
    std::set<std::string> addresses;
    std::size_t at = 0;
    while (at <= list.size() && !list.empty()) {
        const std::size_t end = list.find(";;;", at);
        addresses.insert(list.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 3;
    }
    return addresses;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: mac_churn_probe CALLS S A B\n");
        return 2;
    }
    const int calls = std::atoi(argv[1]);
    const std::string steady = argv[2], a = argv[3], b = argv[4];
    const std::set<std::set<std::string>> possible = {{steady, a}, {steady, b}, {steady, a, b}};
    int seenPossible = 0, seenImpossible = 0, failed = 0;
    std::string firstImpossible;
    std::vector<char> buffer(1 << 16);
    for (int i = 0; i < calls; ++i) {
        std::string text;
        if (i % 2 == 0) {
            KELVO_SIZE size = static_cast<KELVO_SIZE>(buffer.size());
            if (GetMacIDBuf(buffer.data(), &size) != KELVO_OK) {
                ++failed;
                continue;
            }
            text.assign(buffer.data(), size);
        } else {
            if (GetMacID(buffer.data()) != 1) {
                ++failed;
                continue;
            }
            text = buffer.data();
        }
        if (possible.count(Addresses(text)) != 0) {
            ++seenPossible;
        } else {
            if (seenImpossible++ == 0) firstImpossible = text;
        }
    }
    std::printf("%d %d %d\n%s\n", seenPossible, seenImpossible, failed, firstImpossible.c_str());
    return 0;
}
