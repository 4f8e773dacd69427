// The windows the model asks the user through: the confirmation alert, the Open panel, the folder
// panel and the About panel. The model holds no widgets; the shell supplies an implementation
// over QMessageBox and QFileDialog (window-modal on the main window), tests a scripted one.
//
// Every call runs on the main thread and blocks until the user answers.
#pragma once

#include <QString>
#include <QUrl>

namespace qw {

class AppDialogs {
public:
    virtual ~AppDialogs() = default;

    // A warning alert with plain texts: `message` in bold, `informative` below it. First button
    // "Cancel" (the default, Return), second `actionTitle`, a destructive action without a key.
    // True only when the user chose the action button.
    virtual bool confirm(const QString& message, const QString& informative,
        const QString& actionTitle)
        = 0;

    // The Open panel: PDF files only, one file, with `message` shown in the panel. An empty URL
    // when the user cancels.
    virtual QUrl chooseOpenFile(const QString& message) = 0;

    // The folder panel: folders only, may create folders; `prompt` is the accept button's text
    // and `message` is shown in the panel. An empty URL when the user cancels.
    virtual QUrl chooseFolder(const QString& prompt, const QString& message) = 0;

    // The About panel: the application's name, version and icon with `credits` as plain text.
    virtual void showAbout(const QString& credits) = 0;
};

}  // namespace qw
