/*
 * Shows the privacy statements as wrapped labels stacked in one framed panel. The texts come from
 * a static function, so they can be read without building the tab, and the constructor makes one
 * label for each in the order given. They are fetched anew on each call, in the language installed
 * at that time.
 */
#include "app/shell/PrivacyTab.h"

#include "platform/desktop/AppDisplayName.h"
#include "app/screens/ScreenStyle.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace qw {

// Order matters: the constructor gives the first text the main style and the rest the secondary
// one. Translations of the first and third need to keep %1, where the application's name goes.
QStringList PrivacyTab::statements()
{
    const QString name = appDisplayName();
    return {
        tr("Your plan sets stay on this computer. %1 reads the PDF you open or drop, reads its "
           "text (or recognizes it, on this computer), and writes only into the folder you "
           "choose. It never changes or moves the original. Nothing is collected.")
            .arg(name),
        tr("A sheet you export holds only what its page needs. Two things of other sheets can "
           "still be in it: fonts sheets share travel whole, with the list of characters in them, "
           "and a bookmark’s group keeps its name. To hide text for good, redact it before you "
           "export."),
        tr("%1 goes online only to look for updates on the maker’s web site and, when you open "
           "the list of the maker’s other apps, to download that list from the same site, at "
           "most once a day. It is the same file for everyone.")
            .arg(name),
    };
}

PrivacyTab::PrivacyTab(QWidget* parent)
    : QWidget(parent)
{
    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(16, 16, 16, 16);
    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(12, 10, 12, 10);
    rows->setSpacing(12);
    const QStringList texts = statements();
    for (int i = 0; i < texts.size(); ++i) {
        auto* label = new QLabel(texts[i], panel);
        // Names count from 1, so index 0 becomes "statement1".
        label->setObjectName(QStringLiteral("statement%1").arg(i + 1));
        // Otherwise QLabel would guess the format and could read markup in a translated text.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        // The first statement is the promise; the others qualify it.
        if (i > 0)
            ScreenStyle::makeSecondary(label);
        rows->addWidget(label);
    }
    form->addWidget(panel);
    // Takes up the spare height, so the panel stays at the top of a tall tab.
    form->addStretch(1);
}

}  // namespace qw
