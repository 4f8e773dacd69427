// The update banner's decisions that need no window, launcher or updater: which buttons an offer
// gets, the launcher-badge rules, where a found update goes, which window carries the bar, and how
// release notes become plain text. Pure functions; safe on any thread.
#pragma once

#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace qw {

// How far an offered update has come, as the updater reports it.
enum class UpdateBannerStage { notDownloaded, downloaded, installing };
// A button of the bar, in bar order.
enum class UpdateBannerAction { whatsNew, skip, later, install };
// What the user decided; showFullWindow hands the offer to the updater's own window.
enum class UpdateBannerChoice { install, later, skip, showFullWindow };
// Where a found update goes: the bar, or the updater's standard window.
enum class UpdateBannerRoute { banner, standard };
// How the bar sits in a window: laid out below the title bar, or over the top of the content.
enum class UpdateBannerPlacement { titlebarAccessory, overlay };

// A snapshot of one application window, taken by the window host.
struct UpdateWindowCandidate {
    qintptr id = 0;  // unique among the open windows
    bool isVisible = false;
    bool isMiniaturized = false;
    bool isKey = false;
    bool isMain = false;
    bool canBecomeMain = false;
    bool isNormalLevel = true;
    bool isSheet = false;
    bool isPanel = false;
    bool isUpdaterWindow = false;
    bool hasTitleBar = true;
    double width = 0;
    double height = 0;

    friend bool operator==(const UpdateWindowCandidate&, const UpdateWindowCandidate&) = default;
};

namespace UpdateBannerLogic {

// The smallest window frame, in pixels, that may carry the bar.
inline constexpr double minimumWidth = 360;
inline constexpr double minimumHeight = 160;

std::vector<UpdateBannerAction> actions(UpdateBannerStage stage, bool hasNotes);

// The label to put on the launcher badge, or nothing when another part of the application shows a
// badge of its own.
std::optional<QString> badgeLabel(const std::optional<QString>& current, const QString& ours);
bool shouldClearBadge(const std::optional<QString>& current, const QString& ours, bool setByBanner);

UpdateBannerRoute route(bool userInitiated, bool critical, bool informationOnly, bool bannerEnabled,
                        bool windowAvailable);
UpdateBannerPlacement placement(bool hasTitleBar);

bool isEligible(const UpdateWindowCandidate& candidate);
// Candidates front to back; the chosen window's id, or nothing when none may carry the bar.
std::optional<qintptr> pick(const std::vector<UpdateWindowCandidate>& candidates);

// Release notes as plain text: an absent or "html" format is read as HTML (tags dropped, lists
// and paragraphs as lines, entities decoded); any other format is trimmed only.
QString plainNotes(const std::optional<QString>& description, const std::optional<QString>& format);
QString decodeEntities(const QString& text);

// Links from a feed are opened only over https.
bool isOpenableLink(const QUrl& url);

}  // namespace UpdateBannerLogic

}  // namespace qw
