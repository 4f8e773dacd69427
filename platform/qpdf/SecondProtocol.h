// What the application and the second parser's worker (worker/SecondWorkerMain.cpp) say to each
// other, in the frames of platform/worker. Each worker answers one request and is ended: the
// verdict is kept by the caller, and a fresh process holds nothing of the last file.
#pragma once

#include <QtGlobal>

namespace qw::SecondProtocol {

enum class Op : quint8 {
    // file name bytes, form known, name of the new file for the copy; replies kind, left out
    // and the pages its tree holds (-1: not walked)
    formlessFile,
    formlessData,  // file bytes, form known, name for the copy; replies as formlessFile
    // file name bytes, depth, items, name tree depth; replies the count, then for each entry its
    // title's UTF-8 (a quint32 length, at most SecondOutline::kMaxTitleBytes, and the bytes), page
    // (-1 for none), depth and parent
    outline,
    // file name bytes; replies whether RawScreen finds nothing to refuse in the file
    rawScreenFile,
    rawScreenData,  // file bytes; replies as rawScreenFile
};

}  // namespace qw::SecondProtocol
