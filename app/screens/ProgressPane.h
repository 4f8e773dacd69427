#pragma once

#include <QProgressBar>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace qw {

// A progress bar named "Progress" whose accessible value is "<n> percent" rather than a bare
// number; its value interface gives the whole percentage, and each new whole percentage is
// posted to assistive technologies.
class PercentBar : public QProgressBar {
    Q_OBJECT
public:
    explicit PercentBar(QWidget* parent = nullptr);

    // Shows `value`, a fraction from 0 to 1.
    void setFraction(double value);
    // No range: the bar becomes a busy indicator without a value.
    void setBusy();

    QString spokenValue() const { return m_spoken; }
    int percent() const { return m_percent; }

private:
    int m_percent = 0;
    QString m_spoken;
};

// The progress screen: a line of text, a busy indicator or a bar with its percentage, and an
// optional Stop button that Escape presses. It keeps no state beyond what it is given.
class ProgressPane : public QWidget {
    Q_OBJECT
public:
    explicit ProgressPane(QWidget* parent = nullptr);

    // value: fraction done, 0 to 1; none shows a busy indicator. onStop: none hides Stop.
    void setContent(const QString& text, std::optional<double> value,
        std::function<void()> onStop);

    // The whole percentage shown for value: truncated toward zero, 0.999 shows 99.
    static int percent(double value);

    QLabel* textLabel() const { return m_text; }
    PercentBar* bar() const { return m_bar; }
    QLabel* percentLabel() const { return m_percent; }
    QPushButton* stopButton() const { return m_stop; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_text;
    PercentBar* m_bar;
    QLabel* m_percent;
    QPushButton* m_stop;
    std::function<void()> m_onStop;
};

}  // namespace qw
