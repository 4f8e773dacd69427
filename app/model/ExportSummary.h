// What the completion sheet of a finished export shows. Has no equality on purpose: every
// assignment to the model's exportSummary notifies, so the same folder twice still shows twice.
#pragma once

#include <QUrl>
#include <QUuid>

namespace qw {

struct ExportSummary {
    QUuid id;  // new per export; the sheet is shown for this identity
    QUrl folder;  // the finished export folder
    int files = 0;  // sheet files written; index files not counted
    bool index = false;  // at least one index file was written
};

}  // namespace qw
