// Initialised Tesseract engines kept for reuse, per configuration, in the recognition worker. A
// worker runs one batch at a time, and a batch holds one engine at a time.
#pragma once

#include <QString>
#include <QStringList>

#include <list>
#include <memory>
#include <vector>

namespace tesseract {
class TessBaseAPI;
}

namespace qw::recognizer {

// What is fixed when an engine is initialised.
struct EngineConfiguration {
    QString folder;  // the language data's; empty when there is none
    QString languages;  // engine codes joined by '+', e.g. "eng+spa"
    bool correction = true;  // the system and frequent-word dictionaries
    QStringList customWords;

    bool operator==(const EngineConfiguration&) const = default;
};

class EnginePool {
public:
    // An engine lent to one caller; it goes back to the pool when the lease ends.
    class Lease {
    public:
        Lease(EnginePool& pool, EngineConfiguration config,
            std::unique_ptr<tesseract::TessBaseAPI> api);
        Lease(Lease&&) noexcept;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Lease& operator=(Lease&&) = delete;
        ~Lease();
        tesseract::TessBaseAPI& api() { return *m_api; }

    private:
        EnginePool* m_pool;
        EngineConfiguration m_config;
        std::unique_ptr<tesseract::TessBaseAPI> m_api;
    };

    static EnginePool& shared();

    // An idle engine of the configuration, or a new one. Throws RecognizerError when the
    // language data is missing or cannot be loaded.
    Lease take(const EngineConfiguration& config);

    // True when an engine for the languages (engine codes joined by '+', no dictionaries or extra
    // words) initialises from the folder. With `keep` the engine comes from the pool and goes
    // back to it, for the recognitions that follow.
    static bool canInitialise(const QString& folder, const QString& languages, bool keep);

    ~EnginePool();

private:
    void giveBack(const EngineConfiguration& config, std::unique_ptr<tesseract::TessBaseAPI> api);

    struct Idle {
        EngineConfiguration config;
        std::vector<std::unique_ptr<tesseract::TessBaseAPI>> engines;
    };
    std::list<Idle> m_idle;  // most recently used configuration first
};

}  // namespace qw::recognizer
