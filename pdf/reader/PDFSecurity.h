// The standard security handler: opens encrypted files with the empty password.
#pragma once

#include "pdf/reader/PDFBytes.h"
#include "pdf/reader/PDFObj.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace qw {

// Created once while a file is opened, when its trailer names an /Encrypt dictionary. Derives the
// file key by authenticating with the empty password (revisions 2 to 6; RC4, AES-128, AES-256):
// as the user's, and at revisions 5 and 6 also as the owner's, since a file whose owner password
// is empty opens without a password everywhere. A file that needs a real password, or another
// security handler, is `locked`.
// Immutable after construction: decrypt and encrypt keep no state and may run on any thread.
class PDFSecurity {
public:
    enum class Method { identity, rc4, aes128, aes256 };

    // The opener's reference resolver: follows references, null and missing give none.
    using Resolver = std::function<std::optional<PDFObj>(const std::optional<PDFObj>&)>;

    // `encrypt` is the resolved /Encrypt dictionary; `firstId` the bytes of the first string of
    // the trailer's /ID (empty when there is none). Every value read goes through `resolve`,
    // whose errors pass through. Throws PDFError: locked, or damaged "its encryption".
    PDFSecurity(const PDFDict& encrypt, const Bytes& firstId, const Resolver& resolve);

    int revision = 0;  // /R as read (2 to 6)
    std::uint32_t permissions = 0;  // the low 32 bits of /P as they are
    Bytes key;  // 5 to 16 bytes (R 2 to 4) or 32 bytes (R 5, 6)
    Method strings = Method::identity;
    Method streams = Method::identity;
    bool encryptMetadata = true;  // false only when /EncryptMetadata is the keyword false

    // Decrypts a string (stream false) or a stream's raw data (stream true) of object num gen.
    // Throws PDFError damaged "an encrypted part" for AES data of a wrong length or padding.
    Bytes decrypt(
        std::span<const std::uint8_t> data, std::int64_t num, std::int64_t gen, bool stream) const;
    // The inverse, for data written into the file under num gen; for AES a fresh random
    // initialisation vector followed by the ciphertext. Throws PDFError damaged "encrypting
    // what's added" when encryption fails or no random bytes can be had.
    Bytes encrypt(
        std::span<const std::uint8_t> data, std::int64_t num, std::int64_t gen, bool stream) const;

    // The revision-6 hash (ISO 32000-2 Algorithm 2.B); empty when a cipher call fails.
    static Bytes hardenedHash(std::span<const std::uint8_t> password,
        std::span<const std::uint8_t> salt, std::span<const std::uint8_t> userKey);

private:
    Method cryptFilterMethod(const std::optional<PDFObj>& entry, std::int64_t v,
        const PDFDict& encrypt, const Resolver& resolve) const;
    Bytes objectKey(std::int64_t num, std::int64_t gen, bool aes) const;
};

}  // namespace qw
