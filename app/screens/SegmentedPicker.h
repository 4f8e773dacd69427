#pragma once

#include <QToolButton>
#include <QWidget>

#include <vector>

namespace qw {

// One segment of a SegmentedPicker: its own class, so that its accessible object is a radio
// button's.
class PickerSegment : public QToolButton {
    Q_OBJECT
public:
    using QToolButton::QToolButton;
};

// A row of joined toggle buttons of which at most one is on; picking one reports its position.
// Setting a position out of range turns every segment off (a value none of them stands for).
// Screen readers hear a group, named for what is picked, of radio buttons.
class SegmentedPicker : public QWidget {
    Q_OBJECT
public:

    SegmentedPicker(const QString& accessibleName, const QStringList& titles,
        QWidget* parent = nullptr);

    void setTitle(int segment, const QString& title);
    void setCurrent(int segment);
    int current() const;
    QToolButton* segment(int index) const { return m_buttons.at(static_cast<std::size_t>(index)); }
    int count() const { return static_cast<int>(m_buttons.size()); }

signals:
    void picked(int segment);

private:
    std::vector<QToolButton*> m_buttons;
};

}  // namespace qw
