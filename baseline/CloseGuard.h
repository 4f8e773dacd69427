#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace qw {

// Routes the main window's close button and "Close Window" through a question the application
// supplies. One process-wide instance, main thread only. Until the application sets shouldClose,
// every window may close.
class CloseGuard : public QObject {
    Q_OBJECT
public:
    static CloseGuard& shared();

    // Answers whether the guarded window may close now. Never empty after setShouldClose.
    void setShouldClose(std::function<bool()> shouldClose);
    bool shouldClose() const { return m_shouldClose(); }

    // Guards window's close requests; attaching the same window again changes nothing. The guard
    // forgets the window when it is destroyed.
    void attach(QWidget* window);
    QWidget* main() const { return m_main; }

    // The close button's action: closes sender's window (or the guarded one) when allowed.
    void closeClicked(QWidget* sender = nullptr);
    // "Close Window": the active window, else the guarded one. Only the guarded window is asked
    // about; any other window closes in the ordinary way.
    void closeActiveWindow();
    // Asks, closes on yes, and returns the answer.
    bool closeIfAllowed(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CloseGuard() = default;
    bool ask();
    void closeNow(QWidget* window);

    std::function<bool()> m_shouldClose = [] { return true; };
    QPointer<QWidget> m_main;
    // Set while the guard itself closes a window, so its own close passes the filter.
    bool m_closing = false;
    bool m_asking = false;
};

}  // namespace qw
