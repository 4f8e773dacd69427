/*
 * Checks digests, RC4, AES-CBC, PKCS#7 padding and random bytes against published answers and
 * against each other. Inputs and keys are written as hex text, turned into bytes by fromHex,
 * passed through the function under test and compared as hex again through toHex, so a mismatch
 * prints readably. Stateful objects are fed in pieces and must agree with their one-shot
 * counterparts. The tests share no state, so their order doesn't matter.
 */
#include "platform/crypto/Crypto.h"

#include <gtest/gtest.h>

#include <string>

namespace qw::crypto {
namespace {

// Takes two digits per byte, high digit first, so "0102" gives the bytes 1 and 2. A pair that
// doesn't start with a hex digit makes std::stoi throw, which fails the test that passed it.
Bytes fromHex(std::string_view hex)
{
    Bytes out;
    // Comparing i + 1 with the size, rather than i with size - 1, keeps an empty string from
    // wrapping the unsigned subtraction.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

std::string toHex(ByteView bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        // The high four bits come first and leading zeros stay: 0x0a becomes "0a", so the text is
        // exactly twice as long as the bytes.
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// The function pointer lets one table drive different digests, as long as each takes a view and
// returns Bytes.
struct DigestCase {
    const char* name;
    Bytes (*digest)(ByteView);
    std::string_view input;
    const char* expected;
};

TEST(CryptoTest, DigestsMatchKnownAnswers)
{
    const DigestCase cases[] = {
        { "md5 abc", md5, "abc", "900150983cd24fb0d6963f7d28e17f72" },
        { "md5 empty", md5, "", "d41d8cd98f00b204e9800998ecf8427e" },
        { "sha256 abc", sha256, "abc",
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
        { "sha256 two blocks", sha256, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1" },
        { "sha384 abc", sha384, "abc",
            "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baec"
            "a1"
            "34c825a7" },
        { "sha512 abc", sha512, "abc",
            "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c"
            "23a"
            "3feebbd454d4423643ce80e2a9ac94fa54ca49f" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(toHex(c.digest(bytesOf(c.input))), c.expected) << c.name;
}

TEST(CryptoTest, RunningDigestsEqualOneShotAndRestartAfterFinish)
{
    const std::string text = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    Sha256 sha;
    Md5 md;
    // The text has 56 characters, so this makes eight updates of 7 bytes, none of them a whole
    // 64-byte block. With the padding byte and the 8-byte length it comes to 65 bytes, which
    // forces a second block inside finish().
    for (std::size_t i = 0; i < text.size(); i += 7) {
        sha.update(bytesOf(std::string_view(text).substr(i, 7)));
        md.update(bytesOf(std::string_view(text).substr(i, 7)));
    }
    EXPECT_EQ(sha.finish(), sha256(bytesOf(text)));
    EXPECT_EQ(md.finish(), md5(bytesOf(text)));
    // No reset comes between finish() and this update. The plain "abc" digest below comes out only
    // if finish() left the object in its starting state.
    sha.update(bytesOf("abc"));
    EXPECT_EQ(
        toHex(sha.finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(CryptoTest, Rc4MatchesKeyStreamVectorsAndContinuesAcrossCalls)
{
    // Key streams (offsets 0 and 16) for a 40-bit and a 128-bit key, XORed over zeros.
    const struct {
        const char* key;
        const char* stream;
    } cases[] = {
        { "0102030405", "b2396305f03dc027ccc3524a0a1118a86982944f18fc82d589c403a47a0d0919" },
        { "0102030405060708090a0b0c0d0e0f10",
            "9ac7cc9a609d1ef7b2932899cde41b975248c4959014126a6e8a84f11d1a9e1c" },
    };
    const Bytes zeros(32, 0);
    for (const auto& c : cases) {
        EXPECT_EQ(toHex(rc4(fromHex(c.key), zeros)), c.stream) << c.key;
        Rc4 stateful(fromHex(c.key));
        // The 32 bytes are split into 5 and 27. The joined halves match the one-shot stream only
        // if the second call goes on from key stream byte 5 instead of starting over.
        Bytes joined = stateful.crypt(ByteView(zeros).first(5));
        const Bytes rest = stateful.crypt(ByteView(zeros).subspan(5));
        joined.insert(joined.end(), rest.begin(), rest.end());
        EXPECT_EQ(toHex(joined), c.stream) << c.key;
    }
    // Empty data is a valid input with an empty result, while an empty key is refused at
    // construction.
    EXPECT_TRUE(rc4(fromHex("01"), {}).empty());
    EXPECT_THROW(Rc4(ByteView {}), CryptoError);
}

TEST(CryptoTest, AesCbcMatchesNistVectorsBothWays)
{
    const std::string iv = "000102030405060708090a0b0c0d0e0f";
    // These are 64 bytes, or four AES blocks, so chaining from one block to the next is covered as
    // well as the first block's use of the IV. The expected ciphertexts are equally long: the CBC
    // functions add no padding of their own.
    const std::string plain = "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                              "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
    const struct {
        const char* name;
        const char* key;
        const char* cipher;
    } cases[] = {
        { "aes128", "2b7e151628aed2a6abf7158809cf4f3c",
            "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
            "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7" },
        { "aes256", "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
            "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
            "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toHex(aesCbcEncrypt(fromHex(c.key), fromHex(iv), fromHex(plain))), c.cipher)
            << c.name;
        EXPECT_EQ(toHex(aesCbcDecrypt(fromHex(c.key), fromHex(iv), fromHex(c.cipher))), plain)
            << c.name;
    }
}

TEST(CryptoTest, AesCbcRefusesUnusableArguments)
{
    const Bytes key(16, 1), iv(16, 2), block(16, 3);
    // A 24-byte key is a legal AES size, but it is refused here. The next two lines break one
    // argument each: an IV of half a block, then data one byte over a block.
    EXPECT_THROW(aesCbcEncrypt(Bytes(24, 1), iv, block), CryptoError);
    EXPECT_THROW(aesCbcDecrypt(key, Bytes(8, 2), block), CryptoError);
    EXPECT_THROW(aesCbcDecrypt(key, iv, Bytes(17, 3)), CryptoError);
    EXPECT_TRUE(aesCbcEncrypt(key, iv, {}).empty());
}

TEST(CryptoTest, Pkcs7PadAndCheckedUnpad)
{
    // The sizes sit on both sides of the block edge. Padding always adds at least one byte: 15
    // bytes grow to 16, but 16 grow to 32, because (16 / 16 + 1) * 16 is 32.
    for (std::size_t n : { 0u, 1u, 15u, 16u, 17u, 32u }) {
        const Bytes data(n, 0x41);
        const Bytes padded = pkcs7Pad(data);
        EXPECT_EQ(padded.size(), (n / 16 + 1) * 16) << n;
        EXPECT_EQ(pkcs7Unpad(padded), data) << n;
    }
    const struct {
        const char* name;
        Bytes data;
    } bad[] = {
        { "empty", {} },
        { "not whole blocks", Bytes(17, 1) },
        { "zero pad byte", Bytes(16, 0) },
        { "pad above a block", Bytes(16, 17) },
        { "pad bytes differ",
            [] {
                Bytes b(16, 3);
                // The last byte says three bytes of padding, at indexes 13 to 15. Spoiling the
                // first of them catches a check that looks at the last byte alone.
                b[13] = 2;
                return b;
            }() },
    };
    for (const auto& c : bad)
        EXPECT_FALSE(pkcs7Unpad(c.data).has_value()) << c.name;
    // The largest legal pad value leaves no data. The result is a present but empty value,
    // distinct from the nullopt given for bad padding.
    EXPECT_EQ(pkcs7Unpad(Bytes(16, 16)), Bytes {}) << "a whole block of padding";
}

TEST(CryptoTest, RandomBytesFillAndDiffer)
{
    const Bytes a = randomBytes(32), b = randomBytes(32);
    EXPECT_EQ(a.size(), 32u);
    // Two honest draws of 32 bytes are equal with a chance of 1 in 2^256, so a match means the
    // generator repeats itself.
    EXPECT_NE(a, b);
    EXPECT_TRUE(randomBytes(0).empty());
}

}  // namespace
}  // namespace qw::crypto
