// The rule's table of changes: fingerprints of a machine before and after
// what happens to machines, made with the library's text and compared
// through KelvoCompareFingerprints, with the parts present and matched and
// the verdict for each (the table of kelvo.h).
#include <gtest/gtest.h>

#include <string>

#include "exports/kelvo.h"
#include "fingerprint/fingerprint_text.h"

namespace {

// Unsigned one-letter names keep the masks in the table short and of the same type as the outputs
// they are compared with.
constexpr unsigned M = KELVO_PART_MAC, P = KELVO_PART_PROCESSOR, D = KELVO_PART_DISK, S = KELVO_PART_SYSTEM,
                   O = KELVO_PART_OS;

const char kKey[] = "licence server key";
const char kOtherKey[] = "another application's key";

// The fields are set by position: MAC list, processor, disk, system UUID, OS id. The last two must
// be well formed, or PartValues drops them and their bits disappear from the present mask.
const MachineFacts kWorkstation = {"02:FC:00:00:00:01;;;52:54:00:12:34:56", "178BFBFD00A00F11",
                                   "SCSI\\DISK&VEN_&PROD_SAMSUNG_SSD_870\\4&2A5C3D1&0&000000",
                                   "4C4C4544-0042-3510-8052-B4C04F4E4E32", "3d1219c7c4c5404aaa1f6d2a48adfda4"};

// Takes the facts by value, so the base machine stays as it was and calls can be nested to change
// two fields. The member pointer selects the field.
MachineFacts With(MachineFacts facts, std::string MachineFacts::*field, const char* value) {
    facts.*field = value;
    return facts;
}

// Hashes the facts under the key's characters without the closing NUL, with a new hasher for each
// call. The checks are EXPECT because ASSERT can only be used in a function returning void.
std::string Fingerprint(const MachineFacts& facts, const char* key = kKey) {
    CPartHasher hasher;
    EXPECT_EQ(kCngSuccess, hasher.Open(key, std::char_traits<char>::length(key)));
    std::string text;
    EXPECT_EQ(kCngSuccess, FingerprintText(hasher, PartValues(facts), &text));
    return text;
}

// One row: the machine before and after, and what the comparison must report. afterKey applies to
// the second fingerprint only; the first is made with kKey. present holds the parts that both
// fingerprints have, not those of either one.
struct Change {
    const char* name;
    MachineFacts before;
    MachineFacts after;
    const char* afterKey;
    unsigned present;
    unsigned matched;
    int same;
};

TEST(FingerprintRuleTest, TableOfChanges) {
    // An empty UUID counts as absent, so S leaves the present mask instead of counting as a
    // mismatch.
    const MachineFacts kNoUuid = With(kWorkstation, &MachineFacts::systemUuid, "");
    // With a single address, changing it loses the M match. kWorkstation has two, so replacing one
    // still leaves a shared hash and M stays matched.
    const MachineFacts kOneNic = With(kWorkstation, &MachineFacts::macList, "02:FC:00:00:00:01");
    const MachineFacts kMacAndProcessor = {"02:FC:00:00:00:01", "178BFBFD00A00F11", "", "", ""};
    const MachineFacts kMacOnly = {"02:FC:00:00:00:01", "", "", "", ""};
    const MachineFacts kNothing = {"", "", "", "", ""};
    // The rows pin the verdict's limits. Three matches of five present give 1 and two of five give
    // 0; two of four, exactly half, give 0, while two of two give 1. A single match is not enough
    // even when it is the only part present: one of one gives 0. Under another key all five parts
    // are present but none match, since the hashes depend on the key.
    const Change kChanges[] = {
        {"nothing", kWorkstation, kWorkstation, kKey, M | P | D | S | O, M | P | D | S | O, 1},
        {"an adapter replaced", kWorkstation,
         With(kWorkstation, &MachineFacts::macList, "02:FC:00:00:00:01;;;00:1B:21:AA:BB:CC"), kKey, M | P | D | S | O,
         M | P | D | S | O, 1},
        {"an adapter added", kWorkstation,
         With(kWorkstation, &MachineFacts::macList, "02:FC:00:00:00:01;;;52:54:00:12:34:56;;;00:1B:21:AA:BB:CC"), kKey,
         M | P | D | S | O, M | P | D | S | O, 1},
        {"the only adapter taken by a bridge with its address", kOneNic, kOneNic, kKey, M | P | D | S | O,
         M | P | D | S | O, 1},
        {"the only adapter taken by a bridge with an address of its own", kOneNic,
         With(kOneNic, &MachineFacts::macList, "52:54:00:9A:BC:DE"), kKey, M | P | D | S | O, P | D | S | O, 1},
        {"the disk swapped (or a USB disk come last)", kWorkstation,
         With(kWorkstation, &MachineFacts::pnpDeviceId, "USBSTOR\\DISK&VEN_SANDISK&PROD_ULTRA&REV_1.00\\4C53000&0"),
         kKey, M | P | D | S | O, M | P | S | O, 1},
        {"the OS reinstalled", kWorkstation,
         With(kWorkstation, &MachineFacts::machineId, "9f0a64e1b2c34d5e8f7a6b5c4d3e2f10"), kKey, M | P | D | S | O,
         M | P | D | S, 1},
        {"the disk and the OS replaced", kWorkstation,
         With(With(kWorkstation, &MachineFacts::pnpDeviceId, "SCSI\\DISK&VEN_&PROD_WDC_WD10\\4&9&0&010000"),
              &MachineFacts::machineId, "9f0a64e1b2c34d5e8f7a6b5c4d3e2f10"),
         kKey, M | P | D | S | O, M | P | S, 1},
        {"the disk and the OS replaced, no system UUID", kNoUuid,
         With(With(kNoUuid, &MachineFacts::pnpDeviceId, "SCSI\\DISK&VEN_&PROD_WDC_WD10\\4&9&0&010000"),
              &MachineFacts::machineId, "9f0a64e1b2c34d5e8f7a6b5c4d3e2f10"),
         kKey, M | P | D | O, M | P, 0},
        {"identical hardware elsewhere",
         kWorkstation,
         {"02:FC:00:00:00:77", kWorkstation.processorId, kWorkstation.pnpDeviceId,
          "4C4C4544-0042-3510-8052-C7C04F4E4E32", "0c2b1f9e8d7a4b6c9e5f3a2d1c0b9a88"},
         kKey,
         M | P | D | S | O,
         P | D,
         0},
        // The disk's identifier is its bus position on Windows and the OS id
        // travels with the image, so a clone passes for the machine.
        {"a clone: the OS image copied to identical hardware",
         kWorkstation,
         {"02:FC:00:00:00:77", kWorkstation.processorId, kWorkstation.pnpDeviceId,
          "4C4C4544-0042-3510-8052-C7C04F4E4E32", kWorkstation.machineId},
         kKey,
         M | P | D | S | O,
         P | D | O,
         1},
        {"another key", kWorkstation, kWorkstation, kOtherKey, M | P | D | S | O, 0, 0},
        {"the system UUID no longer readable (not root)", kWorkstation, kNoUuid, kKey, M | P | D | O, M | P | D | O, 1},
        {"only MAC and processor, both matching", kMacAndProcessor, kMacAndProcessor, kKey, M | P, M | P, 1},
        {"only MAC and processor, the processor changed", kMacAndProcessor,
         With(kMacAndProcessor, &MachineFacts::processorId, "BFEBFBFF000906EA"), kKey, M | P, M, 0},
        {"only the MAC, matching", kMacOnly, kMacOnly, kKey, M, M, 0},
        {"a machine with every part against one with only a MAC", kWorkstation, kMacOnly, kKey, M, M, 0},
        {"no part at all", kNothing, kNothing, kKey, 0, 0, 0},
    };
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.name);
        const std::string stored = Fingerprint(change.before);
        const std::string current = Fingerprint(change.after, change.afterKey);
        unsigned present = 0, matched = 0;
        // Starts at -1, which is no verdict, so a call that returns KELVO_OK without setting it
        // fails the check below.
        int same = -1;
        // ASSERT ends the whole test here, rows after this one included, because the outputs mean
        // nothing unless the call succeeded.
        ASSERT_EQ(KELVO_OK, KelvoCompareFingerprints(stored.c_str(), current.c_str(), &present, &matched, &same));
        EXPECT_EQ(change.present, present);
        EXPECT_EQ(change.matched, matched);
        EXPECT_EQ(change.same, same);
        // The comparison is symmetric.
        ASSERT_EQ(KELVO_OK, KelvoCompareFingerprints(current.c_str(), stored.c_str(), &present, &matched, &same));
        EXPECT_EQ(change.matched, matched);
        EXPECT_EQ(change.same, same);
    }
}

// The MAC part matches on any one shared hash, wherever it sits in either
// list: the walk over both lists must not stop early.
TEST(FingerprintRuleTest, MacListsMatchOnAnySharedHash) {
    // Written by hand, so the hashes must still obey the format: 22 characters, a last character
    // with its low four bits zero (A, Q or w here), and ascending order. Otherwise the call would
    // refuse the text before comparing anything.
    const std::string a = "kelvo1;m=AAAAAAAAAAAAAAAAAAAAAA,BBBBBBBBBBBBBBBBBBBBBA,ZZZZZZZZZZZZZZZZZZZZZQ";
    // The first three rows share the last, first and middle hash of the list above. In the third,
    // the leading hashes differ only in their final character, A against Q, so the walk must pass
    // that near miss to reach the B hash. The last two rows share nothing and must give 0.
    const struct {
        std::string other;
        unsigned matched;
    } kLists[] = {
        {"kelvo1;m=ZZZZZZZZZZZZZZZZZZZZZQ", M},
        {"kelvo1;m=AAAAAAAAAAAAAAAAAAAAAA", M},
        {"kelvo1;m=AAAAAAAAAAAAAAAAAAAAAQ,BBBBBBBBBBBBBBBBBBBBBA", M},
        {"kelvo1;m=AAAAAAAAAAAAAAAAAAAAAQ,CCCCCCCCCCCCCCCCCCCCCA,zzzzzzzzzzzzzzzzzzzzzw", 0},
        {"kelvo1;m=-AAAAAAAAAAAAAAAAAAAAA,_AAAAAAAAAAAAAAAAAAAAA", 0},
    };
    for (const auto& list : kLists) {
        unsigned present = 0, matched = 0;
        int same = -1;
        ASSERT_EQ(KELVO_OK, KelvoCompareFingerprints(a.c_str(), list.other.c_str(), &present, &matched, &same))
            << list.other;
        // Both texts have an m part, so M is present even in the rows where no hash is shared.
        EXPECT_EQ(M, present);
        EXPECT_EQ(list.matched, matched) << list.other;
        // The verdict is 0 in the matching rows as well, since the MAC is the only part and one
        // match does not suffice.
        EXPECT_EQ(0, same);
    }
}

}  // namespace
