#include <gtest/gtest.h>

#include "tools/base64_text.h"
#include "tools/identity_report.h"

namespace {

using kelvo_id::DecodeBase64;
using kelvo_id::DecodedForReading;
using kelvo_id::FormatIdentity;
using kelvo_id::Identity;
using kelvo_id::JsonString;
using kelvo_id::ReportOptions;

TEST(Base64TextTest, DecodesPaddedTextsAndSkipsLineFeeds) {
    struct Case {
        const char* text;
        std::string bytes;
    };
    // The zero byte is built by count, because a std::string made from a literal would stop at it.
    // "+/8=" stands for the values 62, 63 and 60, whose bits give the bytes FB FF.
    const Case cases[] = {
        {"", ""},
        {"YQ==", "a"},
        {"YWI=", "ab"},
        {"YWJj", "abc"},
        {"AA==", std::string(1, '\0')},
        {"+/8=", "\xFB\xFF"},
        {"YWJj\nYWJj", "abcabc"},
        {"QkZFQkZCRkYwMDA5MDZFOQ==", "BFEBFBFF000906E9"},
    };
    for (const Case& c : cases) {
        const auto decoded = DecodeBase64(c.text);
        ASSERT_TRUE(decoded.has_value()) << c.text;
        EXPECT_EQ(c.bytes, *decoded) << c.text;
    }
}

TEST(Base64TextTest, RejectsWhatIsNotBase64) {
    // Length, alphabet and padding are all covered: "YQ==YWJj" is two valid texts end to end,
    // refused because data follows the padding.
    for (const char* text : {"YQ=", "Y===", "YQ==YWJj", "YW*j", "=YWJ", "YQ=a"}) {
        EXPECT_FALSE(DecodeBase64(text).has_value()) << text;
    }
}

TEST(IdentityReportTest, LabelledLinesShowBase64TextsAsTheyAre) {
    const Identity identity{"02:FC:00:00:00:01", "QkZF", "U0NT\nSVxE", "kvm", "docker", true, false};
    EXPECT_EQ("MAC: 02:FC:00:00:00:01\nProcessor ID: QkZF\nDisk drive ID: U0NT\nSVxE\n"
              "Virtual machine: kvm\nContainer: docker\nUser namespace: yes\nSystem call filter: no\n",
              FormatIdentity(identity, ReportOptions{}));
}

TEST(IdentityReportTest, JsonEscapesLineFeedsAndQuotes) {
    const Identity identity{"A;;;B", "QkZF", "U0NT\nSVxE", "none", "container-other", false, true};
    ReportOptions options;
    options.json = true;
    EXPECT_EQ("{\"mac\": \"A;;;B\", \"processorId\": \"QkZF\", \"diskDriveId\": \"U0NT\\nSVxE\", "
              "\"virtualMachine\": \"none\", \"container\": \"container-other\", \"userNamespace\": false, "
              "\"syscallFilter\": true}\n",
              FormatIdentity(identity, options));
    EXPECT_EQ("\"q\\\"b\\\\s\\u0001\\t\"", JsonString("q\"b\\s\x01\t"));
}

TEST(IdentityReportTest, DecodeShowsIdentifiersForAPerson) {
    // "SCSI\DISK&VEN_ATA" as it stands, and a byte that does not print.
    EXPECT_EQ("SCSI\\DISK&VEN_ATA", DecodedForReading("U0NTSVxESVNLJlZFTl9BVEE="));
    EXPECT_EQ("a\\x00b", DecodedForReading("YQBi"));
    EXPECT_EQ("", DecodedForReading(""));
    EXPECT_EQ("(not Base64) %%%", DecodedForReading("%%%"));

    const Identity identity{"", "QkZFQkZCRkYwMDA5MDZFOQ==", "", "xen", "none", false, false};
    ReportOptions options;
    options.decode = true;
    options.json = true;
    EXPECT_EQ("{\"mac\": \"\", \"processorIdDecoded\": \"BFEBFBFF000906E9\", \"diskDriveIdDecoded\": \"\", "
              "\"virtualMachine\": \"xen\", \"container\": \"none\", \"userNamespace\": false, "
              "\"syscallFilter\": false}\n",
              FormatIdentity(identity, options));
}

}  // namespace
