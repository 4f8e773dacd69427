#pragma once

#include "core/reading/SheetRecord.h"

#include <QColor>
#include <QFrame>
#include <QString>

class QPushButton;

namespace qw {

class AppModel;

// The wand button beside a title read by text recognition. The review table draws it in the
// title cell and opens its popover on a click; the popover lists what recognition read, what the
// cleanup changed and which words it left as read, and offers the raw read as the title.
namespace OCRCleanupButton {

// The table shows the button only for titles not edited that have a raw read or a tie.
bool shows(const SheetRecord& record);
QString symbol(const SheetRecord& record);
QColor color(const SheetRecord& record);
// The one-line description: the button's tooltip and accessible label.
QString summary(const SheetRecord& record);
// "OCR: <read> left as read (could be <a> or <b>)".
QString tieLine(const OCRTie& tie);

}  // namespace OCRCleanupButton

// The popover's content, shown as a popup below the button. Closes itself after "Use What Was
// Read" and when the user clicks elsewhere.
class OCRCleanupPopover : public QFrame {
    Q_OBJECT
public:
    OCRCleanupPopover(AppModel* model, const SheetRecord& record, QWidget* parent = nullptr);

    // Opens below `anchor` (global coordinates), deleting itself when closed.
    void showBelow(const QRect& anchor);

    QPushButton* useButton() const { return m_use; }

private:
    QPushButton* m_use = nullptr;
};

}  // namespace qw
