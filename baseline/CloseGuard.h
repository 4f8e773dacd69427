#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QWindow;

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

    // Whether the window manager's close of the guarded window is still asked about while the
    // modal window `modal` blocks it (Qt itself drops such a close). Until set, it is dropped.
    void setAsksOver(std::function<bool(QWidget* modal)> asksOver);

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
    class BlockedCloses;

    CloseGuard();
    ~CloseGuard() override;
    bool ask();
    void closeNow(QWidget* window);
    // A window system close of `window` that a modal window blocks: takes it and asks once the
    // event is over, or leaves it to Qt.
    bool takeBlockedClose(QWindow* window);
    bool asksOverFront() const;

    std::function<bool()> m_shouldClose = [] { return true; };
    QPointer<QWidget> m_main;
    // Set while the guard itself closes a window, so its own close passes the filter.
    bool m_closing = false;
    bool m_asking = false;
    std::function<bool(QWidget*)> m_asksOver;
    std::unique_ptr<BlockedCloses> m_blockedCloses;
};

}  // namespace qw
