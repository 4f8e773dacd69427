#include "app/model/AppModel.h"

#include "app/model/AppDisplayName.h"
#include "app/model/AppModelJob.h"
#include "core/export/NamingPreset.h"
#include "platform/files/MemoryRelease.h"

#include <QJsonDocument>
#include <QSettings>

namespace qw {

namespace {

const QString kNamingKey = QStringLiteral("naming");
const QString kPresetKey = QStringLiteral("presetID");
const QString kWriteCSVKey = QStringLiteral("writeCSV");
const QString kWriteIndexPDFKey = QStringLiteral("writeIndexPDF");
const QString kUseOCRKey = QStringLiteral("useOCR");
const QString kOcrCleanupKey = QStringLiteral("ocrCleanup");
const QString kRegionMemoryKey = QStringLiteral("regionMemory");

// A Boolean as stored, or nothing when the key is absent or holds no Boolean we can read.
std::optional<bool> readBool(const QSettings& settings, const QString& key)
{
    if (!settings.contains(key))
        return std::nullopt;
    const QVariant value = settings.value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("yes") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("no") || text == QLatin1String("0"))
        return false;
    return std::nullopt;
}

bool isBuiltInPreset(const QString& id)
{
    for (const NamingPreset& preset : NamingPreset::builtIn()) {
        if (preset.id == id)
            return true;
    }
    return false;
}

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

AppModel::AppModel(bool persist, QObject* parent)
    : QObject(parent)
    , m_persist(persist)
    , m_checkFlag(std::make_shared<CancelFlag>())
{
    // Sets come and go for the whole life of the process: their page bitmaps and buffers must
    // not stay resident after them.
    qw::files::keepLargeBuffersApart();
    m_previewTimer.setSingleShot(true);
    m_previewTimer.setTimerType(Qt::PreciseTimer);  // never earlier than the delay
    m_previewTimer.setInterval(kPreviewDelayMs);
    connect(&m_previewTimer, &QTimer::timeout, this, &AppModel::runPreview);
    // Page reading and copying recurse deeply on some files.
    m_jobPool.setStackSize(4 * 1024 * 1024);
    m_jobPool.setMaxThreadCount(4);
    m_checkPool.setStackSize(4 * 1024 * 1024);
    m_checkPool.setMaxThreadCount(2);
    m_checkPool.setThreadPriority(QThread::LowPriority);
    if (m_persist)
        loadSettings();
}

AppModel::~AppModel()
{
    // Stop what can stop, then wait: no job may post to a model that is gone.
    if (m_task)
        m_task->cancel();
    if (m_cancelFlag)
        m_cancelFlag->cancel();
    m_checkFlag->cancel();
    if (m_previewTask)
        m_previewTask->cancel();
    m_previewTimer.stop();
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
    return {};
}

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
    if (!(m_naming == naming)) {
        m_naming = naming;
        emit namingChanged();
    }
    refreshFileNames();
    saveSettings();
}

void AppModel::setPresetID(const std::optional<QString>& id)
{
    if (m_presetID != id) {
        m_presetID = id;
        emit presetIDChanged();
    }
    saveSettings();
}

void AppModel::setWriteCSV(bool on)
{
    if (m_writeCSV != on) {
        m_writeCSV = on;
        emit writeCSVChanged();
    }
    saveSettings();
}

void AppModel::setWriteIndexPDF(bool on)
{
    if (m_writeIndexPDF != on) {
        m_writeIndexPDF = on;
        emit writeIndexPDFChanged();
    }
    saveSettings();
}

void AppModel::setUseOCR(bool on)
{
    if (m_useOCR != on) {
        m_useOCR = on;
        emit useOCRChanged();
    }
    saveSettings();
}

void AppModel::setOcrCleanup(bool on)
{
    if (m_ocrCleanup != on) {
        m_ocrCleanup = on;
        emit ocrCleanupChanged();
    }
    saveSettings();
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
    m_exportSummary = summary;
    emit exportSummaryChanged();
}

void AppModel::setErrorMessage(const std::optional<QString>& message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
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
    if (m_notice == notice)
        return;
    m_notice = notice;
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

void AppModel::loadSettings()
{
    if (!m_persist)
        return;
    std::optional<NamingOptions> naming;
    std::optional<QString> presetID;
    std::optional<bool> writeCSV;
    std::optional<bool> writeIndexPDF;
    std::optional<bool> useOCR;
    bool ocrCleanup = false;
    std::optional<RegionMemory> memory;
    {
        // Everything is read before anything is assigned: each assignment saves.
        const QSettings settings;
        if (settings.contains(kNamingKey))
            naming = NamingOptions::fromJson(settings.value(kNamingKey).toByteArray());
        if (settings.contains(kPresetKey))
            presetID = settings.value(kPresetKey).toString();
        writeCSV = readBool(settings, kWriteCSVKey);
        writeIndexPDF = readBool(settings, kWriteIndexPDFKey);
        useOCR = readBool(settings, kUseOCRKey);
        ocrCleanup = readBool(settings, kOcrCleanupKey).value_or(false);
        if (settings.contains(kRegionMemoryKey))
            memory = RegionMemory::fromJson(settings.value(kRegionMemoryKey).toByteArray());
    }
    // Options saved by hand have no preset: saving removed the key. Only a built-in preset's
    // id names one; without any saved options the initial preset stands.
    std::optional<QString> preset = m_presetID;
    if (presetID)
        preset = isBuiltInPreset(*presetID) ? presetID : std::nullopt;
    else if (naming)
        preset = std::nullopt;

    if (naming)
        setNaming(*naming);
    setPresetID(preset);
    if (writeCSV)
        setWriteCSV(*writeCSV);
    if (writeIndexPDF)
        setWriteIndexPDF(*writeIndexPDF);
    if (useOCR)
        setUseOCR(*useOCR);
    setOcrCleanup(ocrCleanup);
    if (memory)
        setMemory(*memory);
}

void AppModel::saveSettings()
{
    if (!m_persist)
        return;
    QSettings settings;
    try {
        settings.setValue(kNamingKey, m_naming.toJson());
    } catch (const std::exception&) {
        // A value JSON can't hold: that key is skipped.
    }
    if (m_presetID)
        settings.setValue(kPresetKey, *m_presetID);
    else
        settings.remove(kPresetKey);
    settings.setValue(kWriteCSVKey, m_writeCSV);
    settings.setValue(kWriteIndexPDFKey, m_writeIndexPDF);
    settings.setValue(kUseOCRKey, m_useOCR);
    settings.setValue(kOcrCleanupKey, m_ocrCleanup);
}

void AppModel::saveRegionMemory()
{
    if (!m_persist)
        return;
    try {
        const QByteArray json = m_memory.toJson();
        QSettings().setValue(kRegionMemoryKey, json);
    } catch (const std::exception&) {
        // Nothing is written for a memory JSON can't hold.
    }
}

void AppModel::forgetRegionMemory()
{
    m_memory = RegionMemory {};
    emit memoryChanged();
    saveRegionMemory();
}

// --- About ---

QString AppModel::aboutCredits()
{
    return tr("Splits a plan set into named sheets, on this computer. Check every name before you "
              "submit: %1 reads title blocks; it doesn’t check plans against any code or rule.")
        .arg(appDisplayName());
}

void AppModel::showAbout()
{
    if (m_dialogs)
        m_dialogs->showAbout(aboutCredits());
}

}  // namespace qw
