// Recognition settings and how they become a request of the recognizer layer.
#pragma once

#include "platform/tesseract/Recognizer.h"

#include <QHashFunctions>
#include <QRectF>
#include <QStringList>

#include <optional>

namespace qw {

struct OCRSettings {
    enum class Level { accurate, fast };

    Level level = Level::accurate;
    std::optional<QStringList> languages;  // language tags ("en-US"); absent = the default
    std::optional<bool> automaticallyDetectsLanguage;
    bool languageCorrection = false;
    std::optional<float> minimumTextHeight;  // fraction of the image height
    std::optional<int> revision;
    QStringList customWords;
    int candidates = 1;  // readings kept per line, at least 1

    // `candidates` below 1 becomes 1.
    OCRSettings(Level level, std::optional<QStringList> languages,
        std::optional<bool> automaticallyDetectsLanguage, bool languageCorrection,
        std::optional<float> minimumTextHeight, std::optional<int> revision,
        QStringList customWords, int candidates);

    bool operator==(const OCRSettings&) const = default;

    // A new recognition request with these settings and an optional region of interest
    // (normalised to the upright image, bottom-left origin).
    recognizer::RecognizeTextRequest makeRequest(std::optional<QRectF> regionOfInterest) const;
};

size_t qHash(const OCRSettings& settings, size_t seed = 0) noexcept;

}  // namespace qw
