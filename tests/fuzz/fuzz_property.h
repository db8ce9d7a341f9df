// What a fuzz target does when a property it checks does not hold: it says
// which, and aborts, so that libFuzzer keeps the input as a finding.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace kelvo_fuzz {

inline void RequireProperty(bool bHolds, const char* pszProperty) {
    if (bHolds) return;
    std::fprintf(stderr, "property broken: %s\n", pszProperty);
    std::abort();
}

}  // namespace kelvo_fuzz
