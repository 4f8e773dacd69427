#include "platform/poppler/worker/PageEngine.h"

#include "platform/poppler/worker/ProcessorAlarm.h"

#include <poppler/qt6/poppler-qt6.h>

#include <QVariant>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>

namespace qw::poppler::engine {

namespace {

// Poppler says so when it refuses to make a page that is in the tree (as too large or broken);
// a tree that ends before the page leaves it silent.
bool g_pageRefused = false;

void silence(const QString& message, const QVariant&)
{
    if (message.contains(QLatin1String("Failed to create page")))
        g_pageRefused = true;
}

void prepare(Poppler::Document& doc)
{
    doc.setRenderHint(Poppler::Document::Antialiasing);
    doc.setRenderHint(Poppler::Document::TextAntialiasing);
    doc.setRenderHint(Poppler::Document::HideAnnotations);
}

QPointF centre(const QRectF& r)
{
    return { r.x() + r.width() * 0.5, r.y() + r.height() * 0.5 };
}

// Edges count as inside, as for a selection rectangle.
bool holds(const QRectF& area, const QPointF& p)
{
    return area.left() <= p.x() && p.x() <= area.right() && area.top() <= p.y()
        && p.y() <= area.bottom();
}

// How finely glyph ink is measured, in pixels per point.
constexpr double kInkScale = 1.0;
// A character box more than this many times thicker than the line's usual advance was sized by
// the font's declared ascent and descent or a guessed font size, not by its glyphs.
constexpr double kThickRatio = 4.0;
// Words on one baseline further apart than this many glyph sizes are separate lines to a reader.
constexpr double kWordGap = 2.0;

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    const auto mid = v.begin() + std::ptrdiff_t(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

// A box's extent along a line's run and across it.
struct Span {
    double lo = 0, hi = 0;
};
Span along(const QRectF& r, bool horizontal)
{
    return horizontal ? Span { r.left(), r.right() } : Span { r.top(), r.bottom() };
}
Span across(const QRectF& r, bool horizontal)
{
    return horizontal ? Span { r.top(), r.bottom() } : Span { r.left(), r.right() };
}
void setAcross(QRectF& r, Span s, bool horizontal)
{
    if (horizontal)
        r = QRectF(r.left(), s.lo, r.width(), s.hi - s.lo);
    else
        r = QRectF(s.lo, r.top(), s.hi - s.lo, r.height());
}

// A span grown to take in another; the other alone when there is none yet.
Span widened(const std::optional<Span>& span, Span other)
{
    return span ? Span { std::min(span->lo, other.lo), std::max(span->hi, other.hi) } : other;
}

template <class Word>
bool runsAcross(const std::vector<Word>& chain)
{
    const QRectF* first = nullptr;
    const QRectF* last = nullptr;
    for (const Word& word : chain)
        for (const auto& glyph : word.glyphs) {
            if (!first)
                first = &glyph.box;
            last = &glyph.box;
        }
    if (!first || first == last)
        return true;
    return std::abs(centre(*last).x() - centre(*first).x())
        >= std::abs(centre(*last).y() - centre(*first).y());
}

template <class Glyph>
bool printed(const Glyph& glyph)
{
    return !glyph.text.trimmed().isEmpty();
}

// Which way each chain runs, which chains have implausibly thick boxes, and the area those
// boxes cover.
struct ChainShapes {
    std::vector<bool> horizontal;
    std::vector<bool> thick;
    QRectF thickArea;
};

template <class Word>
ChainShapes chainShapes(const std::vector<std::vector<Word>>& chains)
{
    ChainShapes shapes { std::vector<bool>(chains.size()), std::vector<bool>(chains.size(), false),
        QRectF() };
    for (std::size_t c = 0; c < chains.size(); ++c) {
        const bool horizontal = runsAcross(chains[c]);
        shapes.horizontal[c] = horizontal;
        std::vector<double> advances, thicknesses;
        for (const Word& word : chains[c])
            for (const auto& glyph : word.glyphs) {
                const Span advance = along(glyph.box, horizontal);
                const Span thickness = across(glyph.box, horizontal);
                if (printed(glyph) && advance.hi > advance.lo) {
                    advances.push_back(advance.hi - advance.lo);
                    thicknesses.push_back(thickness.hi - thickness.lo);
                }
            }
        if (!advances.empty() && median(thicknesses) > kThickRatio * median(advances)) {
            shapes.thick[c] = true;
            for (const Word& word : chains[c])
                for (const auto& glyph : word.glyphs) {
                    shapes.thickArea = shapes.thickArea.isNull()
                        ? glyph.box
                        : shapes.thickArea.united(glyph.box);
                }
        }
    }
    return shapes;
}

// A word's runs of inked rows inside its box, in points across its line.
struct Inked {
    double top = 0;  // the box's near edge across the line
    long thickness = -1;  // the box's thickness in hundredths of a point; -1: nothing printed
    std::vector<Span> runs;
};

// One word's inked rows on the rendering `ink` of `area`. A rule crossing the whole word is no
// glyph's.
template <class Word>
Inked inkedRows(const Word& word, bool horizontal, const QImage& ink, const QRectF& area)
{
    Inked inked;
    std::optional<Span> alongWord, acrossWord;
    for (const auto& glyph : word.glyphs) {
        if (!printed(glyph))
            continue;
        const Span glyphAlong = along(glyph.box, horizontal);
        const Span glyphAcross = across(glyph.box, horizontal);
        alongWord = widened(alongWord, glyphAlong);
        acrossWord = widened(acrossWord, glyphAcross);
    }
    if (!alongWord)
        return inked;
    inked.top = acrossWord->lo;
    inked.thickness = std::lround((acrossWord->hi - acrossWord->lo) * 100);

    const double originU = std::floor((horizontal ? area.x() : area.y()) * kInkScale);
    const double originV = std::floor((horizontal ? area.y() : area.x()) * kInkScale);
    // Pixel (u along the run, v across it) of the rendering is dark.
    const auto dark = [&](int u, int v) {
        const int x = horizontal ? u : v;
        const int y = horizontal ? v : u;
        return x >= 0 && y >= 0 && x < ink.width() && y < ink.height()
            && ink.constScanLine(y)[x] < 128;
    };
    const int firstU = int(std::floor(alongWord->lo * kInkScale - originU));
    const int lastU = int(std::ceil(alongWord->hi * kInkScale - originU)) - 1;
    const int firstV = int(std::floor(acrossWord->lo * kInkScale - originV));
    const int lastV = int(std::ceil(acrossWord->hi * kInkScale - originV)) - 1;
    int runStart = -1;
    for (int v = firstV; v <= lastV + 1; ++v) {
        bool any = false, rule = v <= lastV;
        for (int u = firstU - 2; v <= lastV && u <= lastU + 2; ++u) {
            const bool isDark = dark(u, v);
            rule = rule && isDark;
            any = any || (isDark && u >= firstU && u <= lastU);
        }
        const bool glyphRow = any && !rule;
        if (glyphRow && runStart < 0)
            runStart = v;
        if (!glyphRow && runStart >= 0) {
            inked.runs.push_back({ (runStart + originV) / kInkScale, (v + originV) / kInkScale });
            runStart = -1;
        }
    }
    return inked;
}

// Glyphs of one font and size stand at one place in their boxes: the ink's far edge lies at the
// same distance from the near edge of every box of that thickness. The distance most words of
// the page agree on, per thickness; other ink inside a box belongs to other lines.
std::unordered_map<long, std::pair<double, int>> agreedOffsets(
    const std::vector<std::vector<Inked>>& inked)
{
    // Votes per thickness and per whole point of distance, each word voting once per distance.
    std::map<std::pair<long, long>, int> votes;
    for (const auto& chain : inked)
        for (const Inked& word : chain) {
            std::vector<long> distances;
            for (const Span& run : word.runs)
                distances.push_back(std::lround(run.hi - word.top));
            std::sort(distances.begin(), distances.end());
            distances.erase(std::unique(distances.begin(), distances.end()), distances.end());
            for (long distance : distances)
                ++votes[{ word.thickness, distance }];
        }
    std::unordered_map<long, std::pair<double, int>> offsets;  // thickness: (distance, votes)
    for (const auto& [key, count] : votes) {
        int near = 0;  // neighbouring distances count too: ink edges fall on whole pixels
        for (long distance = key.second - 1; distance <= key.second + 1; ++distance)
            if (auto it = votes.find({ key.first, distance }); it != votes.end())
                near += it->second;
        auto& best = offsets[key.first];
        if (near > best.second)
            best = { double(key.second), near };
    }
    return offsets;
}

// The run of a word's ink at the agreed distance from its box's near edge, if any.
const Span* matchingRun(const Inked& word, double offset)
{
    constexpr double kAgree = 1.5;
    const Span* best = nullptr;
    for (const Span& run : word.runs)
        if (std::abs(run.hi - word.top - offset) <= kAgree
            && (!best
                || std::abs(run.hi - word.top - offset) < std::abs(best->hi - word.top - offset)))
            best = &run;
    return best;
}

// Splits one chain where its words' ink lies in different rows (different lines to a reader,
// though the layout took them for one at its guessed size), fitting each word's boxes to its
// row. Appends the rows to `rows`.
template <class Word>
void splitByInkRows(std::vector<Word>& chain, bool horizontal, const std::vector<Inked>& inked,
    const std::unordered_map<long, std::pair<double, int>>& offsets,
    std::vector<std::pair<bool, std::vector<Word>>>& rows)
{
    std::vector<std::pair<Span, std::vector<Word>>> split;
    std::size_t current = 0;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        Word& word = chain[i];
        const auto found = offsets.find(inked[i].thickness);
        const Span* band
            = found == offsets.end() ? nullptr : matchingRun(inked[i], found->second.first);
        if (band) {
            for (auto& glyph : word.glyphs)
                setAcross(glyph.box, *band, horizontal);
            current = split.size();
            for (std::size_t row = 0; row < split.size(); ++row) {
                const Span& rowBand = split[row].first;
                const double overlap
                    = std::min(rowBand.hi, band->hi) - std::max(rowBand.lo, band->lo);
                if (overlap > 0.5 * std::min(rowBand.hi - rowBand.lo, band->hi - band->lo)) {
                    current = row;
                    break;
                }
            }
            if (current == split.size())
                split.emplace_back(*band, std::vector<Word> {});
            Span& rowBand = split[current].first;
            rowBand = { std::min(rowBand.lo, band->lo), std::max(rowBand.hi, band->hi) };
        } else if (split.empty()) {
            split.emplace_back(Span { 0, 0 }, std::vector<Word> {});
        }
        split[current].second.push_back(std::move(word));
    }
    for (auto& row : split)
        rows.emplace_back(horizontal, std::move(row.second));
}

// Each row split into lines where words lie far apart against the glyph size.
template <class Word>
std::vector<std::vector<Word>> splitAtWideGaps(
    std::vector<std::pair<bool, std::vector<Word>>>& rows)
{
    std::vector<std::vector<Word>> split;
    for (auto& [horizontal, chain] : rows) {
        std::vector<double> thicknesses;
        for (const Word& word : chain)
            for (const auto& glyph : word.glyphs)
                if (printed(glyph)) {
                    thicknesses.push_back(
                        across(glyph.box, horizontal).hi - across(glyph.box, horizontal).lo);
                }
        const double gapLimit = kWordGap * median(thicknesses);
        std::vector<Word> line;
        std::optional<Span> previous;
        for (Word& word : chain) {
            std::optional<Span> span;
            for (const auto& glyph : word.glyphs) {
                const Span advance = along(glyph.box, horizontal);
                span = widened(span, advance);
            }
            if (span && previous && !line.empty()
                && std::max(span->lo - previous->hi, previous->lo - span->hi) > gapLimit) {
                split.push_back(std::move(line));
                line.clear();
            }
            if (span)
                previous = span;
            line.push_back(std::move(word));
        }
        if (!line.empty())
            split.push_back(std::move(line));
    }
    return split;
}

// Poppler's character boxes take their thickness from the font's declared ascent and descent
// (for Type 3 fonts, from a font size guessed from one glyph's width), and it joins words on one
// baseline when their gap is small against that size. Where the boxes are far thicker than the
// glyphs, the line's centre leaves its text and words far apart become one line. So: where a
// line's boxes are implausibly thick, their thickness is taken from the glyphs' ink on a
// rendering of the line; then lines are split where words lie far apart against the glyph size.
template <class Word, class Render>
void fitToGlyphs(std::vector<std::vector<Word>>& chains, const QSizeF& display, Render render)
{
    ChainShapes shapes = chainShapes(chains);
    const QRectF thickArea = shapes.thickArea.intersected(QRectF(QPointF(0, 0), display));
    const QImage ink = thickArea.isEmpty() ? QImage() : render(thickArea, kInkScale);
    const bool measured = !ink.isNull() && ink.format() == QImage::Format_Grayscale8;

    std::vector<std::vector<Inked>> inked(chains.size());
    for (std::size_t c = 0; measured && c < chains.size(); ++c) {
        if (!shapes.thick[c])
            continue;
        for (const Word& word : chains[c])
            inked[c].push_back(inkedRows(word, shapes.horizontal[c], ink, thickArea));
    }
    const auto offsets = agreedOffsets(inked);

    std::vector<std::pair<bool, std::vector<Word>>> rows;  // (horizontal, words)
    for (std::size_t c = 0; c < chains.size(); ++c) {
        if (inked[c].empty())
            rows.emplace_back(shapes.horizontal[c], std::move(chains[c]));
        else
            splitByInkRows(chains[c], shapes.horizontal[c], inked[c], offsets, rows);
    }
    chains = splitAtWideGaps(rows);
}

}  // namespace

// One Poppler call's abort state: Poppler asks it through a plain function and a closure, often
// thousands of times a page, so it reads the alarm the public call armed for its deadline rather
// than the processor clock.
struct EnginePage::Watch {
    bool fired = false;

    QVariant closure() { return QVariant::fromValue(reinterpret_cast<quintptr>(this)); }
    static bool ask(const QVariant& closure)
    {
        auto* watch = reinterpret_cast<Watch*>(closure.value<quintptr>());
        if (!watch->fired && ProcessorAlarm::rung())
            watch->fired = true;
        return watch->fired;
    }
};

struct EnginePage::Layout {
    struct Glyph {
        QString text;  // one code point
        QRectF box;
    };
    struct Word {
        std::vector<Glyph> glyphs;
        bool spaceAfter = false;
    };
    // Chains of words, each the words of one layout line in order.
    std::vector<std::vector<Word>> chains;
};

EnginePage::EnginePage(
    std::unique_ptr<Poppler::Page> page, Poppler::Document* doc, std::vector<QRectF> annotationText)
    : m_page(std::move(page))
    , m_doc(doc)
    , m_annotationText(std::move(annotationText))
{
}
EnginePage::~EnginePage() = default;

QSizeF EnginePage::displaySize() const
{
    return m_page->pageSizeF();
}

int EnginePage::rotation() const
{
    switch (m_page->orientation()) {
    case Poppler::Page::Landscape:
        return 90;
    case Poppler::Page::UpsideDown:
        return 180;
    case Poppler::Page::Seascape:
        return 270;
    case Poppler::Page::Portrait:
        break;
    }
    return 0;
}

namespace {

// The areas where annotations draw text, in points of the displayed page.
std::vector<QRectF> annotationAreas(const std::vector<QRectF>& fractions, const QSizeF& size)
{
    std::vector<QRectF> areas;
    for (const QRectF& fraction : fractions)
        areas.emplace_back(fraction.x() * size.width(), fraction.y() * size.height(),
            fraction.width() * size.width(), fraction.height() * size.height());
    return areas;
}

// One text box as a word of glyphs. One box per code point is the normal case; when the counts
// disagree (a glyph mapped to several characters) the word is kept or dropped as a whole.
template <class Word> Word wordOf(const Poppler::TextBox& box)
{
    Word word;
    word.spaceAfter = box.hasSpaceAfter();
    const QString text = box.text();
    const QList<uint> codes = text.toUcs4();
    bool perGlyph = !codes.isEmpty() && box.charBoundingBox(codes.size()).isNull();
    for (qsizetype i = 0; perGlyph && i < codes.size(); ++i)
        perGlyph = !box.charBoundingBox(int(i)).isNull();
    if (perGlyph) {
        for (qsizetype i = 0; i < codes.size(); ++i) {
            const char32_t codePoint = codes[i];
            word.glyphs.push_back(
                { QString::fromUcs4(&codePoint, 1), box.charBoundingBox(int(i)) });
        }
    } else if (!text.isEmpty()) {
        word.glyphs.push_back({ text, box.boundingBox() });
    }
    return word;
}

// The boxes as chains of words along their next-word links, each chain starting at a box no other
// links to (then at any box left, for links that run in a circle). Boxes whose centre lies in an
// annotation's text area are left out.
template <class Word>
std::vector<std::vector<Word>> chainWords(
    const std::vector<std::unique_ptr<Poppler::TextBox>>& boxes,
    const std::vector<QRectF>& drawnByAnnotations)
{
    auto fromAnnotation = [&](const QRectF& box) {
        const QPointF middle = centre(box);
        for (const QRectF& area : drawnByAnnotations)
            if (holds(area, middle))
                return true;
        return false;
    };

    std::unordered_map<const Poppler::TextBox*, std::size_t> indexOf;
    std::vector<bool> hasPredecessor(boxes.size(), false);
    for (std::size_t i = 0; i < boxes.size(); ++i)
        indexOf.emplace(boxes[i].get(), i);
    for (const auto& box : boxes)
        if (auto it = indexOf.find(box->nextWord()); box->nextWord() && it != indexOf.end())
            hasPredecessor[it->second] = true;

    std::vector<std::vector<Word>> chains;
    std::vector<bool> visited(boxes.size(), false);
    auto follow = [&](std::size_t start) {
        std::vector<Word> chain;
        for (std::size_t i = start; !visited[i];) {
            visited[i] = true;
            if (!fromAnnotation(boxes[i]->boundingBox()))
                chain.push_back(wordOf<Word>(*boxes[i]));
            const Poppler::TextBox* next = boxes[i]->nextWord();
            auto it = next ? indexOf.find(next) : indexOf.end();
            if (it == indexOf.end())
                break;
            i = it->second;
        }
        if (!chain.empty())
            chains.push_back(std::move(chain));
    };
    for (std::size_t i = 0; i < boxes.size(); ++i)
        if (!hasPredecessor[i] && !visited[i])
            follow(i);
    for (std::size_t i = 0; i < boxes.size(); ++i)  // links that run in a circle
        if (!visited[i])
            follow(i);
    return chains;
}

}  // namespace

const EnginePage::Layout& EnginePage::layout()
{
    if (m_layout)
        return *m_layout;
    auto layout = std::make_unique<Layout>();

    if (m_unfinished) {
        m_layout = std::move(layout);
        return *m_layout;
    }
    const QSizeF size = displaySize();
    const std::vector<QRectF> drawnByAnnotations = annotationAreas(m_annotationText, size);

    Watch watch;
    const std::vector<std::unique_ptr<Poppler::TextBox>> boxes
        = m_page->textList(Poppler::Page::Rotate0, &Watch::ask, watch.closure());
    if (watch.fired) {
        // Part of a page's text would read as the whole of it.
        m_unfinished = true;
        m_layout = std::move(layout);
        return *m_layout;
    }
    layout->chains = chainWords<Layout::Word>(boxes, drawnByAnnotations);
    fitToGlyphs(layout->chains, size,
        [this](const QRectF& area, double scale) { return draw(area, scale, true); });
    if (m_unfinished)  // the deadline cut the measuring short
        layout->chains.clear();

    m_layout = std::move(layout);
    return *m_layout;
}

std::vector<SelectionLine> EnginePage::lines(const QRectF& area, Clock::time_point deadline)
{
    const ProcessorAlarm alarm(deadline);
    std::vector<SelectionLine> result;
    const QRectF a = area.normalized();
    for (const auto& chain : layout().chains) {
        SelectionLine line;
        bool pendingSpace = false;
        for (const auto& word : chain) {
            for (const auto& glyph : word.glyphs) {
                if (!holds(a, centre(glyph.box)))
                    continue;
                if (pendingSpace && !line.text.isEmpty())
                    line.text += QLatin1Char(' ');
                pendingSpace = false;
                line.text += glyph.text;
                line.bounds = line.bounds.isNull() ? glyph.box : line.bounds.united(glyph.box);
            }
            if (word.spaceAfter && !line.text.isEmpty())
                pendingSpace = true;
        }
        if (!line.text.isEmpty())
            result.push_back(std::move(line));
    }
    return result;
}

QImage EnginePage::render(const QRectF& area, double scale, bool gray, Clock::time_point deadline)
{
    const ProcessorAlarm alarm(deadline);
    return draw(area, scale, gray);
}

QImage EnginePage::draw(const QRectF& area, double scale, bool gray)
{
    if (m_unfinished)
        return {};
    const double dpi = 72.0 * scale;
    int x = -1, y = -1, w = -1, h = -1;
    if (!area.isEmpty()) {
        const QRectF a = area.normalized();
        x = int(std::floor(a.x() * scale));
        y = int(std::floor(a.y() * scale));
        w = int(std::ceil(a.width() * scale));
        h = int(std::ceil(a.height() * scale));
    }
    Watch watch;
    QImage image = m_page->renderToImage(dpi, dpi, x, y, w, h, Poppler::Page::Rotate0, nullptr,
        nullptr, &Watch::ask, watch.closure());
    if (watch.fired) {
        m_unfinished = true;
        return {};
    }
    if (image.isNull() || !gray)
        return image;
    return image.convertToFormat(QImage::Format_Grayscale8);
}

QImage EnginePage::renderPixels(
    const QRect& pixels, double scale, Page::PixelStyle style, Clock::time_point deadline)
{
    const ProcessorAlarm alarm(deadline);
    if (pixels.isEmpty() || !(scale > 0) || m_unfinished)
        return {};
    const double dpi = 72.0 * scale;
    Poppler::Page::Rotation rotate = Poppler::Page::Rotate0;
    if (style.unrotated) {
        // The rotate argument adds to the page's own turn; this one cancels it.
        switch (m_page->orientation()) {
        case Poppler::Page::Landscape:
            rotate = Poppler::Page::Rotate270;
            break;
        case Poppler::Page::UpsideDown:
            rotate = Poppler::Page::Rotate180;
            break;
        case Poppler::Page::Seascape:
            rotate = Poppler::Page::Rotate90;
            break;
        case Poppler::Page::Portrait:
            break;
        }
    }
    const bool ignorePaper = m_doc->renderHints().testFlag(Poppler::Document::IgnorePaperColor);
    m_doc->setRenderHint(Poppler::Document::IgnorePaperColor, style.transparent);
    Watch watch;
    QImage image = m_page->renderToImage(dpi, dpi, pixels.x(), pixels.y(), pixels.width(),
        pixels.height(), rotate, nullptr, nullptr, &Watch::ask, watch.closure());
    m_doc->setRenderHint(Poppler::Document::IgnorePaperColor, ignorePaper);
    if (watch.fired) {
        m_unfinished = true;
        return {};
    }
    if (image.isNull())
        return image;
    return image.convertToFormat(QImage::Format_ARGB32);
}

EngineDocument::EngineDocument(std::unique_ptr<Poppler::Document> doc, QByteArray bytes)
    : m_doc(std::move(doc))
    , m_bytes(std::move(bytes))
{
}
EngineDocument::~EngineDocument() = default;

EngineDocument::Opened EngineDocument::open(
    const QString& path, const QByteArray& bytes, std::unique_ptr<EngineDocument>& into)
{
    // Poppler prints every complaint about a damaged file; the application reports failures.
    Poppler::setDebugErrorFunction(silence, QVariant());
    into.reset();
    std::unique_ptr<Poppler::Document> doc
        = path.isEmpty() ? Poppler::Document::loadFromData(bytes) : Poppler::Document::load(path);
    if (!doc)
        return Opened::unreadable;
    if (doc->isLocked())
        return Opened::locked;
    prepare(*doc);
    into.reset(new EngineDocument(std::move(doc), path.isEmpty() ? bytes : QByteArray()));
    return Opened::ok;
}

int EngineDocument::pageCount() const
{
    return m_doc->numPages();
}

EngineDocument::Made EngineDocument::pagesMade() const
{
    // Poppler makes pages in the tree's order and none past the first it can't: the pages made
    // are the ones before that one, found in a few tries however large the count.
    const int claimed = pageCount();
    if (claimed <= 0 || m_doc->page(claimed - 1))
        return { std::max(claimed, 0), false };
    int made = 0, missing = claimed - 1;  // page `made - 1` is made, page `missing` is not
    while (made < missing) {
        const int middle = made + (missing - made) / 2;
        if (m_doc->page(middle))
            made = middle + 1;
        else
            missing = middle;
    }
    // A page Poppler refuses is in the file, unlike one past the tree's end.
    g_pageRefused = false;
    const bool refused = !m_doc->page(made) && g_pageRefused;
    return { made, refused };
}

bool EngineDocument::hasForm() const
{
    return m_doc->formType() != Poppler::Document::NoForm;
}

std::unique_ptr<EnginePage> EngineDocument::page(int index, std::vector<QRectF> annotationText) const
{
    if (index < 0 || index >= pageCount())
        return nullptr;
    std::unique_ptr<Poppler::Page> page = m_doc->page(index);
    if (!page)
        return nullptr;
    return std::make_unique<EnginePage>(std::move(page), m_doc.get(), std::move(annotationText));
}

}  // namespace qw::poppler::engine
