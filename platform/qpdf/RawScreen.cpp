#include "platform/qpdf/RawScreen.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qw::RawScreen {

namespace {

// The most bytes a name is read for after its slash: 17 characters, each at most an escape.
constexpr std::size_t kLongestName = 64;

bool delimiter(char c)
{
    switch (c) {
    case '\0': case '\t': case '\n': case '\f': case '\r': case ' ':
    case '(': case ')': case '<': case '>': case '[': case ']': case '{': case '}': case '/':
    case '%':
        return true;
    default:
        return false;
    }
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Whether a name whose slash lies before `until` is one to refuse. Every slash starts a name (a
// slash ends the one before it, and escapes are hex digits), so a name depends only on the bytes
// after its slash: a window whose names are read on past its end answers as the whole would.
bool unsafeName(QByteArrayView bytes, qsizetype until)
{
    static const std::array<QByteArrayView, 10> unsafe { "ObjStm", "AcroForm", "Widget", "Image",
        "JBIG2Decode", "DCTDecode", "JPXDecode", "CCITTFaxDecode", "DCT", "CCF" };
    const qsizetype size = bytes.size();
    QByteArray name;
    for (qsizetype at = 0; at < until; ++at) {
        if (bytes[at] != '/')
            continue;
        name.clear();
        qsizetype end = at + 1;
        for (; end < size && !delimiter(bytes[end]) && name.size() <= 16; ++end) {
            const int hi = end + 2 < size && bytes[end] == '#' ? hexValue(bytes[end + 1]) : -1;
            const int lo = hi >= 0 ? hexValue(bytes[end + 2]) : -1;
            if (lo >= 0) {
                name.append(char(hi * 16 + lo));
                end += 2;
            } else {
                name.append(bytes[end]);
            }
        }
        for (QByteArrayView bad : unsafe)
            if (name == bad)
                return true;
        at = end - 1;
    }
    return false;
}

}  // namespace

bool safe(QByteArrayView bytes)
{
    return !unsafeName(bytes, bytes.size());
}

bool safeFile(const std::string& path, std::size_t window)
{
    // Never waiting in open(): a FIFO is opened without a writer and then refused.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer { fd };
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    std::vector<char> buffer(std::max<std::size_t>(window, 1) + kLongestName);
    std::size_t held = 0;
    for (;;) {
        bool ended = false;
        while (held < buffer.size()) {
            const ssize_t got = ::read(fd, buffer.data() + held, buffer.size() - held);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return false;
            if (got == 0) {
                ended = true;
                break;
            }
            held += std::size_t(got);
        }
        // The last name's length is kept back for the next window, unless the file has ended.
        const std::size_t until = ended ? held : held - kLongestName;
        if (unsafeName(QByteArrayView(buffer.data(), qsizetype(held)), qsizetype(until)))
            return false;
        if (ended)
            return true;
        std::memmove(buffer.data(), buffer.data() + until, held - until);
        held -= until;
    }
}

}  // namespace qw::RawScreen
