// The user's naming choice: the file-name pattern, what becomes of spaces and of the title's letter
// case, whether the sheet number keeps its punctuation, the longest name, and how sheets are
// grouped into folders or files. Plain value; stored as JSON under the settings key "naming".
#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QJsonObject>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace qw {

class OrderedJsonWriter;

struct NamingOptions {
    enum class Spaces {
        keep,  // spaces stay
        underscore,  // every space becomes "_"
        hyphen,  // every space becomes "-"
    };
    enum class TitleCase {
        asRead,  // the title as recorded
        upper,  // all upper case
        title,  // title case, small words and known abbreviations kept apart
    };
    enum class Grouping {
        none,  // all files in the export folder
        disciplineFolders,  // each file in a sub-folder named after its discipline
        disciplinePDFs,  // one multi-page file per discipline
    };
    // The cases in order, for pickers.
    static constexpr std::array<Spaces, 3> allSpaces
        = { Spaces::keep, Spaces::underscore, Spaces::hyphen };
    static constexpr std::array<TitleCase, 3> allTitleCases
        = { TitleCase::asRead, TitleCase::upper, TitleCase::title };
    static constexpr std::array<Grouping, 3> allGroupings
        = { Grouping::none, Grouping::disciplineFolders, Grouping::disciplinePDFs };

    // A stored maximum length is brought into the range the naming panel offers, so that no
    // arithmetic on a value from the settings can overflow.
    static constexpr std::int64_t kMinStoredMaxLength = 20;
    static constexpr std::int64_t kMaxStoredMaxLength = 200;

    // The pattern: free text with the placeholders of FileNamer::fields() (stored as "template",
    // a word C++ keeps for itself). The defaults are those of the preset "number-title".
    QString templateText = QStringLiteral("{number} - {title}");
    Spaces spaces = Spaces::keep;
    TitleCase titleCase = TitleCase::asRead;
    bool numberPunctuation = true;  // false: only the number's letters and digits are placed
    std::int64_t maxLength = 100;  // in characters, without ".pdf"; never cut below 8
    Grouping grouping = Grouping::none;

    friend bool operator==(const NamingOptions&, const NamingOptions&) = default;

    // One object with the keys "template", "spaces", "titleCase", "numberPunctuation",
    // "maxLength", "grouping", in that order.
    QByteArray toJson() const;
    void writeJson(OrderedJsonWriter& writer) const;
    // All six keys are required; a missing key, a value of the wrong type or a name that is no
    // case fails the whole value. maxLength must be a whole number and is clamped to
    // [kMinStoredMaxLength, kMaxStoredMaxLength].
    static std::optional<NamingOptions> fromJson(const QJsonObject& object);
    static std::optional<NamingOptions> fromJson(const QByteArray& json);
};

size_t qHash(const NamingOptions& options, size_t seed = 0) noexcept;

// Stored names equal the case names; any other name gives nothing.
QString toString(NamingOptions::Spaces spaces);
QString toString(NamingOptions::TitleCase titleCase);
QString toString(NamingOptions::Grouping grouping);
std::optional<NamingOptions::Spaces> spacesFromString(const QString& name);
std::optional<NamingOptions::TitleCase> titleCaseFromString(const QString& name);
std::optional<NamingOptions::Grouping> groupingFromString(const QString& name);

}  // namespace qw
