// dlopen and dlclose, as plug-in hosts do them: each cycle loads libkelvo.so
// (and with it the MFC-style layer and the stand-in), makes one call, and
// unloads it again. What a load made must go with it: over thousands of
// cycles the process's resident memory stays where it was, and under
// valgrind (scripts/check-memory.sh runs the hundred cycles) nothing is
// lost. This program does not link the library, so each dlclose really
// unloads it and the two libraries it needs, which each cycle checks.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "exports/kelvo.h"
#include "tests/harness/child_command.h"

namespace kelvo_test {
namespace {

using MacIdBuf = int (*)(char*, KELVO_SIZE*);

// Resident memory of this process, in KiB (VmRSS of /proc/self/status).
long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 6, "VmRSS:") == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// One cycle: load, call, unload. The MAC list the call gave.
::testing::AssertionResult Cycle(std::string* macList) {
    void* library = ::dlopen(KELVO_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return ::testing::AssertionFailure() << "dlopen: " << ::dlerror();
    const auto getMacIdBuf = reinterpret_cast<MacIdBuf>(::dlsym(library, "GetMacIDBuf"));
    if (getMacIdBuf == nullptr) {
        ::dlclose(library);
        return ::testing::AssertionFailure() << "no GetMacIDBuf";
    }
    std::vector<char> buffer(65536);
    KELVO_SIZE size = static_cast<KELVO_SIZE>(buffer.size());
    const int result = getMacIdBuf(buffer.data(), &size);
    if (::dlclose(library) != 0) return ::testing::AssertionFailure() << "dlclose: " << ::dlerror();
    if (result != KELVO_OK) return ::testing::AssertionFailure() << "GetMacIDBuf gave " << result;
    // The library and the two it brought with it are gone (found by path,
    // and by the names they were loaded by).
    for (const char* name : {KELVO_LIBRARY, "libkelvomfc.so.1", "libkelvocom.so.1"}) {
        if (void* still = ::dlopen(name, RTLD_NOW | RTLD_NOLOAD)) {
            ::dlclose(still);
            return ::testing::AssertionFailure() << name << " stayed loaded after dlclose";
        }
    }
    *macList = buffer.data();
    return ::testing::AssertionSuccess();
}

// Runs the cycles; the first answer in *first.
void RunCycles(int cycles, std::string* first) {
    for (int i = 0; i < cycles; ++i) {
        std::string macList;
        ASSERT_TRUE(Cycle(&macList)) << "cycle " << i;
        if (i == 0) *first = macList;
        ASSERT_EQ(*first, macList) << "cycle " << i;
    }
}

TEST(ReloadTest, AHundredCyclesOfLoadCallUnload) {
    std::string first;
    RunCycles(100, &first);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentMemoryTellsLeaks = false;
#elif defined(__has_feature)
constexpr bool kResidentMemoryTellsLeaks = !__has_feature(address_sanitizer);
#else
constexpr bool kResidentMemoryTellsLeaks = true;
#endif

TEST(ReloadTest, FiveThousandCyclesKeepResidentMemoryFlat) {
    if (!kResidentMemoryTellsLeaks) {
        GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine, so resident memory grows without a "
                        "leak; LeakSanitizer checks the hundred cycles instead";
    }
    if (UnderEmulator()) {
        GTEST_SKIP() << "under qemu-user the resident memory is the emulator's, whose cache of translated code "
                        "grows with every load of the library at a new address; the hundred cycles run";
    }
    // The first cycles bring the loader's and the C++ runtime's own caches
    // to their size; after them, what a cycle leaves would add up.
    std::string first;
    RunCycles(200, &first);
    const long before = ResidentKiB();
    ASSERT_GT(before, 0);
    RunCycles(5000, &first);
    const long after = ResidentKiB();
    std::printf("5,000 cycles of dlopen, GetMacIDBuf and dlclose: resident %ld KiB before, %ld KiB after\n", before,
                after);
    // 208 bytes a cycle, the leak this catches, would be about 1,000 KiB.
    EXPECT_LE(after - before, 256) << "resident memory grew by " << (after - before) << " KiB";
}

}  // namespace
}  // namespace kelvo_test
