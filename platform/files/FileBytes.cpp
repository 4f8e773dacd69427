#include "platform/files/FileBytes.h"

#include "platform/files/OpenRegular.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>

#include <sys/mman.h>
#include <unistd.h>

namespace qw::files {

namespace {

[[noreturn]] void fail(const char* what, const std::filesystem::path& path, int error)
{
    throw std::filesystem::filesystem_error(
        what, path, std::error_code(error, std::generic_category()));
}

struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Read buffers of at least this size are offered to the kernel as huge pages: with small pages,
// faulting in a file of many megabytes and walking it through the page tables costs several times
// more than reading it.
constexpr std::size_t kHugePagesFrom = 4 * 1024 * 1024;
constexpr std::size_t kHugePage = 2 * 1024 * 1024;

}  // namespace

void FileBufferFree::operator()(std::uint8_t* p) const noexcept
{
    if (mappedLength > 0)
        ::munmap(p, mappedLength);
    else
        delete[] p;
}

FileBytes::Buffer FileBytes::allocate(std::size_t size)
{
    if (size >= kHugePagesFrom && size <= std::numeric_limits<std::size_t>::max() - kHugePage) {
        const std::size_t length = (size + kHugePage - 1) / kHugePage * kHugePage;
        void* p = ::mmap(
            nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) {
            // Only advice: small pages serve as well, and pages not made now fault in as read.
            ::madvise(p, length, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
            ::madvise(p, length, MADV_POPULATE_WRITE);  // in one call rather than fault by fault
#endif
            return Buffer(static_cast<std::uint8_t*>(p), FileBufferFree { length });
        }
    }
    return Buffer(new std::uint8_t[size], FileBufferFree {});
}

std::shared_ptr<const FileBytes> FileBytes::read(
    const std::filesystem::path& path, std::uint64_t mapAbove)
{
    Fd file;
    std::uint64_t size = 0;
    file.fd = openRegular(path, &size);

    std::shared_ptr<FileBytes> result(new FileBytes());
    if (size > std::numeric_limits<std::size_t>::max())
        fail("cannot read file", path, EFBIG);

    if (size > mapAbove && size > 0) {
        void* map
            = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, file.fd, 0);
        if (map == MAP_FAILED)
            fail("cannot map file", path, errno);
        result->m_data = static_cast<const std::uint8_t*>(map);
        result->m_size = static_cast<std::size_t>(size);
        result->m_mapped = true;
        return result;
    }

    // Read to the end rather than trusting the size: it may change while read. The
    // buffer starts at the size the file has and is not cleared first; a file that keeps its size
    // is read straight into it and never copied again.
    constexpr std::size_t kFirstGrowth = 65536;
    std::size_t capacity = static_cast<std::size_t>(size);
    Buffer buffer = allocate(capacity);
    std::size_t used = 0;
    auto readInto = [&](std::uint8_t* to, std::size_t room) -> std::size_t {
        for (;;) {
            const ssize_t got = ::read(file.fd, to, room);
            if (got >= 0)
                return static_cast<std::size_t>(got);
            if (errno != EINTR)
                fail("cannot read file", path, errno);
        }
    };
    for (;;) {
        if (used == capacity) {
            // Full: one byte more tells whether the file goes on.
            std::uint8_t probe = 0;
            if (readInto(&probe, 1) == 0)
                break;
            if (capacity > std::numeric_limits<std::size_t>::max() / 2)
                fail("cannot read file", path, EFBIG);
            const std::size_t grown = capacity < kFirstGrowth ? kFirstGrowth : capacity * 2;
            Buffer larger = allocate(grown);
            if (used > 0)
                std::memcpy(larger.get(), buffer.get(), used);
            buffer = std::move(larger);
            capacity = grown;
            buffer[used++] = probe;
            continue;
        }
        const std::size_t got = readInto(buffer.get() + used, capacity - used);
        if (got == 0)
            break;
        used += got;
    }
    result->m_buffer = std::move(buffer);
    result->m_data = result->m_buffer.get();
    result->m_size = used;
    return result;
}

FileBytes::~FileBytes()
{
    if (m_mapped)
        ::munmap(const_cast<std::uint8_t*>(m_data), m_size);
}

}  // namespace qw::files
