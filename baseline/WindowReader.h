#pragma once

#include <QWidget>

#include <functional>

namespace qw {

// An invisible child that tells its owner which top-level window it lives in: at once when that
// window is already on screen, and again whenever the reader is moved or shown.
class WindowReader : public QWidget {
    Q_OBJECT
public:
    using Found = std::function<void(QWidget* window)>;

    // Adds a reader to view; the view owns it.
    static WindowReader* install(QWidget* view, Found found);

    explicit WindowReader(QWidget* parent = nullptr);
    void setFound(Found found);

protected:
    bool event(QEvent* event) override;

private:
    void report();

    Found m_found;
};

// Hands view's window to the close guard, now and whenever the view finds itself in a window.
void guardWindowClose(QWidget* view);

}  // namespace qw
