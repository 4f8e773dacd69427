#include "pdf/reader/PDFSecurity.h"

#include "pdf/reader/PDFError.h"
#include "platform/crypto/Crypto.h"

#include <algorithm>
#include <system_error>

namespace qw {

namespace {

namespace cr = qw::crypto;

// The standard's 32-byte password padding.
constexpr std::uint8_t kPadding[32] = { 0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00,
    0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C,
    0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A };
// Added to the per-object key material for AES ("sAlT").
constexpr std::uint8_t kAesSalt[4] = { 0x73, 0x41, 0x6C, 0x54 };
// RC4 and AES-128 keys never exceed 16 bytes; the digest is cut there.
constexpr std::size_t kMaxObjectKey = 16;
// Revisions 3 and 4 rehash the key this many times.
constexpr int kKeyRehashes = 50;

[[noreturn]] void badEncryption()
{
    throw PDFError::damaged("its encryption");
}

std::span<const std::uint8_t> first(const Bytes& b, std::size_t n)
{
    return std::span<const std::uint8_t>(b).first(std::min(n, b.size()));
}

// RC4 over the whole input; empty for an empty input or a failing call.
Bytes rc4Crypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data)
{
    if (data.empty())
        return {};
    try {
        return cr::rc4(key, data);
    } catch (const cr::CryptoError&) {
        return {};
    }
}

std::optional<Bytes> stringOf(const std::optional<PDFObj>& v)
{
    return v ? v->stringBytes() : std::nullopt;
}

std::optional<std::int64_t> integerOf(const std::optional<PDFObj>& v)
{
    return v ? v->integer() : std::nullopt;
}

}  // namespace

PDFSecurity::PDFSecurity(const PDFDict& encrypt, const Bytes& firstId, const Resolver& resolve)
{
    auto get = [&](std::string_view key) { return resolve(encrypt.lookup(key)); };

    const auto filter = get("Filter");
    if (!filter || !filter->isName("Standard"))
        throw PDFError::locked();
    const std::int64_t v = integerOf(get("V")).value_or(0);
    const std::int64_t r = integerOf(get("R")).value_or(0);
    const auto o = stringOf(get("O"));
    const auto u = stringOf(get("U"));
    const auto p = integerOf(get("P"));
    if (!o || !u || !p)
        badEncryption();
    revision = static_cast<int>(std::clamp<std::int64_t>(r, -1, 1000));
    permissions = static_cast<std::uint32_t>(static_cast<std::uint64_t>(*p) & 0xFFFFFFFFu);
    const auto em = get("EncryptMetadata");
    encryptMetadata = !(em && em->isRaw() && em->token() == "false");

    if (v == 1 || v == 2) {
        strings = streams = Method::rc4;
    } else if (v == 4 || v == 5) {
        strings = cryptFilterMethod(get("StrF"), v, encrypt, resolve);
        streams = cryptFilterMethod(get("StmF"), v, encrypt, resolve);
    } else {
        badEncryption();
    }

    if (v != 5) {
        if (r < 2 || r > 4 || o->size() < 32 || u->size() < 32)
            badEncryption();
        std::size_t n = 5;
        if (v == 4) {
            if (r == 2)
                badEncryption();
            n = 16;
        } else if (v == 2) {
            if (const auto length = integerOf(get("Length"))) {
                if (*length % 8 != 0 || *length < 40 || *length > 128 || (r == 2 && *length != 40))
                    badEncryption();
                n = static_cast<std::size_t>(*length / 8);
            }
        }
        // The file key from a padded user password; none when /U does not confirm it.
        const auto userKey = [&](std::span<const std::uint8_t> padded) -> std::optional<Bytes> {
            cr::Md5 md5;
            md5.update(padded);
            md5.update(first(*o, 32));
            const std::uint8_t pBytes[4] = { static_cast<std::uint8_t>(permissions),
                static_cast<std::uint8_t>(permissions >> 8),
                static_cast<std::uint8_t>(permissions >> 16),
                static_cast<std::uint8_t>(permissions >> 24) };
            md5.update(pBytes);
            md5.update(firstId);
            if (r == 4 && !encryptMetadata) {
                const std::uint8_t ff[4] = { 0xFF, 0xFF, 0xFF, 0xFF };
                md5.update(ff);
            }
            Bytes digest = md5.finish();
            if (r >= 3) {
                for (int i = 0; i < kKeyRehashes; ++i)
                    digest = cr::md5(first(digest, n));
            }
            Bytes fileKey(digest.begin(), digest.begin() + static_cast<std::ptrdiff_t>(n));

            bool opens = false;
            if (r == 2) {
                const Bytes check = rc4Crypt(fileKey, kPadding);
                opens = check.size() == 32 && std::equal(check.begin(), check.end(), u->begin());
            } else {
                cr::Md5 h;
                h.update(kPadding);
                h.update(firstId);
                Bytes x = rc4Crypt(fileKey, h.finish());
                for (int i = 1; i <= 19 && !x.empty(); ++i) {
                    Bytes k = fileKey;
                    for (auto& b : k)
                        b = static_cast<std::uint8_t>(b ^ i);
                    x = rc4Crypt(k, x);
                }
                opens = x.size() == 16 && std::equal(x.begin(), x.end(), u->begin());
            }
            if (!opens)
                return std::nullopt;
            return fileKey;
        };
        // An empty owner password is not tried: writers take the user's password in its place
        // at these revisions, so no reader opens such a file without one.
        auto fileKey = userKey(kPadding);
        if (!fileKey)
            throw PDFError::locked();
        key = std::move(*fileKey);
        return;
    }

    // V 5: AES-256 with revision 5 or 6.
    const auto ue = stringOf(get("UE"));
    if ((r != 5 && r != 6) || u->size() < 48 || !ue || ue->size() < 32)
        badEncryption();
    const std::span<const std::uint8_t> uView(*u);
    // The empty password, as the user's (no user-key data) or the owner's (the first 48 bytes
    // of /U as user-key data).
    auto hashOf = [&](std::span<const std::uint8_t> salt, std::span<const std::uint8_t> userData) {
        if (r == 6)
            return hardenedHash({}, salt, userData);
        cr::Sha256 h;
        h.update(salt);
        h.update(userData);
        return h.finish();
    };
    const auto confirms = [](const Bytes& hash, std::span<const std::uint8_t> expected) {
        return hash.size() >= 32 && std::equal(hash.begin(), hash.begin() + 32, expected.begin());
    };
    const auto unwrap = [&](const Bytes& intermediate, const Bytes& wrapped) {
        try {
            const std::uint8_t zeroIv[16] = {};
            key = cr::aesCbcDecrypt(first(intermediate, 32), zeroIv, first(wrapped, 32));
        } catch (const cr::CryptoError&) {
            badEncryption();
        }
        if (key.size() != 32)
            badEncryption();
    };
    if (confirms(hashOf(uView.subspan(32, 8), {}), uView)) {
        unwrap(hashOf(uView.subspan(40, 8), {}), *ue);
        return;
    }
    const auto oe = stringOf(get("OE"));
    if (o->size() >= 48 && oe && oe->size() >= 32) {
        const std::span<const std::uint8_t> oView(*o);
        const auto userData = uView.first(48);
        if (confirms(hashOf(oView.subspan(32, 8), userData), oView)) {
            unwrap(hashOf(oView.subspan(40, 8), userData), *oe);
            return;
        }
    }
    throw PDFError::locked();
}

PDFSecurity::Method PDFSecurity::cryptFilterMethod(const std::optional<PDFObj>& entry,
    std::int64_t v, const PDFDict& encrypt, const Resolver& resolve) const
{
    const auto name = entry ? entry->name() : std::nullopt;
    if (!name || *name == "Identity")
        return Method::identity;
    const auto cf = resolve(encrypt.lookup("CF"));
    const PDFDict* cfDict = cf ? cf->asDict() : nullptr;
    if (!cfDict)
        badEncryption();
    const auto filter = resolve(cfDict->lookup(*name));
    const PDFDict* filterDict = filter ? filter->asDict() : nullptr;
    if (!filterDict)
        badEncryption();
    const auto cfm = resolve(filterDict->lookup("CFM"));
    const auto method = cfm ? cfm->name() : std::nullopt;
    if (!method || *method == "None")
        return Method::identity;
    if (*method == "V2" && v == 4)
        return Method::rc4;
    if (*method == "AESV2" && v == 4)
        return Method::aes128;
    if (*method == "AESV3" && v == 5)
        return Method::aes256;
    badEncryption();
}

Bytes PDFSecurity::objectKey(std::int64_t num, std::int64_t gen, bool aes) const
{
    cr::Md5 md5;
    md5.update(key);
    const std::uint8_t tail[5] = { static_cast<std::uint8_t>(num),
        static_cast<std::uint8_t>(num >> 8), static_cast<std::uint8_t>(num >> 16),
        static_cast<std::uint8_t>(gen), static_cast<std::uint8_t>(gen >> 8) };
    md5.update(tail);
    if (aes)
        md5.update(kAesSalt);
    Bytes digest = md5.finish();
    digest.resize(std::min(key.size() + 5, kMaxObjectKey));
    return digest;
}

Bytes PDFSecurity::decrypt(
    std::span<const std::uint8_t> data, std::int64_t num, std::int64_t gen, bool stream) const
{
    const Method method = stream ? streams : strings;
    switch (method) {
    case Method::identity:
        return Bytes(data.begin(), data.end());
    case Method::rc4:
        return rc4Crypt(objectKey(num, gen, false), data);
    case Method::aes128:
    case Method::aes256: {
        if (data.empty())
            return {};
        if (data.size() < 32 || data.size() % 16 != 0)
            throw PDFError::damaged("an encrypted part");
        const Bytes k = method == Method::aes128 ? objectKey(num, gen, true) : key;
        std::optional<Bytes> plain;
        try {
            plain = cr::pkcs7Unpad(cr::aesCbcDecrypt(k, data.first(16), data.subspan(16)));
        } catch (const cr::CryptoError&) {
            plain.reset();
        }
        if (!plain)
            throw PDFError::damaged("an encrypted part");
        return std::move(*plain);
    }
    }
    return {};
}

Bytes PDFSecurity::encrypt(
    std::span<const std::uint8_t> data, std::int64_t num, std::int64_t gen, bool stream) const
{
    const Method method = stream ? streams : strings;
    switch (method) {
    case Method::identity:
        return Bytes(data.begin(), data.end());
    case Method::rc4: {
        Bytes out = rc4Crypt(objectKey(num, gen, false), data);
        if (out.size() != data.size())
            throw PDFError::damaged("encrypting what's added");
        return out;
    }
    case Method::aes128:
    case Method::aes256: {
        const Bytes k = method == Method::aes128 ? objectKey(num, gen, true) : key;
        try {
            // A predictable IV would leak equal plaintexts: without random bytes, nothing is
            // encrypted.
            Bytes out = cr::randomBytes(16);
            const Bytes cipher = cr::aesCbcEncrypt(k, out, cr::pkcs7Pad(data));
            if (cipher.empty())
                throw PDFError::damaged("encrypting what's added");
            out.insert(out.end(), cipher.begin(), cipher.end());
            return out;
        } catch (const cr::CryptoError&) {
            throw PDFError::damaged("encrypting what's added");
        } catch (const std::system_error&) {
            throw PDFError::damaged("encrypting what's added");
        }
    }
    }
    return {};
}

Bytes PDFSecurity::hardenedHash(std::span<const std::uint8_t> password,
    std::span<const std::uint8_t> salt, std::span<const std::uint8_t> userKey)
{
    cr::Sha256 first;
    first.update(password);
    first.update(salt);
    first.update(userKey);
    Bytes k = first.finish();
    try {
        for (int round = 0;;) {
            Bytes block;
            block.reserve((password.size() + k.size() + userKey.size()) * 64);
            for (int i = 0; i < 64; ++i) {
                block.insert(block.end(), password.begin(), password.end());
                block.insert(block.end(), k.begin(), k.end());
                block.insert(block.end(), userKey.begin(), userKey.end());
            }
            const std::span<const std::uint8_t> kv(k);
            const Bytes e = cr::aesCbcEncrypt(kv.first(16), kv.subspan(16, 16), block);
            unsigned sum = 0;
            for (int i = 0; i < 16; ++i)
                sum += e[i];
            switch (sum % 3) {
            case 0:
                k = cr::sha256(e);
                break;
            case 1:
                k = cr::sha384(e);
                break;
            default:
                k = cr::sha512(e);
                break;
            }
            ++round;
            if (round >= 64 && static_cast<int>(e.back()) <= round - 32)
                break;
        }
    } catch (const cr::CryptoError&) {
        return {};
    }
    k.resize(32);
    return k;
}

}  // namespace qw
