// Re-deciding each page's number and title with what the rest of the set offers: recognition
// reads of the page, the set's usual number places, the page's bookmark, where titles usually
// sit, and whether cleanup of a recognized title changed anything.
#include "core/reading/SheetAnalyzer.h"

#include "core/reading/OCRCleanup.h"
#include "core/reading/SheetNumber.h"
#include "platform/text/UnicodeText.h"

#include <QRectF>
#include <QSizeF>

#include <algorithm>
#include <cmath>

namespace qw {

namespace SheetAnalyzer {

namespace {

using TitleBlockParser::Result;
using TitleBlockParser::TitleSource;

// Most alternative numbers a record keeps.
constexpr int kMaxAlternatives = 5;

// The index comes from a parse of this same text. A missing, negative or too large index yields
// null, and the pointer aims into `text.lines`, so it holds only while that list is left
// unchanged.
const TextLine* lineAt(const RegionText& text, const std::optional<int>& index)
{
    if (!index || *index < 0 || *index >= text.lines.size())
        return nullptr;
    return &text.lines[*index];
}

// A read's line whose box covers more than this share of the text layer's number line reads the
// same glyphs.
constexpr double kSameGlyphsCover = 0.5;

// Whether `theirs` (in a read of frame `theirFrame`) covers most of `ours` (in the text layer of
// frame `ourFrame`), compared as fractions of each frame.
bool coversLine(
    const TextLine& theirs, const QSizeF& theirFrame, const TextLine& ours, const QSizeF& ourFrame)
{
    // An empty frame has no positive width or height to divide by, so nothing can be compared.
    if (theirFrame.isEmpty() || ourFrame.isEmpty())
        return false;
    const auto fraction = [](const QRectF& r, const QSizeF& frame) {
        return QRectF(r.x() / frame.width(), r.y() / frame.height(), r.width() / frame.width(),
            r.height() / frame.height());
    };
    const QRectF own = fraction(ours.rect, ourFrame);
    const QRectF cut = own.intersected(fraction(theirs.rect, theirFrame));
    // A line of 0.10 by 0.02 of its frame has area 0.002, so the shared part must exceed 0.001;
    // exactly half is not enough. A line without area is never covered.
    const double area = own.width() * own.height();
    return area > 0 && cut.width() * cut.height() > kSameGlyphsCover * area;
}

// Titles that differ only in case or spacing get one key, so guessedTitlesAgree counts them as the
// same title.
QString titleKey(const QString& title)
{
    return UnicodeText::splitWhitespace(UnicodeText::upper(title)).join(QLatin1Char(' '));
}

// Sorts its own copy. For an even count it takes the higher middle value: 10, 20, 30, 40 gives
// index 2, so 30. `values` must not be empty.
double upperMedian(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Either the left edge or the centre has to match, so left-aligned and centred titles of differing
// lengths can both pass. For a usual size of 10, sizes strictly between 6 and 16 pass.
bool sitsAt(const Place& p, const Place& place)
{
    return std::min(std::abs(p.x - place.x), std::abs(p.mid - place.mid)) < 36
        && std::abs(p.y - place.y) < 60 && 0.6 * place.size < p.size && p.size < 1.6 * place.size;
}

// `first` followed by the entries of `rest` that equal none of `drop`.
QStringList withFirst(const QString& first, const QStringList& rest, const QStringList& drop)
{
    // Only `rest` is filtered. `first` goes in even when `drop` names it, which lets a caller move
    // a number to the front without repeating it.
    QStringList out;
    if (!first.isEmpty())
        out << first;
    for (const QString& a : rest)
        if (!drop.contains(a))
            out << a;
    return out;
}

// `page` is the page index the bookmarks are keyed by, not a position in the list of texts. The
// bookmark is overwritten either way, so a page without one ends up with none.
SetEvidence pageEvidence(const SetEvidence& evidence, const Bookmarks& bookmarks, int page)
{
    SetEvidence e = evidence;
    const auto it = bookmarks.find(page);
    e.bookmark = it == bookmarks.end() ? std::nullopt : std::optional(it->second);
    return e;
}

// Looks at runs of letters, so "PLAN-2" is tested as "PLAN". Runs under four characters are passed
// over, and the lookup is made in upper case.
bool hasVocabularyWord(const QString& title)
{
    static const QRegularExpression letters = UnicodeText::regex(QStringLiteral("\\p{L}+"));
    const QString upper = UnicodeText::upper(title);
    for (auto it = letters.globalMatch(upper); it.hasNext();) {
        const QString word = it.next().captured();
        if (UnicodeText::characterCount(word) >= 4 && OCRCleanup::vocabulary().contains(word))
            return true;
    }
    return false;
}

}  // namespace

// The bookmark is asked first; when it does not settle the matter, the numbering patterns are. If
// the set's patterns include that of A151, then A301 stands against O55, but not against A205,
// which fits as well. With neither bookmark nor patterns the answer is false.
bool confirmedAgainst(const QString& number, const QString& readNumber, const SetEvidence& evidence)
{
    const std::optional<SheetBookmark>& bookmark = evidence.bookmark;
    if (bookmark && bookmark->matches(number) && !bookmark->matches(readNumber))
        return true;
    const auto fits
        = [&evidence](const QString& n) { return evidence.numbering.contains(numbering(n)); };
    return fits(number) && !fits(readNumber);
}

// Without a bookmark title nothing is confirmed. If the bookmark title matches both titles, or
// neither, the read is not overruled.
bool titleConfirmedAgainst(
    const QString& title, const QString& readTitle, const SetEvidence& evidence)
{
    const std::optional<SheetBookmark>& bookmark = evidence.bookmark;
    return bookmark && !bookmark->title.isEmpty() && sameSheetNumber(bookmark->title, title)
        && !sameSheetNumber(bookmark->title, readTitle);
}

std::optional<Texts> keptTextLayers(
    const Texts& texts, const SetEvidence& evidence, const Bookmarks& bookmarks)
{
    Texts kept = texts;
    bool back = false;
    for (RegionText& text : kept) {
        // Only a page whose read displaced a text layer has anything to go back to.
        if (text.replaced.isEmpty())
            continue;
        RegionText layer = text.replaced.takeFirst();
        // Emptied before the decision, so a page that stays on its read loses its replaced layer
        // too. That is what ends the second pass in analyze after one round.
        text.replaced.clear();
        const SetEvidence e = pageEvidence(evidence, bookmarks, text.page);
        // Both are parsed with the same page evidence, so a difference in the results comes from
        // the texts alone.
        const Result own = TitleBlockParser::parse(layer, e);
        const Result read = TitleBlockParser::parse(text, e);
        if (own.number.isEmpty())
            continue;
        const bool sameNumber
            = SheetNumber::compact(own.number) == SheetNumber::compact(read.number);
        // With equal numbers only the title can tell the two apart; otherwise the number decides.
        // A read without a number counts as a different number here.
        if (sameNumber ? titleConfirmedAgainst(own.title, read.title, e)
                       : confirmedAgainst(own.number, read.number, e)) {
            // The read has to be stored in the layer before `text` is overwritten. From there
            // PageResolution picks it up as one of the page's reads.
            layer.recognized = { std::move(text) };
            text = std::move(layer);
            back = true;
        }
    }
    return back ? std::optional(std::move(kept)) : std::nullopt;
}

// Results run parallel to `texts`: position i in one belongs to position i in the other, and the
// functions below rely on that.
Results parsePages(const Bookmarks& bookmarks, const Texts& texts, const SetEvidence& evidence)
{
    Results results;
    results.reserve(texts.size());
    for (const RegionText& text : texts)
        results.push_back(
            TitleBlockParser::parse(text, pageEvidence(evidence, bookmarks, text.page)));
    return results;
}

// `results` must come from parsing these same `texts`, because the title's line index is looked up
// in them. A page with no title lines, or with an index outside its lines, has no place.
std::optional<Place> titlePlace(int i, const Results& results, const Texts& texts)
{
    const Result& r = results[std::size_t(i)];
    if (r.titleLines.isEmpty())
        return std::nullopt;
    const TextLine* line = lineAt(texts[std::size_t(i)], r.titleLines.first());
    if (!line)
        return std::nullopt;
    const QRectF rect = line->rect.normalized();
    return Place { rect.left(), rect.center().x(), rect.top(), line->size };
}

// Each coordinate gets its own median, so the place need not be that of any single title. Lefts of
// 50, 52 and 400 give 52, so one stray title does not shift it.
std::optional<Place> usualTitlePlace(
    const std::vector<int>& positions, const Results& results, const Texts& texts)
{
    std::vector<double> xs, mids, ys, sizes;
    for (int i : positions) {
        if (const auto p = titlePlace(i, results, texts)) {
            xs.push_back(p->x);
            mids.push_back(p->mid);
            ys.push_back(p->y);
            sizes.push_back(p->size);
        }
    }
    // Counts the titles that could be located, not the positions passed in.
    if (xs.size() < 3)
        return std::nullopt;
    return Place { upperMedian(xs), upperMedian(mids), upperMedian(ys), upperMedian(sizes) };
}

bool guessedTitlesAgree(const std::optional<Place>& place, const std::vector<int>& guessed,
    const Results& results, const Texts& texts, const std::vector<int>& labelled)
{
    if (!place || guessed.size() < 3)
        return false;
    QStringList titles;
    for (int g : guessed) {
        const auto p = titlePlace(g, results, texts);
        if (p && sitsAt(*p, *place))
            titles << titleKey(results[std::size_t(g)].title);
    }
    // Three labelled titles settle the matter, however few guesses sit at the place.
    if (labelled.size() >= 3)
        return true;
    const double m = titles.size();
    titles.removeDuplicates();
    const double d = titles.size();
    // At least 60% of the guesses must sit at the place, and at least 60% of those must be
    // distinct, since text repeated from page to page is a poor title. With 10 guesses and 7 at
    // the place, 5 distinct titles pass (5 ≥ 4.2) and 4 do not. `m` is taken before duplicates are
    // removed.
    return m >= 0.6 * double(guessed.size()) && d >= 0.6 * m;
}

namespace {

// One page's resolution: what the page's own parse said, and the working values each step
// revises in turn.
class PageResolution {
public:
    // The initializers depend on the order in which the fields are declared: m_evidence needs
    // m_text, and m_bookmark refers into m_evidence. The arguments are mostly held by reference,
    // so they must outlive the object.
    PageResolution(int i, const Texts& texts, const Results& results, const SetEvidence& evidence,
        const Bookmarks& bookmarks)
        : m_index(i)
        , m_texts(texts)
        , m_results(results)
        , m_setEvidence(evidence)
        , m_text(texts[std::size_t(i)])
        , m_parsed(results[std::size_t(i)])
        , m_evidence(pageEvidence(evidence, bookmarks, m_text.page))
        , m_bookmark(m_evidence.bookmark)
        , m_reads(m_text.again)
        , m_setSize(int(texts.size()))
    {
        // The reads in `again` come before the recognized ones. Steps 2 and 3 stop at the first
        // read that qualifies, so this order is a priority.
        m_reads.append(m_text.recognized);
    }

    // The order matters. Cleanup may swap the parse that takeParse copies; the source is chosen
    // before the title, which may still change it; the bookmark needs to know whether the title is
    // replaceable; and confidence depends on what the bookmark supplied. An off-spot page goes
    // through step 2 instead of step 3. Call it once per object, since record() moves values out.
    SheetRecord resolve(const std::set<int>& offSpot, bool agree, const std::optional<Place>& place)
    {
        checkCleanup();
        takeParse();
        if (offSpot.count(m_index))
            preferReadAtSpot();
        else if (!m_number.isEmpty())
            weighOtherRead();
        doubtUnlabelledInSmallSet();
        chooseSource();
        chooseTitle(agree, place);
        applyBookmark();
        weighConfidence();
        return record();
    }

private:
    // 1. Cleanup: parse the text as recognized; a changed number means cleanup went too far.
    void checkCleanup()
    {
        const bool cleaned = std::any_of(m_text.lines.begin(), m_text.lines.end(),
            [](const TextLine& l) { return l.read.has_value() || !l.ocrTies.isEmpty(); });
        if (!cleaned)
            return;
        // A copy is stripped of its cleanup, so m_text keeps the cleaned lines for the later
        // steps.
        RegionText raw = m_text;
        for (TextLine& line : raw.lines) {
            if (line.read)
                line.text = *line.read;
            line.read.reset();
            line.ocrChanges.clear();
            line.ocrTies.clear();
        }
        const Result rawResult = TitleBlockParser::parse(raw, m_evidence);
        // The number survived cleanup, so the cleaned parse stands. Only changes and ties on the
        // lines that make up the title are gathered.
        if (rawResult.number == m_parsed.number) {
            for (int index : m_parsed.titleLines) {
                if (const TextLine* line = lineAt(m_text, index)) {
                    m_ocrChanges.insert(
                        m_ocrChanges.end(), line->ocrChanges.begin(), line->ocrChanges.end());
                    m_ocrTies.insert(m_ocrTies.end(), line->ocrTies.begin(), line->ocrTies.end());
                }
            }
            if (rawResult.title != m_parsed.title) {
                m_ocrRead = rawResult.title;
                // The title changed but none of its lines lists a change, so the whole title is
                // noted as a single change.
                if (m_ocrChanges.empty())
                    m_ocrChanges.push_back(
                        { rawResult.title, m_parsed.title, OCRChange::Kind::candidate });
            } else {
                // The changes left the title as it was, so they are not reported; the ties are
                // kept.
                m_ocrChanges.clear();
            }
        } else {
            m_parsed = rawResult;
            m_ocrTies.clear();
        }
    }

    // The page's parse as the starting point of every later step.
    void takeParse()
    {
        // m_parsed is still read after this for the number line, the title source and the page's
        // own label, so the working values can change without losing what the page said.
        m_number = m_parsed.number;
        m_numberScore = m_parsed.numberScore;
        m_runnerUp = m_parsed.runnerUp;
        m_titleScore = m_parsed.titleScore;
        m_alternatives = m_parsed.alternatives;
        m_readConfidence = m_parsed.readConfidence;
        m_numberLabelled = m_parsed.numberLabelled;
        m_title = m_parsed.title;
        m_titleUnsure = m_parsed.titleOdd;
    }

    // A recognition read's number takes the page's place.
    void takeNumberOf(const Result& read)
    {
        m_number = read.number;
        m_numberScore = read.numberScore;
        m_runnerUp = read.runnerUp;
        m_numberLabelled = read.numberLabelled;
        // The lower of the two confidences is kept, so taking a read can never raise it.
        m_readConfidence = std::min(m_readConfidence, read.readConfidence);
        m_fromRead = true;
    }

    // Whether the page's own number stands against a read's. A recognition read's line takes
    // in whatever marks the recognizer joined to it, so its number never overrules one the page
    // itself confirms; it is only offered beside it.
    bool confirmedAgainst(const QString& readNumber) const
    {
        // The qualified name reaches the namespace function; unqualified, the call would find this
        // member.
        return SheetAnalyzer::confirmedAgainst(m_number, readNumber, m_evidence);
    }

    // The read's number goes to the alternatives; the page's own number stays.
    void offer(const QString& readNumber)
    {
        // Appending first and then removing the page's own number means a read that repeats that
        // number adds nothing.
        m_alternatives.append(readNumber);
        m_alternatives.removeAll(m_number);
    }

    // 2. The number sits away from the usual places: a read with its number at a spot wins.
    void preferReadAtSpot()
    {
        // Set whatever the reads say, because the page's own number is out of place. A matching
        // bookmark can still lift the doubt in record().
        m_unsure = true;
        bool taken = false;
        for (const RegionText& read : m_reads) {
            const Result readResult = TitleBlockParser::parse(read, m_evidence);
            const TextLine* line = lineAt(read, readResult.numberLine);
            if (!line)
                continue;
            // The line is matched in the read's own frame. With a spot size of 20 it must be at
            // least 12, unless its number is labelled.
            const bool atSpot = std::any_of(m_setEvidence.spots.begin(), m_setEvidence.spots.end(),
                [&](const SetEvidence::Spot& s) {
                    return s.matches(line->rect, read.frame)
                        && (line->size >= 0.6 * s.size || readResult.numberLabelled);
                });
            if (!atSpot)
                continue;
            if (confirmedAgainst(readResult.number)) {
                offer(readResult.number);
                // The first read at a spot ends the search even when its number is only offered.
                // `taken` then stays false, so the size test below still applies.
                break;
            }
            const QString previous = m_number;
            takeNumberOf(readResult);
            // If the read repeats the page's number, the alternatives stay as they are. Otherwise
            // the old number moves to the front and the new one leaves the list.
            if (readResult.number != previous)
                m_alternatives
                    = withFirst(previous, m_alternatives, { previous, readResult.number });
            taken = true;
            break;
        }
        const TextLine* own = lineAt(m_text, m_parsed.numberLine);
        // Reached with the page's own number still in place. Without a label or a bookmark behind
        // it, the number must be at least 0.6 of the largest spot size: with 20 as the largest, a
        // line of 11 falls short. With no spots `largest` is 0 and nothing is dropped.
        if (!taken && !m_numberLabelled && !(m_bookmark && m_bookmark->matches(m_number)) && own) {
            double largest = 0;
            for (const SetEvidence::Spot& s : m_setEvidence.spots)
                largest = std::max(largest, s.size);
            if (own->size < 0.6 * largest) {
                m_alternatives = withFirst(m_number, m_alternatives, { m_number });
                // The number survives as first alternative, and the empty field lets applyBookmark
                // fill in the bookmark's number.
                m_number.clear();
            }
        }
    }

    // 3. The first read with another number decides whether it replaces the page's.
    void weighOtherRead()
    {
        for (const RegionText& read : m_reads) {
            const Result readResult = TitleBlockParser::parse(read, m_evidence);
            // Numbers are compared in compact form, so a read that differs only in what that form
            // drops is not a rival. Reads scoring below 0.6 are passed over, and the next one is
            // tried.
            if (readResult.number.isEmpty() || readResult.numberScore < 0.6
                || SheetNumber::compact(readResult.number) == SheetNumber::compact(m_number))
                continue;
            const TextLine* theirs = lineAt(read, readResult.numberLine);
            const TextLine* ours = lineAt(m_text, m_parsed.numberLine);
            if (!theirs || !ours)
                continue;
            m_unsure = true;
            // Compares with the page's parse: a labelled read beats an unlabelled page, never the
            // reverse. With equal labelling, size decides: against a line of 10, a read's line
            // must be over 14.
            const bool labelWins = readResult.numberLabelled && !m_parsed.numberLabelled;
            // A recognized line's box is not a glyph size: it takes in whatever marks the
            // recognizer joined to the line. Over the text layer's own number it reads the same
            // glyphs, which the text layer holds exactly, so size decides only elsewhere.
            const bool sizeWins = readResult.numberLabelled == m_parsed.numberLabelled
                && theirs->size > 1.4 * ours->size
                && !coversLine(*theirs, read.frame, *ours, m_text.frame);
            if ((labelWins || sizeWins) && !confirmedAgainst(readResult.number)) {
                const QString previous = m_number;
                takeNumberOf(readResult);
                m_alternatives = withFirst(previous, m_alternatives, { readResult.number });
            } else {
                offer(readResult.number);
            }
            break;
        }
    }

    // 4. In a small set an unlabelled number has little to back it.
    void doubtUnlabelledInSmallSet()
    {
        if (m_setSize <= 4 && !m_number.isEmpty() && !m_numberLabelled)
            m_unsure = true;
    }

    // 5. Source.
    void chooseSource()
    {
        if (m_text.source == ReadSource::textLayer) {
            m_source = m_fromRead ? ReadSource::ocr : ReadSource::textLayer;
            // Asked only when the number is the text layer's own; one taken from a read is not
            // doubted on this ground.
            if (!m_number.isEmpty() && !m_fromRead && TitleBlockParser::numberLabelUnfilled(m_text))
                m_unsure = true;
        } else {
            m_source = m_fromRead ? ReadSource::ocr : m_text.source;
        }
    }

    // 6. Title.
    void chooseTitle(bool agree, const std::optional<Place>& place)
    {
        bool titleDone = false;
        if (m_parsed.titleSource == TitleSource::label) {
            // The page's own labelled title is final: reads are not consulted, and a bookmark
            // title that differs cannot replace it.
            m_replaceable = false;
            titleDone = true;
        } else if (!m_reads.isEmpty()) {
            // For titles the recognized read comes first and only one read is consulted, unlike
            // the number steps, which go through m_reads starting with `again`.
            const RegionText& firstRead
                = m_text.recognized.isEmpty() ? m_text.again.first() : m_text.recognized.first();
            const Result firstResult = TitleBlockParser::parse(firstRead, m_evidence);
            // The read's title is of use only if it belongs to the same sheet. A number missing on
            // either side does not count against that.
            const bool agrees = m_number.isEmpty() || firstResult.number.isEmpty()
                || SheetNumber::compact(firstResult.number) == SheetNumber::compact(m_number);
            // A title the page's bookmark confirms is not given up for another one read.
            const bool confirmed = titleConfirmedAgainst(m_title, firstResult.title, m_evidence);
            if (firstResult.titleSource == TitleSource::label && agrees && !confirmed) {
                m_title = firstResult.title;
                m_titleScore = firstResult.titleScore;
                m_readConfidence = std::min(m_readConfidence, firstResult.readConfidence);
                m_titleUnsure = firstResult.titleOdd;
                // The source becomes recognition even when the number still comes from the text
                // layer.
                m_source = ReadSource::ocr;
                m_replaceable = false;
                titleDone = true;
            }
        }
        if (!titleDone && m_parsed.titleSource == TitleSource::guess) {
            // The place comes from m_results, the parses the usual place was drawn from, even if
            // checkCleanup has swapped m_parsed.
            const auto own = titlePlace(m_index, m_results, m_texts);
            if (agree && place && own && sitsAt(*own, *place)) {
                // At the usual place a guess is trusted unless the parser found it odd; only then
                // may a differing bookmark title replace it.
                m_replaceable = m_titleUnsure = m_parsed.titleOdd;
            } else {
                m_replaceable = m_titleUnsure = true;
                // Away from the usual place a guess survives only on a single-page set or with a
                // vocabulary word in it. Clearing it leaves room for the bookmark's title.
                if (!(m_setSize <= 1 || hasVocabularyWord(m_title))) {
                    m_title.clear();
                    m_titleScore = 0;
                }
            }
        }
    }

    // 7. Bookmark.
    void applyBookmark()
    {
        if (!m_bookmark)
            return;
        const SheetBookmark& bookmark = *m_bookmark;
        // The fixed score of 0.75 becomes (0.75 - 0.3) / 0.6 = 0.75 in weighConfidence, and a
        // runner-up of 0 skips the margin test there.
        if (m_number.isEmpty() && !bookmark.number.isEmpty()) {
            m_number = bookmark.number;
            m_numberScore = 0.75;
            m_runnerUp = 0;
            m_bookmarkText = bookmark.text;
        } else if (!m_number.isEmpty()) {
            // The text is kept only when the bookmark disagrees with the number. A non-empty
            // m_bookmarkText later protects a weak number from being dropped and stops the record
            // from being marked number-unsure.
            m_bookmarkText = bookmark.matches(m_number) ? QString() : bookmark.text;
        }
        if (!bookmark.title.isEmpty()) {
            const bool same = sameSheetNumber(bookmark.title, m_title);
            // An empty title is always filled. A differing one gives way only if chooseTitle left
            // it replaceable; otherwise it stays and the bookmark's text is recorded beside it.
            if (m_title.isEmpty() || (m_replaceable && !same)) {
                m_title = bookmark.title;
                m_titleScore = 0.72;
                m_bookmarkText = bookmark.text;
            } else if (same) {
                m_titleUnsure = false;
            } else {
                m_bookmarkText = bookmark.text;
            }
        }
    }

    // 8. Confidence.
    void weighConfidence()
    {
        if (m_number.isEmpty())
            return;
        // Maps scores from 0.3 to 0.9 onto 0 to 1, so 0.6 gives 0.5.
        double c = std::clamp((m_numberScore - 0.3) / 0.6, 0.0, 1.0);
        if (m_runnerUp > 0) {
            // The lead over the runner-up is measured against 0.3. With 0.8 against 0.65, d is 0.5
            // and c drops from about 0.83 to 0.42. Leads under 0.12 share the factor 0.4, and a
            // lead of 0.3 or more costs nothing.
            const double d = (m_numberScore - m_runnerUp) / 0.3;
            if (d < 0.4)
                c = 0.4 * c;
            else if (d < 1)
                c = d * c;
        }
        // A missing title costs a quarter. The bookmark's 0.72 gives a factor of 0.93.
        const double titleFactor = m_titleScore > 0 ? 0.25 * m_titleScore + 0.75 : 0.75;
        double confidence = titleFactor * c;
        // Depends on the source of the page's text, not on m_source. A read confidence of 0.8
        // gives a factor of 0.87.
        if (m_text.source == ReadSource::ocr)
            confidence *= std::min(1.0, 0.65 * m_readConfidence + 0.35);
        // The unrounded value is tested, so 0.298 drops the number although it rounds to 0.3. The
        // number goes to the front of the alternatives, where the cap in record() cannot cut it
        // off.
        if (confidence < 0.3 && m_setSize >= 4 && m_bookmarkText.isEmpty()) {
            m_alternatives.prepend(m_number);
            m_number.clear();
        }
        m_confidence = std::round(confidence * 100) / 100;
    }

    // 9. The record.
    SheetRecord record()
    {
        if (m_number.isEmpty() && m_title.isEmpty())
            m_source = ReadSource::none;
        // Entries past the cap are cut from the end, which is why the earlier steps put a
        // displaced number first.
        SheetRecord record(m_text.page, m_number, m_title, m_confidence, m_source,
            m_alternatives.mid(0, kMaxAlternatives));
        record.ocrRead = m_ocrRead;
        record.ocrChanges = std::move(m_ocrChanges);
        record.ocrTies = std::move(m_ocrTies);
        record.titleUnsure = m_titleUnsure && !m_title.isEmpty();
        // A number is marked unsure only if it is present and the bookmark has neither confirmed
        // it nor left its text on the record.
        record.numberUnsure = m_unsure && m_bookmarkText.isEmpty()
            && !(m_bookmark && m_bookmark->matches(m_number)) && !m_number.isEmpty();
        if (!m_bookmarkText.isEmpty())
            record.bookmark = m_bookmarkText;
        return record;
    }

    // What the page and the set offer.
    const int m_index;
    const Texts& m_texts;
    const Results& m_results;
    const SetEvidence& m_setEvidence;
    const RegionText& m_text;
    Result m_parsed;  // the page's parse, or the parse before cleanup when cleanup went too far
    const SetEvidence m_evidence;  // the set's evidence with this page's bookmark
    // Refers into m_evidence, so a copied PageResolution would still point at the original's
    // bookmark.
    const std::optional<SheetBookmark>& m_bookmark;
    QList<RegionText> m_reads;  // the page's recognition reads
    const int m_setSize;

    // Working values.
    std::optional<QString> m_ocrRead;
    std::vector<OCRChange> m_ocrChanges;
    std::vector<OCRTie> m_ocrTies;
    QString m_number;
    double m_numberScore = 0;
    double m_runnerUp = 0;
    double m_titleScore = 0;
    QStringList m_alternatives;
    double m_readConfidence = 0;
    // Follows the current number, while m_parsed.numberLabelled keeps describing the page's own.
    bool m_numberLabelled = false;
    QString m_title;
    bool m_fromRead = false;
    bool m_unsure = false;
    // Whether a differing bookmark title may take the title's place.
    bool m_replaceable = false;
    bool m_titleUnsure = false;
    // Not empty when the bookmark supplied the number or title, or disagrees with one that was
    // kept.
    QString m_bookmarkText;
    ReadSource m_source = ReadSource::none;
    double m_confidence = 0;
};

}  // namespace

// `offSpot` holds positions like `i`, while `bookmarks` is keyed by page index. The resolution
// lives only for this call, so the references it holds stay valid.
SheetRecord resolveSet(int i, const Texts& texts, const Results& results,
    const SetEvidence& evidence, const Bookmarks& bookmarks, const std::set<int>& offSpot,
    bool agree, const std::optional<Place>& place)
{
    return PageResolution(i, texts, results, evidence, bookmarks).resolve(offSpot, agree, place);
}

}  // namespace SheetAnalyzer

}  // namespace qw
