// Showing a file or folder to the user in the desktop's file manager, and opening links. Main
// thread only.
#pragma once

#include <QString>
#include <QUrl>

namespace qw {

namespace FolderReveal {

// How long the file manager may take to answer before the fallback is tried.
inline constexpr int kShowItemsTimeoutMs = 3000;

// Shows `path` selected in its parent folder through the file manager's ShowItems call on the
// session bus; where no file manager answers, opens the parent folder instead. False when nothing
// opened it (no session bus, no file manager, no program for folders).
bool reveal(const QString& path);

// Opens a link or a folder with the desktop's program for it; false when no program took it.
bool open(const QUrl& url);

}  // namespace FolderReveal

}  // namespace qw
