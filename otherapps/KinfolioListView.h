// The other-apps list as a widget: one grouped section of rows (one per shown entry), the
// catalogue row in builds sold directly, and a footer saying where the links lead. It owns its
// list and asks it for a refresh each time it is shown; the loader's daily limit keeps repeated
// showings from sending requests. Main thread only.
//
// This is the module's front door for a hosting application.
#pragma once

#include "otherapps/KinfolioConfig.h"
#include "otherapps/KinfolioList.h"

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace qw {

class KinfolioListView : public QWidget {
public:
    // Builds the list from the default feeds, cache folder, shipped copy, clock and transport,
    // with the memo.
    explicit KinfolioListView(const KinfolioConfig& config, QWidget* parent = nullptr);
    // Takes a ready list (the view becomes its parent). `language` chooses the texts.
    KinfolioListView(KinfolioList* list, const QString& language, QWidget* parent = nullptr);

    KinfolioList* list() const { return m_list; }

    // Opens a link in the user's default handler; tests replace it. Only https links reach it.
    // The default says so in an alert when no handler takes the link.
    using OpenURL = std::function<void(const QUrl&)>;
    void setOpenURL(OpenURL open) { m_openURL = std::move(open); }
    void openLink(const QUrl& link);

    // Texts a hosting application may use.
    static QString windowTitle(const QString& language);
    static QString menuTitle(const QString& language);
    static QString madeBy(const QString& appName, const QString& language);

    // The spoken label of an entry's row.
    static QString rowLabel(const KinfolioEntry& app, const QString& language);
    static QString footerText(bool isDirect, const QString& language);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void showOpenFailure(const QUrl& link);

    KinfolioList* m_list;
    QString m_language;
    OpenURL m_openURL;
    QWidget* m_section = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QLabel* m_footer = nullptr;
};

}  // namespace qw
