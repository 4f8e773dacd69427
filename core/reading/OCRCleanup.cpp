/*
 * Repairs a recognized line in two stages: clean first picks the reading with the largest share of
 * vocabulary words, then snapWords replaces single words that lookalike characters kept out of the
 * vocabulary. Sheet numbers are protected in both: a reading must keep the number tokens of the
 * first candidate, and snap leaves such words alone. Within snap, expand builds the possible
 * spellings and recordHit keeps the cheapest route to each known word. Where several answers are
 * equally good, the text stays as read and a tie is recorded. Vocabularies must be in upper case,
 * because words are looked up in that form.
 */
#include "core/reading/OCRCleanup.h"

#include "core/reading/SheetNumber.h"
#include "platform/text/TextScan.h"
#include "platform/text/UnicodeText.h"

#include <algorithm>
#include <limits>

namespace qw {

using TextScan::characters;
using UnicodeText::isLetter;
using UnicodeText::isNumber;
using UnicodeText::isWhitespace;

// Every other character ends a word and is dropped, so "A-101/B" gives A, 101 and B.
QStringList alphanumericWords(const QString& text)
{
    QStringList words;
    QString current;
    for (const QString& ch : characters(text)) {
        if (isLetter(ch) || isNumber(ch)) {
            current += ch;
        } else if (!current.isEmpty()) {
            words.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty())
        words.append(current);
    return words;
}

namespace OCRCleanup {

namespace {

// Substitutions are tried only while at most this many have been made.
constexpr int kMaxCountBeforeAlternative = 2;
// A read word can only be longer than the vocabulary word it reaches by the RN-for-M swaps made,
// and at most three substitutions are made; longer words can reach nothing, so they are not
// expanded at all (the expansion grows with the cube of the length).
constexpr qsizetype kMaxSwapGrowth = 3;

// Only a character of a single UTF-16 unit can match; a longer one is never in the set.
bool isOneOf(const QString& ch, QStringView set)
{
    return ch.size() == 1 && set.contains(ch.at(0));
}

qsizetype longestVocabularyWord(const QSet<QString>& vocabulary)
{
    qsizetype longest = 0;
    for (const QString& w : vocabulary)
        longest = std::max(longest, TextScan::characterCount(w));
    return longest;
}

// Readings that differ only in case or in runs of whitespace count as the same text.
QString normalisedForm(const QString& reading)
{
    return TextScan::collapseWhitespace(UnicodeText::upper(reading));
}

}  // namespace

const QStringList& vocabularyList()
{
    // Adding a word makes it a target for snapping and raises the score of readings that contain
    // it. Entries must be upper case and separated by spaces.
    static const QStringList list = QStringLiteral(
        "PLAN PLANS FLOOR ROOF SITE ELEVATION ELEVATIONS SECTION SECTIONS SCHEDULE SCHEDULES "
        "DETAIL DETAILS DEMOLITION FOUNDATION FRAMING REFLECTED CEILING ENLARGED PARTIAL OVERALL "
        "INTERIOR EXTERIOR BUILDING WALL WALLS DOOR DOORS WINDOW WINDOWS FINISH FINISHES LEVEL "
        "FIRST SECOND THIRD FOURTH FIFTH BASEMENT GROUND MEZZANINE PENTHOUSE UPPER LOWER MAIN "
        "NORTH SOUTH EAST WEST COVER SHEET INDEX TITLE GENERAL NOTES NOTE LEGEND LEGENDS SYMBOLS "
        "ABBREVIATIONS SPECIFICATIONS DIAGRAM DIAGRAMS RISER RISERS LAYOUT LAYOUTS STAIR STAIRS "
        "ELEVATOR TOILET RESTROOM ROOM ROOMS KITCHEN ACCESSIBILITY ACCESSIBLE CODE ANALYSIS "
        "EGRESS PARKING EROSION SEDIMENT CONTROL GRADING DRAINAGE UTILITY UTILITIES STORM "
        "SANITARY SEWER WATER GAS PAVING PARTITION PARTITIONS TYPES TYPE TYPICAL WALLSECTION "
        "LIGHTING POWER SYSTEMS SYSTEM PANEL PANELS SINGLE LINE ONE DUCTWORK PIPING HVAC MEP "
        "EQUIPMENT FIXTURE FIXTURES CASEWORK MILLWORK CALCULATIONS PHOTOMETRIC LOADS LOAD BEAM "
        "COLUMN SLAB FOOTING FOOTINGS ANCHOR BRACING SHEAR LATERAL GRAVITY CONCRETE STEEL "
        "MASONRY WOOD TRUSS TRUSSES DECK DECKING ARCHITECTURAL STRUCTURAL MECHANICAL ELECTRICAL "
        "PLUMBING CIVIL LANDSCAPE IRRIGATION PLANTING SURVEY TOPOGRAPHIC BOUNDARY GEOTECHNICAL "
        "FIRE PROTECTION ALARM SPRINKLER LIFE SAFETY TELECOMMUNICATIONS DATA SECURITY AUDIO "
        "VISUAL INTERIORS DESIGN HAZARDOUS MATERIALS PROCESS ENERGY SOLAR PHOTOVOLTAIC "
        "DISTRIBUTED RESOURCE OPERATIONS CONTRACTOR EXISTING NEW PROPOSED REMOVAL DEMO PHASE "
        "PHASING VICINITY MAP LOCATION KEY AREA AREAS AND OF THE FOR WITH")
                                        .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return list;
}

const QSet<QString>& vocabulary()
{
    static const QSet<QString> set(vocabularyList().begin(), vocabularyList().end());
    return set;
}

const QList<QStringList>& lookalikeGroups()
{
    // No character is in two groups, which lets expand stop at the first group it finds. The
    // members are upper case, like the text expand receives.
    static const QList<QStringList> groups = {
        { QStringLiteral("0"), QStringLiteral("O") },
        { QStringLiteral("1"), QStringLiteral("L"), QStringLiteral("I") },
        { QStringLiteral("5"), QStringLiteral("S") },
        { QStringLiteral("8"), QStringLiteral("B") },
    };
    return groups;
}

QStringList splitTokens(const QString& text)
{
    QStringList tokens;
    QString current;
    for (const QString& ch : characters(text)) {
        // Hyphens and full stops do not split, so "SHEET: A-101, A-102" gives SHEET, A-101 and
        // A-102.
        if (isWhitespace(ch) || isOneOf(ch, u",;()#:")) {
            if (!current.isEmpty())
                tokens.append(current);
            current.clear();
        } else {
            current += ch;
        }
    }
    if (!current.isEmpty())
        tokens.append(current);
    return tokens;
}

// Tells real numbers from words with misread letters. A token with digits and no letters always
// passes. A mixed one must have the standard form and, after its leading letters, more digits than
// letters. P1AN leaves 1, A, N; the N is dropped as a suffix, one letter stands against one digit,
// and the word stays open to snapping.
bool looksLikeSheetNumber(const QString& token)
{
    const QString t
        = TextScan::trimCharacters(UnicodeText::upper(token), QStringLiteral(".,:;()#[]\"'"));
    const QStringList chars = characters(t);
    bool anyNumber = false, anyLetter = false;
    for (const QString& ch : chars) {
        anyNumber = anyNumber || isNumber(ch);
        anyLetter = anyLetter || isLetter(ch);
    }
    if (!anyNumber)
        return false;
    if (!anyLetter)
        return true;
    if (!SheetNumber::isStandard(SheetNumber::normalize(t)))
        return false;

    qsizetype i = 0;
    while (i < chars.size() && isLetter(chars[i]))
        ++i;
    QStringList rest;
    for (; i < chars.size(); ++i)
        if (isLetter(chars[i]) || isNumber(chars[i]))
            rest.append(chars[i]);
    // R, M and L at the end are not taken for a suffix and count as letters in the comparison
    // below.
    if (rest.size() >= 2 && isLetter(rest.last()) && !isOneOf(rest.last(), u"RML"))
        rest.removeLast();  // a suffix letter such as the A of A101A
    qsizetype letters = 0, numbers = 0;
    for (const QString& ch : rest) {
        letters += isLetter(ch) ? 1 : 0;
        numbers += isNumber(ch) ? 1 : 0;
    }
    return letters == 0 || letters < numbers;
}

// Order, duplicates and punctuation at the edges of a token are kept, so comparing two of these
// lists is strict.
QStringList numberTokens(const QString& text)
{
    QStringList out;
    for (const QString& token : splitTokens(UnicodeText::upper(text)))
        if (looksLikeSheetNumber(token))
            out.append(token);
    return out;
}

std::optional<QString> vocabularyText(
    const QString& first, const std::optional<QString>& vocabularyReading)
{
    if (!vocabularyReading)
        return std::nullopt;
    // A number in either reading rules out the replacement, even when both readings show the same
    // one.
    if (!numberTokens(first).isEmpty() || !numberTokens(*vocabularyReading).isEmpty())
        return std::nullopt;
    return vocabularyReading;
}

double score(const QString& reading, const QSet<QString>& vocabulary)
{
    int counted = 0, known = 0;
    for (const QString& w : alphanumericWords(UnicodeText::upper(reading))) {
        // Single characters and plain digits say nothing about the wording, so they are not
        // counted. "FLOQR PLAN 2" counts two words and knows one, which gives 0.5.
        if (TextScan::characterCount(w) < 2 || TextScan::letterCount(w) == 0)
            continue;
        ++counted;
        known += vocabulary.contains(w) ? 1 : 0;
    }
    return counted == 0 ? 0.0 : static_cast<double>(known) / static_cast<double>(counted);
}

namespace {

// The readings that may stand for the line: each once, the vocabulary's first. A reading that
// would change, add or drop a sheet-number token is never taken.
QStringList eligibleReadings(
    const QStringList& candidates, const std::optional<QString>& vocabularyReading)
{
    // `candidates` must not be empty. Its first reading always matches its own tokens, so the
    // result has at least one entry.
    const QStringList tokens = numberTokens(candidates.first());
    QStringList pool;
    if (vocabularyReading)
        pool.append(*vocabularyReading);
    pool.append(candidates);
    QStringList eligible;
    for (const QString& reading : pool)
        if (!eligible.contains(reading) && numberTokens(reading) == tokens)
            eligible.append(reading);
    return eligible;
}

// The eligible readings that share the best score, and that score.
std::pair<QStringList, double> bestReadings(
    const QStringList& eligible, const QSet<QString>& vocabulary)
{
    double best = 0;
    bool anyScore = false;
    QList<double> scores;
    for (const QString& reading : eligible) {
        const double readingScore = score(reading, vocabulary);
        scores.append(readingScore);
        if (!anyScore || readingScore > best)
            best = readingScore;
        anyScore = true;
    }
    QStringList top;
    // Comparing doubles for equality works here: the best value is one of these scores, and equal
    // fractions such as 1/3 and 2/6 divide to the same double.
    for (qsizetype i = 0; i < eligible.size(); ++i)
        if (scores[i] == best)
            top.append(eligible[i]);
    return { top, best };
}

// One of the best readings when they agree, or when the vocabulary's reading is among them;
// none when they tie.
std::optional<QString> chooseAmong(
    const QStringList& top, const std::optional<QString>& vocabularyReading)
{
    bool allSame = true;
    for (const QString& reading : top)
        allSame = allSame && normalisedForm(reading) == normalisedForm(top.first());
    // When the best readings agree, the first is taken. That is the vocabulary's own if it is
    // among them, since eligibleReadings puts it in front.
    if (allSame)
        return top.first();
    if (vocabularyReading && top.contains(*vocabularyReading))
        return *vocabularyReading;
    return std::nullopt;
}

}  // namespace

// The first candidate is the default and gives way only to a strictly better score. With "FLOQR
// PLAN" (0.5) and "FLOOR PLAN" (1.0) the second is taken and recorded as a candidate change.
// Without candidates, the vocabulary's reading is passed on without snapping.
Line clean(const QStringList& candidates, const std::optional<QString>& vocabularyReading,
    const QSet<QString>& vocabulary)
{
    Line line;
    if (candidates.isEmpty()) {
        line.text = vocabularyReading.value_or(QString());
        return line;
    }
    const QString& first = candidates.first();
    const auto [top, best]
        = bestReadings(eligibleReadings(candidates, vocabularyReading), vocabulary);

    QString text = first;
    if (score(first, vocabulary) < best) {
        const std::optional<QString> chosen = chooseAmong(top, vocabularyReading);
        // On a tie the first reading stays, and its words still go through snapping below.
        if (!chosen) {
            line.ties.append(OCRTie { first, top });
        } else if (*chosen != first) {
            line.changes.append(OCRChange { first, *chosen, OCRChange::Kind::candidate });
            text = *chosen;
        }
    }

    auto [snapped, ties] = snapWords(text, vocabulary);
    if (snapped != text) {
        // The change starts from the text chosen above, so the recorded changes form a chain from
        // the first reading to the final text.
        line.changes.append(OCRChange { text, snapped, OCRChange::Kind::snap });
        text = snapped;
    }
    line.ties.append(ties);
    line.text = text;
    return line;
}

// Words are split at whitespace only, and each whitespace character is copied as it is, so the
// spacing of the line survives. A tied word is written back unchanged.
std::pair<QString, QList<OCRTie>> snapWords(const QString& text, const QSet<QString>& vocabulary)
{
    QString out;
    QList<OCRTie> ties;
    QString word;
    auto flush = [&]() {
        if (word.isEmpty())
            return;
        const Snap s = snap(word, vocabulary);
        switch (s.kind) {
        case Snap::Kind::fixed:
            out += s.word;
            break;
        case Snap::Kind::tie:
            ties.append(OCRTie { word, s.options });
            out += word;
            break;
        case Snap::Kind::unchanged:
            out += word;
            break;
        }
        word.clear();
    };
    for (const QString& ch : characters(text)) {
        if (isWhitespace(ch)) {
            flush();
            out += ch;
        } else {
            word += ch;
        }
    }
    // The last word has no whitespace after it to trigger this.
    flush();
    return { out, ties };
}

// Strips punctuation from both ends, looks for the vocabulary words reachable with the fewest
// substitutions and puts the punctuation back. "P1an," has the core P1an, which reaches PLAN with
// one swap and comes back as "Plan,". Several words at the same lowest count make a tie.
Snap snap(const QString& word, const QSet<QString>& vocabulary)
{
    static const qsizetype kLongestTitleWord = longestVocabularyWord(OCRCleanup::vocabulary());

    const QStringList chars = characters(word);
    // The vertical bar belongs to the core because it may be a misread I, L or 1.
    auto inCore = [](const QString& ch) { return isLetter(ch) || isNumber(ch) || ch == u"|"; };
    qsizetype first = 0, last = chars.size();
    while (first < last && !inCore(chars[first]))
        ++first;
    while (last > first && !inCore(chars[last - 1]))
        --last;
    if (first == last)
        return Snap::none();
    const QString before = chars.mid(0, first).join(QString());
    const QString core = chars.mid(first, last - first).join(QString());
    const QString after = chars.mid(last).join(QString());

    const QString u = UnicodeText::upper(core);
    const QStringList uChars = characters(u);
    // Very short words would reach unrelated vocabulary words too easily, and known words need no
    // repair. The length is taken after upper-casing, which can add characters.
    if (uChars.size() < 3 || TextScan::letterCount(u) == 0 || looksLikeSheetNumber(u)
        || vocabulary.contains(u))
        return Snap::none();
    for (const QString& ch : uChars)
        if (!inCore(ch))
            return Snap::none();
    // Comparing addresses recognises the built-in set, whose longest word is measured once;
    // another set is measured on each call. The built-in maximum is 18, so words over 21
    // characters are turned away.
    const qsizetype longest = &vocabulary == &OCRCleanup::vocabulary()
        ? kLongestTitleWord
        : longestVocabularyWord(vocabulary);
    if (uChars.size() > longest + kMaxSwapGrowth)
        return Snap::none();

    QHash<QString, int> hits;
    expand(uChars, 0, 0, QString(),
        [&](const QString& built, int count) { recordHit(hits, vocabulary, built, count); });
    if (hits.isEmpty())
        return Snap::none();

    int least = std::numeric_limits<int>::max();
    for (auto it = hits.cbegin(); it != hits.cend(); ++it)
        least = std::min(least, it.value());
    QStringList best;
    for (auto it = hits.cbegin(); it != hits.cend(); ++it)
        if (it.value() == least)
            best.append(it.key());
    // The iteration order of a QHash can differ between runs; sorting gives the options a fixed
    // order.
    std::sort(best.begin(), best.end());

    if (best.size() >= 2) {
        QStringList options;
        // The options hold the core alone, without the punctuation around it, while snapWords
        // records the word with its punctuation.
        for (const QString& w : best)
            options.append(matchCase(w, core));
        return Snap::tieOf(options);
    }
    const QString result = before + matchCase(best.first(), core) + after;
    return result != word ? Snap::fixedTo(result) : Snap::none();
}

// Walks the word recursively, first keeping each character as read and then trying its
// replacements. Each finished spelling goes to `sink` with its count. P1AN produces P1AN at 0,
// then PLAN and PIAN at 1.
void expand(const QStringList& characters, qsizetype position, int count, const QString& built,
    const Sink& sink)
{
    if (position >= characters.size()) {
        sink(built, count);
        return;
    }
    const QString& c = characters[position];
    const bool bar = c == u"|";
    const QString asRead = bar ? QStringLiteral("I") : c;
    // A bar costs one substitution even when read as I. This path has no limit, so a word with
    // many bars can finish with a count above three.
    expand(characters, position + 1, bar ? count + 1 : count, built + asRead, sink);

    if (count > kMaxCountBeforeAlternative)
        return;
    const QStringList* group = nullptr;
    for (const QStringList& g : lookalikeGroups()) {
        if (g.contains(bar ? QStringLiteral("1") : c)) {
            group = &g;
            break;
        }
    }
    if (group) {
        for (const QString& member : *group)
            if (member != c && member != asRead)
                expand(characters, position + 1, count + 1, built + member, sink);
    }
    // This swap uses up two characters, so PLURNBING becomes PLUMBING at a cost of one.
    if (c == u"R" && position + 1 < characters.size() && characters[position + 1] == u"N")
        expand(characters, position + 2, count + 1, built + QStringLiteral("M"), sink);
    if (c == u"M")
        expand(characters, position + 1, count + 1, built + QStringLiteral("RN"), sink);
}

// Different substitutions can lead to the same word, and keeping the lowest count lets snap
// compare words by their cheapest route.
void recordHit(
    QHash<QString, int>& hits, const QSet<QString>& vocabulary, const QString& built, int count)
{
    if (!vocabulary.contains(built))
        return;
    auto it = hits.find(built);
    if (it == hits.end())
        hits.insert(built, count);
    else
        it.value() = std::min(it.value(), count);
}

// Follows the case of the text as read. F1oor has one capital and three small letters and starts
// with a capital, so FLOOR becomes Floor; f1oor gives floor. Digits count for neither side, and
// equal counts give upper case.
QString matchCase(const QString& word, const QString& read)
{
    const QStringList chars = characters(read);
    qsizetype upperCount = 0, lowerCount = 0;
    for (const QString& ch : chars) {
        const char32_t c = UnicodeText::firstCodePoint(ch);
        upperCount += UnicodeText::isUppercase(c) ? 1 : 0;
        lowerCount += UnicodeText::isLowercase(c) ? 1 : 0;
    }
    if (upperCount >= lowerCount)
        return UnicodeText::upper(word);
    if (!chars.isEmpty() && UnicodeText::isUpper(chars.first()))
        return UnicodeText::upper(TextScan::leftCharacters(word, 1))
            + UnicodeText::lower(TextScan::dropFirstCharacters(word, 1));
    return UnicodeText::lower(word);
}

}  // namespace OCRCleanup

}  // namespace qw
