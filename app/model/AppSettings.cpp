/*
 * Holds the app's settings as members and carries them to and from a key-value store, either the
 * system's or one in memory. Construction loads every member from the store. After that a setter
 * changes its member and marks the key, and save() asks storedForm() for the current value of each
 * marked key and passes them to the store as one batch. saveSoon() folds several requests into one
 * save on a later turn of the event loop, and the destructor saves whatever is still marked.
 */
#include "app/model/AppSettings.h"

#include "core/export/NamingPreset.h"

#include <QHash>
#include <QSettings>

#include <exception>

namespace qw {

namespace {

// Every read builds a default QSettings, which finds its place from the application's organization
// and name, so those must be set before settings are loaded.
class SystemStore final : public AppSettings::Store {
public:
    bool contains(const QString& key) const override { return QSettings().contains(key); }
    QVariant value(const QString& key) const override { return QSettings().value(key); }
    void write(const std::vector<Change>& changes) override
    {
        // One QSettings: the file is written once, when it goes.
        QSettings settings;
        for (const auto& [key, value] : changes) {
            // A change with no value removes the key, so the next load() finds it absent and falls
            // back to the default.
            if (value)
                settings.setValue(key, *value);
            else
                settings.remove(key);
        }
    }
};

// Keeps the same contract as the system store, but the values go when the object does.
class MemoryStore final : public AppSettings::Store {
public:
    bool contains(const QString& key) const override { return m_values.contains(key); }
    QVariant value(const QString& key) const override { return m_values.value(key); }
    void write(const std::vector<Change>& changes) override
    {
        for (const auto& [key, value] : changes) {
            if (value)
                m_values.insert(key, *value);
            else
                m_values.remove(key);
        }
    }

private:
    QHash<QString, QVariant> m_values;
};

QString keyString(const char* key)
{
    return QString::fromLatin1(key);
}

// A Boolean as stored, or nothing when the key is absent or holds no Boolean we can read.
std::optional<bool> readBool(const AppSettings::Store& store, const char* key)
{
    if (!store.contains(keyString(key)))
        return std::nullopt;
    const QVariant value = store.value(keyString(key));
    // Some QSettings formats keep a Boolean as text, so a value that comes back as another type is
    // read as words below.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // Stored " Yes " becomes "yes" and reads as true, and a number 1 becomes "1". Something like
    // "on" matches neither list, so load() uses the default.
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

}  // namespace

std::shared_ptr<AppSettings::Store> AppSettings::systemStore()
{
    return std::make_shared<SystemStore>();
}

std::shared_ptr<AppSettings::Store> AppSettings::memoryStore()
{
    // Each call gives a new, empty store; two AppSettings share values only when handed the same
    // pointer.
    return std::make_shared<MemoryStore>();
}

AppSettings::AppSettings(std::shared_ptr<Store> store, QObject* parent)
    : QObject(parent)
    , m_store(std::move(store))
{
    // load() fills the members directly, not through the setters, so reading marks nothing.
    load();
}

AppSettings::~AppSettings()
{
    // A save still queued for this object is dropped by Qt once it is destroyed, so marked keys
    // are written here.
    save();
}

void AppSettings::load()
{
    const Store& store = *m_store;
    std::optional<NamingOptions> naming;
    if (store.contains(keyString(kNamingKey)))
        naming = NamingOptions::fromJson(store.value(keyString(kNamingKey)).toByteArray());
    // Options that can't be parsed leave naming empty: the default options stay, and with no
    // preset key the default preset stays with them.
    if (naming)
        m_naming = *naming;
    // Options saved by hand have no preset: saving removed the key. Only a built-in preset's id
    // names one; without any saved options the default preset stands.
    if (store.contains(keyString(kPresetKey))) {
        const QString id = store.value(keyString(kPresetKey)).toString();
        m_presetID = isBuiltInPreset(id) ? std::optional(id) : std::nullopt;
    } else if (naming) {
        m_presetID = std::nullopt;
    }
    m_writeCSV = readBool(store, kWriteCSVKey).value_or(kDefaultWriteCSV);
    m_writeIndexPDF = readBool(store, kWriteIndexPDFKey).value_or(kDefaultWriteIndexPDF);
    m_useOCR = readBool(store, kUseOCRKey).value_or(kDefaultUseOCR);
    m_ocrCleanup = readBool(store, kOcrCleanupKey).value_or(kDefaultOcrCleanup);
    if (store.contains(keyString(kRegionMemoryKey))) {
        if (auto memory
            = RegionMemory::fromJson(store.value(keyString(kRegionMemoryKey)).toByteArray()))
            m_regionMemory = std::move(*memory);
    }
    if (store.contains(keyString(kSettingsTabKey)))
        m_settingsTab = store.value(keyString(kSettingsTabKey)).toString();

    // An absent key gives an invalid QVariant, which leaves the last check unset.
    if (const QVariant last = store.value(keyString(kUpdaterLastCheckKey)); last.isValid())
        m_updaterLastCheck = last.toDateTime();
    m_updaterSkippedVersions = store.value(keyString(kUpdaterSkippedVersionsKey)).toStringList();
    if (store.contains(keyString(kUpdaterAutomaticChecksKey)))
        m_updaterAutomaticChecks = store.value(keyString(kUpdaterAutomaticChecksKey)).toBool();
    m_updaterHasLaunchedBefore = store.value(keyString(kUpdaterHasLaunchedBeforeKey)).toBool();
}

void AppSettings::setNaming(const NamingOptions& naming)
{
    // The preset id isn't touched. Options that no longer match it need setPresetID() with nothing
    // as well, or the next load() pairs them with the old preset.
    m_naming = naming;
    mark(kNamingKey);
}

void AppSettings::setPresetID(const std::optional<QString>& id)
{
    m_presetID = id;
    mark(kPresetKey);
}

void AppSettings::setWriteCSV(bool on)
{
    m_writeCSV = on;
    mark(kWriteCSVKey);
}

void AppSettings::setWriteIndexPDF(bool on)
{
    m_writeIndexPDF = on;
    mark(kWriteIndexPDFKey);
}

void AppSettings::setUseOCR(bool on)
{
    m_useOCR = on;
    mark(kUseOCRKey);
}

void AppSettings::setOcrCleanup(bool on)
{
    m_ocrCleanup = on;
    mark(kOcrCleanupKey);
}

void AppSettings::markPreferences()
{
    // Marks these six even if unchanged, so defaults in use get stored too. Region memory, the
    // settings tab and the updater's keys are left out.
    for (const char* key :
        { kNamingKey, kPresetKey, kWriteCSVKey, kWriteIndexPDFKey, kUseOCRKey, kOcrCleanupKey })
        mark(key);
}

void AppSettings::setRegionMemory(const RegionMemory& memory)
{
    m_regionMemory = memory;
    mark(kRegionMemoryKey);
}

void AppSettings::setSettingsTab(const QString& tab)
{
    m_settingsTab = tab;
    mark(kSettingsTabKey);
}

void AppSettings::setUpdaterLastCheck(const QDateTime& when)
{
    m_updaterLastCheck = when;
    mark(kUpdaterLastCheckKey);
}

void AppSettings::setUpdaterSkippedVersions(const QStringList& versions)
{
    m_updaterSkippedVersions = versions;
    mark(kUpdaterSkippedVersionsKey);
}

void AppSettings::setUpdaterAutomaticChecks(bool on)
{
    m_updaterAutomaticChecks = on;
    mark(kUpdaterAutomaticChecksKey);
}

void AppSettings::setUpdaterHasLaunchedBefore(bool launched)
{
    m_updaterHasLaunchedBefore = launched;
    mark(kUpdaterHasLaunchedBeforeKey);
}

// Gives the value as it is at saving time, so a key changed twice before a save stores the later
// value. Nothing means the key is to be removed. Any new key passed to mark() needs a branch here.
std::optional<QVariant> AppSettings::storedForm(const QString& key) const
{
    const auto is = [&key](const char* name) { return key == QLatin1String(name); };
    if (is(kNamingKey))
        return m_naming.toJson();
    if (is(kPresetKey))
        return m_presetID ? std::optional<QVariant>(*m_presetID) : std::nullopt;
    if (is(kWriteCSVKey))
        return m_writeCSV;
    if (is(kWriteIndexPDFKey))
        return m_writeIndexPDF;
    if (is(kUseOCRKey))
        return m_useOCR;
    if (is(kOcrCleanupKey))
        return m_ocrCleanup;
    if (is(kRegionMemoryKey))
        return m_regionMemory.toJson();
    if (is(kSettingsTabKey))
        return m_settingsTab;
    if (is(kUpdaterLastCheckKey))
        return m_updaterLastCheck ? std::optional<QVariant>(*m_updaterLastCheck) : std::nullopt;
    if (is(kUpdaterSkippedVersionsKey))
        return m_updaterSkippedVersions;
    if (is(kUpdaterAutomaticChecksKey)) {
        return m_updaterAutomaticChecks ? std::optional<QVariant>(*m_updaterAutomaticChecks)
                                        : std::nullopt;
    }
    if (is(kUpdaterHasLaunchedBeforeKey))
        return m_updaterHasLaunchedBefore;
    // Release builds skip the assertion, and the empty result would then remove the key from the
    // store.
    Q_ASSERT_X(false, "AppSettings::storedForm", "a marked key has no stored form");
    return std::nullopt;
}

void AppSettings::save()
{
    if (m_marked.isEmpty())
        return;
    std::vector<Store::Change> changes;
    for (const QString& key : std::as_const(m_marked)) {
        try {
            // When storedForm() throws, no change is added at all; an empty one would erase the
            // stored value.
            changes.emplace_back(key, storedForm(key));
        } catch (const std::exception&) {
            // A value JSON can't hold (a number that isn't finite): that key keeps what it had.
        }
    }
    // Keys that failed are cleared too, so they aren't tried again until marked again.
    m_marked.clear();
    if (!changes.empty())
        m_store->write(changes);
}

void AppSettings::saveSoon()
{
    if (m_saveQueued)
        return;
    m_saveQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Lowered before saving, so a request made during the save can queue another.
            m_saveQueued = false;
            save();
        },
        Qt::QueuedConnection);
}

}  // namespace qw
