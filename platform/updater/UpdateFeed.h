// The update feed: an XML document listing releases.
//
//   <updates>
//     <release version="120" displayVersion="1.2">
//       <notes format="html">&lt;p&gt;Faster reading&lt;/p&gt;</notes>
//       <notesLink>https://maker.example/notes/1.2</notesLink>
//       <fullNotesLink>https://maker.example/notes</fullNotesLink>
//       <download>https://maker.example/download/1.2</download>
//       <critical/>
//       <informationOnly/>
//     </release>
//   </updates>
//
// `version` and `download` are required; the rest is optional. Versions are one-line text
// (oneLine). Links must be https: a release
// whose download page is not is left out, a notes link that is not is dropped. Unknown elements
// and attributes are ignored, so the format can grow. A document type declaration is refused (no
// entity expansion). Pure; safe on any thread.
#pragma once

#include "platform/updater/UpdateItem.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace qw {

namespace UpdateFeed {

// Releases beyond this many make the feed invalid: a feed lists recent releases only.
inline constexpr int kMaxReleases = 500;
// Release notes longer than this many characters make the feed invalid.
inline constexpr int kMaxNotesLength = 256 * 1024;
// A version longer than this makes the feed invalid.
inline constexpr int kMaxVersionLength = 64;

struct Result {
    std::vector<UpdateItem> items;  // in feed order
    QString error;                  // empty when the feed was read
};

Result parse(const QByteArray& xml);

// Feed text that is shown on one line (the versions): line and paragraph separators and the C0
// and C1 controls become spaces, bidirectional controls go, white space runs become one space and
// the ends are trimmed.
QString oneLine(const QString& text);

}  // namespace UpdateFeed

}  // namespace qw
