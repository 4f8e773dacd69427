// File operations that never overwrite, never follow a planted link into something else, and
// never remove more than one empty folder. The front door of the files layer.
//
// Every failure is std::filesystem::filesystem_error carrying errno (code() compares equal to
// std::errc values such as file_exists), or notRegularFile() for a path to be read that names a
// FIFO, a device or a socket (FileIdentity.h). All functions may be called from any thread; they keep
// no state.
#pragma once

#include "platform/files/FileBytes.h"
#include "platform/files/FileReader.h"
#include "platform/files/NewFile.h"

#include <filesystem>

namespace qw::files {

// True when something (a file, folder, or a link, even a dangling one) has this name. Links are
// not followed. Errors other than "no such name" are thrown.
bool nameExists(const std::filesystem::path& path);

// Gives from the name to, failing with file_exists when to is taken. Atomic through
// renameat2(RENAME_NOREPLACE); where the file system refuses that flag, a file (not a folder)
// is linked to the new name and then unlinked from the old, which still can't replace anything.
void moveNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// Makes one folder; its parent must exist. An existing name fails with file_exists.
void makeFolder(const std::filesystem::path& path);
// Makes a folder and any missing parents; an existing folder is fine.
void makeFolders(const std::filesystem::path& path);

// Removes one file (or link); never a folder.
void removeFile(const std::filesystem::path& path);

// Removes a folder only when it is empty (rmdir, never recursive). Returns false, changing
// nothing, when the folder holds anything; other failures are thrown.
bool removeFolderIfEmpty(const std::filesystem::path& path);

namespace detail {
// The link-then-unlink form of moveNoReplace, reachable so tests can run it on any file system.
void moveByLink(const std::filesystem::path& from, const std::filesystem::path& to);
}  // namespace detail

}  // namespace qw::files
