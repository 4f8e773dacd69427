#pragma once

#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>

namespace qw {

class AppModel;

class AppCommands;
class AppDelegate;
class RootView;
class WidgetDialogs;

// The application: one model for the whole process, the main window with its root view and
// menus, and the delegate that answers launching, open requests and quitting.
class QuirewellApp : public QObject {
    Q_OBJECT
public:
    // The main window's least and first sizes.
    static constexpr int kMinWidth = 1080;
    static constexpr int kMinHeight = 680;
    static constexpr int kDefaultWidth = 1400;
    static constexpr int kDefaultHeight = 880;

    // persist: load and save the user's settings (the application passes true).
    explicit QuirewellApp(bool persist, QObject* parent = nullptr);
    ~QuirewellApp() override;

    // Shows the main window and finishes launching.
    void launch();
    // File > Quit: asks the model, then ends the event loop.
    void requestQuit();
    // "Show in Folder": the folder selected in its parent in the file manager, or the parent
    // opened; when nothing opens, an alert names the folder.
    void showFolder(const QUrl& folder);

    AppModel* model() const { return m_model.get(); }
    QMainWindow* window() const { return m_window; }
    RootView* rootView() const { return m_root; }
    AppCommands* commands() const { return m_commands; }
    AppDelegate* delegate() const { return m_delegate; }

private:
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<WidgetDialogs> m_dialogs;
    AppDelegate* m_delegate;
    QPointer<QMainWindow> m_window;
    RootView* m_root;
    AppCommands* m_commands;
    bool m_askingToQuit = false;
};

}  // namespace qw
