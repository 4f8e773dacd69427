#include "app/screens/SegmentedPicker.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace qw {

SegmentedPicker::SegmentedPicker(const QString& accessibleName, const QStringList& titles,
    QWidget* parent)
    : QWidget(parent)
{
    setAccessibleName(accessibleName);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < titles.size(); ++i) {
        auto* button = new QToolButton(this);
        button->setText(titles[i]);
        button->setCheckable(true);
        button->setAutoRaise(false);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(button, &QToolButton::clicked, this, [this, i] {
            setCurrent(i);
            emit picked(i);
        });
        layout->addWidget(button);
        m_buttons.push_back(button);
    }
}

void SegmentedPicker::setTitle(int segment, const QString& title)
{
    if (segment >= 0 && segment < count())
        m_buttons[static_cast<std::size_t>(segment)]->setText(title);
}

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
