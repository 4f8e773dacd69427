// The private folder the second parser's worker writes the form-less copies into, one per
// process of the application, and what is left of such folders when their process is gone.
//
// A folder is made (0700) in the user's temporary folder and named for its process, its id and
// when it started: quirewell-<pid>-<start>-XXXXXX. A later start can then tell a folder whose
// process is gone (no such process, or another one that took its id since) from one still in use.
// Only what is ours is ever removed, and never recursively: the copies by their own names, then
// the folder, which stays while anything else is in it.
#pragma once

#include <string>
#include <string_view>

namespace qw::SecondWorker {

// How a copy in the folder is named: the prefix, a number, the suffix.
inline constexpr std::string_view kCopyPrefix = "formless-";
inline constexpr std::string_view kCopySuffix = ".pdf";

class CopyFolder {
public:
    // Makes a new folder of this process's under `under` (the user's temporary folder when
    // empty).
    explicit CopyFolder(const std::string& under = {});
    // Removes the copies left in it, then the folder.
    ~CopyFolder();
    CopyFolder(const CopyFolder&) = delete;
    CopyFolder& operator=(const CopyFolder&) = delete;

    // Empty when it couldn't be made.
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Removes the folders under `under` (the user's temporary folder when empty) that processes now
// gone left behind: their copies, then each folder. A folder of a live process, a link, one
// another user owns, or one not named as ours stays. For the application's start.
void removeLeftCopies(const std::string& under = {});

}  // namespace qw::SecondWorker
