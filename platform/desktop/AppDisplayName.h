// The one name of the application shown in titles and messages.
#pragma once

#include <QString>

namespace qw {

// The Name of the application's desktop entry (QGuiApplication::desktopFileName() looked up in
// the applications folders) when it has one, else "Quirewell". Worked out once per process, on
// first use; safe from any thread. Every part of the application that names it (the screens, the
// updater's dialogs, the update bar) takes it from here.
const QString& appDisplayName();

// The same rule over one desktop entry's text; empty when it names nothing.
QString desktopEntryName(const QByteArray& desktopEntry);

}  // namespace qw
