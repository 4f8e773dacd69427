/*
 * Ties later work to the exact file that was read, through a look at the file system and a SHA-256
 * of the content. take() fills both in one pass. The identity checks then compare only a new look
 * at the path, while checkDigest() compares a digest the caller brings.
 */
#include "core/export/SourceFingerprint.h"

#include "platform/base/Cancelled.h"
#include "platform/crypto/Crypto.h"
#include "platform/files/FileReader.h"

#include <algorithm>

namespace qw {

namespace {

// The file is hashed in pieces of this size.
constexpr std::size_t kReadPiece = 4 * 1024 * 1024;

}  // namespace

SourceFingerprint SourceFingerprint::take(const std::filesystem::path& path, const CancelProbe& stop)
{
    SourceFingerprint print;
    print.identity = qw::files::regularFileIdentity(path);
    qw::files::FileReader reader(path);
    qw::crypto::Sha256 hash;
    std::vector<std::uint8_t> piece(kReadPiece);
    // A file that grows meanwhile is another file: its identity no longer matches anyway.
    std::uint64_t left = print.identity.size;
    while (left > 0) {
        if (stop && stop())
            throw Cancelled();
        // The minimum is taken in 64 bits before the cast narrows it. A 10 MiB file is asked for
        // as 4, 4 and 2 MiB.
        const std::size_t want = std::size_t(std::min<std::uint64_t>(left, piece.size()));
        const std::size_t got = reader.read(std::span(piece.data(), want));
        // Without this exit a file that shrank would loop forever, since `left` would stop
        // falling; the digest then covers just the bytes got.
        if (got == 0)
            break;
        hash.update(qw::crypto::ByteView(piece.data(), got));
        left -= got;
    }
    print.digest = hash.finish();
    return print;
}

std::vector<std::uint8_t> SourceFingerprint::digestOf(std::span<const std::uint8_t> bytes)
{
    return qw::crypto::sha256(bytes);
}

void SourceFingerprint::checkIdentity(const std::filesystem::path& path) const
{
    if (qw::files::fileIdentity(path) != identity)
        throw SourceChanged();
}

bool SourceFingerprint::changedAt(const std::filesystem::path& path) const
{
    try {
        return qw::files::fileIdentity(path) != identity;
    } catch (const std::filesystem::filesystem_error&) {
        return false;
    }
}

void SourceFingerprint::checkDigest(const std::vector<std::uint8_t>& sha256) const
{
    if (sha256 != digest)
        throw SourceChanged();
}

}  // namespace qw
