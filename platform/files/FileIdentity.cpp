#include "platform/files/FileIdentity.h"

#include <cerrno>
#include <system_error>

#include <sys/stat.h>

namespace qw::files {

FileIdentity fileIdentity(const std::filesystem::path& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw std::filesystem::filesystem_error(
            "cannot look at file", path, std::error_code(errno, std::generic_category()));
    FileIdentity id;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    id.size = static_cast<std::uint64_t>(st.st_size);
    id.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000
        + static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    return id;
}

}  // namespace qw::files
