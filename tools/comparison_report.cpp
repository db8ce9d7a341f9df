#include "tools/comparison_report.h"

#include "exports/kelvo.h"
#include "tools/identity_report.h"

namespace kelvo_id {

namespace {

// The parts a comparison shows, in text order.
struct PartName {
    char tag;
    unsigned bit;
    const char* name;
    bool identifying;  // the OS part only outside containers
};

const PartName kParts[] = {
    {'m', KELVO_PART_MAC, "universal MACs", true},  {'l', KELVO_PART_LOCAL_MAC, "local MACs", false},
    {'p', KELVO_PART_PROCESSOR, "processor", false}, {'d', KELVO_PART_DISK, "disk serial", true},
    {'s', KELVO_PART_SYSTEM, "system UUID", true},   {'o', KELVO_PART_OS, "OS machine id", true},
};

// Whether the text has a part with this tag (";t=").
bool HasPart(const std::string& text, char tag) {
    return text.find(std::string(";") + tag + "=") != std::string::npos;
}

// The flags of a text: what follows ";f=".
std::string FlagsOf(const std::string& text) {
    const std::size_t at = text.find(";f=");
    if (at == std::string::npos) return std::string();
    return text.substr(at + 3, text.find(';', at + 3) - (at + 3));
}

const char* StateOf(const Comparison& comparison, const PartName& part) {
    if ((comparison.matched & part.bit) != 0) return "matches";
    if ((comparison.present & part.bit) != 0) return "differs";
    return HasPart(comparison.stored, part.tag) ? "only in the stored text" : "only now";
}

// The tags of the parts whose bits are set, joined by blanks.
std::string Tags(unsigned bits) {
    std::string tags;
    for (const PartName& part : kParts) {
        if ((bits & part.bit) == 0) continue;
        if (!tags.empty()) tags += ' ';
        tags += part.tag;
    }
    return tags;
}

int CountBits(unsigned bits) {
    int n = 0;
    for (; bits != 0; bits &= bits - 1) ++n;
    return n;
}

const char* VerdictName(int verdict) {
    switch (verdict) {
        case KELVO_VERDICT_SAME: return "same";
        case KELVO_VERDICT_UNSURE: return "unsure";
        default: return "other";
    }
}

// The step of the rule that gave the verdict, in words.
std::string RuleOf(const Comparison& comparison, bool inContainer, bool inUserNamespace) {
    unsigned identifying = 0;
    for (const PartName& part : kParts) {
        if (part.identifying && !(part.tag == 'o' && inContainer)) identifying |= part.bit;
    }
    const unsigned matchedIdentifying = comparison.matched & identifying;
    const unsigned matchedConfirming = comparison.matched & ~identifying;
    const auto parts = [](unsigned bits, const char* kind) {
        const int n = CountBits(bits);
        return std::to_string(n) + " " + kind + (n == 1 ? " part" : " parts") + (bits != 0 ? " (" + Tags(bits) + ")" : "");
    };
    const unsigned system = KELVO_PART_SYSTEM;
    if ((comparison.present & system) != 0 && (comparison.matched & system) == 0) return "the system UUIDs differ";
    const std::string identifyingText = parts(matchedIdentifying, "identifying");
    const bool one = CountBits(matchedIdentifying) == 1;
    switch (comparison.verdict) {
        case KELVO_VERDICT_SAME: return identifyingText + " match";
        case KELVO_VERDICT_UNSURE:
            if (!one && matchedIdentifying != 0 && inUserNamespace) {
                return identifyingText + " match, but a text was read in a user namespace";
            }
            if (one) return identifyingText + " matches";
            return "no identifying part matches; " + parts(matchedConfirming, "confirming") + " do";
        default:
            return "no identifying part matches, and fewer than two confirming parts do";
    }
}

}  // namespace

std::string FormatComparison(const Comparison& comparison, bool json) {
    const std::string storedFlags = FlagsOf(comparison.stored);
    const std::string currentFlags = FlagsOf(comparison.current);
    const bool inContainer = (storedFlags + currentFlags).find('c') != std::string::npos;
    const bool inUserNamespace = (storedFlags + currentFlags).find('u') != std::string::npos;
    const std::string rule = RuleOf(comparison, inContainer, inUserNamespace);
    std::string text;
    if (json) {
        text = "{\"parts\": {";
        bool first = true;
        for (const PartName& part : kParts) {
            if (!HasPart(comparison.stored, part.tag) && !HasPart(comparison.current, part.tag)) continue;
            text += std::string(first ? "" : ", ") + "\"" + part.tag + "\": " + JsonString(StateOf(comparison, part));
            first = false;
        }
        return text + "}, \"storedFlags\": " + JsonString(storedFlags) + ", \"currentFlags\": " +
               JsonString(currentFlags) + ", \"verdict\": " + JsonString(VerdictName(comparison.verdict)) +
               ", \"rule\": " + JsonString(rule) + "}\n";
    }
    for (const PartName& part : kParts) {
        if (!HasPart(comparison.stored, part.tag) && !HasPart(comparison.current, part.tag)) continue;
        text += std::string(1, part.tag) + " " + part.name + ": " + StateOf(comparison, part) + "\n";
    }
    if (!storedFlags.empty() || !currentFlags.empty()) {
        text += "flags: " + (storedFlags.empty() ? std::string("none") : storedFlags) + " stored, " +
                (currentFlags.empty() ? std::string("none") : currentFlags) + " now\n";
    }
    return text + "verdict: " + VerdictName(comparison.verdict) + " (" + rule + ")\n";
}

}  // namespace kelvo_id
