/*
 * Decides whether language data can be used while looking at the disk as seldom as the answer
 * allows. hasOwnCopy() asks one process-wide OwnCopy, which calls look() under its lock and keeps
 * a state for each language key. Loadable and unloadable end the looking for that key; the two
 * missing cases leave it open.
 */
#include "recognition/ModelCache.h"

#include "platform/tesseract/Recognizer.h"

namespace qw::ModelCache {

namespace {

// One entry per language set, in the engine's codes, so "en-US" and "en" share it.
QString keyOf(const std::optional<QStringList>& languages)
{
    // Null and an empty list share one entry.
    if (!languages || languages->isEmpty())
        return QStringLiteral("eng");
    QStringList codes;
    for (const QString& tag : *languages) {
        const QString code = recognizer::languageCode(tag);
        codes.push_back(code.isEmpty() ? tag : code);
    }
    return codes.join(QLatin1Char('+'));
}

}  // namespace

OwnCopy::OwnCopy(Looker look, Clock clock)
    : m_look(std::move(look))
    , m_clock(std::move(clock))
{
}

bool OwnCopy::answer(const std::optional<QStringList>& languages)
{
    std::lock_guard lock(m_lock);
    State& state = m_states[keyOf(languages)];
    if (state.known)
        return *state.known;
    const auto now = m_clock();
    // After a look that found noData at 0 s, a call at 30 s still gets false without a look, and
    // the first one after that looks again.
    if (state.lastLook && now - *state.lastLook <= kLookInterval)
        return false;
    const Look seen = m_look(languages);
    if (seen == Look::noFolder)
        return false;  // lastLook unchanged: the next call looks again
    state.lastLook = now;
    if (seen == Look::noData)
        return false;
    state.known = seen == Look::loadable;
    return *state.known;
}

Look look(const std::optional<QStringList>& languages)
{
    const std::optional<QString> folder = recognizer::dataFolder();
    if (!folder)
        return Look::noFolder;
    if (!recognizer::languageDataPresent(*folder, languages))
        return Look::noData;
    return recognizer::languageDataLoadable(*folder, languages) ? Look::loadable : Look::unloadable;
}

bool hasOwnCopy(const std::optional<QStringList>& languages)
{
    static OwnCopy shared(&look);
    return shared.answer(languages);
}

}  // namespace qw::ModelCache
