// What the updater remembers between launches. The application hands the updater a store kept
// with its own settings; MemoryUpdaterStore keeps the values only while it lives (tests, or an
// updater without settings). Main thread only.
#pragma once

#include <QDateTime>
#include <QStringList>

#include <optional>

namespace qw {

class UpdaterStore {
public:
    virtual ~UpdaterStore() = default;

    // The user's answer to the permission request: whether to check automatically. None until
    // the user answers.
    virtual std::optional<bool> automaticChecks() const = 0;
    virtual void setAutomaticChecks(bool on) = 0;
    // Set on the first launch, so that the second one asks.
    virtual bool hasLaunchedBefore() const = 0;
    virtual void setHasLaunchedBefore() = 0;
    // When the last check began.
    virtual std::optional<QDateTime> lastCheck() const = 0;
    virtual void setLastCheck(const QDateTime& when) = 0;
    // Versions the user chose to skip; scheduled checks don't offer them again.
    virtual QStringList skippedVersions() const = 0;
    virtual void setSkippedVersions(const QStringList& versions) = 0;
};

class MemoryUpdaterStore final : public UpdaterStore {
public:
    std::optional<bool> automaticChecks() const override { return m_automaticChecks; }
    void setAutomaticChecks(bool on) override { m_automaticChecks = on; }
    bool hasLaunchedBefore() const override { return m_hasLaunchedBefore; }
    void setHasLaunchedBefore() override { m_hasLaunchedBefore = true; }
    std::optional<QDateTime> lastCheck() const override { return m_lastCheck; }
    void setLastCheck(const QDateTime& when) override { m_lastCheck = when; }
    QStringList skippedVersions() const override { return m_skippedVersions; }
    void setSkippedVersions(const QStringList& versions) override { m_skippedVersions = versions; }

private:
    std::optional<bool> m_automaticChecks;
    bool m_hasLaunchedBefore = false;
    std::optional<QDateTime> m_lastCheck;
    QStringList m_skippedVersions;
};

}  // namespace qw
