// The user's settings in one place: every key the application stores, its default, reading and
// writing. Stored files rely on the key names and on the form of each value (written as the
// comments say): never change one.
//
// Every value is read once, when the settings are made; a key that is absent or holds nothing
// readable gives its default. A setter changes the value held here and marks its key; save()
// writes all marked keys in one write. saveSoon() writes them once the event loop turns, so that
// one user action changing several values (a pattern edit changes the naming and the preset)
// writes once. Whatever is still marked is written when the settings go.
//
// Main thread only.
#pragma once

#include "core/export/NamingOptions.h"
#include "core/reading/RegionMemory.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qw {

class AppSettings : public QObject {
    Q_OBJECT
public:
    // Where the values are kept.
    class Store {
    public:
        // A key and its new value; none removes the key.
        using Change = std::pair<QString, std::optional<QVariant>>;

        virtual ~Store() = default;
        virtual bool contains(const QString& key) const = 0;
        virtual QVariant value(const QString& key) const = 0;
        // Applies every change in one write.
        virtual void write(const std::vector<Change>& changes) = 0;
    };
    // QSettings, under the organisation and application names set at start.
    static std::shared_ptr<Store> systemStore();
    // Values kept in memory while the store lives: nothing reaches the disk.
    static std::shared_ptr<Store> memoryStore();

    // --- Keys ---
    static constexpr char kNamingKey[] = "naming";  // the NamingOptions JSON, as bytes
    // A built-in preset's id, a string; absent for options set by hand.
    static constexpr char kPresetKey[] = "presetID";
    static constexpr char kWriteCSVKey[] = "writeCSV";  // bool
    static constexpr char kWriteIndexPDFKey[] = "writeIndexPDF";  // bool
    static constexpr char kUseOCRKey[] = "useOCR";  // bool
    static constexpr char kOcrCleanupKey[] = "ocrCleanup";  // bool
    static constexpr char kRegionMemoryKey[] = "regionMemory";  // the RegionMemory JSON, as bytes
    static constexpr char kSettingsTabKey[] = "settingsTab";  // the settings window's tab, a string
    static constexpr char kUpdaterLastCheckKey[] = "updaterLastCheck";  // a date and time (UTC)
    static constexpr char kUpdaterSkippedVersionsKey[] = "updaterSkippedVersions";  // a string list
    // The user's answer to the update permission request, bool; absent until answered.
    static constexpr char kUpdaterAutomaticChecksKey[] = "updaterAutomaticChecks";
    // bool, set on the first launch so that the second one asks.
    static constexpr char kUpdaterHasLaunchedBeforeKey[] = "updaterHasLaunchedBefore";

    // --- Defaults (the naming options' own defaults aside) ---
    static constexpr char kDefaultPresetID[] = "number-title";
    static constexpr bool kDefaultWriteCSV = true;
    static constexpr bool kDefaultWriteIndexPDF = true;
    static constexpr bool kDefaultUseOCR = true;
    static constexpr bool kDefaultOcrCleanup = false;
    static constexpr char kDefaultSettingsTab[] = "reading";

    // Reads every value from `store` now.
    explicit AppSettings(std::shared_ptr<Store> store, QObject* parent = nullptr);
    ~AppSettings() override;

    // --- Preferences ---
    const NamingOptions& naming() const { return m_naming; }
    void setNaming(const NamingOptions& naming);
    // None: options set by hand. Stored options without a built-in preset's id load as none;
    // without any stored options the default preset stands.
    const std::optional<QString>& presetID() const { return m_presetID; }
    void setPresetID(const std::optional<QString>& id);
    bool writeCSV() const { return m_writeCSV; }
    void setWriteCSV(bool on);
    bool writeIndexPDF() const { return m_writeIndexPDF; }
    void setWriteIndexPDF(bool on);
    bool useOCR() const { return m_useOCR; }
    void setUseOCR(bool on);
    bool ocrCleanup() const { return m_ocrCleanup; }
    void setOcrCleanup(bool on);
    // Marks every preference, so that the next save writes them all back in their readable form
    // (a broken value replaced by its default, a preset that isn't built in removed).
    void markPreferences();

    // --- Remembered title-block boxes ---
    const RegionMemory& regionMemory() const { return m_regionMemory; }
    void setRegionMemory(const RegionMemory& memory);

    // --- The settings window ---
    // As stored; the window checks that it names one of its tabs.
    const QString& settingsTab() const { return m_settingsTab; }
    void setSettingsTab(const QString& tab);

    // --- The updater ---
    const std::optional<QDateTime>& updaterLastCheck() const { return m_updaterLastCheck; }
    void setUpdaterLastCheck(const QDateTime& when);
    const QStringList& updaterSkippedVersions() const { return m_updaterSkippedVersions; }
    void setUpdaterSkippedVersions(const QStringList& versions);
    const std::optional<bool>& updaterAutomaticChecks() const { return m_updaterAutomaticChecks; }
    void setUpdaterAutomaticChecks(bool on);
    bool updaterHasLaunchedBefore() const { return m_updaterHasLaunchedBefore; }
    void setUpdaterHasLaunchedBefore(bool launched);

    // --- Writing ---
    // Writes every marked key now, in one write; nothing when none is marked.
    void save();
    // Writes the marked keys once the event loop turns; calls before then add to that one write.
    void saveSoon();
    bool hasPendingChanges() const { return !m_marked.isEmpty(); }

private:
    void load();
    void mark(const char* key) { m_marked.insert(QLatin1String(key)); }
    std::optional<QVariant> storedForm(const QString& key) const;

    std::shared_ptr<Store> m_store;
    QSet<QString> m_marked;
    bool m_saveQueued = false;

    NamingOptions m_naming;
    std::optional<QString> m_presetID = QString::fromLatin1(kDefaultPresetID);
    bool m_writeCSV = kDefaultWriteCSV;
    bool m_writeIndexPDF = kDefaultWriteIndexPDF;
    bool m_useOCR = kDefaultUseOCR;
    bool m_ocrCleanup = kDefaultOcrCleanup;
    RegionMemory m_regionMemory;
    QString m_settingsTab = QString::fromLatin1(kDefaultSettingsTab);
    std::optional<QDateTime> m_updaterLastCheck;
    QStringList m_updaterSkippedVersions;
    std::optional<bool> m_updaterAutomaticChecks;
    bool m_updaterHasLaunchedBefore = false;
};

}  // namespace qw
