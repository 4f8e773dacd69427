#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QTabWidget;

namespace qw {

class AppModel;
class AppSettings;

// The settings window's content: the Reading, Privacy and More Apps tabs. The chosen tab is kept
// in the model's settings and comes back on the next opening, also after a relaunch.
// Main thread only.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 560;
    static constexpr int kHeight = 480;

    explicit SettingsView(AppModel* model, QWidget* parent = nullptr);

    // The tab keys in order: "reading", "privacy", "more".
    static QStringList tabKeys();
    // The stored tab; "reading" when none or an unknown one is stored.
    static QString storedTab(const AppSettings& settings);
    QString tab() const;
    void setTab(const QString& key);

    QTabWidget* tabs() const { return m_tabs; }

    // The settings window, made on first use and then shown again as it was. It goes with the
    // model.
    static QWidget* showWindow(AppModel* model);

private:
    QTabWidget* m_tabs;
};

}  // namespace qw
