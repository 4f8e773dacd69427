#include "platform/qpdf/CopyFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <optional>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qw::SecondWorker {

namespace {

constexpr std::string_view kFolderPrefix = "quirewell-";

std::string temporaryFolder(const std::string& under)
{
    return under.empty() ? QFile::encodeName(QDir::tempPath()).toStdString() : under;
}

// When the process started, in clock ticks since boot (the 22nd field of its stat); none when it
// can't be told.
std::optional<unsigned long long> startOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The program's name, the second field, may hold spaces and parentheses: count from its end.
    const std::size_t named = stat.rfind(')');
    if (named == std::string::npos)
        return std::nullopt;
    std::size_t at = named + 1;
    for (int field = 3; field < 22; ++field) {
        at = stat.find(' ', at + 1);
        if (at == std::string::npos)
            return std::nullopt;
    }
    unsigned long long start = 0;
    const char* first = stat.data() + at + 1;
    const auto [end, error] = std::from_chars(first, stat.data() + stat.size(), start);
    if (error != std::errc() || end == first)
        return std::nullopt;
    return start;
}

// A number of decimal digits at the front of `text`, taken off it.
std::optional<unsigned long long> number(std::string_view& text)
{
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    text.remove_prefix(std::size_t(end - text.data()));
    return value;
}

struct Owner {
    pid_t pid = 0;
    unsigned long long start = 0;
};

// The process a folder's name says it belongs to: quirewell-<pid>-<start>-XXXXXX.
std::optional<Owner> ownerNamed(std::string_view name)
{
    if (!name.starts_with(kFolderPrefix))
        return std::nullopt;
    name.remove_prefix(kFolderPrefix.size());
    const std::optional<unsigned long long> pid = number(name);
    if (!pid || *pid == 0 || *pid > 0x7fffffff || !name.starts_with('-'))
        return std::nullopt;
    name.remove_prefix(1);
    const std::optional<unsigned long long> start = number(name);
    if (!start || !name.starts_with('-') || name.size() != 7)
        return std::nullopt;
    return Owner { pid_t(*pid), *start };
}

bool gone(const Owner& owner)
{
    if (::kill(owner.pid, 0) != 0 && errno == ESRCH)
        return true;
    // A process has the id: the one that made the folder only if it started then. A maker that
    // could not tell its own start (0) is taken to be that process.
    const std::optional<unsigned long long> start = startOf(owner.pid);
    return owner.start != 0 && start && *start != owner.start;
}

bool isCopyName(std::string_view name)
{
    if (!name.starts_with(kCopyPrefix) || !name.ends_with(kCopySuffix))
        return false;
    name.remove_prefix(kCopyPrefix.size());
    name.remove_suffix(kCopySuffix.size());
    return !name.empty() && name.find_first_not_of("0123456789") == std::string_view::npos;
}

// Removes the copies in the folder at `path` when it is a folder of this user's, not a link,
// then the folder itself if nothing else is left in it.
void removeFolder(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_uid != ::getuid()) {
        ::close(fd);
        return;
    }
    DIR* folder = ::fdopendir(fd);  // owns fd from here
    if (!folder) {
        ::close(fd);
        return;
    }
    std::vector<std::string> copies;
    while (const dirent* entry = ::readdir(folder))
        if (isCopyName(entry->d_name))
            copies.emplace_back(entry->d_name);
    for (const std::string& copy : copies)
        ::unlinkat(::dirfd(folder), copy.c_str(), 0);
    ::closedir(folder);
    ::rmdir(path.c_str());
}

}  // namespace

CopyFolder::CopyFolder(const std::string& under)
{
    const std::optional<unsigned long long> start = startOf(::getpid());
    std::string pattern = temporaryFolder(under) + "/" + std::string(kFolderPrefix)
        + std::to_string(::getpid()) + "-" + std::to_string(start.value_or(0)) + "-XXXXXX";
    if (::mkdtemp(pattern.data()))  // 0700, and a fresh name
        m_path = std::move(pattern);
}

CopyFolder::~CopyFolder()
{
    if (!m_path.empty())
        removeFolder(m_path);
}

void removeLeftCopies(const std::string& under)
{
    const std::string folder = temporaryFolder(under);
    DIR* entries = ::opendir(folder.c_str());
    if (!entries)
        return;
    std::vector<std::string> left;
    while (const dirent* entry = ::readdir(entries))
        if (const std::optional<Owner> owner = ownerNamed(entry->d_name); owner && gone(*owner))
            left.emplace_back(folder + "/" + entry->d_name);
    ::closedir(entries);
    for (const std::string& path : left)
        removeFolder(path);
}

}  // namespace qw::SecondWorker
