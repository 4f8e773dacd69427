#pragma once

#include <QKeySequence>
#include <QString>
#include <QUrl>

#include <functional>

namespace qw {

// The Help menu's one item: titled "<appName> Help", with an optional shortcut and an action.
struct MenuHelp {
    QString appName;
    QKeySequence shortcut;  // empty: no shortcut
    std::function<void()> action;

    // An item without a shortcut that opens url in the default browser.
    static MenuHelp forUrl(const QString& appName, const QUrl& url);
};

}  // namespace qw
