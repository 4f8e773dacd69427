// Whether the recognizer's language data for a set of languages is here and loads: the gate of
// the upside-down pass. The answer for a language set lasts for the life of the process once the
// data has been seen; until then the data folder is looked at again at most every 30 seconds.
// Only reads files; never writes or changes anything.
//
// Thread-safety: hasOwnCopy may be called from any thread; one look runs at a time (the lock is
// held during the look, so concurrent callers wait for it rather than look in parallel).
#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

namespace qw::ModelCache {

// Looking reads and loads language data: not more often than this while it is missing.
inline constexpr std::chrono::seconds kLookInterval { 30 };

// What one look at the language data finds.
enum class Look {
    noFolder,  // the data folder does not exist: look again at the next call
    noData,  // a language's data file is missing: look again after the interval
    loadable,  // present and loads: the lasting answer is yes
    unloadable,  // present but does not load: the lasting answer is no
};

// The probe's memory for each language set.
class OwnCopy final {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using Looker = std::function<Look(const std::optional<QStringList>& languages)>;

    explicit OwnCopy(Looker look, Clock clock = &std::chrono::steady_clock::now);

    bool answer(const std::optional<QStringList>& languages);

private:
    struct State {
        std::optional<bool> known;
        std::optional<std::chrono::steady_clock::time_point> lastLook;  // absent: never looked
    };
    const Looker m_look;
    const Clock m_clock;
    std::mutex m_lock;  // guards m_states
    std::map<QString, State> m_states;
};

// The real look: the recognizer's data folder, each language's file, then a trial load.
Look look(const std::optional<QStringList>& languages);

// The answer through the process-wide OwnCopy (created on first use).
bool hasOwnCopy(const std::optional<QStringList>& languages);

}  // namespace qw::ModelCache
