/*
 * Turns what stat reports about a path into a FileIdentity, or refuses the path when it names no
 * regular file. lookAt supplies the stat result, requireRegular judges its mode and identityOf
 * packs the fields. openRegular makes the check twice, on the path and then on the open
 * descriptor, because the name may lead to something else by the time it is opened.
 */
#include "platform/files/FileIdentity.h"

#include "platform/files/OpenRegular.h"

#include <cerrno>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qw::files {

namespace {

// Its codes carry a single meaning, so message() ignores the value it is given.
class NotRegularCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "qw.files"; }
    std::string message(int) const override { return "not a regular file"; }
};

struct stat lookAt(const std::filesystem::path& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw std::filesystem::filesystem_error(
            "cannot look at file", path, std::error_code(errno, std::generic_category()));
    return st;
}

FileIdentity identityOf(const struct stat& st)
{
    FileIdentity id;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    id.size = static_cast<std::uint64_t>(st.st_size);
    // Widened to 64 bits before multiplying: 5 s and 7 ns become 5'000'000'007, which 32 bits
    // can't hold.
    id.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000
        + static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    return id;
}

}  // namespace

std::error_code notRegularFile()
{
    // Error categories compare by address, so codes from separate calls are equal only because
    // they share this one instance.
    static const NotRegularCategory category;
    return { 1, category };
}

bool namesNoRegularFile(const std::error_code& code)
{
    return code == notRegularFile() || code == std::errc::is_a_directory;
}

void requireRegular(const std::filesystem::path& path, unsigned mode)
{
    // Folders are tested first, as they would fail the S_ISREG test too and lose their own code.
    if (S_ISDIR(mode))
        throw std::filesystem::filesystem_error(
            "cannot read file", path, std::make_error_code(std::errc::is_a_directory));
    if (!S_ISREG(mode))
        throw std::filesystem::filesystem_error("cannot read file", path, notRegularFile());
}

FileIdentity fileIdentity(const std::filesystem::path& path)
{
    return identityOf(lookAt(path));
}

FileIdentity regularFileIdentity(const std::filesystem::path& path)
{
    const struct stat st = lookAt(path);
    requireRegular(path, st.st_mode);
    return identityOf(st);
}

int openRegular(const std::filesystem::path& path, std::uint64_t* size)
{
    // Refused before it is opened; then opened without waiting (a FIFO put in its place meanwhile
    // would wait for a writer) and looked at again through the descriptor.
    regularFileIdentity(path);
    int fd = -1;
    do
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw std::filesystem::filesystem_error(
            "cannot open file", path, std::error_code(errno, std::generic_category()));
    struct stat st {};
    // errno is saved at once, since the close() below may overwrite it.
    const int error = ::fstat(fd, &st) != 0 ? errno : 0;
    if (error != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (error != 0)
            throw std::filesystem::filesystem_error(
                "cannot read file attributes", path, std::error_code(error, std::generic_category()));
        // Always throws here: without an fstat error, this branch is entered only for a mode that
        // isn't regular.
        requireRegular(path, st.st_mode);
    }
    // A regular file never waits; reads block as usual again.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (size)
        *size = static_cast<std::uint64_t>(st.st_size);
    return fd;
}

}  // namespace qw::files
