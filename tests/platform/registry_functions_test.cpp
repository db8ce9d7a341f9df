// The stand-in's registry functions: Windows' rules for their arguments,
// the size protocol of RegGetValueW, the handles, and each call shown to
// the provider with its arguments.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/machine_platform.h"
#include "platform/registry/registry_read.h"
#include "tests/fakes/scripted_provider.h"

namespace kelvo_test {
namespace {

// Runs the scripted provider's registry functions through success, refusal and the size rules, and
// then the readers ReadRegistryText and ReadRegistryKey on top of them. The fixture gives the
// provider one small key tree with a GUID text in it; the tests open it, read it, and compare
// status codes, sizes, buffers and the provider's record of calls. Keys opened through the fixture
// or counted by hand go into openKeys, which must be back at zero when a test ends. A scripted
// answer has to be set before the call it is to change.
const char kCryptographyPath[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Cryptography";
const char16_t kCryptography[] = u"SOFTWARE\\Microsoft\\Cryptography";
const char16_t kGuid[] = u"8c1e2f6a-7b3d-4e5f-9a0b-1c2d3e4f5a6b";
// In bytes, as RegGetValueW counts: 37 units of 2 bytes make 74.
constexpr DWORD kGuidBytes = sizeof kGuid;  // 37 characters with the zero

class RegistryFunctions : public ::testing::Test {
protected:
    // The members are built before this body runs, so the provider can already take the keys here.
    RegistryFunctions() {
        provider.AddRegistryKey("HKEY_LOCAL_MACHINE\\SOFTWARE");
        provider.SetRegistryValue(kCryptographyPath, "MachineGuid", kGuid);
    }
    void TearDown() override { EXPECT_EQ(openKeys, 0) << "a test left keys open"; }

    // Uses EXPECT because ASSERT cannot leave a function that returns a value. The count goes up
    // even when the open fails, so pair each call with Close.
    HKEY OpenCryptography() {
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kCryptography, 0, KEY_READ | KEY_WOW64_64KEY, &key),
                  ERROR_SUCCESS);
        ++openKeys;
        return key;
    }
    void Close(HKEY key) {
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
        --openKeys;
    }

    ScriptedProvider provider;
    // Takes the provider by name, so it must stay declared after it: it is then built later and
    // destroyed earlier.
    ScopedProviderInstall install{provider};
    int openKeys = 0;
};

// Each call reaches the provider with its arguments written out, before
// the function checks them, and the key a call names by its whole path.
TEST_F(RegistryFunctions, ShowEveryCallToTheProvider) {
    HKEY key = OpenCryptography();
    DWORD cb = 0;
    EXPECT_EQ(RegGetValueW(key, nullptr, u"MachineGuid", RRF_RT_REG_SZ, nullptr, nullptr, &cb), ERROR_SUCCESS);
    Close(key);
    // Two bad arguments at once, options 7 and no place for the key. The call is refused, yet the
    // journal below still has to list it.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM", 7, KEY_QUERY_VALUE, nullptr), ERROR_INVALID_PARAMETER);

    // 0x20119 is KEY_READ, 0x20019, with KEY_WOW64_64KEY, 0x100. The whole journal is compared, so
    // an extra call fails the test as much as a missing one.
    const std::vector<std::string> expected = {
        "RegOpenKeyEx(HKEY_LOCAL_MACHINE, SOFTWARE\\Microsoft\\Cryptography, 0x0, 0x20119)",
        "RegGetValue(HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Cryptography, null, MachineGuid, 0x2)",
        "RegCloseKey(HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Cryptography)",
        "RegOpenKeyEx(HKEY_LOCAL_MACHINE, SYSTEM, 0x7, 0x1)",
    };
    EXPECT_EQ(provider.Journal(), expected);
}

// The size protocol: no buffer asks for the size, a short one gets
// ERROR_MORE_DATA and the size (its bytes zeroed when asked), and one of
// the size gets the text with its terminating zero.
TEST_F(RegistryFunctions, GiveTheValueBySizeAsWindowsDoes) {
    HKEY key = OpenCryptography();
    struct Row {
        const char* name;
        bool withBuffer;
        // Capacity is the byte count passed in through cb, size the count expected in it
        // afterwards. With the wrong type asked for, cb must keep the 200 it came with.
        DWORD capacity;
        DWORD flags;
        LSTATUS result;
        DWORD size;
        bool textWritten;
        bool zeroed;
    } rows[] = {
        {"size_only", false, 0, RRF_RT_REG_SZ, ERROR_SUCCESS, kGuidBytes, false, false},
        {"size_only_with_capacity", false, 3, RRF_RT_REG_SZ, ERROR_SUCCESS, kGuidBytes, false, false},
        {"one_short", true, kGuidBytes - 1, RRF_RT_REG_SZ, ERROR_MORE_DATA, kGuidBytes, false, false},
        {"one_short_zeroed", true, kGuidBytes - 1, RRF_RT_REG_SZ | RRF_ZEROONFAILURE, ERROR_MORE_DATA, kGuidBytes,
         false, true},
        {"exact", true, kGuidBytes, RRF_RT_REG_SZ, ERROR_SUCCESS, kGuidBytes, true, false},
        {"generous", true, 200, RRF_RT_ANY, ERROR_SUCCESS, kGuidBytes, true, false},
        {"other_type", true, 200, RRF_RT_REG_DWORD | RRF_ZEROONFAILURE, ERROR_UNSUPPORTED_TYPE, 200, false, true},
    };
    for (const Row& row : rows) {
        // 100 units are 200 bytes, the largest capacity in the rows. The '#' fill shows which
        // units a call touched.
        std::vector<char16_t> buffer(100, u'#');
        DWORD type = 99;
        DWORD cb = row.capacity;
        EXPECT_EQ(RegGetValueW(key, nullptr, u"MachineGuid", row.flags, &type,
                               row.withBuffer ? buffer.data() : nullptr, &cb),
                  row.result)
            << row.name;
        EXPECT_EQ(cb, row.size) << row.name;
        // The type is reported along with a short buffer too, but the row that asks for another
        // type makes no claim about it.
        if (row.result == ERROR_SUCCESS || row.result == ERROR_MORE_DATA) {
            EXPECT_EQ(type, REG_SZ) << row.name;
        }
        if (row.textWritten) {
            EXPECT_EQ(std::u16string(buffer.data()), kGuid) << row.name;
            // 74 / 2 = 37 is the first unit after the terminating zero, which sits at index 36.
            EXPECT_EQ(buffer[kGuidBytes / 2], u'#') << row.name << ": written past the zero";
        }
        if (row.zeroed) {
            EXPECT_EQ(buffer[0], 0) << row.name;
        } else if (!row.textWritten) {
            // Without RRF_ZEROONFAILURE a short buffer must stay as it was; the rows that pass no
            // buffer meet this trivially.
            EXPECT_EQ(buffer[0], u'#') << row.name;
        }
    }
    Close(key);
}

TEST_F(RegistryFunctions, RefuseWhatWindowsRefuses) {
    HKEY key = reinterpret_cast<HKEY>(0x1);
    struct OpenRow {
        const char* name;
        HKEY root;
        const char16_t* subkey;
        DWORD options;
        REGSAM access;
        LSTATUS result;
    } opens[] = {
        {"options", HKEY_LOCAL_MACHINE, kCryptography, 1, KEY_READ, ERROR_INVALID_PARAMETER},
        {"both_views", HKEY_LOCAL_MACHINE, kCryptography, 0, KEY_READ | KEY_WOW64_64KEY | KEY_WOW64_32KEY,
         ERROR_INVALID_PARAMETER},
        {"write", HKEY_LOCAL_MACHINE, kCryptography, 0, KEY_READ | KEY_SET_VALUE, ERROR_ACCESS_DENIED},
        {"create", HKEY_LOCAL_MACHINE, kCryptography, 0, KEY_CREATE_SUB_KEY, ERROR_ACCESS_DENIED},
        {"no_such_root", reinterpret_cast<HKEY>(0x1230), kCryptography, 0, KEY_READ, ERROR_INVALID_HANDLE},
        {"null_root", nullptr, kCryptography, 0, KEY_READ, ERROR_INVALID_HANDLE},
        {"missing", HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Services\\cexecsvc", 0, KEY_READ,
         ERROR_FILE_NOT_FOUND},
    };
    for (const OpenRow& row : opens) {
        // A fresh non-null value for each row, so that the null checked below can only have been
        // written by the refused call.
        key = reinterpret_cast<HKEY>(0x1);
        EXPECT_EQ(RegOpenKeyExW(row.root, row.subkey, row.options, row.access, &key), row.result) << row.name;
        EXPECT_EQ(key, nullptr) << row.name;
    }

    key = OpenCryptography();
    // 64 bytes are exactly the 32 units of the buffer. That is less than the GUID's 74, but each
    // call here is refused for another reason first.
    DWORD cb = 64;
    char16_t buffer[32];
    // Flags of 0 allow no type at all, which counts as a bad argument and not as a type mismatch.
    EXPECT_EQ(RegGetValueW(key, nullptr, u"MachineGuid", 0, nullptr, buffer, &cb), ERROR_INVALID_PARAMETER);
    // A buffer without a size pointer leaves its length unknown, so it is refused; a size without
    // a buffer is the valid size query.
    EXPECT_EQ(RegGetValueW(key, nullptr, u"MachineGuid", RRF_RT_REG_SZ, nullptr, buffer, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegGetValueW(key, nullptr, u"MachineGuid", RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY | RRF_SUBKEY_WOW6432KEY,
                           nullptr, buffer, &cb),
              ERROR_INVALID_PARAMETER);
    // A missing value and, in the next call, a missing subkey give the same code, so a caller
    // cannot tell them apart by it.
    EXPECT_EQ(RegGetValueW(key, nullptr, u"Other", RRF_RT_REG_SZ, nullptr, buffer, &cb), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegGetValueW(key, u"Sub", u"MachineGuid", RRF_RT_REG_SZ, nullptr, buffer, &cb), ERROR_FILE_NOT_FOUND);
    Close(key);
    // Close took its argument by value, so key still holds the old handle, which both following
    // calls must reject.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE) << "closed twice";
    EXPECT_EQ(RegGetValueW(key, nullptr, u"MachineGuid", RRF_RT_REG_SZ, nullptr, buffer, &cb), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(0x1231)), ERROR_INVALID_HANDLE);
    // A predefined root was never opened, so closing it succeeds and does not touch openKeys.
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
}

// A subkey named in RegGetValueW, any letter case, through an opened
// parent or the root.
TEST_F(RegistryFunctions, FindValuesThroughSubkeysInAnyCase) {
    char16_t buffer[64];
    DWORD cb = sizeof buffer;
    // The root is used directly, without an open, so there is nothing to count or close.
    EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, u"software\\microsoft\\CRYPTOGRAPHY", u"machineguid",
                           RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr, buffer, &cb),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(buffer), kGuid);

    HKEY software = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_READ, &software), ERROR_SUCCESS);
    // Counted only after the ASSERT, so a failed open does not also show up as a leaked key in
    // TearDown.
    ++openKeys;
    // The call above left cb at the 74 bytes of the value; this sets it back to the buffer's 128.
    cb = sizeof buffer;
    EXPECT_EQ(RegGetValueW(software, u"Microsoft\\Cryptography", u"MachineGuid", RRF_RT_REG_SZ, nullptr, buffer, &cb),
              ERROR_SUCCESS);
    HKEY again = nullptr;
    ASSERT_EQ(RegOpenKeyExW(software, u"Microsoft\\Cryptography", 0, KEY_QUERY_VALUE, &again), ERROR_SUCCESS);
    ++openKeys;
    Close(again);
    Close(software);
}

// A provider's failing answer is the function's system error, and a key
// is closed whatever the provider answers to RegCloseKey.
TEST_F(RegistryFunctions, ReturnTheProvidersFailureAsASystemError) {
    // 0x80070000 marks a Windows error inside an HRESULT, and the low 16 bits carry the code,
    // which is what the function must return. E_OUTOFMEMORY has the same form and gives
    // ERROR_OUTOFMEMORY.
    provider.Answer(PlatformStep::RegGetValue, static_cast<HRESULT>(0x80070000u | ERROR_READ_FAULT));
    provider.Answer(PlatformStep::RegCloseKey, E_OUTOFMEMORY);
    HKEY key = OpenCryptography();
    char16_t buffer[64];
    DWORD cb = sizeof buffer;
    EXPECT_EQ(RegGetValueW(key, nullptr, u"MachineGuid", RRF_RT_REG_SZ, nullptr, buffer, &cb), ERROR_READ_FAULT);
    EXPECT_EQ(RegCloseKey(key), ERROR_OUTOFMEMORY);
    // Counted down by hand, since Close expects ERROR_SUCCESS. The key is gone in spite of the
    // error returned.
    --openKeys;
    EXPECT_EQ(RegCloseKey(key), ERROR_OUTOFMEMORY) << "the provider's answer comes first";
    // OpenCryptography already made one RegOpenKeyEx call. Clearing the record restarts the count,
    // so occurrence 1 below is the reader's first open.
    provider.ClearRecord();

    RegistryString text;
    provider.Answer(PlatformStep::RegOpenKeyEx, E_OUTOFMEMORY).OnOccurrence(1);
    EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, kCryptography, u"MachineGuid", KEY_WOW64_64KEY, 64, &text),
              RegistryRead::OutOfMemory);
    // Occurrence 2 counts on from the read above, whose failed open was number 1. Only lack of
    // memory has a result of its own; denied access comes back as Failed.
    provider.Answer(PlatformStep::RegOpenKeyEx, static_cast<HRESULT>(0x80070000u | ERROR_ACCESS_DENIED))
        .OnOccurrence(2);
    EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, kCryptography, u"MachineGuid", KEY_WOW64_64KEY, 64, &text),
              RegistryRead::Failed);
    EXPECT_TRUE(text.empty());
}

// The open keys are a table of 4,096; a key past it is refused, and every
// key closed frees its place.
TEST_F(RegistryFunctions, HoldAtMostTheTablesKeys) {
    std::vector<HKEY> keys(4096, nullptr);
    // These opens bypass openKeys, so TearDown would not notice one left open; the loop further
    // down checks each close instead.
    for (HKEY& key : keys) ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kCryptography, 0, KEY_READ, &key), ERROR_SUCCESS);
    HKEY extra = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kCryptography, 0, KEY_READ, &extra), ERROR_OUTOFMEMORY);
    EXPECT_EQ(extra, nullptr);
    for (HKEY key : keys) ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kCryptography, 0, KEY_READ, &extra), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(extra), ERROR_SUCCESS);
}

// The library's reader: the text without its zero, TooLong past the
// characters it takes, and each key it opened closed again.
TEST_F(RegistryFunctions, ReaderGivesTheTextAndClosesItsKey) {
    RegistryString text;
    // The limit counts characters without the zero: the GUID has 36, so 36 is just enough and 35
    // is one too few.
    EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, kCryptography, u"MachineGuid", KEY_WOW64_64KEY, 36, &text),
              RegistryRead::Found);
    EXPECT_EQ(std::u16string(text.begin(), text.end()), kGuid);
    EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, kCryptography, u"MachineGuid", KEY_WOW64_64KEY, 35, &text),
              RegistryRead::TooLong);
    // A far longer text, 5,000 characters or 10,002 bytes with its zero, must meet the same exact
    // limit as the short one.
    const std::u16string longValue(5000, u'a');
    provider.SetRegistryValue(kCryptographyPath, "Long", longValue);
    EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, kCryptography, u"Long", 0, 5000, &text), RegistryRead::Found);
    EXPECT_EQ(text.size(), 5000u);
    EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, kCryptography, u"Long", 0, 4999, &text), RegistryRead::TooLong);
    EXPECT_EQ(ReadRegistryKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Missing", KEY_WOW64_64KEY), RegistryRead::Absent);
    // The one subtracted is the open of SOFTWARE\Missing, which is counted as a call although it
    // gave no key. The reads that ended in TooLong must have closed theirs too.
    EXPECT_EQ(provider.CountOf(PlatformStep::RegOpenKeyEx) - 1, provider.CountOf(PlatformStep::RegCloseKey))
        << "every key that opened is closed; the missing one did not open";
}

}  // namespace
}  // namespace kelvo_test
