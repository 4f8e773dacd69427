// The launcher's count badge on Linux desktops: the com.canonical.Unity.LauncherEntry "Update"
// signal on the session bus, keyed by the application's desktop file, which the desktop's
// launcher and task manager show. Main thread only.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

#include <optional>

namespace qw {

namespace LauncherEntry {

inline constexpr char kInterface[] = "com.canonical.Unity.LauncherEntry";
inline constexpr char kSignal[] = "Update";

// "application://<name>.desktop"; empty when the name is empty. A name already ending in
// ".desktop" is not given the suffix twice.
QString appUri(const QString& desktopFileName);

// The Update signal for a badge label. A label that is a whole number from 0 up shows as that
// count; no label, an empty one or any other text hides the count (the signal carries numbers
// only).
QDBusMessage updateMessage(const QString& appUri, const std::optional<QString>& label);

// Sends the signal for `label` on `bus`. False, with nothing sent, when the bus is not connected
// or the application has no desktop file name (QGuiApplication::desktopFileName).
bool send(const QDBusConnection& bus, const std::optional<QString>& label);
// The same on the session bus; without a session bus nothing happens.
bool publish(const std::optional<QString>& label);

}  // namespace LauncherEntry

}  // namespace qw
