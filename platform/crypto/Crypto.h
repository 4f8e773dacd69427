// Digests, ciphers and random bytes for the PDF security handler, the page writer and stamping.
//
// Byte convention: inputs are ByteView (a span of const bytes; bytesOf() views a string's bytes),
// results are Bytes (an owned vector). Nothing here keeps a pointer to an input after returning.
//
// Errors: misuse that data can cause (a key, IV or block length the cipher can't take) throws
// CryptoError; a failing system random source throws std::system_error with its errno. There is
// never a weaker fallback. Bad PKCS#7 padding is not an exception: pkcs7Unpad returns nullopt so
// the caller can word the failure itself.
//
// Thread-safety: the free functions keep no state and may run on any thread. The stateful objects
// (Md5, Sha256, Rc4) belong to one thread at a time; they can be copied to fork their state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace qw::crypto {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

inline ByteView bytesOf(std::string_view text)
{
    return { reinterpret_cast<const std::uint8_t*>(text.data()), text.size() };
}

class CryptoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::size_t kMd5Size = 16;
inline constexpr std::size_t kSha256Size = 32;
inline constexpr std::size_t kSha384Size = 48;
inline constexpr std::size_t kSha512Size = 64;
inline constexpr std::size_t kAesBlockSize = 16;

// Room for one of the system library's contexts, whose type stays inside Crypto.cpp (which checks
// at compile time that it fits). Contexts are plain data, so copying the bytes forks the state.
template <std::size_t Size>
struct alignas(8) ContextBytes {
    unsigned char bytes[Size];
};

// One-shot digests.
Bytes md5(ByteView data);
Bytes sha256(ByteView data);
Bytes sha384(ByteView data);
Bytes sha512(ByteView data);

// Running digests: feed any number of pieces, then finish() returns the digest and starts over.
class Md5 {
public:
    Md5();
    void update(ByteView data);
    Bytes finish();

private:
    ContextBytes<128> m_ctx;
};

class Sha256 {
public:
    Sha256();
    void update(ByteView data);
    Bytes finish();

private:
    ContextBytes<128> m_ctx;
};

// RC4 keyed once; successive crypt() calls continue the key stream. Keys of 1 to 256 bytes.
class Rc4 {
public:
    explicit Rc4(ByteView key);
    Bytes crypt(ByteView data);

private:
    ContextBytes<264> m_ctx;
};

// RC4 over the whole input under a fresh key stream.
Bytes rc4(ByteView key, ByteView data);

// AES in CBC mode over whole blocks, no padding. The key selects AES-128 (16 bytes) or AES-256
// (32 bytes); the IV is 16 bytes; the data a multiple of 16 bytes (empty gives empty).
Bytes aesCbcEncrypt(ByteView key, ByteView iv, ByteView data);
Bytes aesCbcDecrypt(ByteView key, ByteView iv, ByteView data);

// PKCS#7 padding to whole AES blocks: always adds 1 to 16 bytes.
Bytes pkcs7Pad(ByteView data);
// The data without its padding, or nullopt when the data is empty, not whole blocks, or its
// padding is malformed (last byte 0 or above 16, or the padding bytes differ).
std::optional<Bytes> pkcs7Unpad(ByteView data);

// Fills the span from getrandom(2), blocking until the kernel's pool is ready.
void randomBytes(std::span<std::uint8_t> out);
Bytes randomBytes(std::size_t count);

}  // namespace qw::crypto
