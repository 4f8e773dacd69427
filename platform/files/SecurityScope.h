// Access to a file or folder the user chose, for as long as the application works with it. This
// system has no sandbox, so access is always granted and nothing needs releasing; callers still
// pair start and stop so the places that hold access stay visible.
#pragma once

#include <filesystem>

namespace qw::files {

// True when access was granted (always, here).
bool startAccess(const std::filesystem::path& path);
void stopAccess(const std::filesystem::path& path);

}  // namespace qw::files
