// Shared pieces of the model tests: settings kept in a private folder, dialogs answered from a
// script, waiting on the event loop, and small PDF fixtures.
#pragma once

#include "app/model/AppDialogs.h"
#include "app/model/AppModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>
#include <QUrl>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>

using namespace qw;

namespace modeltest {

// Answers the model's questions from queues; records what was asked.
struct ScriptedDialogs : AppDialogs {
    std::deque<bool> confirmAnswers;  // empty: "Cancel"
    QUrl openAnswer;
    QUrl folderAnswer;
    QStringList asked;  // messages of the confirmations
    QStringList actions;  // their action buttons
    int openPanels = 0;
    int folderPanels = 0;
    QString folderPrompt;
    QString folderMessage;
    QString credits;

    bool confirm(const QString& message, const QString&, const QString& actionTitle) override
    {
        asked << message;
        actions << actionTitle;
        if (confirmAnswers.empty())
            return false;
        const bool answer = confirmAnswers.front();
        confirmAnswers.pop_front();
        return answer;
    }
    QUrl chooseOpenFile(const QString&) override
    {
        ++openPanels;
        return openAnswer;
    }
    QUrl chooseFolder(const QString& prompt, const QString& message) override
    {
        ++folderPanels;
        folderPrompt = prompt;
        folderMessage = message;
        return folderAnswer;
    }
    void showAbout(const QString& text) override { credits = text; }
};

// Runs the event loop until `done` holds or `ms` pass; true when it held. The default only
// guards against a hang: on a busy computer an open and a read of a small set may take minutes.
inline bool waitUntil(const std::function<bool()>& done, int ms = 180000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// Lets the event loop run for `ms` (for checks that something does NOT happen).
inline void settle(int ms)
{
    waitUntil([] { return false; }, ms);
}

inline QUrl urlOf(const std::filesystem::path& path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

// Removes every stored setting of the test application.
void clearSettings();

// A one-page PDF with the given content stream (612 x 792 page); `pageKeys` go into the page's
// dictionary (for example "/Rotate 90").
std::string onePagePdf(const std::string& content, const std::string& pageKeys = {});
// A PDF whose page tree has no pages.
std::string emptyPdf();
// A PDF that PDF viewers repair but the exact copier refuses (cross-reference offsets wrong).
std::string damagedPdf();

}  // namespace modeltest
