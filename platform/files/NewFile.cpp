/*
 * Collects small writes in a buffer and passes them to the kernel in order, so that a finished
 * file is on disk once close() returns. The descriptor doubles as state: -1 means closed, failed
 * or moved from, and write() and flush() refuse it. m_closed tells a successful close() from the
 * other cases. Moving hands the descriptor over, which leaves one owner to close it.
 */
#include "platform/files/NewFile.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace qw::files {

namespace {

[[noreturn]] void fail(const char* what, const std::filesystem::path& path, int error)
{
    throw std::filesystem::filesystem_error(
        what, path, std::error_code(error, std::generic_category()));
}

}  // namespace

NewFile NewFile::create(const std::filesystem::path& path)
{
    int fd;
    do
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        fail("cannot create file", path, errno);
    return NewFile(path, fd);
}

NewFile::NewFile(std::filesystem::path path, int fd)
    : m_path(std::move(path))
    , m_fd(fd)
{
    m_buffer.reserve(kBufferSize);
}

NewFile::NewFile(NewFile&& other) noexcept
    : m_path(std::move(other.m_path))
    , m_fd(other.m_fd)
    , m_buffer(std::move(other.m_buffer))
    , m_position(other.m_position)
    , m_closed(other.m_closed)
{
    // Without this, both destructors would close the same descriptor.
    other.m_fd = -1;
}

NewFile& NewFile::operator=(NewFile&& other) noexcept
{
    if (this != &other) {
        // Closes the file held so far before its descriptor is overwritten; bytes still in its
        // buffer are dropped.
        discard();
        m_path = std::move(other.m_path);
        m_fd = other.m_fd;
        m_buffer = std::move(other.m_buffer);
        m_position = other.m_position;
        m_closed = other.m_closed;
        other.m_fd = -1;
    }
    return *this;
}

NewFile::~NewFile()
{
    discard();
}

void NewFile::discard() noexcept
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void NewFile::write(std::span<const std::uint8_t> bytes)
{
    if (m_fd < 0)
        fail("cannot write a closed file", m_path, EBADF);
    // With 200,000 bytes buffered, 100,000 more would pass the 262,144 limit, so the old ones are
    // flushed and the new ones buffered. A span of 300,000 goes straight to the file after the
    // flush, which keeps the bytes in order.
    if (m_buffer.size() + bytes.size() > kBufferSize) {
        flush();
        if (bytes.size() >= kBufferSize) {
            writeAll(bytes.data(), bytes.size());
            m_position += bytes.size();
            return;
        }
    }
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
    m_position += bytes.size();
}

void NewFile::write(std::string_view bytes)
{
    write(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

void NewFile::flush()
{
    if (m_fd < 0)
        fail("cannot write a closed file", m_path, EBADF);
    writeAll(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
}

void NewFile::writeAll(const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        // The kernel may take only part of the bytes; the loop moves on by what it took and offers
        // the rest.
        const ssize_t done = ::write(m_fd, data, size);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            fail("cannot write file", m_path, errno);
        }
        data += done;
        size -= static_cast<std::size_t>(done);
    }
}

void NewFile::close()
{
    if (m_closed)
        return;
    if (m_fd < 0)
        fail("cannot close a file that failed", m_path, EBADF);
    // The buffer must reach the kernel before fsync, which syncs only what the kernel already has.
    flush();
    if (::fsync(m_fd) != 0)
        fail("cannot sync file", m_path, errno);
    // Given up before closing, so that a failure below can't make the destructor close a number
    // that may by then belong to another file.
    const int fd = m_fd;
    m_fd = -1;
    // No retry on EINTR: the descriptor is released either way on Linux.
    if (::close(fd) != 0)
        fail("cannot close file", m_path, errno);
    m_closed = true;
}

void writeNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes)
{
    // If write() or close() throws, the destructor still releases the descriptor, and the new name
    // stays behind.
    NewFile file = NewFile::create(path);
    file.write(bytes);
    file.close();
}

}  // namespace qw::files
