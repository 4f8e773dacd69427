// One release of the update feed.
#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace qw {

struct UpdateItem {
    QString version;         // the build version, compared with the running one
    QString displayVersion;  // as shown to the user; the build version when the feed has none
    std::optional<QString> notes;        // release-notes text
    std::optional<QString> notesFormat;  // its format ("html", "plain-text"); none means HTML
    std::optional<QUrl> notesURL;        // release notes to read in a browser (https)
    std::optional<QUrl> fullNotesURL;    // all releases' notes (https)
    QUrl downloadURL;                    // the release's download page (https)
    bool isCritical = false;
    bool isInformationOnly = false;

    friend bool operator==(const UpdateItem&, const UpdateItem&) = default;
};

}  // namespace qw
