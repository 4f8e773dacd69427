/*
 * Keeps one descriptor from openRegular for the object's lifetime and reads on from wherever the
 * last call stopped. A count below the span's size means the file ended.
 */
#include "platform/files/FileReader.h"

#include "platform/files/OpenRegular.h"

#include <cerrno>
#include <system_error>

#include <unistd.h>

namespace qw::files {

FileReader::FileReader(const std::filesystem::path& path)
    : m_path(path)
{
    m_fd = openRegular(path, &m_size);
}

FileReader::~FileReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::size_t FileReader::read(std::span<std::uint8_t> out)
{
    std::size_t used = 0;
    while (used < out.size()) {
        // read(2) may give less than asked: after 100 of 300 bytes, the next pass asks for 200 at
        // offset 100.
        const ssize_t got = ::read(m_fd, out.data() + used, out.size() - used);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw std::filesystem::filesystem_error(
                "cannot read file", m_path, std::error_code(errno, std::generic_category()));
        }
        if (got == 0)
            break;
        used += static_cast<std::size_t>(got);
    }
    return used;
}

}  // namespace qw::files
