// A conservative look at a PDF's bytes for a file the second parser can't read: whether it can
// be handed to a page renderer as it stands. It names things by their names alone (escapes
// decoded), so it never misses one, and it may refuse a file that only mentions them. It parses
// nothing; it runs in the second parser's worker all the same, since a file may be as large as
// the disk allows.
#pragma once

#include <QByteArrayView>

#include <cstddef>
#include <string>

namespace qw::RawScreen {

// How much of a file is held at once.
inline constexpr std::size_t kWindow = 1 << 20;

// No form or widget (the form-field trees that never finish), no image or image filter (what is
// decoded whole inside one operation), and no compressed object stream that could hide any of
// them.
bool safe(QByteArrayView bytes);
// The same for the regular file at `path`, read `window` bytes at a time (and a name's length
// more); false for anything but a regular file, or one that can't be read.
bool safeFile(const std::string& path, std::size_t window = kWindow);

}  // namespace qw::RawScreen
