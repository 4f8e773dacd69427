/*
 * Reads the application's name from its installed desktop entry and falls back to a fixed one. The
 * lookup runs in a static initialiser, so the desktop file name must be set before the first call;
 * later changes go unseen.
 */
#include "platform/desktop/AppDisplayName.h"

#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>

namespace qw {

QString desktopEntryName(const QByteArray& desktopEntry)
{
    // Only the untranslated Name of the [Desktop Entry] group counts.
    bool inEntry = false;
    for (const QByteArray& raw : desktopEntry.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry || !line.startsWith("Name"))
            continue;
        const qsizetype eq = line.indexOf('=');
        // The exact comparison rejects translated keys such as Name[de], while trimming lets "Name
        // = X" through.
        if (eq < 0 || line.left(eq).trimmed() != "Name")
            continue;
        return QString::fromUtf8(line.mid(eq + 1)).trimmed();
    }
    return {};
}

const QString& appDisplayName()
{
    static const QString name = [] {
        const QString file = QGuiApplication::desktopFileName();
        if (!file.isEmpty()) {
            const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation,
                file.endsWith(QLatin1String(".desktop")) ? file : file + QLatin1String(".desktop"));
            QFile entry(path);
            if (!path.isEmpty() && entry.open(QIODevice::ReadOnly)) {
                // At most 64 KiB is read, so a Name further down counts as missing.
                const QString found = desktopEntryName(entry.read(64 * 1024));
                if (!found.isEmpty())
                    return found;
            }
        }
        return QStringLiteral("Quirewell");
    }();
    return name;
}

}  // namespace qw
