// Runs a piece of a test in a child process whose rights or limits the
// test cannot give its own: as the unprivileged user "nobody" (root reads
// any file whatever its mode), or with no descriptor left to open. The
// child's answer is a small number.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace kelvo_test {

enum class ChildSetting {
    AsNobody,         // every right of root given up first
    NoFreeDescriptor, // the descriptor limit at the descriptors open now;
                      // the body runs once before, with descriptors free
};

// The number (0 to 99) body returns in a child set up so; nothing, with the
// reason, when the child could not be set up or did not end by itself.
std::optional<int> RunInChild(ChildSetting setting, const std::function<int()>& body, std::string* reason);

}  // namespace kelvo_test
