// What the application and the copier's worker (worker/CopierWorkerMain.cpp) say to each other,
// in the frames of platform/worker. A worker opens one source and then writes copies of it.
#pragma once

#include <QtGlobal>

namespace qw::CopierProtocol {

enum class Op : quint8 {
    open,  // file name bytes; replies an outcome, then the page count and the file's SHA-256
    prepare,  // pages (qint32 list), target name bytes; replies an outcome, then the part's name
};

// How a request ended, first in every reply; anything but `done` is followed by its error.
enum class Outcome : quint8 {
    done,
    exactCopy,  // kind (quint8), text, page (qint32)
    file,  // error code value, whether its category is the generic one, text, path1, path2
    other,  // text
};

}  // namespace qw::CopierProtocol
