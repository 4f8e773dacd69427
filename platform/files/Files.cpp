/*
 * Wraps single system calls that change or look up names, turning errno into filesystem_error and
 * a few expected codes into a plain false. Checking and acting are left to one kernel call where
 * possible, so no other process can slip in between. Only moveNoReplace has a second way,
 * moveByLink, for file systems without the flag it needs.
 */
#include "platform/files/Files.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qw::files {

namespace {

[[noreturn]] void fail(const char* what, const std::filesystem::path& path, int error)
{
    throw std::filesystem::filesystem_error(
        what, path, std::error_code(error, std::generic_category()));
}

[[noreturn]] void fail(
    const char* what, const std::filesystem::path& from, const std::filesystem::path& to, int error)
{
    throw std::filesystem::filesystem_error(
        what, from, to, std::error_code(error, std::generic_category()));
}

}  // namespace

bool nameExists(const std::filesystem::path& path)
{
    struct stat st { };
    if (::lstat(path.c_str(), &st) == 0)
        return true;
    // ENOTDIR means that a parent in the path is no folder, as in "notes.txt/a", so nothing can
    // have this name.
    if (errno == ENOENT || errno == ENOTDIR)
        return false;
    fail("cannot look at name", path, errno);
}

void moveNoReplace(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return;
    const int error = errno;
    // Only these two codes mean that the flag or the call isn't supported; others, such as EEXIST
    // for a taken name, are final.
    if (error != EINVAL && error != ENOSYS)
        fail("cannot move", from, to, error);

    // The file system can't promise "no replace" in one step: a hard link can't replace either.
    struct stat st { };
    if (::lstat(from.c_str(), &st) != 0)
        fail("cannot move", from, to, errno);
    // Folders can't be hard linked, so the first error is reported.
    if (S_ISDIR(st.st_mode))
        fail("cannot move", from, to, error);
    detail::moveByLink(from, to);
}

void detail::moveByLink(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // link() fails with EEXIST when the new name is taken. Until the unlink below, the file has
    // both names, so a crash in between loses no data.
    if (::link(from.c_str(), to.c_str()) != 0)
        fail("cannot move", from, to, errno);
    if (::unlink(from.c_str()) != 0) {
        const int unlinkError = errno;
        ::unlink(to.c_str());  // back to one name, as before the call
        fail("cannot move", from, to, unlinkError);
    }
}

void makeFolder(const std::filesystem::path& path)
{
    // The process's umask narrows these permissions.
    if (::mkdir(path.c_str(), 0777) != 0)
        fail("cannot make folder", path, errno);
}

void makeFolders(const std::filesystem::path& path)
{
    std::filesystem::create_directories(path);
}

void removeFile(const std::filesystem::path& path)
{
    if (::unlink(path.c_str()) != 0)
        fail("cannot remove file", path, errno);
}

bool removeFolderIfEmpty(const std::filesystem::path& path)
{
    if (::rmdir(path.c_str()) == 0)
        return true;
    // POSIX lets rmdir report a folder that isn't empty with either code.
    if (errno == ENOTEMPTY || errno == EEXIST)
        return false;
    fail("cannot remove folder", path, errno);
}

}  // namespace qw::files
