// The files layer's own opening of a file to read (FileReader, FileBytes): only a regular file.
#pragma once

#include <cstdint>
#include <filesystem>

namespace qw::files {

// Throws as regularFileIdentity does when `mode` (st_mode) is not a regular file's.
void requireRegular(const std::filesystem::path& path, unsigned mode);

// A descriptor (O_RDONLY | O_CLOEXEC) of the regular file at `path`, links followed; anything
// else is refused, before it is opened where the path says so and never waiting in open(). Its
// size when opened goes to `size` when given. Throws std::filesystem::filesystem_error.
int openRegular(const std::filesystem::path& path, std::uint64_t* size = nullptr);

}  // namespace qw::files
