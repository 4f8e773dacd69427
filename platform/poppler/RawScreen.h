// A conservative look at a PDF's bytes for a file the second parser can't read: whether it can
// be handed to Poppler as it stands. It names things by their names alone (escapes decoded), so
// it never misses one, and it may refuse a file that only mentions them.
#pragma once

#include <QByteArrayView>

namespace qw::poppler::RawScreen {

// No form or widget (the form-field trees that never finish), no image or image filter (what is
// decoded whole inside one operation), and no compressed object stream that could hide any of
// them.
bool safe(QByteArrayView bytes);

}  // namespace qw::poppler::RawScreen
