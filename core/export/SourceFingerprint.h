// What the plan set was when it was opened: the file's identity (device, inode, size, modification
// time) and a SHA-256 digest of the bytes read then. Whatever the user reviewed must be what is
// exported, so the export compares the source with it before writing anything.
#pragma once

#include "platform/base/CancelProbe.h"
#include "platform/files/FileIdentity.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <span>
#include <vector>

namespace qw {

// The source is not the file that was read: replaced, rewritten or changed in place.
class SourceChanged : public std::exception {
public:
    const char* what() const noexcept override { return "the source changed since it was read"; }
};

struct SourceFingerprint {
    qw::files::FileIdentity identity;
    std::vector<std::uint8_t> digest;

    // Looks at the file and reads it whole for the digest: at most the size it had when looked
    // at, and `stop` is asked between pieces (qw::Cancelled once it says so). The identity is the
    // one seen before the reading, so a file that changes while it is read never matches again.
    // Only a regular file is opened (files::regularFileIdentity). Throws
    // std::filesystem::filesystem_error (no_such_file_or_directory when it is not there). Any
    // thread.
    static SourceFingerprint take(const std::filesystem::path& path, const CancelProbe& stop = {});

    static std::vector<std::uint8_t> digestOf(std::span<const std::uint8_t> bytes);

    // Throws SourceChanged unless the file at path has the same identity; the file system's
    // errors pass unchanged.
    void checkIdentity(const std::filesystem::path& path) const;
    // The file at path is another file now: replaced, rewritten or changed in place. One that is
    // gone or can't be looked at is not "another file"; its own error says more.
    bool changedAt(const std::filesystem::path& path) const;
    // Throws SourceChanged unless `sha256` is the digest of the bytes that were read.
    void checkDigest(const std::vector<std::uint8_t>& sha256) const;
};

}  // namespace qw
