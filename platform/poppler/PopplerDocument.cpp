#include "platform/poppler/PopplerDocument.h"

#include "platform/files/FileIdentity.h"
#include "platform/qpdf/SecondFormless.h"

#include <poppler/qt6/poppler-qt6.h>

#include <QFile>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace qw::poppler {

namespace {

void silence(const QString&, const QVariant&) { }

void prepare(Poppler::Document& doc)
{
    doc.setRenderHint(Poppler::Document::Antialiasing);
    doc.setRenderHint(Poppler::Document::TextAntialiasing);
    doc.setRenderHint(Poppler::Document::HideAnnotations);
}

// Poppler prints every complaint about a damaged file; the callers report failures themselves.
void silencePopplerOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { Poppler::setDebugErrorFunction(silence, QVariant()); });
}

struct Formless {
    SecondFormless::Result::Kind kind;
    QByteArray bytes;  // the copy Poppler reads instead, when rewritten
};

std::shared_ptr<const Formless> formless(const SecondFormless::Result& r)
{
    return std::make_shared<const Formless>(
        Formless { r.kind, QByteArray(r.bytes.data(), qsizetype(r.bytes.size())) });
}

std::shared_ptr<const Formless> formlessData(const QByteArray& data, bool form)
{
    return formless(SecondFormless::fromData(data.constData(), std::size_t(data.size()), form));
}

// A read opens the same file once per thread: the verdict on the last few files is kept, by
// the file's identity, so the second parser reads each file once.
std::shared_ptr<const Formless> formlessFile(const QString& path, bool form)
{
    struct Key {
        std::string name;
        bool form;
        files::FileIdentity identity;
        bool operator==(const Key&) const = default;
    };
    static std::mutex mutex;
    static std::deque<std::pair<Key, std::shared_ptr<const Formless>>> kept;
    constexpr std::size_t kKept = 2;

    const std::string name = QFile::encodeName(path).toStdString();
    std::optional<Key> key;
    try {
        key = Key { name, form, files::fileIdentity(name) };
    } catch (const std::filesystem::filesystem_error&) {
        // Not looked at: judged afresh, and not kept.
    }
    const bool known = key.has_value();
    if (known) {
        std::lock_guard lock(mutex);
        for (const auto& [k, v] : kept)
            if (k == *key)
                return v;
    }
    auto made = formless(SecondFormless::fromFile(name, form));
    if (known) {
        std::lock_guard lock(mutex);
        kept.emplace_back(*key, made);
        if (kept.size() > kKept)
            kept.pop_front();
    }
    return made;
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

// Poppler's character boxes take their thickness from the font's declared ascent and descent
// (for Type 3 fonts, from a font size guessed from one glyph's width), and it joins words on one
// baseline when their gap is small against that size. Where the boxes are far thicker than the
// glyphs, the line's centre leaves its text and words far apart become one line. So: where a
// line's boxes are implausibly thick, their thickness is taken from the glyphs' ink on a
// rendering of the line; then lines are split where words lie far apart against the glyph size.
template <class Word, class Render>
void fitToGlyphs(std::vector<std::vector<Word>>& chains, const QSizeF& display, Render render)
{
    auto runsAcross = [](const std::vector<Word>& chain) {
        const QRectF* first = nullptr;
        const QRectF* last = nullptr;
        for (const Word& w : chain)
            for (const auto& g : w.glyphs) {
                if (!first)
                    first = &g.box;
                last = &g.box;
            }
        if (!first || first == last)
            return true;
        return std::abs(centre(*last).x() - centre(*first).x())
            >= std::abs(centre(*last).y() - centre(*first).y());
    };
    auto printed = [](const auto& glyph) { return !glyph.text.trimmed().isEmpty(); };

    std::vector<bool> horizontal(chains.size()), thick(chains.size(), false);
    QRectF thickArea;
    for (std::size_t c = 0; c < chains.size(); ++c) {
        horizontal[c] = runsAcross(chains[c]);
        std::vector<double> advances, thicknesses;
        for (const Word& w : chains[c])
            for (const auto& g : w.glyphs) {
                const Span a = along(g.box, horizontal[c]);
                const Span t = across(g.box, horizontal[c]);
                if (printed(g) && a.hi > a.lo) {
                    advances.push_back(a.hi - a.lo);
                    thicknesses.push_back(t.hi - t.lo);
                }
            }
        if (!advances.empty() && median(thicknesses) > kThickRatio * median(advances)) {
            thick[c] = true;
            for (const Word& w : chains[c])
                for (const auto& g : w.glyphs)
                    thickArea = thickArea.isNull() ? g.box : thickArea.united(g.box);
        }
    }

    thickArea = thickArea.intersected(QRectF(QPointF(0, 0), display));
    const QImage ink = thickArea.isEmpty() ? QImage() : render(thickArea, kInkScale);
    const bool measured = !ink.isNull() && ink.format() == QImage::Format_Grayscale8;

    // Each word's runs of inked rows inside its box, in points across its line. A rule crossing
    // the whole word is no glyph's.
    struct Inked {
        double top = 0;  // the box's near edge across the line
        long thickness = -1;  // the box's thickness in hundredths of a point; -1: nothing printed
        std::vector<Span> runs;
    };
    std::vector<std::vector<Inked>> inked(chains.size());
    for (std::size_t c = 0; measured && c < chains.size(); ++c) {
        if (!thick[c])
            continue;
        const bool h = horizontal[c];
        const double uo = std::floor((h ? thickArea.x() : thickArea.y()) * kInkScale);
        const double vo = std::floor((h ? thickArea.y() : thickArea.x()) * kInkScale);
        // Pixel (u along the run, v across it) of the rendering is dark.
        auto dark = [&](int u, int v) {
            const int x = h ? u : v;
            const int y = h ? v : u;
            return x >= 0 && y >= 0 && x < ink.width() && y < ink.height()
                && ink.constScanLine(y)[x] < 128;
        };
        inked[c].resize(chains[c].size());
        for (std::size_t i = 0; i < chains[c].size(); ++i) {
            std::optional<Span> a, t;
            for (const auto& g : chains[c][i].glyphs) {
                if (!printed(g))
                    continue;
                const Span ga = along(g.box, h), gt = across(g.box, h);
                a = a ? Span { std::min(a->lo, ga.lo), std::max(a->hi, ga.hi) } : ga;
                t = t ? Span { std::min(t->lo, gt.lo), std::max(t->hi, gt.hi) } : gt;
            }
            if (!a)
                continue;
            Inked& word = inked[c][i];
            word.top = t->lo;
            word.thickness = std::lround((t->hi - t->lo) * 100);
            const int u0 = int(std::floor(a->lo * kInkScale - uo));
            const int u1 = int(std::ceil(a->hi * kInkScale - uo)) - 1;
            const int v0 = int(std::floor(t->lo * kInkScale - vo));
            const int v1 = int(std::ceil(t->hi * kInkScale - vo)) - 1;
            int runStart = -1;
            for (int v = v0; v <= v1 + 1; ++v) {
                bool any = false, rule = v <= v1;
                for (int u = u0 - 2; v <= v1 && u <= u1 + 2; ++u) {
                    const bool d = dark(u, v);
                    rule = rule && d;
                    any = any || (d && u >= u0 && u <= u1);
                }
                const bool glyphRow = any && !rule;
                if (glyphRow && runStart < 0)
                    runStart = v;
                if (!glyphRow && runStart >= 0) {
                    word.runs.push_back({ (runStart + vo) / kInkScale, (v + vo) / kInkScale });
                    runStart = -1;
                }
            }
        }
    }

    // Glyphs of one font and size stand at one place in their boxes: the ink's far edge lies at
    // the same distance from the near edge of every box of that thickness. The distance most
    // words of the page agree on is taken; other ink inside a box belongs to other lines.
    constexpr double kAgree = 1.5;
    auto matching = [&](const Inked& w, double offset) -> const Span* {
        const Span* best = nullptr;
        for (const Span& r : w.runs)
            if (std::abs(r.hi - w.top - offset) <= kAgree
                && (!best || std::abs(r.hi - w.top - offset) < std::abs(best->hi - w.top - offset)))
                best = &r;
        return best;
    };
    // Votes per thickness and per whole point of distance, each word voting once per distance.
    std::map<std::pair<long, long>, int> votes;
    for (const auto& chain : inked)
        for (const Inked& w : chain) {
            std::vector<long> distances;
            for (const Span& r : w.runs)
                distances.push_back(std::lround(r.hi - w.top));
            std::sort(distances.begin(), distances.end());
            distances.erase(std::unique(distances.begin(), distances.end()), distances.end());
            for (long d : distances)
                ++votes[{ w.thickness, d }];
        }
    std::unordered_map<long, std::pair<double, int>> offsets;  // thickness: (distance, votes)
    for (const auto& [key, n] : votes) {
        int near = 0;  // neighbouring distances count too: ink edges fall on whole pixels
        for (long d = key.second - 1; d <= key.second + 1; ++d)
            if (auto it = votes.find({ key.first, d }); it != votes.end())
                near += it->second;
        auto& best = offsets[key.first];
        if (near > best.second)
            best = { double(key.second), near };
    }

    std::vector<std::pair<bool, std::vector<Word>>> rows;  // (horizontal, words)
    for (std::size_t c = 0; c < chains.size(); ++c) {
        const bool h = horizontal[c];
        if (inked[c].empty()) {
            rows.emplace_back(h, std::move(chains[c]));
            continue;
        }
        // Words whose ink lies in different rows are different lines to a reader, though the
        // layout took them for one at its guessed size.
        std::vector<std::pair<Span, std::vector<Word>>> split;
        std::size_t current = 0;
        for (std::size_t i = 0; i < chains[c].size(); ++i) {
            Word& w = chains[c][i];
            const auto found = offsets.find(inked[c][i].thickness);
            const Span* band
                = found == offsets.end() ? nullptr : matching(inked[c][i], found->second.first);
            if (band) {
                for (auto& g : w.glyphs)
                    setAcross(g.box, *band, h);
                current = split.size();
                for (std::size_t r = 0; r < split.size(); ++r) {
                    const Span& b = split[r].first;
                    const double overlap = std::min(b.hi, band->hi) - std::max(b.lo, band->lo);
                    if (overlap > 0.5 * std::min(b.hi - b.lo, band->hi - band->lo)) {
                        current = r;
                        break;
                    }
                }
                if (current == split.size())
                    split.emplace_back(*band, std::vector<Word> {});
                Span& b = split[current].first;
                b = { std::min(b.lo, band->lo), std::max(b.hi, band->hi) };
            } else if (split.empty()) {
                split.emplace_back(Span { 0, 0 }, std::vector<Word> {});
            }
            split[current].second.push_back(std::move(w));
        }
        for (auto& row : split)
            rows.emplace_back(h, std::move(row.second));
    }

    std::vector<std::vector<Word>> split;
    for (auto& [h, chain] : rows) {
        std::vector<double> thicknesses;
        for (const Word& w : chain)
            for (const auto& g : w.glyphs)
                if (printed(g))
                    thicknesses.push_back(across(g.box, h).hi - across(g.box, h).lo);
        const double gapLimit = kWordGap * median(thicknesses);
        std::vector<Word> line;
        std::optional<Span> previous;
        for (Word& w : chain) {
            std::optional<Span> span;
            for (const auto& g : w.glyphs) {
                const Span a = along(g.box, h);
                span = span ? Span { std::min(span->lo, a.lo), std::max(span->hi, a.hi) } : a;
            }
            if (span && previous && !line.empty()
                && std::max(span->lo - previous->hi, previous->lo - span->hi) > gapLimit) {
                split.push_back(std::move(line));
                line.clear();
            }
            if (span)
                previous = span;
            line.push_back(std::move(w));
        }
        if (!line.empty())
            split.push_back(std::move(line));
    }
    chains = std::move(split);
}

}  // namespace

// One Poppler call's abort state: Poppler asks it through a plain function and a closure. What
// the call took is charged to the page's budget when it ends.
struct Page::Watch {
    const Page& page;
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point deadline;
    bool fired = false;
    bool outOfTime = false;

    explicit Watch(const Page& p)
        : page(p)
        , start(std::chrono::steady_clock::now())
        , deadline(std::chrono::steady_clock::time_point::max())
    {
        const PageLimits& limits = page.m_limits;
        if (limits.timeLimit.count() > 0)
            deadline = start + limits.timeLimit
                - (limits.budgets ? limits.budgets->spent(page.m_index)
                                  : std::chrono::nanoseconds(0));
    }
    ~Watch()
    {
        if (page.m_limits.budgets)
            page.m_limits.budgets->charge(
                page.m_index, std::chrono::steady_clock::now() - start, outOfTime);
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    QVariant closure() { return QVariant::fromValue(reinterpret_cast<quintptr>(this)); }
    static bool ask(const QVariant& closure)
    {
        auto* watch = reinterpret_cast<Watch*>(closure.value<quintptr>());
        if (!watch->fired) {
            if (watch->page.m_limits.stop && watch->page.m_limits.stop())
                watch->fired = true;
            else if (std::chrono::steady_clock::now() >= watch->deadline)
                watch->fired = watch->outOfTime = true;
        }
        return watch->fired;
    }
};

std::chrono::nanoseconds PageBudgets::spent(int index) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_pages.find(index);
    return it == m_pages.end() ? std::chrono::nanoseconds(0) : it->second.spent;
}

bool PageBudgets::exhausted(int index) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_pages.find(index);
    return it != m_pages.end() && it->second.exhausted;
}

void PageBudgets::charge(int index, std::chrono::nanoseconds time, bool exhausted)
{
    std::lock_guard lock(m_mutex);
    Entry& entry = m_pages[index];
    entry.spent += time;
    entry.exhausted = entry.exhausted || exhausted;
}

struct Page::Layout {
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

Page::Page(std::unique_ptr<Poppler::Page> page, int index, Poppler::Document* doc,
    PageNotes notes, PageLimits limits)
    : m_page(std::move(page))
    , m_index(index)
    , m_doc(doc)
    , m_notes(std::move(notes))
    , m_limits(std::move(limits))
    , m_unfinished(m_notes.refused)
{
}
Page::~Page() = default;

QSizeF Page::displaySize() const
{
    return m_page->pageSizeF();
}

QSizeF Page::cropSize() const
{
    const QSizeF s = displaySize();
    const int r = rotation();
    return (r == 90 || r == 270) ? s.transposed() : s;
}

int Page::rotation() const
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

const Page::Layout& Page::layout() const
{
    if (m_layout)
        return *m_layout;
    auto layout = std::make_unique<Layout>();

    if (m_unfinished) {
        m_layout = std::move(layout);
        return *m_layout;
    }
    std::vector<QRectF> drawnByAnnotations;
    const QSizeF size = displaySize();
    for (const QRectF& b : m_notes.annotationText)
        drawnByAnnotations.emplace_back(b.x() * size.width(), b.y() * size.height(),
            b.width() * size.width(), b.height() * size.height());
    auto fromAnnotation = [&](const QRectF& box) {
        const QPointF c = centre(box);
        for (const QRectF& a : drawnByAnnotations)
            if (holds(a, c))
                return true;
        return false;
    };

    Watch watch(*this);
    const std::vector<std::unique_ptr<Poppler::TextBox>> boxes
        = m_page->textList(Poppler::Page::Rotate0, &Watch::ask, watch.closure());
    if (watch.fired) {
        // Part of a page's text would read as the whole of it.
        m_unfinished = true;
        m_layout = std::move(layout);
        return *m_layout;
    }
    std::unordered_map<const Poppler::TextBox*, std::size_t> indexOf;
    std::vector<bool> hasPredecessor(boxes.size(), false);
    for (std::size_t i = 0; i < boxes.size(); ++i)
        indexOf.emplace(boxes[i].get(), i);
    for (const auto& box : boxes)
        if (auto it = indexOf.find(box->nextWord()); box->nextWord() && it != indexOf.end())
            hasPredecessor[it->second] = true;

    auto makeWord = [](const Poppler::TextBox& box) {
        Layout::Word word;
        word.spaceAfter = box.hasSpaceAfter();
        const QString text = box.text();
        const QList<uint> codes = text.toUcs4();
        // One box per code point is the normal case; when the counts disagree (a glyph mapped to
        // several characters) the word is kept or dropped as a whole.
        bool perGlyph = !codes.isEmpty() && box.charBoundingBox(codes.size()).isNull();
        for (qsizetype i = 0; perGlyph && i < codes.size(); ++i)
            perGlyph = !box.charBoundingBox(int(i)).isNull();
        if (perGlyph) {
            for (qsizetype i = 0; i < codes.size(); ++i) {
                const char32_t c = codes[i];
                word.glyphs.push_back({ QString::fromUcs4(&c, 1), box.charBoundingBox(int(i)) });
            }
        } else if (!text.isEmpty()) {
            word.glyphs.push_back({ text, box.boundingBox() });
        }
        return word;
    };

    std::vector<bool> visited(boxes.size(), false);
    auto follow = [&](std::size_t start) {
        std::vector<Layout::Word> chain;
        for (std::size_t i = start; !visited[i];) {
            visited[i] = true;
            if (!fromAnnotation(boxes[i]->boundingBox()))
                chain.push_back(makeWord(*boxes[i]));
            const Poppler::TextBox* next = boxes[i]->nextWord();
            auto it = next ? indexOf.find(next) : indexOf.end();
            if (it == indexOf.end())
                break;
            i = it->second;
        }
        if (!chain.empty())
            layout->chains.push_back(std::move(chain));
    };
    for (std::size_t i = 0; i < boxes.size(); ++i)
        if (!hasPredecessor[i] && !visited[i])
            follow(i);
    for (std::size_t i = 0; i < boxes.size(); ++i)  // links that run in a circle
        if (!visited[i])
            follow(i);
    fitToGlyphs(layout->chains, size,
        [this](const QRectF& area, double scale) { return render(area, scale, true); });
    if (m_unfinished)  // the limits cut the measuring short
        layout->chains.clear();

    m_layout = std::move(layout);
    return *m_layout;
}

std::vector<SelectionLine> Page::lines(const QRectF& area) const
{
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

QString Page::text(const QRectF& area) const
{
    QStringList parts;
    for (const auto& line : lines(area))
        parts.append(line.text);
    return parts.join(QLatin1Char('\n'));
}

QImage Page::render(const QRectF& area, double scale, bool gray) const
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
    Watch watch(*this);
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

QImage Page::renderPixels(const QRect& pixels, double scale, PixelStyle style) const
{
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
    Watch watch(*this);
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

Document::Document(std::unique_ptr<Poppler::Document> doc, QString path, QByteArray data)
    : m_doc(std::move(doc))
    , m_path(std::move(path))
    , m_data(std::move(data))
{
    setLimits({});
}
Document::~Document() = default;

std::unique_ptr<Document> Document::open(const QString& path)
{
    silencePopplerOnce();
    return finishOpen(Poppler::Document::load(path), path, {});
}

std::unique_ptr<Document> Document::openData(const QByteArray& bytes)
{
    silencePopplerOnce();
    return finishOpen(Poppler::Document::loadFromData(bytes), {}, bytes);
}

std::unique_ptr<Document> Document::finishOpen(
    std::unique_ptr<Poppler::Document> doc, QString path, QByteArray data)
{
    if (!doc)
        throw PopplerError(PopplerError::Kind::unreadable, "the file can't be opened as a PDF");
    if (doc->isLocked())
        throw PopplerError(PopplerError::Kind::locked, "the file needs a password");
    prepare(*doc);
    return std::unique_ptr<Document>(new Document(std::move(doc), std::move(path), std::move(data)));
}

void Document::keepFormsAway() const
{
    if (m_checked)
        return;
    m_checked = true;
    // Poppler's own answer costs nothing and builds nothing; the second parser also looks for
    // what Poppler would build a form from without one.
    const bool form = m_doc->formType() != Poppler::Document::NoForm;
    const std::shared_ptr<const Formless> formless
        = m_path.isEmpty() ? formlessData(m_data, form) : formlessFile(m_path, form);
    m_path.clear();
    m_data.clear();
    if (formless->kind == SecondFormless::Result::Kind::untouched)
        return;
    m_refused = true;
    if (formless->kind != SecondFormless::Result::Kind::rewritten)
        return;
    std::unique_ptr<Poppler::Document> again = Poppler::Document::loadFromData(formless->bytes);
    if (!again || again->isLocked() || again->numPages() != m_doc->numPages()
        || again->formType() != Poppler::Document::NoForm)
        return;
    prepare(*again);
    m_doc = std::move(again);
    m_refused = false;
}

void Document::setLimits(PageLimits limits)
{
    if (!limits.budgets)
        limits.budgets = std::make_shared<PageBudgets>();
    m_limits = std::move(limits);
}

int Document::pageCount() const
{
    return m_doc->numPages();
}

std::unique_ptr<Page> Document::page(int index, PageNotes notes) const
{
    if (index < 0 || index >= pageCount())
        return nullptr;
    keepFormsAway();
    std::unique_ptr<Poppler::Page> page = m_doc->page(index);
    if (!page)
        return nullptr;
    // A page whose budget is spent is not asked again.
    notes.refused = notes.refused || m_refused || m_limits.budgets->exhausted(index)
        || (m_limits.timeLimit.count() > 0 && m_limits.budgets->spent(index) >= m_limits.timeLimit);
    return std::unique_ptr<Page>(
        new Page(std::move(page), index, m_doc.get(), std::move(notes), m_limits));
}

}  // namespace qw::poppler
