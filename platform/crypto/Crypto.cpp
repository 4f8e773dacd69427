/*
 * Wraps Nettle behind byte views and owned vectors. One-shot digests share a template that runs
 * init, update and digest on a stack context, while the running digests and RC4 build their
 * context inside the object's own ContextBytes and fetch it back on each call. Both AES directions
 * go through aesCbc(), which checks sizes before it touches a cipher; padding is a separate step
 * for the caller. Random bytes come from the kernel.
 */
#include "platform/crypto/Crypto.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <type_traits>
#include <system_error>

#include <nettle/aes.h>
#include <nettle/arcfour.h>
#include <nettle/cbc.h>
#include <nettle/md5.h>
#include <nettle/sha2.h>
#include <sys/random.h>

namespace qw::crypto {

namespace {

// The library's context living in a class's ContextBytes; made there by the constructor.
template <typename Ctx, std::size_t Size>
Ctx* context(ContextBytes<Size>& room)
{
    // Stops the build when a Nettle context outgrows its room or needs stricter alignment, rather
    // than letting it run past the array.
    static_assert(sizeof(Ctx) <= Size && alignof(Ctx) <= alignof(ContextBytes<Size>));
    // Copying an Md5, Sha256 or Rc4 copies raw bytes, which gives a valid context only while the
    // type is trivially copyable.
    static_assert(std::is_trivially_copyable_v<Ctx>);
    // launder is needed because the array's address refers to unsigned chars, while the object
    // living there is the Ctx made by placement new.
    return std::launder(reinterpret_cast<Ctx*>(room.bytes));
}

// Starts the context's lifetime but leaves its contents unset, so the caller must run the init or
// key function on it before any other use.
template <typename Ctx, std::size_t Size>
Ctx* makeContext(ContextBytes<Size>& room)
{
    static_assert(sizeof(Ctx) <= Size && alignof(Ctx) <= alignof(ContextBytes<Size>));
    return new (room.bytes) Ctx;
}

// Size is the length asked of Digest, so it must not exceed that digest's full length.
template <typename Ctx, void (*Init)(Ctx*), void (*Update)(Ctx*, size_t, const uint8_t*),
    void (*Digest)(Ctx*, size_t, uint8_t*), std::size_t Size>
Bytes oneShot(ByteView data)
{
    Ctx ctx;
    Init(&ctx);
    Update(&ctx, data.size(), data.data());
    Bytes out(Size);
    Digest(&ctx, out.size(), out.data());
    return out;
}

// A 24-byte AES key is refused too: aesCbc() treats any key that isn't 16 bytes as a 32-byte one
// and relies on this check.
void checkCbcArguments(ByteView key, ByteView iv, ByteView data)
{
    if (key.size() != 16 && key.size() != 32)
        throw CryptoError("an AES key must be 16 or 32 bytes");
    if (iv.size() != kAesBlockSize)
        throw CryptoError("an AES initialisation vector must be 16 bytes");
    if (data.size() % kAesBlockSize != 0)
        throw CryptoError("AES data must be whole blocks");
}

// Adapters with the exact signature Nettle's CBC mode calls through.
void aes128Encrypt(const void* ctx, size_t n, uint8_t* dst, const uint8_t* src)
{
    aes128_encrypt(static_cast<const aes128_ctx*>(ctx), n, dst, src);
}
void aes128Decrypt(const void* ctx, size_t n, uint8_t* dst, const uint8_t* src)
{
    aes128_decrypt(static_cast<const aes128_ctx*>(ctx), n, dst, src);
}
void aes256Encrypt(const void* ctx, size_t n, uint8_t* dst, const uint8_t* src)
{
    aes256_encrypt(static_cast<const aes256_ctx*>(ctx), n, dst, src);
}
void aes256Decrypt(const void* ctx, size_t n, uint8_t* dst, const uint8_t* src)
{
    aes256_decrypt(static_cast<const aes256_ctx*>(ctx), n, dst, src);
}

}  // namespace

Bytes md5(ByteView data)
{
    return oneShot<md5_ctx, md5_init, md5_update, md5_digest, kMd5Size>(data);
}

Bytes sha256(ByteView data)
{
    return oneShot<sha256_ctx, sha256_init, sha256_update, sha256_digest, kSha256Size>(data);
}

Bytes sha384(ByteView data)
{
    // SHA-384 is SHA-512 with other starting values and a shorter result, so it shares that
    // context and update function.
    return oneShot<sha512_ctx, sha384_init, sha512_update, sha384_digest, kSha384Size>(data);
}

Bytes sha512(ByteView data)
{
    return oneShot<sha512_ctx, sha512_init, sha512_update, sha512_digest, kSha512Size>(data);
}

Md5::Md5()
{
    md5_init(makeContext<md5_ctx>(m_ctx));
}

void Md5::update(ByteView data)
{
    md5_update(context<md5_ctx>(m_ctx), data.size(), data.data());
}

Bytes Md5::finish()
{
    Bytes out(kMd5Size);
    md5_digest(context<md5_ctx>(m_ctx), out.size(), out.data());  // also resets the context
    return out;
}

Sha256::Sha256()
{
    sha256_init(makeContext<sha256_ctx>(m_ctx));
}

void Sha256::update(ByteView data)
{
    sha256_update(context<sha256_ctx>(m_ctx), data.size(), data.data());
}

Bytes Sha256::finish()
{
    Bytes out(kSha256Size);
    sha256_digest(context<sha256_ctx>(m_ctx), out.size(), out.data());  // also resets the context
    return out;
}

Rc4::Rc4(ByteView key)
{
    if (key.size() < ARCFOUR_MIN_KEY_SIZE || key.size() > ARCFOUR_MAX_KEY_SIZE)
        throw CryptoError("an RC4 key must be 1 to 256 bytes");
    arcfour_set_key(makeContext<arcfour_ctx>(m_ctx), key.size(), key.data());
}

// Encrypts and decrypts alike, since RC4 XORs the data with its key stream. Calls of 3 and then 5
// bytes give the same output as one call of 8.
Bytes Rc4::crypt(ByteView data)
{
    Bytes out(data.size());
    if (!data.empty())
        arcfour_crypt(context<arcfour_ctx>(m_ctx), data.size(), out.data(), data.data());
    return out;
}

Bytes rc4(ByteView key, ByteView data)
{
    return Rc4(key).crypt(data);
}

namespace {

enum class Direction { encrypt, decrypt };

// One CBC pass with the key size's context; Nettle's encrypt and decrypt differ only in the key
// schedule and the chaining call.
Bytes aesCbc(Direction direction, ByteView key, ByteView iv, ByteView data)
{
    checkCbcArguments(key, iv, data);
    Bytes out(data.size());
    // Key and IV have been checked by now, so wrong sizes throw even when there is no data.
    if (data.empty())
        return out;
    // Nettle overwrites the chaining buffer as it goes, so it gets a copy of the IV.
    uint8_t chain[kAesBlockSize];
    std::copy(iv.begin(), iv.end(), chain);
    const bool enc = direction == Direction::encrypt;
    // Generic over the context type, so one body serves both key sizes.
    auto run = [&](auto& ctx, auto setEncrypt, auto setDecrypt, nettle_cipher_func* encFn,
                   nettle_cipher_func* decFn) {
        if (enc) {
            setEncrypt(&ctx, key.data());
            cbc_encrypt(&ctx, encFn, kAesBlockSize, chain, data.size(), out.data(), data.data());
        } else {
            // CBC decryption runs the block cipher backwards and needs the inverse key schedule;
            // the encryption schedule would give wrong plaintext.
            setDecrypt(&ctx, key.data());
            cbc_decrypt(&ctx, decFn, kAesBlockSize, chain, data.size(), out.data(), data.data());
        }
    };
    if (key.size() == 16) {
        aes128_ctx ctx;
        run(ctx, aes128_set_encrypt_key, aes128_set_decrypt_key, aes128Encrypt, aes128Decrypt);
    } else {
        aes256_ctx ctx;
        run(ctx, aes256_set_encrypt_key, aes256_set_decrypt_key, aes256Encrypt, aes256Decrypt);
    }
    return out;
}

}  // namespace

Bytes aesCbcEncrypt(ByteView key, ByteView iv, ByteView data)
{
    return aesCbc(Direction::encrypt, key, iv, data);
}

Bytes aesCbcDecrypt(ByteView key, ByteView iv, ByteView data)
{
    return aesCbc(Direction::decrypt, key, iv, data);
}

Bytes pkcs7Pad(ByteView data)
{
    // A whole number of blocks still gets a full extra one, so the last byte always tells the pad
    // length: 13 bytes gain 3 bytes of value 3, 16 bytes gain 16 of value 16.
    const std::size_t pad = kAesBlockSize - data.size() % kAesBlockSize;
    Bytes out(data.begin(), data.end());
    out.insert(out.end(), pad, static_cast<uint8_t>(pad));
    return out;
}

std::optional<Bytes> pkcs7Unpad(ByteView data)
{
    if (data.empty() || data.size() % kAesBlockSize != 0)
        return std::nullopt;
    const std::size_t pad = data.back();
    if (pad == 0 || pad > kAesBlockSize)
        return std::nullopt;
    // The data holds at least 16 bytes and pad is at most 16, so the start index can't wrap below
    // zero.
    for (std::size_t i = data.size() - pad; i < data.size(); ++i)
        if (data[i] != pad)
            return std::nullopt;
    return Bytes(data.begin(), data.end() - static_cast<std::ptrdiff_t>(pad));
}

void randomBytes(std::span<std::uint8_t> out)
{
    std::size_t done = 0;
    // getrandom may return fewer bytes than asked, so the loop requests the rest after those
    // already filled.
    while (done < out.size()) {
        const ssize_t got = getrandom(out.data() + done, out.size() - done, 0);
        if (got < 0) {
            // A signal arrived before any bytes did; the same request is made again.
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        done += static_cast<std::size_t>(got);
    }
}

Bytes randomBytes(std::size_t count)
{
    Bytes out(count);
    randomBytes(std::span<std::uint8_t>(out));
    return out;
}

}  // namespace qw::crypto
