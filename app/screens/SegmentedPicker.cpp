/*
 * Shows a row of tool buttons as one choice and presents them to screen readers as radio buttons
 * in a group. The checked button is the only record of the choice: setCurrent writes it and
 * current reads it back. A click goes through setCurrent and then emits picked, while a call to
 * setCurrent from code emits nothing, so an owner can mirror its own state without a loop.
 */
#include "app/screens/SegmentedPicker.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QToolButton>

namespace qw {

namespace {

// A segment is a radio button: checked when it is the picked one, pressed to pick it.
class SegmentAccessible : public QAccessibleWidget {
public:
    explicit SegmentAccessible(PickerSegment* segment)
        : QAccessibleWidget(segment, QAccessible::RadioButton)
    {
    }
    QString text(QAccessible::Text t) const override
    {
        // A name set on the segment wins; otherwise its visible text is read out, which the plain
        // widget interface doesn't supply.
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty())
            text = button()->text();
        return text;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = button()->isChecked();
        return state;
    }
    QStringList actionNames() const override
    {
        // Press comes first, ahead of the actions a plain widget offers.
        return QStringList { pressAction() } << QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
        // Takes the same path as a mouse click, so picked is emitted, and a disabled segment does
        // nothing.
        if (action == pressAction())
            button()->click();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QToolButton* button() const { return static_cast<QToolButton*>(widget()); }
};

// The row of segments: a group named for what is picked.
class PickerAccessible : public QAccessibleWidget {
public:
    explicit PickerAccessible(QWidget* picker)
        : QAccessibleWidget(picker, QAccessible::Grouping)
    {
    }
};

// Qt passes the class name from the meta-object, namespace included. Renaming either class without
// changing its string here would silently lose its role. Null tells Qt that this factory has no
// interface for the object.
QAccessibleInterface* segmentFactory(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("qw::PickerSegment"))
        return new SegmentAccessible(static_cast<PickerSegment*>(object));
    if (className == QLatin1String("qw::SegmentedPicker"))
        return new PickerAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

}  // namespace

SegmentedPicker::SegmentedPicker(const QString& accessibleName, const QStringList& titles,
    QWidget* parent)
    : QWidget(parent)
{
    // The first picker installs the factory for the whole process; the static keeps later ones
    // from installing it again.
    static const bool installed = [] {
        QAccessible::installFactory(segmentFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setAccessibleName(accessibleName);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A title's position becomes its segment number. No segment is checked yet, so current() gives
    // -1 until setCurrent or a click.
    for (int i = 0; i < titles.size(); ++i) {
        auto* button = new PickerSegment(this);
        button->setText(titles[i]);
        button->setCheckable(true);
        button->setAutoRaise(false);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // A click on a checkable button toggles it first, so clicking the picked segment would
        // uncheck it; setCurrent checks it again. It runs before the signal so that a slot reading
        // current() sees the new segment. Clicking the picked segment emits picked again.
        connect(button, &QToolButton::clicked, this, [this, i] {
            setCurrent(i);
            emit picked(i);
        });
        layout->addWidget(button);
        m_buttons.push_back(button);
    }
}

// A number outside the row is ignored.
void SegmentedPicker::setTitle(int segment, const QString& title)
{
    if (segment >= 0 && segment < count())
        m_buttons[static_cast<std::size_t>(segment)]->setText(title);
}

// Unchecks all the others, which is what keeps the choice single. A number outside the row leaves
// none checked.
void SegmentedPicker::setCurrent(int segment)
{
    for (int i = 0; i < count(); ++i)
        m_buttons[static_cast<std::size_t>(i)]->setChecked(i == segment);
}

int SegmentedPicker::current() const
{
    for (int i = 0; i < count(); ++i) {
        if (m_buttons[static_cast<std::size_t>(i)]->isChecked())
            return i;
    }
    return -1;
}

}  // namespace qw
