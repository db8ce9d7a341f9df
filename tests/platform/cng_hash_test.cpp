// The stand-in's CNG keyed hashes: the known answers of RFC 4231 through the
// calls the library makes, and each argument the stand-in refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cng_platform.h"

namespace {

// Copies by length, so zero bytes inside the text are kept. Empty text gives an empty vector, for
// which the callers pass a null pointer.
std::vector<UCHAR> Bytes(const std::string& text) { return std::vector<UCHAR>(text.begin(), text.end()); }

// Writes two lower-case digits a byte, high half first: 0xb0 gives 11 and 0, hence "b0". The case
// matters, as the expected digests are compared as text.
std::string Hex(const UCHAR* p, size_t n) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < n; ++i) {
        text += kDigits[p[i] >> 4];
        text += kDigits[p[i] & 15];
    }
    return text;
}

// Gives each test a keyed SHA-256 provider of its own, closed again at the end. Tests must destroy
// the hashes they make themselves.
class CngHashTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The HMAC flag is what lets a hash of this provider take a key; without it the open is
        // refused, as the provider test below shows.
        ASSERT_EQ(STATUS_SUCCESS, BCryptOpenAlgorithmProvider(&m_algorithm, BCRYPT_SHA256_ALGORITHM, nullptr,
                                                              BCRYPT_ALG_HANDLE_HMAC_FLAG));
        ASSERT_NE(nullptr, m_algorithm);
    }
    void TearDown() override {
        // TearDown runs even when SetUp has failed, and then there may be no handle to close.
        if (m_algorithm != nullptr) {
            EXPECT_EQ(STATUS_SUCCESS, BCryptCloseAlgorithmProvider(m_algorithm, 0));
        }
    }

    // A keyed hash, or a failed test.
    BCRYPT_HASH_HANDLE NewHash(std::vector<UCHAR> key) {
        // EXPECT is used because ASSERT cannot return from a function with a result, so callers
        // that go on must look for null themselves. The key comes by value since the call wants a
        // pointer to writable bytes. The null object and zero size leave the hash's memory to the
        // provider.
        BCRYPT_HASH_HANDLE hash = nullptr;
        EXPECT_EQ(STATUS_SUCCESS, BCryptCreateHash(m_algorithm, &hash, nullptr, 0, key.empty() ? nullptr : key.data(),
                                                   static_cast<ULONG>(key.size()), 0));
        return hash;
    }

    BCRYPT_ALG_HANDLE m_algorithm = nullptr;
};

// RFC 4231's cases (5, a truncation, aside), and the empty key and message;
// each message goes in as the pieces of its row, as the library hashes a tag,
// a separator and a value.
TEST_F(CngHashTest, KnownAnswersOfRfc4231InPieces) {
    struct Case {
        const char* name;
        std::string key;
        std::vector<std::string> pieces;
        const char* hmac;
    };
    // Row 2 puts an empty piece between two others, so a null pointer with length 0 must be
    // accepted and change nothing. The 131-byte key of row 6 exceeds SHA-256's 64-byte block, so
    // HMAC must hash it before use.
    const Case kCases[] = {
        {"1",
         std::string(20, '\x0b'),
         {"Hi ", "There"},
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"2",
         "Jefe",
         {"what do ya want ", "", "for nothing?"},
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {"3",
         std::string(20, '\xaa'),
         {std::string(50, '\xdd')},
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {"4",
         std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15\x16"
                     "\x17\x18\x19"),
         {std::string(1, '\xcd'), std::string(49, '\xcd')},
         "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {"6 (key longer than a block)",
         std::string(131, '\xaa'),
         {"Test Using Larger Than Block-Size Key - Hash Key First"},
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {"empty key and message", "", {}, "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        BCRYPT_HASH_HANDLE hash = NewHash(Bytes(c.key));
        ASSERT_NE(nullptr, hash);
        // The pieces are fed in order and must give the digest of their concatenation: "Hi " and
        // "There" count as "Hi There".
        for (const std::string& piece : c.pieces) {
            std::vector<UCHAR> bytes = Bytes(piece);
            EXPECT_EQ(STATUS_SUCCESS, BCryptHashData(hash, bytes.empty() ? nullptr : bytes.data(),
                                                     static_cast<ULONG>(bytes.size()), 0));
        }
        // An array, so that sizeof gives 32, the exact length a SHA-256 digest needs and the one
        // size the finish accepts.
        UCHAR digest[32] = {};
        EXPECT_EQ(STATUS_SUCCESS, BCryptFinishHash(hash, digest, sizeof digest, 0));
        EXPECT_EQ(c.hmac, Hex(digest, sizeof digest));
        EXPECT_EQ(STATUS_SUCCESS, BCryptDestroyHash(hash));
    }
}

// Hashes of one provider, alive at once, keep their own keys and data.
TEST_F(CngHashTest, HashesOfOneProviderAreIndependent) {
    BCRYPT_HASH_HANDLE first = NewHash(Bytes("Jefe"));
    BCRYPT_HASH_HANDLE second = NewHash(std::vector<UCHAR>(20, 0x0b));
    std::vector<UCHAR> jefe = Bytes("what do ya want for nothing?");
    std::vector<UCHAR> hi = Bytes("Hi There");
    // The later hash is fed first, and both are open before either is finished, so a key or buffer
    // shared through the provider would spoil at least one digest.
    ASSERT_EQ(STATUS_SUCCESS, BCryptHashData(second, hi.data(), static_cast<ULONG>(hi.size()), 0));
    ASSERT_EQ(STATUS_SUCCESS, BCryptHashData(first, jefe.data(), static_cast<ULONG>(jefe.size()), 0));
    UCHAR a[32], b[32];
    ASSERT_EQ(STATUS_SUCCESS, BCryptFinishHash(first, a, sizeof a, 0));
    // The first hash is already finished here, and that must not have closed or reset the second.
    ASSERT_EQ(STATUS_SUCCESS, BCryptFinishHash(second, b, sizeof b, 0));
    EXPECT_EQ("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843", Hex(a, sizeof a));
    EXPECT_EQ("b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7", Hex(b, sizeof b));
    EXPECT_EQ(STATUS_SUCCESS, BCryptDestroyHash(first));
    EXPECT_EQ(STATUS_SUCCESS, BCryptDestroyHash(second));
}

// Needs no fixture, as every open here is meant to fail and leaves nothing to close.
TEST(CngProviderTest, RefusesWhatItDoesNotServe) {
    struct Case {
        const char* name;
        bool withHandle;
        LPCWSTR algorithm;
        LPCWSTR implementation;
        ULONG flags;
        NTSTATUS status;
    };
    // Each row departs from the good call in one argument, so its code can be traced to that
    // argument. "SHA2560" catches a comparison that stops after the first six characters.
    const Case kCases[] = {
        {"no handle slot", false, BCRYPT_SHA256_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG,
         STATUS_INVALID_PARAMETER},
        {"no algorithm", true, nullptr, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG, STATUS_INVALID_PARAMETER},
        {"another algorithm", true, u"SHA1", nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG, STATUS_NOT_FOUND},
        {"a name with SHA256 in front", true, u"SHA2560", nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG, STATUS_NOT_FOUND},
        {"another implementation", true, BCRYPT_SHA256_ALGORITHM, u"Microsoft Primitive Provider",
         BCRYPT_ALG_HANDLE_HMAC_FLAG, STATUS_NOT_FOUND},
        {"a plain hash", true, BCRYPT_SHA256_ALGORITHM, nullptr, 0, STATUS_NOT_SUPPORTED},
        {"an unknown flag", true, BCRYPT_SHA256_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG | 0x100,
         STATUS_INVALID_PARAMETER},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        BCRYPT_ALG_HANDLE algorithm = &algorithm;  // not null, to see it cleared
        EXPECT_EQ(c.status, BCryptOpenAlgorithmProvider(c.withHandle ? &algorithm : nullptr, c.algorithm,
                                                        c.implementation, c.flags));
        // The slot must be cleared on the refusals checked here; the row without an algorithm
        // leaves its content unchecked.
        if (c.withHandle && c.algorithm != nullptr) {
            EXPECT_EQ(nullptr, algorithm);
        }
    }
}

TEST_F(CngHashTest, RefusesHashArgumentsItDoesNotServe) {
    UCHAR key[4] = {1, 2, 3, 4};
    UCHAR object[512];
    // Its address is a handle that is not null and yet no provider, so a null test alone would let
    // it through.
    int notAHandle = 0;
    struct Case {
        const char* name;
        BCRYPT_ALG_HANDLE algorithm;
        PUCHAR object;
        ULONG objectSize;
        PUCHAR secret;
        ULONG secretSize;
        ULONG flags;
        NTSTATUS status;
    };
    // The rows start from a good four-byte key. The caller's buffer is refused although 512 bytes
    // are offered, and a null key is refused for its length of 4, whereas a null key of length 0
    // works in the known answers.
    const Case kCases[] = {
        {"null provider", nullptr, nullptr, 0, key, 4, 0, STATUS_INVALID_HANDLE},
        {"not a provider", &notAHandle, nullptr, 0, key, 4, 0, STATUS_INVALID_HANDLE},
        {"a hash object of the caller's", m_algorithm, object, sizeof object, key, 4, 0, STATUS_NOT_SUPPORTED},
        {"a reusable hash", m_algorithm, nullptr, 0, key, 4, BCRYPT_HASH_REUSABLE_FLAG, STATUS_NOT_SUPPORTED},
        {"a null key with a length", m_algorithm, nullptr, 0, nullptr, 4, 0, STATUS_INVALID_PARAMETER},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Holds its own address at first, so that a cleared slot can be told from an untouched
        // one.
        BCRYPT_HASH_HANDLE hash = &hash;
        EXPECT_EQ(c.status,
                  BCryptCreateHash(c.algorithm, &hash, c.object, c.objectSize, c.secret, c.secretSize, c.flags));
        // With a bad provider handle the slot's content is not checked.
        if (c.status != STATUS_INVALID_HANDLE) {
            EXPECT_EQ(nullptr, hash);
        }
    }
    EXPECT_EQ(STATUS_INVALID_PARAMETER, BCryptCreateHash(m_algorithm, nullptr, nullptr, 0, key, 4, 0));
    EXPECT_EQ(STATUS_INVALID_HANDLE, BCryptCloseAlgorithmProvider(nullptr, 0));
    EXPECT_EQ(STATUS_INVALID_HANDLE, BCryptCloseAlgorithmProvider(&notAHandle, 0));
}

// The digest is written whole or not at all; a finished hash takes nothing
// but its destruction, and a provider's handle is no hash's.
TEST_F(CngHashTest, FinishWritesTheWholeDigestOnce) {
    BCRYPT_HASH_HANDLE hash = NewHash(Bytes("Jefe"));
    ASSERT_NE(nullptr, hash);
    // One byte longer than a digest: size 33 then names real memory, and the last byte shows a
    // write past 32.
    UCHAR digest[33] = {};
    // Both sides of 32 are tried; a short buffer gets no truncated digest and a long one no partly
    // filled buffer.
    for (ULONG size : {0u, 16u, 31u, 33u}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(STATUS_INVALID_PARAMETER, BCryptFinishHash(hash, digest, size, 0));
    }
    EXPECT_EQ(STATUS_INVALID_PARAMETER, BCryptFinishHash(hash, nullptr, 32, 0));
    EXPECT_EQ(STATUS_INVALID_PARAMETER, BCryptFinishHash(hash, digest, 32, 1));
    // Null data is refused for its length of 1, not for being null: a length of 0 passes in the
    // known answers.
    EXPECT_EQ(STATUS_INVALID_PARAMETER, BCryptHashData(hash, nullptr, 1, 0));
    EXPECT_EQ(STATUS_INVALID_PARAMETER, BCryptHashData(hash, digest, 1, 1));
    EXPECT_EQ(STATUS_INVALID_HANDLE, BCryptHashData(m_algorithm, digest, 1, 0));
    EXPECT_EQ(STATUS_INVALID_HANDLE, BCryptFinishHash(nullptr, digest, 32, 0));

    // None of the refused calls touched the hash: the message is still empty.
    ASSERT_EQ(STATUS_SUCCESS, BCryptFinishHash(hash, digest, 32, 0));
    // The same key with no data gives the digest to expect, so a single byte taken in by a refused
    // call would make the two differ.
    BCRYPT_HASH_HANDLE fresh = NewHash(Bytes("Jefe"));
    UCHAR expected[32];
    ASSERT_EQ(STATUS_SUCCESS, BCryptFinishHash(fresh, expected, 32, 0));
    EXPECT_EQ(Hex(expected, 32), Hex(digest, 32));
    EXPECT_EQ(0, digest[32]);

    // A finished hash answers as an invalid handle to both calls, yet its handle must still be
    // destroyed.
    EXPECT_EQ(STATUS_INVALID_HANDLE, BCryptFinishHash(hash, digest, 32, 0));
    EXPECT_EQ(STATUS_INVALID_HANDLE, BCryptHashData(hash, digest, 1, 0));
    EXPECT_EQ(STATUS_SUCCESS, BCryptDestroyHash(hash));
    EXPECT_EQ(STATUS_SUCCESS, BCryptDestroyHash(fresh));
    EXPECT_EQ(STATUS_INVALID_HANDLE, BCryptDestroyHash(nullptr));
    // The refusal must leave the provider open, since TearDown closes it and expects success.
    EXPECT_EQ(STATUS_INVALID_HANDLE, BCryptDestroyHash(m_algorithm));
}

}  // namespace
