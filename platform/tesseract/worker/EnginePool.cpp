#include "platform/tesseract/worker/EnginePool.h"

#include "platform/tesseract/Recognizer.h"

#include <QTemporaryFile>

#include <tesseract/baseapi.h>

#include <string>

namespace qw::recognizer {

namespace {

// The worker runs one recognition at a time, so a second idle engine of one kind would never be
// used.
constexpr std::size_t kMaxIdlePerConfiguration = 1;
// The title-block reader uses two configurations; a few more cover occasional other callers
// without keeping every engine ever made (each holds tens of megabytes).
constexpr std::size_t kMaxConfigurations = 4;

std::unique_ptr<tesseract::TessBaseAPI> initialise(const EngineConfiguration& config)
{
    std::vector<std::string> names { "debug_file" };
    std::vector<std::string> values { "/dev/null" };
    if (!config.correction) {
        names.insert(names.end(), { "load_system_dawg", "load_freq_dawg" });
        values.insert(values.end(), { "0", "0" });
    }
    // The engine reads its extra words from a file while it initialises; the file goes after.
    QTemporaryFile words;
    if (!config.customWords.isEmpty()) {
        if (!words.open())
            throw RecognizerError("the custom words cannot be handed to the recognizer");
        for (const QString& word : config.customWords) {
            const QString line = word.simplified();
            if (!line.isEmpty())
                words.write(line.toUtf8() + '\n');
        }
        if (!words.flush())
            throw RecognizerError("the custom words cannot be handed to the recognizer");
        names.push_back("user_words_file");
        values.push_back(words.fileName().toStdString());
    }
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    const std::string path = config.folder.toStdString();
    const std::string languages = config.languages.toStdString();
    if (api->Init(path.c_str(), languages.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &names,
            &values, false)
        != 0)
        return nullptr;
    // Title blocks hold scattered labels in cells: find every piece of text, in no set order.
    api->SetPageSegMode(tesseract::PSM_SPARSE_TEXT);
    // Keeps each glyph's other readings, from which further line readings are built.
    api->SetVariable("lstm_choice_mode", "2");
    return api;
}

}  // namespace

EnginePool::Lease::Lease(
    EnginePool& pool, EngineConfiguration config, std::unique_ptr<tesseract::TessBaseAPI> api)
    : m_pool(&pool)
    , m_config(std::move(config))
    , m_api(std::move(api))
{
}

EnginePool::Lease::Lease(Lease&& other) noexcept
    : m_pool(other.m_pool)
    , m_config(std::move(other.m_config))
    , m_api(std::move(other.m_api))
{
}

EnginePool::Lease::~Lease()
{
    if (m_api)
        m_pool->giveBack(m_config, std::move(m_api));
}

EnginePool& EnginePool::shared()
{
    static EnginePool pool;
    return pool;
}

EnginePool::~EnginePool() = default;

EnginePool::Lease EnginePool::take(const EngineConfiguration& config)
{
    for (Idle& idle : m_idle) {
        if (idle.config == config && !idle.engines.empty()) {
            std::unique_ptr<tesseract::TessBaseAPI> api = std::move(idle.engines.back());
            idle.engines.pop_back();
            return Lease(*this, config, std::move(api));
        }
    }
    if (config.folder.isEmpty())
        throw RecognizerError("the recognizer's language data is missing");
    std::unique_ptr<tesseract::TessBaseAPI> api = initialise(config);
    if (!api)
        throw RecognizerError(
            "the recognizer's language data cannot be loaded: " + config.languages.toStdString());
    return Lease(*this, config, std::move(api));
}

void EnginePool::giveBack(
    const EngineConfiguration& config, std::unique_ptr<tesseract::TessBaseAPI> api)
{
    api->Clear();  // frees the image and its results
    std::unique_ptr<tesseract::TessBaseAPI> surplus;
    std::list<Idle> dropped;
    auto it = m_idle.begin();
    while (it != m_idle.end() && !(it->config == config))
        ++it;
    if (it == m_idle.end())
        it = m_idle.insert(m_idle.begin(), Idle { config, {} });
    else
        m_idle.splice(m_idle.begin(), m_idle, it);
    if (it->engines.size() < kMaxIdlePerConfiguration)
        it->engines.push_back(std::move(api));
    else
        surplus = std::move(api);
    while (m_idle.size() > kMaxConfigurations)
        dropped.splice(dropped.end(), m_idle, std::prev(m_idle.end()));
}

bool EnginePool::canInitialise(const QString& folder, const QString& languages, bool keep)
{
    // Asked right after a reading, usually: an idle engine of the kind that reading uses answers
    // at once, and a new one stays for the readings that follow.
    const EngineConfiguration config { folder, languages, false, {} };
    if (keep) {
        try {
            shared().take(config);
            return true;
        } catch (const RecognizerError&) {
            return false;
        }
    }
    return initialise(config) != nullptr;
}

}  // namespace qw::recognizer
