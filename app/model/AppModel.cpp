/*
 * Holds the observed state of the open set and tells the screens when it changes. A typical setter
 * compares, stores, then signals, so a slot already reads the new value; changes of box, page or
 * phase may then ask for a new preview. Preferences go to the shared settings instead, with a
 * signal on a real change and a write put off for later. Work runs on two thread pools, which the
 * destructor must empty before the members go.
 */
#include "app/model/AppModel.h"

#include "app/model/AppModelJob.h"
#include "platform/desktop/AppDisplayName.h"
#include "platform/files/MemoryRelease.h"

#include <filesystem>

namespace qw {

namespace {

// Compares width and height with plain !=, because QSizeF's own == is fuzzy and would take two
// nearly equal sizes for the same.
bool sameSizes(const std::vector<QSizeF>& a, const std::vector<QSizeF>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].width() != b[i].width() || a[i].height() != b[i].height())
            return false;
    }
    return true;
}

}  // namespace

// The flag picks the store as well as being kept: without persistence the same save calls go to a
// memory store, so callers need not test for it.
AppModel::AppModel(bool persist, QObject* parent)
    : AppModel(persist ? AppSettings::systemStore() : AppSettings::memoryStore(), persist, parent)
{
}

AppModel::AppModel(std::shared_ptr<AppSettings::Store> store, QObject* parent)
    : AppModel(std::move(store), true, parent)
{
}

AppModel::AppModel(std::shared_ptr<AppSettings::Store> store, bool persist, QObject* parent)
    : QObject(parent)
    , m_persist(persist)
    , m_settings(std::make_shared<AppSettings>(std::move(store)))
    , m_checkFlag(std::make_shared<CancelFlag>())
    , m_findFlag(std::make_shared<CancelFlag>())
{
    // Sets come and go for the whole life of the process: their page bitmaps and buffers must
    // not stay resident after them.
    qw::files::keepLargeBuffersApart();
    // One shot per start: starting the timer again during the delay pushes the preview back
    // instead of adding a second one.
    m_previewTimer.setSingleShot(true);
    m_previewTimer.setTimerType(Qt::PreciseTimer);  // never earlier than the delay
    m_previewTimer.setInterval(kPreviewDelayMs);
    connect(&m_previewTimer, &QTimer::timeout, this, &AppModel::runPreview);
    // Pictures are not drawn from a file that replaced the one read; the user hears of it once.
    connect(&m_images, &PageImages::sourceChanged, this, &AppModel::tellSourceChanged);
    // Page reading and copying recurse deeply on some files.
    m_jobPool.setStackSize(4 * 1024 * 1024);
    m_jobPool.setMaxThreadCount(4);
    m_checkPool.setStackSize(4 * 1024 * 1024);
    m_checkPool.setMaxThreadCount(2);
    m_checkPool.setThreadPriority(QThread::LowPriority);
    // This is the model's own copy of the remembered boxes; changes to it reach the settings again
    // through saveRegionMemory().
    m_memory = m_settings->regionMemory();
    if (m_persist) {
        // Every start writes the preferences back as they were read: a broken value gives way to
        // its default, a preset that isn't built in goes.
        m_settings->markPreferences();
        m_settings->save();
    }
}

AppModel::~AppModel()
{
    // Saved before the waits below, so changed settings are written even if a running job takes
    // long to end.
    m_settings->save();
    // Stop what can stop, then wait: no job may post to a model that is gone.
    if (m_task)
        m_task->cancel();
    // These flags may still be null when no such job ever ran, whereas the check and find flags
    // are made in the constructor.
    if (m_cancelFlag)
        m_cancelFlag->cancel();
    m_checkFlag->cancel();
    m_findFlag->cancel();
    if (m_previewTask)
        m_previewTask->cancel();
    m_previewTimer.stop();
    m_images.stop();
    // Work not started yet never starts; what runs heeds the flags above.
    m_jobPool.clear();
    m_checkPool.clear();
    // Both queues are cleared before either wait, since waitForDone() would otherwise also run the
    // jobs still queued.
    m_jobPool.waitForDone();
    m_checkPool.waitForDone();
}

QString AppModel::rawValue(Filter filter)
{
    switch (filter) {
    case Filter::all:
        return QStringLiteral("all");
    case Filter::review:
        return QStringLiteral("review");
    case Filter::excluded:
        return QStringLiteral("excluded");
    }
    // Reached only by a value outside the enum. With no default case, compilers can warn when a
    // new filter lacks its text.
    return {};
}

// Inverts rawValue() by trying each entry of kAllFilters, so a new filter must be added to both.
// The match is case-sensitive: "review" gives Filter::review, "Review" gives nothing.
std::optional<AppModel::Filter> AppModel::filterFromRaw(const QString& raw)
{
    for (Filter filter : kAllFilters) {
        if (rawValue(filter) == raw)
            return filter;
    }
    return std::nullopt;
}

// --- Observed fields ---

void AppModel::setPhase(Phase phase)
{
    const Phase old = m_phase;
    if (old == phase)
        return;
    m_phase = phase;
    emit phaseChanged();
    if (phase == Phase::region)
        refreshPreview();
}

void AppModel::setSourceURL(const QUrl& url)
{
    if (m_sourceURL == url)
        return;
    m_sourceURL = url;
    emit sourceURLChanged();
}

void AppModel::setSetName(const QString& name)
{
    if (m_setName == name)
        return;
    m_setName = name;
    emit setNameChanged();
}

void AppModel::setPageSizes(const std::vector<QSizeF>& sizes)
{
    if (sameSizes(m_pageSizes, sizes))
        return;
    m_pageSizes = sizes;
    emit pageSizesChanged();
}

void AppModel::setRegion(const std::optional<TitleBlockRegion>& region)
{
    // An unchanged box returns here, so setting it again neither signals nor asks for another
    // preview.
    if (m_region == region)
        return;
    m_region = region;
    emit regionChanged();
    refreshPreview();
}

void AppModel::setRegionOrigin(RegionOrigin origin)
{
    if (m_regionOrigin == origin)
        return;
    m_regionOrigin = origin;
    emit regionOriginChanged();
}

void AppModel::setRegionPage(int page)
{
    if (m_regionPage == page)
        return;
    m_regionPage = page;
    emit regionPageChanged();
    refreshPreview();
}

void AppModel::setRegionPreview(const std::optional<SheetRecord>& preview)
{
    if (m_regionPreview == preview)
        return;
    m_regionPreview = preview;
    emit regionPreviewChanged();
}

void AppModel::setRecords(const std::vector<SheetRecord>& records)
{
    if (m_records == records)
        return;
    m_records = records;
    // The new list becomes the baseline for what the read gave, so records already edited by the
    // user must not come in through here, or their entries would count as read values. It is
    // rebuilt before the signal so that slots see list and baseline agree. If two records share a
    // page, the later one wins.
    m_readValues.clear();
    for (const SheetRecord& record : m_records)
        m_readValues.insert(record.page, { record.number, record.title });
    emit recordsChanged();
}

void AppModel::setSelection(const std::set<int>& selection)
{
    if (m_selection == selection)
        return;
    m_selection = selection;
    emit selectionChanged();
}

void AppModel::setFilter(Filter filter)
{
    if (m_filter == filter)
        return;
    m_filter = filter;
    emit filterChanged();
}

void AppModel::setNaming(const NamingOptions& naming)
{
    // Compared before storing, because afterwards the settings would already hold the new value
    // and no change would show.
    const bool changed = !(m_settings->naming() == naming);
    m_settings->setNaming(naming);
    if (changed)
        emit namingChanged();
    // Runs even when the options are equal, so assigning the same naming again still derives the
    // file names anew.
    refreshFileNames();
    m_settings->saveSoon();
}

void AppModel::setPresetID(const std::optional<QString>& id)
{
    // Changes the stored ID alone; the naming options that go with a preset have to be set
    // separately through setNaming().
    const bool changed = m_settings->presetID() != id;
    m_settings->setPresetID(id);
    if (changed)
        emit presetIDChanged();
    m_settings->saveSoon();
}

void AppModel::setWriteCSV(bool on)
{
    const bool changed = m_settings->writeCSV() != on;
    m_settings->setWriteCSV(on);
    if (changed)
        emit writeCSVChanged();
    m_settings->saveSoon();
}

void AppModel::setWriteIndexPDF(bool on)
{
    const bool changed = m_settings->writeIndexPDF() != on;
    m_settings->setWriteIndexPDF(on);
    if (changed)
        emit writeIndexPDFChanged();
    m_settings->saveSoon();
}

void AppModel::setUseOCR(bool on)
{
    // Storing the switch does not by itself read anything again; records and preview stay as they
    // are.
    const bool changed = m_settings->useOCR() != on;
    m_settings->setUseOCR(on);
    if (changed)
        emit useOCRChanged();
    m_settings->saveSoon();
}

void AppModel::setOcrCleanup(bool on)
{
    const bool changed = m_settings->ocrCleanup() != on;
    m_settings->setOcrCleanup(on);
    if (changed)
        emit ocrCleanupChanged();
    m_settings->saveSoon();
}

void AppModel::setInspectorTab(const QString& tab)
{
    if (m_inspectorTab == tab)
        return;
    m_inspectorTab = tab;
    emit inspectorTabChanged();
}

void AppModel::setProgress(double progress)
{
    if (m_progress == progress)
        return;
    m_progress = progress;
    emit progressChanged();
}

void AppModel::setProgressText(const QString& text)
{
    if (m_progressText == text)
        return;
    m_progressText = text;
    emit progressTextChanged();
}

void AppModel::setExporting(bool on)
{
    if (m_exporting == on)
        return;
    m_exporting = on;
    emit exportingChanged();
}

void AppModel::setExportSummary(const std::optional<ExportSummary>& summary)
{
    // Deliberately without a comparison: a second export with an equal summary still signals.
    m_exportSummary = summary;
    emit exportSummaryChanged();
}

void AppModel::setErrorMessage(const std::optional<QString>& message)
{
    // Repeating a text that is still set does not signal. Once the alert's OK has set none, the
    // same text signals again.
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
}

bool AppModel::sourceReplaced()
{
    // Without a fingerprint there is nothing to compare with, and the answer is false. A changed
    // file gives true on every call, even when the user has been told already.
    if (!m_fingerprint
        || !m_fingerprint->changedAt(std::filesystem::path(m_sourceURL.toLocalFile().toStdString())))
        return false;
    tellSourceChanged();
    return true;
}

void AppModel::tellSourceChanged()
{
    // The pictures, the preview and the read each meet the other file; one message says it.
    if (!m_fingerprint || m_changeToldFor == m_fingerprint)
        return;
    // The pointers are compared by identity, so opening a set anew allows a new message even for
    // the same file. Keeping a shared pointer holds the old fingerprint alive, so a later one
    // cannot get its address and pass as already told. It is set before the message, so a slot
    // that comes back here returns at once.
    m_changeToldFor = m_fingerprint;
    setErrorMessage(sourceChangedMessage());
}

void AppModel::setFindingTitleBlock(bool finding)
{
    if (m_findingTitleBlock == finding)
        return;
    m_findingTitleBlock = finding;
    emit findingTitleBlockChanged();
}

void AppModel::setNotice(const std::optional<QString>& notice)
{
    // Equal notices are not enough to return: with no notice but samplesUnread set, setting none
    // must still clear that reason and signal.
    if (m_notice == notice && !m_samplesUnread)
        return;
    m_notice = notice;
    m_samplesUnread.reset();
    emit noticeChanged();
}

void AppModel::setFileNames(const QHash<int, QString>& names)
{
    if (m_fileNames == names)
        return;
    m_fileNames = names;
    emit fileNamesChanged();
}

void AppModel::setMemory(const RegionMemory& memory)
{
    // Changes the model's copy only; the caller has to call saveRegionMemory() for the boxes to be
    // kept.
    if (m_memory == memory)
        return;
    m_memory = memory;
    emit memoryChanged();
}

void AppModel::setHadRecords(bool had)
{
    if (m_hadRecords == had)
        return;
    m_hadRecords = had;
    emit hadRecordsChanged();
}

// --- Settings ---

void AppModel::saveSettings()
{
    m_settings->save();
}

void AppModel::saveRegionMemory()
{
    // The settings must receive the model's copy first, or save() would write the boxes they held
    // before.
    m_settings->setRegionMemory(m_memory);
    m_settings->save();
}

void AppModel::forgetRegionMemory()
{
    // Assigned directly rather than through setMemory(), so the signal is sent and the settings
    // are saved even when no box was remembered.
    m_memory = RegionMemory {};
    emit memoryChanged();
    saveRegionMemory();
}

// --- About ---

QString AppModel::aboutCredits()
{
    // Translated on each call, so the text follows the translator installed at that moment; %1
    // takes the display name.
    return tr("Splits a plan set into named sheets, on this computer. Check every name before you "
              "submit: %1 reads title blocks; it doesn’t check plans against any code or rule.")
        .arg(appDisplayName());
}

void AppModel::showAbout()
{
    // Without dialogs the command does nothing; otherwise the call returns once the user has
    // closed the panel.
    if (m_dialogs)
        m_dialogs->showAbout(aboutCredits());
}

}  // namespace qw
