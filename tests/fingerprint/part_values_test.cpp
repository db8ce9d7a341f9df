// The value of each part from the texts the machine gives: the MAC list
// split into universal and local addresses, and the disk serial, system
// UUID and OS id rules (their absent cases, trimming and letter case).
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "fingerprint/part_values.h"

namespace {

TEST(PartValuesTest, MacListIsSplitAtItsSeparator) {
    const std::pair<const char*, std::vector<std::string>> kLists[] = {
        {"", {}},
        {"02:FC:00:00:00:01", {"02:FC:00:00:00:01"}},
        {"02:FC:00:00:00:01;;;52:54:00:12:34:56", {"02:FC:00:00:00:01", "52:54:00:12:34:56"}},
        // An empty piece, or one the list ends on, is no address.
        {";;;02:FC:00:00:00:01;;;;;;52:54:00:12:34:56;;;", {"02:FC:00:00:00:01", "52:54:00:12:34:56"}},
        // A ";" that is not three is part of a value.
        {"a;b;;;c;;", {"a;b", "c;;"}},
        {";;;;", {";"}},
    };
    for (const auto& [list, macs] : kLists) {
        EXPECT_EQ(macs, MacListValues(list)) << '"' << list << '"';
    }
}

TEST(PartValuesTest, SystemUuidIsUpperCaseOrAbsent) {
    const std::pair<const char*, const char*> kUuids[] = {
        {"4C4C4544-0042-3510-8052-B4C04F4E4E32", "4C4C4544-0042-3510-8052-B4C04F4E4E32"},
        {"4c4c4544-0042-3510-8052-b4c04f4e4e32", "4C4C4544-0042-3510-8052-B4C04F4E4E32"},
        {" \t4c4c4544-0042-3510-8052-b4c04f4e4e32\r\n", "4C4C4544-0042-3510-8052-B4C04F4E4E32"},
        // Shared by every machine whose firmware was given no UUID: one or
        // two characters repeated, and the placeholders firmware writes.
        {"00000000-0000-0000-0000-000000000000", ""},
        {"FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", ""},
        {"ffffffff-ffff-ffff-ffff-ffffffffffff", ""},
        {"FEFEFEFE-FEFE-FEFE-FEFE-FEFEFEFEFEFE", ""},
        {"fefefefe-fefe-fefe-fefe-fefefefefefe", ""},
        {"03000200-0400-0500-0006-000700080009", ""},
        {"03020100-0504-0706-0809-0a0b0c0d0e0f", ""},
        {"10000000-0000-8000-0040-000000000000", ""},
        // Near those, still a machine's own.
        {"00000000-0000-0000-0000-000000000001", "00000000-0000-0000-0000-000000000001"},
        {"FEFEFEFE-FEFE-FEFE-FEFE-FEFEFEFEFEFF", "FEFEFEFE-FEFE-FEFE-FEFE-FEFEFEFEFEFF"},
        {"ABCABCAB-CABC-ABCA-BCAB-CABCABCABCAB", "ABCABCAB-CABC-ABCA-BCAB-CABCABCABCAB"},
        {"03000200-0400-0500-0006-00070008000A", "03000200-0400-0500-0006-00070008000A"},
        {"10000000-0000-8000-0040-000000000001", "10000000-0000-8000-0040-000000000001"},
        // Not the form.
        {"", ""},
        {"4C4C4544004235108052B4C04F4E4E32", ""},
        {"{4C4C4544-0042-3510-8052-B4C04F4E4E32}", ""},
        {"4C4C4544-0042-3510-8052-B4C04F4E4E3", ""},
        {"4C4C4544-0042-3510-8052-B4C04F4E4E321", ""},
        {"4C4C4544-0042-3510-8052B-4C04F4E4E32", ""},
        {"4C4C4544-0042-3510-8052-B4C04F4E4E3G", ""},
        {"4C4C4544-0042-3510-8052-B4C04F4E4E3 2", ""},
        {"To Be Filled By O.E.M.", ""},
    };
    for (const auto& [uuid, value] : kUuids) {
        EXPECT_EQ(value, SystemUuidValue(uuid)) << '"' << uuid << '"';
    }
    EXPECT_EQ("", SystemUuidValue(std::string("4C4C4544-0042-3510-8052-B4C04F4E4E32\0", 37)));
}

TEST(PartValuesTest, OsMachineIdIsLowerCaseOrAbsent) {
    const std::pair<const char*, const char*> kIds[] = {
        // etc/machine-id, with its line feed.
        {"3d1219c7c4c5404aaa1f6d2a48adfda4\n", "3d1219c7c4c5404aaa1f6d2a48adfda4"},
        {"3D1219C7C4C5404AAA1F6D2A48ADFDA4", "3d1219c7c4c5404aaa1f6d2a48adfda4"},
        // MachineGuid.
        {"b7e0f8a2-3c4d-4e5f-8a9b-0c1d2e3f4a5b", "b7e0f8a2-3c4d-4e5f-8a9b-0c1d2e3f4a5b"},
        {"  B7E0F8A2-3C4D-4E5F-8A9B-0C1D2E3F4A5B \t", "b7e0f8a2-3c4d-4e5f-8a9b-0c1d2e3f4a5b"},
        // Written by systemd before the id is made.
        {"uninitialized\n", ""},
        {"", ""},
        {"\n", ""},
        {"3d1219c7c4c5404aaa1f6d2a48adfda", ""},
        {"3d1219c7c4c5404aaa1f6d2a48adfda4a", ""},
        {"3d1219c7c4c5404aaa1f6d2a48adfdaz", ""},
        {"3d1219c7c4c5404a aa1f6d2a48adfda4", ""},
        {"{b7e0f8a2-3c4d-4e5f-8a9b-0c1d2e3f4a5b}", ""},
        {"b7e0f8a23c4d-4e5f-8a9b-0c1d2e3f4a5b-", ""},
        {"3d1219c7c4c5404aaa1f6d2a48adfda4\n3d1219c7c4c5404aaa1f6d2a48adfda4\n", ""},
    };
    for (const auto& [id, value] : kIds) {
        EXPECT_EQ(value, OsMachineIdValue(id)) << '"' << id << '"';
    }
    EXPECT_EQ("", OsMachineIdValue(std::string("3d1219c7c4c5404a\0aa1f6d2a48adfda4", 33)));
}

TEST(PartValuesTest, DiskSerialIsUpperCaseOrAbsent) {
    const std::pair<const char*, const char*> kSerials[] = {
        {"WD-WCC7K1234567", "WD-WCC7K1234567"},
        {"  s3z9nb0k123456x \n", "S3Z9NB0K123456X"},
        {"vm disk 01", "VM DISK 01"},
        // A serial that names no one disk.
        {"", ""},
        {" \t ", ""},
        {"0000000000000000", ""},
        {"FFFF", ""},
        {"x", ""},
        // QEMU's default for a disk without a serial of its own.
        {"QM00001", ""},
        {"qm00003", ""},
        // Near it, a serial.
        {"QM0001", "QM0001"},
        {"QM000012", "QM000012"},
        {"QM0000A", "QM0000A"},
        {"QN00001", "QN00001"},
    };
    for (const auto& [serial, value] : kSerials) {
        EXPECT_EQ(value, DiskSerialValue(serial)) << '"' << serial << '"';
    }
}

TEST(PartValuesTest, EachPartHasItsListAndTheFlagsTheirLetters) {
    MachineFacts facts;
    facts.macList = "02:FC:00:00:00:01;;;00:1B:21:3A:4F:5C;;;52:54:00:12:34:56;;;A8:A1:59:00:00:01";
    facts.processorId = "178bfbfd00a00f11";
    facts.diskSerial = " wd-wcc7k1234567 ";
    facts.systemUuid = "4c4c4544-0042-3510-8052-b4c04f4e4e32";
    facts.machineId = "uninitialized";
    facts.inUserNamespace = true;
    const FingerprintValues values = PartValues(facts);
    EXPECT_EQ(std::vector<std::string>{""}, values.values[kPartKeyCheck]) << "the key check hashes an empty value";
    EXPECT_TRUE(values.values[kPartFlags].empty());
    // Bit 1 of the first octet: 0x02, 0x52 are local; 0x00, 0xA8 universal.
    EXPECT_EQ((std::vector<std::string>{"00:1B:21:3A:4F:5C", "A8:A1:59:00:00:01"}), values.values[kPartUniversalMac]);
    EXPECT_EQ((std::vector<std::string>{"02:FC:00:00:00:01", "52:54:00:12:34:56"}), values.values[kPartLocalMac]);
    EXPECT_EQ(std::vector<std::string>{"178bfbfd00a00f11"}, values.values[kPartProcessor]);
    EXPECT_EQ(std::vector<std::string>{"WD-WCC7K1234567"}, values.values[kPartDisk]);
    EXPECT_EQ(std::vector<std::string>{"4C4C4544-0042-3510-8052-B4C04F4E4E32"}, values.values[kPartSystem]);
    EXPECT_TRUE(values.values[kPartOs].empty());
    EXPECT_EQ("u", values.flags);

    for (const auto& [container, userNamespace, flags] :
         {std::tuple{false, false, ""}, std::tuple{true, false, "c"}, std::tuple{true, true, "cu"}}) {
        facts.inContainer = container;
        facts.inUserNamespace = userNamespace;
        EXPECT_EQ(flags, PartValues(facts).flags);
    }
}

}  // namespace
