/*
 * Builds the widget's frame once and refills its rows whenever the list reports a change. Each
 * row's click carries its own URL to openLink(), which checks the scheme before calling the
 * replaceable opener. Showing the widget starts a refresh, and a changed result comes back through
 * appsChanged and rebuild(). The language is fixed at construction, so rows built later match the
 * footer.
 */
#include "otherapps/KinfolioListView.h"

#include "otherapps/KinfolioHosts.h"
#include "otherapps/KinfolioLanguage.h"
#include "otherapps/KinfolioRow.h"

#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qw {

namespace {

// The translation marks below carry the context Kinfolio, the one text() looks up. Under another
// context the Spanish lookup would find nothing and the English key would show.
QString moduleText(const char* key, const QString& language)
{
    return KinfolioLanguage::text(key, language);
}

}  // namespace

// The new list needs no parent here, as the other constructor adopts it. The module language is
// read once, so a later setModuleLanguage() does not change an existing view.
KinfolioListView::KinfolioListView(const KinfolioConfig& config, QWidget* parent)
    : KinfolioListView(new KinfolioList(config,
                                        KinfolioLoader(KinfolioLoader::defaultFeeds(),
                                                       KinfolioLoader::defaultCacheDirectory()),
                                        true),
                       KinfolioLanguage::moduleLanguage(), parent)
{
}

// The list must not be null: it is used at once here and again by rebuild() and showEvent().
KinfolioListView::KinfolioListView(KinfolioList* list, const QString& language, QWidget* parent)
    : QWidget(parent)
    , m_list(list)
    , m_language(language)
    , m_openURL([this](const QUrl& url) {
        if (!QDesktopServices::openUrl(url))
            showOpenFailure(url);
    })
{
    // As a child, the list is deleted with the view, so m_list needs no cleanup of its own.
    m_list->setParent(this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus);  // a frame around the rows, not a stop of its own
    // Lets the content follow the viewport's width, which the footer's word wrap relies on.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(6);

    // The grouped section: rows on a panel of their own.
    auto* section = new QFrame(content);
    section->setObjectName(QStringLiteral("section"));
    section->setFrameShape(QFrame::StyledPanel);
    section->setAutoFillBackground(true);
    section->setBackgroundRole(QPalette::Base);
    m_section = section;
    m_rows = new QVBoxLayout(section);
    m_rows->setContentsMargins(4, 4, 4, 4);
    m_rows->setSpacing(0);
    column->addWidget(section);

    m_footer = new QLabel(footerText(m_list->config().isDirect, m_language), content);
    m_footer->setObjectName(QStringLiteral("footer"));
    m_footer->setTextFormat(Qt::PlainText);
    m_footer->setWordWrap(true);
    QFont caption = m_footer->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    m_footer->setFont(caption);
    m_footer->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(m_footer);
    // Takes up spare height, keeping the section and the footer at the top.
    column->addStretch(1);
    // The scroll area takes ownership of the content; its layout has to be in place before this
    // call.
    scroll->setWidget(content);

    connect(m_list, &KinfolioList::appsChanged, this, [this] { rebuild(); });
    // The list loaded in its own constructor, before the connection above existed, so the first
    // fill needs a direct call.
    rebuild();
}

void KinfolioListView::rebuild()
{
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the view at once; deleted once its own signal handlers are done.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        // takeAt() hands over the layout item but not its widget, so the two are freed separately.
        delete item;
    }
    const QString& utmSource = m_list->config().utmSource;
    for (const KinfolioEntry& app : m_list->apps()) {
        const std::optional<QUrl> link = app.link(utmSource);
        if (!link)
            continue;  // a row that cannot open anything is not shown
        auto* row = new KinfolioRow(app, m_language, m_section);
        row->setObjectName(QStringLiteral("row:") + app.id);
        row->setAccessibleName(rowLabel(app, m_language));
        row->setAccessibleDescription(app.localizedDetail(m_language));
        // The handler holds a copy of the URL, so it does not depend on entries that a later feed
        // replaces.
        connect(row, &QAbstractButton::clicked, this, [this, url = *link] { openLink(url); });
        m_rows->addWidget(row);
    }
    // Added after the entries to stay last, and shown even when there are none.
    if (m_list->config().isDirect) {
        auto* all = new SeeAllAppsRow(utmSource, m_language, m_section);
        all->setObjectName(QStringLiteral("catalogue"));
        connect(all, &QAbstractButton::clicked, this, [this, url = all->url()] { openLink(url); });
        m_rows->addWidget(all);
    }
    // An empty panel can occur only in store builds, since a direct build has at least the
    // catalogue row.
    m_section->setVisible(m_rows->count() > 0);
}

void KinfolioListView::openLink(const QUrl& link)
{
    // Whatever made the link, nothing but https leaves the application.
    if (!link.isValid() || link.scheme() != QLatin1String("https") || !m_openURL)
        return;
    // The opener is known to be set here; calling an empty std::function would throw.
    m_openURL(link);
}

void KinfolioListView::showOpenFailure(const QUrl& link)
{
    // Without a browser nothing at all would happen: give the address to open by hand.
    auto* alert = new QMessageBox(QMessageBox::Warning,
        moduleText(QT_TRANSLATE_NOOP("Kinfolio", "Couldn’t Open the Link"), m_language), QString(),
        QMessageBox::Ok, this);
    alert->setObjectName(QStringLiteral("openLinkFailed"));
    // Plain text shows characters such as & and < in the address as they are.
    alert->setTextFormat(Qt::PlainText);
    alert->setText(moduleText(QT_TRANSLATE_NOOP("Kinfolio",
                                  "No web browser opened it. The address is:\n%1"),
        m_language)
                       .arg(link.toString()));
    alert->setTextInteractionFlags(Qt::TextSelectableByMouse);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once and leaves the dialog on screen; closing it then deletes it, so no
    // pointer is kept.
    alert->open();
}

void KinfolioListView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Also runs when the window system shows the widget again, as after minimising; the loader
    // sends nothing until a check is due.
    m_list->refresh();
}

// Words the label by the link's host. In English, an entry called Notes on the store host gives
// "Opens Notes in the app store"; the last text serves a link on neither known host.
QString KinfolioListView::rowLabel(const KinfolioEntry& app, const QString& language)
{
    const QString name = app.localizedName(language);
    if (app.isAppStoreLink())
        return moduleText(QT_TRANSLATE_NOOP("Kinfolio", "Opens %1 in the app store"), language).arg(name);
    // Passing both values in one arg() call replaces them in a single pass, so a name that
    // contains %2 is not taken for a placeholder.
    if (app.isMakerLink())
        return moduleText(QT_TRANSLATE_NOOP("Kinfolio", "Opens %1 on %2"), language)
            .arg(name, KinfolioHosts::makerHost());
    return moduleText(QT_TRANSLATE_NOOP("Kinfolio", "Opens %1 in your browser"), language).arg(name);
}

QString KinfolioListView::footerText(bool isDirect, const QString& language)
{
    if (isDirect)
        return moduleText(QT_TRANSLATE_NOOP("Kinfolio",
                                    "Store apps open in the app store; the others open on %1."),
                  language)
            .arg(KinfolioHosts::makerHost());
    return moduleText(QT_TRANSLATE_NOOP("Kinfolio", "Each one opens in the app store."), language);
}

QString KinfolioListView::windowTitle(const QString& language)
{
    return moduleText(QT_TRANSLATE_NOOP("Kinfolio", "More Apps"), language);
}

QString KinfolioListView::menuTitle(const QString& language)
{
    return moduleText(QT_TRANSLATE_NOOP("Kinfolio", "More Apps…"), language);
}

QString KinfolioListView::madeBy(const QString& appName, const QString& language)
{
    return moduleText(QT_TRANSLATE_NOOP("Kinfolio",
                                "%1 is made by Harrowdene, who also make other small apps."),
              language)
        .arg(appName);
}

}  // namespace qw
