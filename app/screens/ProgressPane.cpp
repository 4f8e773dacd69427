#include "app/screens/ProgressPane.h"

#include "app/screens/ScreenStyle.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace qw {

namespace {

constexpr int kSpacing = 14;
constexpr int kBarWidth = 360;
constexpr int kBarSteps = 1000;

// Qt's own object of a progress bar, with the value spoken as "<n> percent": the value
// interface carries the whole percentage shown, for bridges that read numbers.
class PercentBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit PercentBarAccessible(PercentBar* bar)
        : QAccessibleWidget(bar, QAccessible::ProgressBar)
    {
    }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return bar()->spokenValue();
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override
    {
        return bar()->maximum() > 0 ? QVariant(bar()->percent()) : QVariant();
    }
    void setCurrentValue(const QVariant&) override { }  // progress is shown, never set
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    PercentBar* bar() const { return static_cast<PercentBar*>(widget()); }
};

QAccessibleInterface* percentBarFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("qw::PercentBar") && object && object->isWidgetType())
        return new PercentBarAccessible(static_cast<PercentBar*>(object));
    return nullptr;
}

}  // namespace

PercentBar::PercentBar(QWidget* parent)
    : QProgressBar(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(percentBarFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setTextVisible(false);
    setAccessibleName(tr("Progress"));
    setRange(0, kBarSteps);
}

void PercentBar::setBusy()
{
    setRange(0, 0);
    m_percent = 0;
    m_spoken.clear();
}

void PercentBar::setFraction(double value)
{
    const int shown = ProgressPane::percent(value);
    const bool changed = maximum() == 0 || shown != m_percent;
    setRange(0, kBarSteps);
    setValue(static_cast<int>(std::clamp(value, 0.0, 1.0) * kBarSteps));
    m_percent = shown;
    m_spoken = tr("%1 percent").arg(shown);
    if (changed) {  // one event for each whole percentage, not for every page
        QAccessibleValueChangeEvent event(this, shown);
        QAccessible::updateAccessibility(&event);
    }
}

ProgressPane::ProgressPane(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(kSpacing);
    layout->addStretch(1);

    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("progressText"));
    m_text->setTextFormat(Qt::PlainText);  // the model's text, shown as it is
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_text->setFont(ScreenStyle::sectionFont(font()));
    layout->addWidget(m_text);

    m_bar = new PercentBar(this);
    m_bar->setFixedWidth(kBarWidth);
    layout->addWidget(m_bar, 0, Qt::AlignHCenter);

    m_percent = new QLabel(this);
    m_percent->setObjectName(QStringLiteral("progressPercent"));
    m_percent->setTextFormat(Qt::PlainText);
    m_percent->setAlignment(Qt::AlignCenter);
    // The desktop's interface fonts draw digits of equal width, so the number doesn't jitter.
    ScreenStyle::makeSecondary(m_percent);
    layout->addWidget(m_percent);

    m_stop = new QPushButton(tr("Stop"), this);
    m_stop->setAccessibleName(m_stop->text());
    m_stop->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(m_stop, &QPushButton::clicked, this, [this] {
        if (m_onStop)
            m_onStop();
    });
    layout->addWidget(m_stop, 0, Qt::AlignHCenter);

    layout->addStretch(1);
    setContent(QString(), std::nullopt, {});
}

void ProgressPane::keyPressEvent(QKeyEvent* event)
{
    // Esc stops also in a window the desktop never made active, where Stop's shortcut waits for
    // an activation that never comes: the focused control passes the key on to here.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier
        && m_stop->isVisible() && m_stop->isEnabled()) {
        m_stop->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

int ProgressPane::percent(double value)
{
    // Truncated, but a fraction such as 29/100 that lands a hair below 0.29 still shows 29.
    const double hundredths = value * 100;
    const double nearest = std::round(hundredths);
    const double whole = std::abs(hundredths - nearest) < 1e-9 ? nearest : std::trunc(hundredths);
    return static_cast<int>(std::clamp(whole, 0.0, 100.0));
}

void ProgressPane::setContent(const QString& text, std::optional<double> value,
    std::function<void()> onStop)
{
    m_text->setText(text);
    m_onStop = std::move(onStop);
    m_stop->setVisible(static_cast<bool>(m_onStop));
    m_stop->setEnabled(static_cast<bool>(m_onStop));
    m_percent->setVisible(value.has_value());
    if (!value) {
        m_bar->setBusy();
        return;
    }
    m_bar->setFraction(*value);
    m_percent->setText(tr("%1%").arg(m_bar->percent()));
}

}  // namespace qw
