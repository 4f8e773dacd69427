// The application's single model: the open plan set and everything the screens show, the user's
// preferences, and the long jobs (open, read, export) with their progress and messages.
//
// Observation: every observed field has a getter, a setter and a NOTIFY signal named
// <field>Changed(). A setter signals only when the value really changed (region and pageSizes by
// their exact numbers); exportSummary signals on every assignment. Some setters have side
// effects (the preview, the file names, saving the settings); see AppModel.cpp. The preferences
// live in the model's AppSettings; a setter saves them once the event loop turns, so one user
// action writes once.
//
// Jobs: the heavy work runs on the model's thread pools; results are applied back on the main
// thread, and only while they still belong to the current state (a job token, a CancelFlag, the
// open file's URL). Views call operations and setters on the main thread only.
//
// Dialogs: alerts and panels go through setDialogs(); without one, confirmations answer "no" and
// panels choose nothing.
#pragma once

#include "app/model/AppDialogs.h"
#include "app/model/AppSettings.h"
#include "app/model/CancelFlag.h"
#include "app/model/ExportSummary.h"
#include "app/model/PageImages.h"
#include "core/export/EditGuard.h"
#include "core/export/FileNamer.h"
#include "core/export/IndexLabels.h"
#include "core/export/NamingOptions.h"
#include "core/export/SourceFingerprint.h"
#include "core/reading/BoxSuggestion.h"
#include "core/reading/PageGuard.h"
#include "core/reading/RegionMemory.h"
#include "core/reading/SheetRecord.h"
#include "core/reading/TitleBlockRegion.h"
#include "core/samples/SampleSheet.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace qw::poppler {
class PageBudgets;
}  // namespace qw::poppler

namespace qw {

class AppModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(Phase phase READ phase WRITE setPhase NOTIFY phaseChanged)
    Q_PROPERTY(QUrl sourceURL READ sourceURL NOTIFY sourceURLChanged)
    Q_PROPERTY(QString setName READ setName NOTIFY setNameChanged)
    Q_PROPERTY(RegionOrigin regionOrigin READ regionOrigin WRITE setRegionOrigin NOTIFY regionOriginChanged)
    Q_PROPERTY(int regionPage READ regionPage WRITE setRegionPage NOTIFY regionPageChanged)
    Q_PROPERTY(Filter filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(bool writeCSV READ writeCSV WRITE setWriteCSV NOTIFY writeCSVChanged)
    Q_PROPERTY(bool writeIndexPDF READ writeIndexPDF WRITE setWriteIndexPDF NOTIFY writeIndexPDFChanged)
    Q_PROPERTY(bool useOCR READ useOCR WRITE setUseOCR NOTIFY useOCRChanged)
    Q_PROPERTY(bool ocrCleanup READ ocrCleanup WRITE setOcrCleanup NOTIFY ocrCleanupChanged)
    Q_PROPERTY(QString inspectorTab READ inspectorTab WRITE setInspectorTab NOTIFY inspectorTabChanged)
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(QString progressText READ progressText WRITE setProgressText NOTIFY progressTextChanged)
    Q_PROPERTY(bool exporting READ exporting WRITE setExporting NOTIFY exportingChanged)
    Q_PROPERTY(bool hadRecords READ hadRecords WRITE setHadRecords NOTIFY hadRecordsChanged)
    Q_PROPERTY(bool findingTitleBlock READ findingTitleBlock NOTIFY findingTitleBlockChanged)
    Q_PROPERTY(bool lookingForTitleBlock READ lookingForTitleBlock NOTIFY lookingForTitleBlockChanged)

public:
    // The workflow step the main window shows.
    enum class Phase { empty, opening, region, reading, review };
    Q_ENUM(Phase)
    // Where the title-block box came from.
    enum class RegionOrigin { remembered, suggested, notFound, drawn };
    Q_ENUM(RegionOrigin)
    // The review table's filter; raw values "all", "review", "excluded".
    enum class Filter { all, review, excluded };
    Q_ENUM(Filter)
    static QString rawValue(Filter filter);
    // Exactly the three raw values; anything else gives nothing.
    static std::optional<Filter> filterFromRaw(const QString& raw);
    static constexpr Filter kAllFilters[] = { Filter::all, Filter::review, Filter::excluded };

    // The box used when none is remembered and none is found, on the first page's size.
    static constexpr NormRect kDefaultBox { 0.75, 0.75, 0.23, 0.23 };
    static constexpr double kDefaultReferenceWidth = 2592;
    static constexpr double kDefaultReferenceHeight = 1728;
    // The box step's preview waits this long for the box and page to settle.
    static constexpr int kPreviewDelayMs = 250;
    // Sample pages the suggester looks at.
    static constexpr int kSuggestSamples = 8;
    // Remembered boxes of other sets offered in the box step.
    static constexpr int kRememberedBoxesLimit = 6;

    // Persistence on: loads the preferences and remembered boxes from QSettings now and saves
    // every change there. Off: the settings live in memory only.
    explicit AppModel(bool persist, QObject* parent = nullptr);
    // Persistence on, with the settings kept in `store`.
    explicit AppModel(std::shared_ptr<AppSettings::Store> store, QObject* parent = nullptr);
    ~AppModel() override;

    void setDialogs(AppDialogs* dialogs) { m_dialogs = dialogs; }
    AppDialogs* dialogs() const { return m_dialogs; }

    bool persist() const { return m_persist; }
    // The stored settings, shared with the settings window and the updater.
    AppSettings& settings() { return *m_settings; }
    const std::shared_ptr<AppSettings>& sharedSettings() const { return m_settings; }
    PageImages& images() { return m_images; }

    // --- Observed fields ---
    Phase phase() const { return m_phase; }
    void setPhase(Phase phase);
    const QUrl& sourceURL() const { return m_sourceURL; }
    const QString& setName() const { return m_setName; }
    const std::vector<QSizeF>& pageSizes() const { return m_pageSizes; }
    void setPageSizes(const std::vector<QSizeF>& sizes);
    const std::optional<TitleBlockRegion>& region() const { return m_region; }
    void setRegion(const std::optional<TitleBlockRegion>& region);
    RegionOrigin regionOrigin() const { return m_regionOrigin; }
    void setRegionOrigin(RegionOrigin origin);
    int regionPage() const { return m_regionPage; }
    void setRegionPage(int page);
    const std::optional<SheetRecord>& regionPreview() const { return m_regionPreview; }
    const std::vector<SheetRecord>& records() const { return m_records; }
    void setRecords(const std::vector<SheetRecord>& records);
    const EditGuard& edits() const { return m_edits; }
    const std::set<int>& selection() const { return m_selection; }
    void setSelection(const std::set<int>& selection);
    Filter filter() const { return m_filter; }
    void setFilter(Filter filter);
    const NamingOptions& naming() const { return m_settings->naming(); }
    void setNaming(const NamingOptions& naming);
    const std::optional<QString>& presetID() const { return m_settings->presetID(); }
    void setPresetID(const std::optional<QString>& id);
    bool writeCSV() const { return m_settings->writeCSV(); }
    void setWriteCSV(bool on);
    bool writeIndexPDF() const { return m_settings->writeIndexPDF(); }
    void setWriteIndexPDF(bool on);
    bool useOCR() const { return m_settings->useOCR(); }
    void setUseOCR(bool on);
    bool ocrCleanup() const { return m_settings->ocrCleanup(); }
    void setOcrCleanup(bool on);
    const QString& inspectorTab() const { return m_inspectorTab; }
    void setInspectorTab(const QString& tab);
    double progress() const { return m_progress; }
    void setProgress(double progress);
    const QString& progressText() const { return m_progressText; }
    void setProgressText(const QString& text);
    bool exporting() const { return m_exporting; }
    void setExporting(bool on);
    const std::optional<ExportSummary>& exportSummary() const { return m_exportSummary; }
    void setExportSummary(const std::optional<ExportSummary>& summary);  // always notifies
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    void setErrorMessage(const std::optional<QString>& message);  // the alert's OK sets none
    // What the last box search said beside the box: a text, or (samplesUnread) that not one of
    // its sample pages could be read, and why; the screen words that one. Setting either
    // replaces the other; none clears both.
    const std::optional<QString>& notice() const { return m_notice; }
    void setNotice(const std::optional<QString>& notice);
    const std::optional<SetReader::SamplesUnread>& samplesUnread() const
    {
        return m_samplesUnread;
    }
    void setSamplesUnread(const SetReader::SamplesUnread& why);
    const QHash<int, QString>& fileNames() const { return m_fileNames; }
    const RegionMemory& memory() const { return m_memory; }
    void setMemory(const RegionMemory& memory);
    bool hadRecords() const { return m_hadRecords; }
    void setHadRecords(bool had);
    // A "Find It Again" search for the open set is running; another press starts nothing.
    bool findingTitleBlock() const { return m_findingTitleBlock; }
    // The set being opened has no box yet and one is being looked for; Stop ends the search.
    bool lookingForTitleBlock() const { return m_lookingForTitleBlock; }
    // How long one look at a page (a layout, a drawing, a recognition) may take, in the sets
    // opened from now on (tests shorten it).
    void setPageTimeLimit(std::chrono::milliseconds limit) { m_pageTimeLimit = limit; }

    // --- Settings ---
    // Writes the settings changed and not yet written, now (on quitting).
    void saveSettings();
    // Writes the remembered boxes now.
    void saveRegionMemory();
    // Settings window: "Forget All" of the remembered boxes (saved at once).
    void forgetRegionMemory();

    // --- Opening, closing, jobs ---
    void chooseAndOpen();
    // `region` replaces the remembered box; `autoRead` reads at once with it.
    void open(const QUrl& url, const std::optional<TitleBlockRegion>& region = std::nullopt,
        bool autoRead = false);
    // Opens the first URL whose extension says PDF; the files are not opened to test them.
    void openDropped(const QList<QUrl>& urls);
    // True means go ahead: nothing to lose, or the user agreed to lose it.
    bool confirmDiscard(EditGuard::Action action);
    bool confirmAlert(const QString& message, const QString& informative,
        const QString& actionTitle);
    // Stops the running job (open, read or export).
    void cancel();
    // Stop while a set opens: before its title block is looked for, the opening ends with every
    // look at the file and the first screen comes back; while it is looked for, as
    // stopLookingForTitleBlock.
    void stopOpening();
    // Stop while the set being opened is searched for its title block: the search ends at once
    // and the box step opens as when no title block was found.
    void stopLookingForTitleBlock();
    void closeSet();
    // Shows the text of an open or read failure and leaves the progress phase.
    void openErrorMessage(const std::exception_ptr& error);
    // The text of an open or read failure: the system's error where it gave one (the file gone,
    // no permission to read it, not a regular file), else why it isn't a PDF we can read.
    static QString openErrorText(const std::exception_ptr& error);
    // `error` of a job on the file at `path`, or, when the job's is not the system's, the
    // system's error opening the file for reading now: a file gone or made unreadable meanwhile
    // says so, not that it isn't a PDF. Cancellation stays as it is.
    static std::exception_ptr withSystemReason(
        const std::filesystem::path& path, const std::exception_ptr& error);
    // The body of every box search (runs on the calling thread); `stop` ends it early. Each page
    // has `pageTimeLimit` for each look, and the search about that long in all. Says why when not
    // one sample page could be read.
    static SetReader::BoxSearch runBoxSearch(const QUrl& url, bool useOCR,
        std::shared_ptr<qw::poppler::PageBudgets> budgets = {}, std::function<bool()> stop = {},
        std::chrono::milliseconds pageTimeLimit = PageGuard::kPageTimeLimit);
    // Commands that use the box ("Read Sheets Again", "Title Block Region…") are enabled.
    bool canUseRegion() const;
    // A job is running that Stop ends.
    bool isBusy() const { return m_task != nullptr && !m_taskDone; }
    // Closing the window or quitting while an export runs asks first; agreed, the export is
    // stopped (the files kept so far stay whole) and a read in progress is stopped too. True
    // means go ahead.
    bool confirmStopJobs(EditGuard::Action action);

    // --- The box step ---
    void adjustRegion();
    void leaveRegion();
    void setRegionRect(const NormRect& rect);
    std::optional<NormRect> regionRect() const;
    void findTitleBlockAgain();
    std::vector<RegionMemory::Entry> rememberedBoxes() const;
    void useRegion(const RegionMemory::Entry& entry);
    void refreshPreview();
    // A preview is waiting for the delay or being read.
    bool previewPending() const;

    // --- Reading ---
    void startReading();
    std::vector<SheetRecord> visibleRecords() const;
    int reviewCount() const;
    int exportableCount() const;

    // --- Review edits ---
    std::optional<SheetRecord> selectedRecord() const;
    std::optional<int> indexOfPage(int page) const;
    // The user entered the record's number (or title): it is no longer the one the read gave.
    bool numberEntered(const SheetRecord& record) const;
    bool titleEntered(const SheetRecord& record) const;
    void setNumber(int page, const QString& text);
    void setTitle(int page, const QString& text);
    void useRecognizedTitle(int page);
    void markEdited(int index);
    // Escape in a number or title field: puts back the number, title, edited mark, confidence and
    // source that `before` holds for its page, and the unexported mark that `edits` held, then
    // re-derives flags and file names. Nothing happens when they match already.
    void revertEdit(const SheetRecord& before, const EditGuard& edits);
    void setInclude(int page, bool include);
    void setIncludeSelected(bool include);
    void markChecked();
    void nextToReview();

    // --- Naming and export ---
    void refreshFileNames();
    FileNamer::Context namingContext() const;
    static QHash<QString, QString> disciplineNames();
    static IndexLabels indexLabels();
    void exportAll();
    void chooseExportFolder();
    void exportTo(const QUrl& folder);  // the export operation ("export" is a Qt keyword)
    static std::optional<QString> exactCopyMessage(const std::exception_ptr& error);
    // The message of a failed or stopped export for `source`; none when nothing needs saying.
    static std::optional<QString> exportErrorMessage(
        const std::exception_ptr& error, const QString& sourcePath = {});
    // The open set's file is not the one that was read any more.
    static QString sourceChangedMessage();
    // Today in the abbreviated style of the current language, for the index's summary line.
    static QString abbreviatedDate(const QDate& date, const QLocale& locale);

    // --- About ---
    void showAbout();
    static QString aboutCredits();

    // --- Sample set ---
    // "Try a Sample Set": writes the sample away from the main thread, then opens it like a chosen
    // file. Does nothing while a sample is being written; a sample that can't be written is
    // reported in the error alert.
    void openSample();
    bool writingSample() const { return m_writingSample; }
    // Writes the sample as `name`.pdf into `folder` through a temporary name; none when it can't.
    // Any thread.
    static std::optional<QUrl> writeSampleSet(const QString& name, const QString& folder);
    // The 24 sheets of the sample, made anew on each call.
    static QList<SampleSheet> sampleSheets();
    // The folder the sample goes into: private to the user, made on first use. Empty when none.
    QString sampleFolder();

signals:
    void phaseChanged();
    void sourceURLChanged();
    void setNameChanged();
    void pageSizesChanged();
    void regionChanged();
    void regionOriginChanged();
    void regionPageChanged();
    void regionPreviewChanged();
    void recordsChanged();
    void selectionChanged();
    void filterChanged();
    void namingChanged();
    void presetIDChanged();
    void writeCSVChanged();
    void writeIndexPDFChanged();
    void useOCRChanged();
    void ocrCleanupChanged();
    void inspectorTabChanged();
    void progressChanged();
    void progressTextChanged();
    void exportingChanged();
    void exportSummaryChanged();
    void errorMessageChanged();
    void noticeChanged();
    void fileNamesChanged();
    void memoryChanged();
    void hadRecordsChanged();
    void findingTitleBlockChanged();
    void lookingForTitleBlockChanged();
    // A job's result was applied or dropped and no job runs now (for tests and benchmarks).
    void jobFinished();
    // A preview reading came back and was applied (for tests and benchmarks).
    void previewFinished();
    // A "Find It Again" search ended; `applied` when its result was used.
    void findFinished(bool applied);
    // The open-time exact-copy check of `url` ended; `shown` when its message was shown.
    void exactCopyCheckFinished(const QUrl& url, bool shown);
    // A sample was written (and is being opened) or failed to be written.
    void sampleFinished(bool written);

private:
    struct ProgressRelay;
    using Token = std::shared_ptr<CancelFlag>;

    void setSourceURL(const QUrl& url);
    void setSetName(const QString& name);
    void setRegionPreview(const std::optional<SheetRecord>& preview);
    void setFileNames(const QHash<int, QString>& names);
    void setEdits(const EditGuard& edits) { m_edits = edits; }

    Token startTask();
    bool isCurrent(const Token& token) const { return token && token == m_task; }
    void finishTask(const Token& token);
    std::shared_ptr<ProgressRelay> makeProgressRelay(const Token& token);
    // `pagesAsRead`: the page count the open read from the same bytes.
    void startExactCopyCheck(const QUrl& url, int pagesAsRead);
    void runPreview();
    // The preview of a page of a file that replaced the set's: unread, with why.
    void showReplacedPreview();
    void afterSuggestion(const Token& token, std::optional<std::pair<TitleBlockRegion, int>> found);
    void applyEditsChange();
    // The open set's file is not the one its open read any more; the user is told once.
    bool sourceReplaced();
    void tellSourceChanged();
    // No set is open any more: its URL, name, pictures and fingerprint go.
    void forgetSet();
    // Stops every job of the set, forgets it and its records, and shows the first screen.
    void leaveSet();
    // Hands the memory a closed or replaced set held back to the system.
    void releaseSetMemory();
    void setFindingTitleBlock(bool finding);
    void setLookingForTitleBlock(bool looking);

    // Runs `work` on `pool`, then `apply` with its result on the main thread while the model
    // lives.
    template <class Work, class Apply>
    void runJob(QThreadPool& pool, Work work, Apply apply);

    AppModel(std::shared_ptr<AppSettings::Store> store, bool persist, QObject* parent);

    const bool m_persist;
    std::shared_ptr<AppSettings> m_settings;
    AppDialogs* m_dialogs = nullptr;
    PageImages m_images;

    Phase m_phase = Phase::empty;
    QUrl m_sourceURL;
    QString m_setName;
    std::vector<QSizeF> m_pageSizes;
    std::optional<TitleBlockRegion> m_region;
    RegionOrigin m_regionOrigin = RegionOrigin::drawn;
    int m_regionPage = 0;
    std::optional<SheetRecord> m_regionPreview;
    std::vector<SheetRecord> m_records;
    QHash<int, std::pair<QString, QString>> m_readValues;  // number and title by page, as read
    EditGuard m_edits;
    std::set<int> m_selection;
    Filter m_filter = Filter::all;
    QString m_inspectorTab = QStringLiteral("sheet");
    double m_progress = 0;
    QString m_progressText;
    bool m_exporting = false;
    std::optional<ExportSummary> m_exportSummary;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_notice;
    std::optional<SetReader::SamplesUnread> m_samplesUnread;
    QHash<int, QString> m_fileNames;
    RegionMemory m_memory;
    bool m_hadRecords = false;
    bool m_findingTitleBlock = false;
    bool m_lookingForTitleBlock = false;
    int m_findGeneration = 0;  // a search of an earlier set no longer owns the busy state
    std::shared_ptr<const SourceFingerprint> m_fingerprint;  // the open set as its open read it
    std::shared_ptr<const SourceFingerprint> m_changeToldFor;  // the open whose change was said
    // The open set's marked pages (a look ran out of time or memory, or the worker died twice),
    // left alone by its box suggestions, previews, pictures and first read.
    std::shared_ptr<qw::poppler::PageBudgets> m_pageBudgets;
    std::chrono::milliseconds m_pageTimeLimit = PageGuard::kPageTimeLimit;
    // A read of the open set has started: a later one, asked for again, starts afresh.
    bool m_readBefore = false;

    Token m_task;  // the one long job: open, read or export
    bool m_taskDone = true;
    CancelFlagPtr m_cancelFlag;  // the flag of the running read or export
    CancelFlagPtr m_checkFlag;  // the open-time exact-copy check
    CancelFlagPtr m_findFlag;  // the running "Find It Again" search
    CancelFlagPtr m_searchFlag;  // Stop of the opening set's box search
    Token m_previewTask;  // the pending preview
    bool m_previewDone = true;  // the pending preview's reading came back
    QTimer m_previewTimer;

    bool m_writingSample = false;
    std::shared_ptr<QTemporaryDir> m_sampleDir;  // only when the user has no runtime folder

    QThreadPool m_jobPool;  // opening, reading, suggesting, previews, exports
    QThreadPool m_checkPool;  // the exact-copy check, at low priority
};

}  // namespace qw
