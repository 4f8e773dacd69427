/*
 * Decides from a sheet record whether its text-recognition result deserves a button, and supplies
 * that button's symbol, color and summary. Open ties take precedence over a finished fix in all
 * three. The popover spells out the same record in full and can hand the title as read back to the
 * model.
 */
#include "app/screens/OCRCleanupButton.h"

#include "app/model/AppModel.h"
#include "app/screens/FlagPresentation.h"
#include "app/screens/ScreenStyle.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace qw {

namespace OCRCleanupButton {

// An edited record shows nothing, even if it still carries a raw reading or ties.
bool shows(const SheetRecord& record)
{
    return !record.edited && (record.ocrRead.has_value() || !record.ocrTies.empty());
}

QString symbol(const SheetRecord& record)
{
    return record.ocrTies.empty() ? QStringLiteral("wand")
                                  : QStringLiteral("diamond-question");
}

QColor color(const SheetRecord& record)
{
    return record.ocrTies.empty() ? FlagColors::blue() : FlagColors::orange();
}

QString tieLine(const OCRTie& tie)
{
    return QCoreApplication::translate("OCRCleanupButton", "OCR: %1 left as read (could be %2)")
        .arg(tie.read,
            tie.options.join(QCoreApplication::translate("OCRCleanupButton", " or ")));
}

// With ties present, only they are listed, joined by semicolons, and a fix is not mentioned.
// Without ties or a raw reading the result is empty.
QString summary(const SheetRecord& record)
{
    if (!record.ocrTies.empty()) {
        QStringList lines;
        for (const OCRTie& tie : record.ocrTies)
            lines << tieLine(tie);
        return lines.join(QStringLiteral("; "));
    }
    if (record.ocrRead)
        return QCoreApplication::translate("OCRCleanupButton", "OCR: read %1, fixed to %2")
            .arg(*record.ocrRead, record.title);
    return {};
}

}  // namespace OCRCleanupButton

namespace {

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Recognized text may contain angle brackets; plain format shows them literally instead of as
    // markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// Copies what it needs from the record and keeps no reference to it. The popup deletes itself when
// closed, so a caller must not delete it or use it afterwards.
OCRCleanupPopover::OCRCleanupPopover(AppModel* model, const SheetRecord& record, QWidget* parent)
    : QFrame(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("ocrPopover"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    setMaximumWidth(360);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    const QFont callout = ScreenStyle::smallFont(font());
    if (record.ocrRead) {
        QLabel* caption = plainLabel(
            QCoreApplication::translate("OCRCleanupButton", "Read by text recognition"), this);
        QFont small = callout;
        small.setPointSizeF(callout.pointSizeF() * 0.9);
        caption->setFont(small);
        ScreenStyle::makeSecondary(caption);
        layout->addWidget(caption);
        QLabel* read = plainLabel(*record.ocrRead, this);
        read->setObjectName(QStringLiteral("rawRead"));
        read->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        read->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        layout->addWidget(read);
    }
    for (const OCRChange& change : record.ocrChanges) {
        QLabel* line = plainLabel(
            QCoreApplication::translate("OCRCleanupButton", "OCR: read %1, fixed to %2")
                .arg(change.read, change.fixed),
            this);
        line->setFont(callout);
        layout->addWidget(line);
    }
    for (const OCRTie& tie : record.ocrTies) {
        QLabel* line = plainLabel(OCRCleanupButton::tieLine(tie), this);
        line->setFont(callout);
        layout->addWidget(line);
    }
    if (record.ocrRead) {
        m_use = new QPushButton(
            QCoreApplication::translate("OCRCleanupButton", "Use What Was Read"), this);
        m_use->setFlat(true);
        // The model may be gone before the click, so it is held weakly, and the sheet is
        // identified by its page number.
        const QPointer<AppModel> target = model;
        const int page = record.page;
        connect(m_use, &QPushButton::clicked, this, [this, target, page] {
            if (target)
                target->useRecognizedTitle(page);
            close();
        });
        layout->addWidget(m_use, 0, Qt::AlignLeft);
    }
}

// The anchor is in global coordinates. The size must be settled first, because centering and the
// edge checks use it.
void OCRCleanupPopover::showBelow(const QRect& anchor)
{
    adjustSize();
    QPoint at(anchor.center().x() - width() / 2, anchor.bottom() + 4);
    if (const QScreen* screen = QGuiApplication::screenAt(anchor.center())) {
        const QRect bounds = screen->availableGeometry();
        // On a screen spanning 0 to 1919, a popover 300 wide that wants x 1700 is moved to 1619.
        // If it would pass the bottom edge, it goes above the anchor instead.
        at.setX(qBound(bounds.left(), at.x(), bounds.right() - width()));
        if (at.y() + height() > bounds.bottom())
            at.setY(anchor.top() - height() - 4);
    }
    move(at);
    show();
    // Keyboard users land on the one thing to do here.
    if (m_use)
        m_use->setFocus(Qt::PopupFocusReason);
}

}  // namespace qw
