// The update bar: one line across the top of a window naming the available version, with the
// offer's buttons (What's New, Skip This Version, Later, Install), each with a Ctrl+Alt+Meta
// shortcut that works anywhere in the bar's window, and a popover with the release notes as
// plain text. It follows the banner's offer and sends every decision back through
// `UpdateBanner::choose`. Main thread only; the window host creates and owns it.
#pragma once

#include "updatebanner/UpdateBanner.h"

#include <QPointer>
#include <QWidget>

#include <map>

#include <QFrame>
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace qw {

class UpdateBannerView : public QWidget {
    Q_OBJECT
public:
    // Ctrl+Alt+Meta with these keys.
    static QKeySequence shortcutFor(UpdateBannerAction action);
    static QString installTitle(const UpdateBanner::Offer& offer);

    explicit UpdateBannerView(UpdateBanner& banner, QWidget* parent = nullptr);
    ~UpdateBannerView() override;

    UpdateBanner& banner() const { return m_banner; }
    // The action of What's New: the popover, or the browser when there is only a notes link.
    void showWhatsNew();
    bool showNotes() const;
    // The open release-notes popover, if any.
    QFrame* notesPopover() const { return m_popover; }
    // The button of an action of the current offer, if it has one.
    QPushButton* button(UpdateBannerAction action) const;
    // The summary's texts as shown at the current width.
    QString summaryText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void fitSummary();
    void trigger(UpdateBannerAction action);
    void openPopover();

    UpdateBanner& m_banner;
    QHBoxLayout* m_layout;
    QLabel* m_icon;
    QWidget* m_summary;
    QLabel* m_primary;
    QLabel* m_secondary;
    std::map<UpdateBannerAction, QPushButton*> m_buttons;
    QPointer<QFrame> m_popover;
};

}  // namespace qw
