// The rule's table of changes: fingerprints of a machine before and after
// what happens to machines, made with the library's text and compared
// through KelvoCompareFingerprints, with the parts present and matched and
// the verdict for each (the table of the README's section on fingerprints).
#include <gtest/gtest.h>

#include <string>

#include "exports/kelvo.h"
#include "fingerprint/fingerprint_text.h"
#include "tests/fingerprint/fingerprint_hashes.h"

namespace {

constexpr unsigned M = KELVO_PART_MAC, L = KELVO_PART_LOCAL_MAC, P = KELVO_PART_PROCESSOR, D = KELVO_PART_DISK,
                   S = KELVO_PART_SYSTEM, O = KELVO_PART_OS;
constexpr int kSame = KELVO_VERDICT_SAME, kUnsure = KELVO_VERDICT_UNSURE, kOther = KELVO_VERDICT_OTHER;

const char kKey[] = "licence server key";
const char kOtherKey[] = "another application's key";

// A workstation: a universal address, a disk with its serial, a system UUID.
const MachineFacts kPc = {"00:1B:21:3A:4F:5C", "BFEBFBFF000906EA", "S3Z9NB0K123456X",
                          "4C4C4544-0042-3510-8052-B4C04F4E4E32", "3d1219c7c4c5404aaa1f6d2a48adfda4", false, false};
// A virtual machine: a locally administered address, a disk without serial.
const MachineFacts kGuest = {"52:54:00:12:34:56", "178BFBFD00A00F11", "", "6A1F2C3E-4B5D-4E6F-8A7B-9C0D1E2F3A4B",
                             "8c1f0e4a2b3d4c5e9f8a7b6c5d4e3f20", false, false};
// A container on the workstation: the engine's address, the host's disk and
// system UUID, the image's OS id.
const MachineFacts kContainer = {"02:42:AC:11:00:02", "BFEBFBFF000906EA", "S3Z9NB0K123456X",
                                 "4C4C4544-0042-3510-8052-B4C04F4E4E32", "7d5b3e1f9a2c4b6d8e0f1a3c5e7b9d20", true,
                                 false};

// Takes the facts by value, so the base machine stays as it was and calls can be nested to change
// two fields. The member pointer selects the field.
MachineFacts With(MachineFacts facts, std::string MachineFacts::*field, const char* value) {
    facts.*field = value;
    return facts;
}

MachineFacts InUserNamespace(MachineFacts facts) {
    facts.inUserNamespace = true;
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

struct Change {
    const char* name;
    MachineFacts before;
    MachineFacts after;
    unsigned present;
    unsigned matched;
    int verdict;
};

TEST(FingerprintRuleTest, TableOfChanges) {
    const MachineFacts kPcNoUuid = With(kPc, &MachineFacts::systemUuid, "");
    const MachineFacts kPcTwoNics = With(kPc, &MachineFacts::macList, "00:1B:21:3A:4F:5C;;;A8:A1:59:00:00:01");
    const MachineFacts kGuestNoUuid = With(kGuest, &MachineFacts::systemUuid, "");
    const MachineFacts kContainerNoUuid = With(kContainer, &MachineFacts::systemUuid, "");
    const char* kNewOs = "9f0a64e1b2c34d5e8f7a6b5c4d3e2f10";
    const Change kChanges[] = {
        {"nothing", kPc, kPc, M | P | D | S | O, M | P | D | S | O, kSame},
        {"an adapter added", kPc, kPcTwoNics, M | P | D | S | O, M | P | D | S | O, kSame},
        {"an adapter replaced", kPcTwoNics,
         With(kPc, &MachineFacts::macList, "00:1B:21:3A:4F:5C;;;00:E0:4C:68:00:01"), M | P | D | S | O,
         M | P | D | S | O, kSame},
        {"every adapter replaced", kPc, With(kPc, &MachineFacts::macList, "00:E0:4C:68:00:01"), M | P | D | S | O,
         P | D | S | O, kSame},
        {"the disk swapped", kPc, With(kPc, &MachineFacts::diskSerial, "WD-WCC7K7654321"), M | P | D | S | O,
         M | P | S | O, kSame},
        {"the OS reinstalled", kPc, With(kPc, &MachineFacts::machineId, kNewOs), M | P | D | S | O, M | P | D | S,
         kSame},
        {"the disk and the OS replaced", kPc,
         With(With(kPc, &MachineFacts::diskSerial, "WD-WCC7K7654321"), &MachineFacts::machineId, kNewOs),
         M | P | D | S | O, M | P | S, kSame},
        {"the disk and the OS replaced, no system UUID (not root)", kPcNoUuid,
         With(With(kPcNoUuid, &MachineFacts::diskSerial, "WD-WCC7K7654321"), &MachineFacts::machineId, kNewOs),
         M | P | D | O, M | P, kUnsure},
        {"identical hardware elsewhere",
         kPc,
         {"00:1B:21:3A:4F:77", kPc.processorId, "S3Z9NB0K999999X", "4C4C4544-0042-3510-8052-C7C04F4E4E32",
          "0c2b1f9e8d7a4b6c9e5f3a2d1c0b9a88", false, false},
         M | P | D | S | O,
         P,
         kOther},
        {"a clone given a new system UUID", kGuest,
         With(With(kGuest, &MachineFacts::macList, "52:54:00:AB:CD:EF"), &MachineFacts::systemUuid,
              "5B2E1D4F-3C6A-4B8E-9D7F-0A1B2C3D4E5F"),
         L | P | S | O, P | O, kOther},
        {"a clone, no system UUID readable, a new MAC", kGuestNoUuid,
         With(kGuestNoUuid, &MachineFacts::macList, "52:54:00:AB:CD:EF"), L | P | O, P | O, kUnsure},
        // Nothing tells it from the machine it was cloned from.
        {"a clone that kept its system UUID and MAC", kGuest, kGuest, L | P | S | O, L | P | S | O, kSame},
        {"a container on the same host, its disk and system UUID readable", kContainer,
         With(kContainer, &MachineFacts::macList, "02:42:AC:11:00:03"), L | P | D | S | O, P | D | S | O, kSame},
        // A container's OS id is its image's: only the host's disk proves
        // anything, and one identifying part is not enough.
        {"a container, nothing changed, no universal MAC and no system UUID", kContainerNoUuid, kContainerNoUuid,
         L | P | D | O, L | P | D | O, kUnsure},
        {"the same image in containers on two hosts",
         kContainerNoUuid,
         {"02:42:AC:11:00:02", kContainer.processorId, "WD-WCC7K0000042", "", kContainer.machineId, true, false},
         L | P | D | O,
         L | P | O,
         kUnsure},
        {"an unprivileged user namespace rebuilding a stored machine", kPc, InUserNamespace(kPc), M | P | D | S | O,
         M | P | D | S | O, kUnsure},
        {"a guest with only a local MAC, after an OS reinstall", kGuestNoUuid,
         With(kGuestNoUuid, &MachineFacts::machineId, kNewOs), L | P | O, L | P, kUnsure},
        {"only the processor matching", With(kGuestNoUuid, &MachineFacts::macList, ""),
         {"", kGuest.processorId, "", "", "", false, false}, P, P, kOther},
        {"nothing but the key check", {}, {}, 0, 0, kOther},
    };
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.name);
        const std::string stored = Fingerprint(change.before);
        const std::string current = Fingerprint(change.after);
        unsigned present = 0, matched = 0;
        int verdict = -1;
        ASSERT_EQ(KELVO_OK, KelvoCompareFingerprints(stored.c_str(), current.c_str(), &present, &matched, &verdict));
        EXPECT_EQ(change.present, present);
        EXPECT_EQ(change.matched, matched);
        EXPECT_EQ(change.verdict, verdict);
        // The comparison is symmetric.
        ASSERT_EQ(KELVO_OK, KelvoCompareFingerprints(current.c_str(), stored.c_str(), &present, &matched, &verdict));
        EXPECT_EQ(change.matched, matched);
        EXPECT_EQ(change.verdict, verdict);
    }
}

TEST(FingerprintRuleTest, AnotherKeyIsAKeyMismatch) {
    const std::string stored = Fingerprint(kPc);
    const std::string current = Fingerprint(kPc, kOtherKey);
    unsigned present = 0, matched = 0;
    int verdict = -1;
    EXPECT_EQ(KELVO_E_KEY_MISMATCH,
              KelvoCompareFingerprints(stored.c_str(), current.c_str(), &present, &matched, &verdict));
}

// A MAC part matches on any one shared hash, wherever it sits in either
// list: the walk over both lists must not stop early. Each list is its own
// part: a universal hash never matches a local one.
TEST(FingerprintRuleTest, MacListsMatchOnAnySharedHash) {
    const std::string k = std::string("kelvo2;k=") + fingerprint_test::kKeyCheck;
    const std::string a = k + ";m=AAAAAAAAAAAAAAAAAAAAAA,BBBBBBBBBBBBBBBBBBBBBA,ZZZZZZZZZZZZZZZZZZZZZQ";
    const struct {
        std::string other;
        unsigned present;
        unsigned matched;
    } kLists[] = {
        {k + ";m=ZZZZZZZZZZZZZZZZZZZZZQ", M, M},
        {k + ";m=AAAAAAAAAAAAAAAAAAAAAA", M, M},
        {k + ";m=AAAAAAAAAAAAAAAAAAAAAQ,BBBBBBBBBBBBBBBBBBBBBA", M, M},
        {k + ";m=AAAAAAAAAAAAAAAAAAAAAQ,CCCCCCCCCCCCCCCCCCCCCA,zzzzzzzzzzzzzzzzzzzzzw", M, 0},
        {k + ";m=-AAAAAAAAAAAAAAAAAAAAA,_AAAAAAAAAAAAAAAAAAAAA", M, 0},
        {k + ";l=AAAAAAAAAAAAAAAAAAAAAA,ZZZZZZZZZZZZZZZZZZZZZQ", 0, 0},
    };
    for (const auto& list : kLists) {
        SCOPED_TRACE(list.other);
        unsigned present = 0, matched = 0;
        int verdict = -1;
        ASSERT_EQ(KELVO_OK, KelvoCompareFingerprints(a.c_str(), list.other.c_str(), &present, &matched, &verdict));
        EXPECT_EQ(list.present, present);
        EXPECT_EQ(list.matched, matched);
        EXPECT_EQ(list.matched != 0 ? kUnsure : kOther, verdict) << "one identifying part";
    }
}

}  // namespace
