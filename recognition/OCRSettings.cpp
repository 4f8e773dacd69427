/*
 * Turns one set of reading options into a recognizer request and hashes the same options for use
 * as a key. An option left empty is not written to the request, which then keeps its own default.
 * The candidate count goes into the hash but not into the request.
 */
#include "recognition/OCRSettings.h"

#include <algorithm>

namespace qw {

// A candidate count below 1 is raised to 1, so 0 or -3 both become 1.
OCRSettings::OCRSettings(Level level, std::optional<QStringList> languages,
    std::optional<bool> automaticallyDetectsLanguage, bool languageCorrection,
    std::optional<float> minimumTextHeight, std::optional<int> revision, QStringList customWords,
    int candidates)
    : level(level)
    , languages(std::move(languages))
    , automaticallyDetectsLanguage(automaticallyDetectsLanguage)
    , languageCorrection(languageCorrection)
    , minimumTextHeight(minimumTextHeight)
    , revision(revision)
    , customWords(std::move(customWords))
    , candidates(std::max(1, candidates))
{
}

recognizer::RecognizeTextRequest OCRSettings::makeRequest(
    std::optional<QRectF> regionOfInterest) const
{
    recognizer::RecognizeTextRequest request;
    if (revision)
        request.revision = revision;
    request.recognitionLevel = level == Level::fast ? recognizer::RecognitionLevel::fast
                                                    : recognizer::RecognitionLevel::accurate;
    if (languages)
        request.recognitionLanguages = languages;
    if (automaticallyDetectsLanguage)
        request.automaticallyDetectsLanguage = automaticallyDetectsLanguage;
    request.usesLanguageCorrection = languageCorrection;
    if (minimumTextHeight)
        request.minimumTextHeight = minimumTextHeight;
    if (!customWords.isEmpty())
        request.customWords = customWords;
    // The region comes from the caller for this one request, so the hash does not tell regions
    // apart.
    if (regionOfInterest)
        request.regionOfInterest = regionOfInterest;
    return request;
}

size_t qHash(const OCRSettings& s, size_t seed) noexcept
{
    // Presence is hashed beside the value, so an unset revision and revision 0 feed different
    // input; automatic detection needs one number: 0 off, 1 on, 2 unset.
    return qHashMulti(seed, int(s.level), s.languages.has_value(),
        s.languages.value_or(QStringList()),
        s.automaticallyDetectsLanguage ? int(*s.automaticallyDetectsLanguage) : 2,
        s.languageCorrection, s.minimumTextHeight.has_value(), s.minimumTextHeight.value_or(0.0f),
        s.revision.has_value(), s.revision.value_or(0), s.customWords, s.candidates);
}

}  // namespace qw
