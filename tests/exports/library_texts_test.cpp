// KelvoVersion and KelvoResultText: the library's version as the project
// states it, and a text for each result kelvo.h names and for any other value.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "exports/kelvo.h"

namespace {

TEST(KelvoVersionTest, IsTheProjectsVersionInEveryForm) {
    EXPECT_STREQ(KELVO_PROJECT_VERSION, KelvoVersion());
    EXPECT_STREQ(KELVO_VERSION_STRING, KelvoVersion());
    EXPECT_EQ(std::to_string(KELVO_VERSION_MAJOR) + "." + std::to_string(KELVO_VERSION_MINOR) + "." +
                  std::to_string(KELVO_VERSION_PATCH) + "." + std::to_string(KELVO_VERSION_TWEAK),
              KELVO_VERSION_STRING);
    EXPECT_EQ((long{KELVO_VERSION_MAJOR} << 24) | (KELVO_VERSION_MINOR << 16) | (KELVO_VERSION_PATCH << 8) |
                  KELVO_VERSION_TWEAK,
              KELVO_VERSION_NUMBER);
#if KELVO_VERSION_NUMBER < 0x01000000L
#error "KELVO_VERSION_NUMBER must serve #if"
#endif
    EXPECT_EQ(KelvoVersion(), KelvoVersion()) << "a constant text";
}

// The results as kelvo.h defines them, by name: KELVO_OK and every
// KELVO_E_..., so that a result added to the header without a text fails.
std::map<std::string, int> HeaderResults() {
    std::ifstream file(KELVO_HEADER);
    std::stringstream text;
    text << file.rdbuf();
    const std::string header = text.str();
    std::map<std::string, int> results;
    const std::regex define(R"(#define (KELVO_OK|KELVO_E_[A-Z_]+) (-?\d+))");
    for (std::sregex_iterator it(header.begin(), header.end(), define), end; it != end; ++it) {
        results[(*it)[1]] = std::stoi((*it)[2]);
    }
    return results;
}

TEST(KelvoResultTextTest, EveryResultOfTheHeaderHasATextOfItsOwn) {
    const std::map<std::string, int> results = HeaderResults();
    ASSERT_GE(results.size(), 8u) << KELVO_HEADER;
    ASSERT_EQ(KELVO_E_HASH_FAILED, results.at("KELVO_E_HASH_FAILED"));
    const std::string unknown = KelvoResultText(-1);
    std::set<std::string> texts;
    for (const auto& [name, value] : results) {
        SCOPED_TRACE(name);
        const char* text = KelvoResultText(value);
        ASSERT_NE(nullptr, text);
        EXPECT_GT(std::strlen(text), 0u);
        EXPECT_EQ(nullptr, std::strchr(text, '\n'));
        EXPECT_NE(unknown, text);
        EXPECT_EQ(text, KelvoResultText(value)) << "a constant text";
        texts.insert(text);
    }
    EXPECT_EQ(results.size(), texts.size()) << "two results share a text";
    EXPECT_STREQ("the texts were written", KelvoResultText(KELVO_OK));
    EXPECT_STREQ("the machine could not be read", KelvoResultText(KELVO_E_QUERY_FAILED));
}

TEST(KelvoResultTextTest, AnyOtherValueIsAnUnknownResult) {
    int past = 0;
    for (const auto& entry : HeaderResults()) past = std::max(past, entry.second + 1);
    for (int value : {-1, past, 100, INT_MIN, INT_MAX}) {
        EXPECT_STREQ("unknown result", KelvoResultText(value)) << value;
    }
}

}  // namespace
