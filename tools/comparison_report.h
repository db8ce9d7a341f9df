// How kelvo-id shows a comparison of two fingerprints: a line for each part
// either text has (it matches, it differs, it is only in the stored text,
// only now), then the verdict and the step of the rule that gave it; or the
// same as one JSON object. The texts are read as kelvo.h describes them,
// well-formed ones (the library has taken them already).
#pragma once

#include <string>

namespace kelvo_id {

struct Comparison {
    std::string stored;
    std::string current;
    unsigned present = 0;  // KelvoCompareFingerprints' masks
    unsigned matched = 0;
    int verdict = 0;  // KELVO_VERDICT_
};

std::string FormatComparison(const Comparison& comparison, bool json);

}  // namespace kelvo_id
