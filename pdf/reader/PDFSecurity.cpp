#include "pdf/reader/PDFSecurity.h"

#include "pdf/reader/PDFError.h"
#include "platform/crypto/Crypto.h"

#include <algorithm>
#include <functional>
#include <string_view>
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

using Getter = std::function<std::optional<PDFObj>(std::string_view key)>;

// What the RC4 file key (revisions 2 to 4) is made from.
struct Rc4KeyInputs {
    std::int64_t revision = 0;
    const Bytes& owner;  // /O
    const Bytes& user;  // /U
    std::uint32_t permissions = 0;
    bool encryptMetadata = true;
    std::size_t keyLength = 5;
    const Bytes& firstId;
};

// The RC4 key length in bytes for /V 1, 2 or 4 at revisions 2 to 4.
std::size_t rc4KeyLength(std::int64_t version, std::int64_t revision, const Getter& get)
{
    if (version == 4) {
        if (revision == 2)
            badEncryption();
        return 16;
    }
    if (version == 2) {
        if (const auto length = integerOf(get("Length"))) {
            if (*length % 8 != 0 || *length < 40 || *length > 128
                || (revision == 2 && *length != 40))
                badEncryption();
            return static_cast<std::size_t>(*length / 8);
        }
    }
    return 5;
}

// Whether a candidate RC4 file key reproduces /U.
bool rc4KeyConfirmed(const Bytes& fileKey, const Rc4KeyInputs& in)
{
    if (in.revision == 2) {
        const Bytes check = rc4Crypt(fileKey, kPadding);
        return check.size() == 32 && std::equal(check.begin(), check.end(), in.user.begin());
    }
    cr::Md5 md5;
    md5.update(kPadding);
    md5.update(in.firstId);
    Bytes check = rc4Crypt(fileKey, md5.finish());
    for (int i = 1; i <= 19 && !check.empty(); ++i) {
        Bytes roundKey = fileKey;
        for (auto& byte : roundKey)
            byte = static_cast<std::uint8_t>(byte ^ i);
        check = rc4Crypt(roundKey, check);
    }
    return check.size() == 16 && std::equal(check.begin(), check.end(), in.user.begin());
}

// The RC4 file key from a padded user password; none when /U does not confirm it.
std::optional<Bytes> rc4UserKey(std::span<const std::uint8_t> padded, const Rc4KeyInputs& in)
{
    cr::Md5 md5;
    md5.update(padded);
    md5.update(first(in.owner, 32));
    const std::uint8_t permissionBytes[4] = { static_cast<std::uint8_t>(in.permissions),
        static_cast<std::uint8_t>(in.permissions >> 8),
        static_cast<std::uint8_t>(in.permissions >> 16),
        static_cast<std::uint8_t>(in.permissions >> 24) };
    md5.update(permissionBytes);
    md5.update(in.firstId);
    if (in.revision == 4 && !in.encryptMetadata) {
        const std::uint8_t ff[4] = { 0xFF, 0xFF, 0xFF, 0xFF };
        md5.update(ff);
    }
    Bytes digest = md5.finish();
    if (in.revision >= 3) {
        for (int i = 0; i < kKeyRehashes; ++i)
            digest = cr::md5(first(digest, in.keyLength));
    }
    Bytes fileKey(digest.begin(), digest.begin() + static_cast<std::ptrdiff_t>(in.keyLength));
    if (!rc4KeyConfirmed(fileKey, in))
        return std::nullopt;
    return fileKey;
}

// Revisions 5 and 6: the AES-256 file key from the empty password, as the user's (no user-key
// data) or the owner's (the first 48 bytes of /U as user-key data). Throws locked when neither
// opens the file.
Bytes aesFileKey(std::int64_t revision, const Bytes& owner, const Bytes& user, const Getter& get)
{
    const auto userKeyData = stringOf(get("UE"));
    if ((revision != 5 && revision != 6) || user.size() < 48 || !userKeyData
        || userKeyData->size() < 32)
        badEncryption();
    const std::span<const std::uint8_t> userView(user);
    const auto hashOf = [&](std::span<const std::uint8_t> salt,
                            std::span<const std::uint8_t> userData) {
        if (revision == 6)
            return PDFSecurity::hardenedHash({}, salt, userData);
        cr::Sha256 sha;
        sha.update(salt);
        sha.update(userData);
        return sha.finish();
    };
    const auto confirms = [](const Bytes& hash, std::span<const std::uint8_t> expected) {
        return hash.size() >= 32 && std::equal(hash.begin(), hash.begin() + 32, expected.begin());
    };
    const auto unwrap = [&](const Bytes& intermediate, const Bytes& wrapped) {
        Bytes fileKey;
        try {
            const std::uint8_t zeroIv[16] = {};
            fileKey = cr::aesCbcDecrypt(first(intermediate, 32), zeroIv, first(wrapped, 32));
        } catch (const cr::CryptoError&) {
            badEncryption();
        }
        if (fileKey.size() != 32)
            badEncryption();
        return fileKey;
    };
    if (confirms(hashOf(userView.subspan(32, 8), {}), userView))
        return unwrap(hashOf(userView.subspan(40, 8), {}), *userKeyData);
    const auto ownerKeyData = stringOf(get("OE"));
    if (owner.size() >= 48 && ownerKeyData && ownerKeyData->size() >= 32) {
        const std::span<const std::uint8_t> ownerView(owner);
        const auto userData = userView.first(48);
        if (confirms(hashOf(ownerView.subspan(32, 8), userData), ownerView))
            return unwrap(hashOf(ownerView.subspan(40, 8), userData), *ownerKeyData);
    }
    throw PDFError::locked();
}

}  // namespace

PDFSecurity::PDFSecurity(const PDFDict& encrypt, const Bytes& firstId, const Resolver& resolve)
{
    const Getter get = [&](std::string_view key) { return resolve(encrypt.lookup(key)); };

    const auto filter = get("Filter");
    if (!filter || !filter->isName("Standard"))
        throw PDFError::locked();
    const std::int64_t version = integerOf(get("V")).value_or(0);
    const std::int64_t declaredRevision = integerOf(get("R")).value_or(0);
    const auto owner = stringOf(get("O"));
    const auto user = stringOf(get("U"));
    const auto permissionBits = integerOf(get("P"));
    if (!owner || !user || !permissionBits)
        badEncryption();
    revision = static_cast<int>(std::clamp<std::int64_t>(declaredRevision, -1, 1000));
    permissions
        = static_cast<std::uint32_t>(static_cast<std::uint64_t>(*permissionBits) & 0xFFFFFFFFu);
    const auto metadataEntry = get("EncryptMetadata");
    encryptMetadata
        = !(metadataEntry && metadataEntry->isRaw() && metadataEntry->token() == "false");

    if (version == 1 || version == 2) {
        strings = streams = Method::rc4;
    } else if (version == 4 || version == 5) {
        strings = cryptFilterMethod(get("StrF"), version, encrypt, resolve);
        streams = cryptFilterMethod(get("StmF"), version, encrypt, resolve);
    } else {
        badEncryption();
    }

    if (version == 5) {
        key = aesFileKey(declaredRevision, *owner, *user, get);
        return;
    }
    if (declaredRevision < 2 || declaredRevision > 4 || owner->size() < 32 || user->size() < 32)
        badEncryption();
    const Rc4KeyInputs inputs { declaredRevision, *owner, *user, permissions, encryptMetadata,
        rc4KeyLength(version, declaredRevision, get), firstId };
    // An empty owner password is not tried: writers take the user's password in its place at
    // these revisions, so no reader opens such a file without one.
    auto fileKey = rc4UserKey(kPadding, inputs);
    if (!fileKey)
        throw PDFError::locked();
    key = std::move(*fileKey);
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
