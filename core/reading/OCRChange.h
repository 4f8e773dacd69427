// What cleanup did to a recognized reading: the post-processing mode, one change, and a word left
// as read because several title words fit it equally well. Plain values, stored as JSON with keys
// equal to the field names (every key required when read).
#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace qw {

enum class OCRMode {
    raw,  // recognized text used as read
    vocabulary,  // a second pass with the title words as custom words may replace a line
    cleanup,  // candidate choice and word snapping
};

QString toString(OCRMode mode);
std::optional<OCRMode> ocrModeFromString(const QString& name);
inline size_t qHash(OCRMode mode, size_t seed = 0) noexcept
{
    return qHash(toString(mode), seed);
}

struct OCRChange {
    enum class Kind {
        candidate,  // another reading of the whole line was taken
        snap,  // one or more words were snapped to the vocabulary
    };

    QString read;  // the text before the change
    QString fixed;  // the text after the change
    Kind kind = Kind::candidate;

    friend bool operator==(const OCRChange&, const OCRChange&) = default;

    QJsonObject toJson() const;  // keys "read", "fixed", "kind"
    static std::optional<OCRChange> fromJson(const QJsonObject& object);
};

QString toString(OCRChange::Kind kind);
std::optional<OCRChange::Kind> ocrChangeKindFromString(const QString& name);
inline size_t qHash(OCRChange::Kind kind, size_t seed = 0) noexcept
{
    return qHash(toString(kind), seed);
}
size_t qHash(const OCRChange& change, size_t seed = 0) noexcept;

struct OCRTie {
    QString read;  // the word or line left as read
    QStringList options;  // the equally good replacements that were not chosen

    friend bool operator==(const OCRTie&, const OCRTie&) = default;

    QJsonObject toJson() const;  // keys "read", "options"
    static std::optional<OCRTie> fromJson(const QJsonObject& object);
};

size_t qHash(const OCRTie& tie, size_t seed = 0) noexcept;

}  // namespace qw
