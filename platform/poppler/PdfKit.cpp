/*
 * Opens PDFs through Poppler and turns their pages into lines of selectable text and into images.
 * Opening only loads the document; the first request for a page runs a second parser over the same
 * file or bytes, which may replace the Poppler document with a rewritten copy or leave its pages
 * refused. Each text or drawing call runs under a watch that Poppler polls, and the time it took
 * is charged to a budget shared by the pages of that index. A call cut short marks its page
 * unfinished, and from then on the page draws nothing and starts no new text read.
 */
#include "platform/poppler/PdfKit.h"

#include "platform/qpdf/SecondFormless.h"

#include <poppler/qt6/poppler-qt6.h>

#include <QFile>
#include <QVariant>

#include <cmath>
#include <deque>
#include <mutex>
#include <tuple>
#include <unordered_map>

#include <sys/stat.h>

namespace qw::pdfkit {

namespace {

void silence(const QString&, const QVariant&) { }

// Hints belong to one Poppler document, so the rewritten copy made in keepFormsAway needs them set
// again.
void prepare(Poppler::Document& doc)
{
    doc.setRenderHint(Poppler::Document::Antialiasing);
    doc.setRenderHint(Poppler::Document::TextAntialiasing);
    doc.setRenderHint(Poppler::Document::HideAnnotations);
}

// Poppler prints every complaint about a damaged file; the callers report failures themselves.
void silencePopplerOnce()
{
    // The handler is global to Poppler while files may be opened on several threads, so it is
    // installed exactly once.
    static std::once_flag once;
    std::call_once(once, [] { Poppler::setDebugErrorFunction(silence, QVariant()); });
}

struct Formless {
    SecondFormless::Result::Kind kind;
    QByteArray bytes;  // the copy Poppler reads instead, when rewritten
};

std::shared_ptr<const Formless> formlessData(const QByteArray& data, bool form)
{
    SecondFormless::Result r
        = SecondFormless::fromData(data.constData(), std::size_t(data.size()), form);
    // QByteArray copies the bytes here, so the shared result outlives the local r.
    return std::make_shared<const Formless>(
        Formless { r.kind, QByteArray(r.bytes.data(), qsizetype(r.bytes.size())) });
}

// A read opens the same file once per thread: the verdict on the last few files is kept, by
// the file's identity, so the second parser reads each file once.
std::shared_ptr<const Formless> formlessFile(const QString& path, bool form)
{
    using Key = std::tuple<std::string, bool, dev_t, ino_t, off_t, std::int64_t, long>;
    static std::mutex mutex;
    // Newest at the back. A hit does not move its entry, so the one dropped is the oldest added,
    // not the least recently used: after files A, B and C, A is gone even if it was just asked
    // for.
    static std::deque<std::pair<Key, std::shared_ptr<const Formless>>> kept;
    constexpr std::size_t kKept = 2;

    const std::string name = QFile::encodeName(path).toStdString();
    struct stat st {};
    // Taken before the file is read: if the file is replaced in between, the verdict is filed
    // under the old identity and a later open with the new one misses. When stat fails the key
    // holds zeros that identify nothing, so the store is neither searched nor filled.
    const bool known = ::stat(name.c_str(), &st) == 0;
    const Key key { name, form, st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec,
        st.st_mtim.tv_nsec };
    if (known) {
        std::lock_guard lock(mutex);
        for (const auto& [k, v] : kept)
            if (k == key)
                return v;
    }
    // Parsed without the lock, so a slow file does not hold up other threads. Two threads that
    // miss together both parse and both add an entry, and a later search returns the first match.
    SecondFormless::Result r = SecondFormless::fromFile(name, form);
    auto made = std::make_shared<const Formless>(
        Formless { r.kind, QByteArray(r.bytes.data(), qsizetype(r.bytes.size())) });
    if (known) {
        std::lock_guard lock(mutex);
        kept.emplace_back(key, made);
        if (kept.size() > kKept)
            kept.pop_front();
    }
    return made;
}

// A glyph or word is judged by its middle point, so one that straddles an area's edge is either in
// or out as a whole.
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

}  // namespace

// One Poppler call's abort state: Poppler asks it through a plain function and a closure. What
// the call took is charged to the page's budget when it ends.
struct Page::Watch {
    const Page& page;
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point deadline;
    bool fired = false;
    bool outOfTime = false;

    // The deadline is what remains of the page's allowance: with a limit of 2000 ms and 1500 ms
    // already spent, it falls 500 ms after the start. With more spent than allowed it lies in the
    // past and the first poll fires. A limit of zero leaves the deadline at max, so only the stop
    // probe can end the call.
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
    // Runs on every way out of the calling method, so finished, stopped and timed-out calls are
    // charged alike. Only a timeout marks the page exhausted; a stop by the caller costs just the
    // time it took.
    ~Watch()
    {
        if (page.m_limits.budgets)
            page.m_limits.budgets->charge(
                page.m_index, std::chrono::steady_clock::now() - start, outOfTime);
    }
    // The closure carries this object's address and the destructor charges the budget, so a copy
    // would charge the same call twice.
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    QVariant closure() { return QVariant::fromValue(reinterpret_cast<quintptr>(this)); }
    // Returning true asks Poppler to abort. The answer sticks once given, so the stop probe is not
    // asked again. The probe comes before the clock: a call that is both stopped and late counts
    // as stopped, and the page is not marked exhausted.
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

// A page that was never charged has spent nothing; looking it up adds no entry.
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

// Time adds up over calls and the exhausted mark is never taken back here, so a later call that
// ends in time does not clear it.
void PageBudgets::charge(int index, std::chrono::nanoseconds time, bool exhausted)
{
    std::lock_guard lock(m_mutex);
    Entry& entry = m_pages[index];
    entry.spent += time;
    entry.exhausted = entry.exhausted || exhausted;
}

// The page's text regrouped for selection, built once by layout() and reused by each call to
// lines().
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

// A refused page starts out unfinished, which gives it empty text and null images without asking
// Poppler.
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

// The size before the page's turn: a page shown as 792 x 612 with a rotation of 90 or 270 gives
// 612 x 792.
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

// The cached layout is looked at before m_unfinished, so text read in full stays available after a
// later drawing is cut short. An unfinished page caches an empty layout instead.
const Page::Layout& Page::layout() const
{
    if (m_layout)
        return *m_layout;
    auto layout = std::make_unique<Layout>();

    if (m_unfinished) {
        m_layout = std::move(layout);
        return *m_layout;
    }
    // The notes give areas as fractions of the displayed page, scaled here to the units of the
    // text boxes: an x of 0.5 on a page 612 wide becomes 306.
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
    // Maps each box back to its index so that nextWord links can be followed by position; a link
    // to a box outside the list ends the chain.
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
        // Two code points with one box fail here, as box 1 is null; the check above catches the
        // reverse, a box beyond the last code point. Either way the word becomes a single glyph
        // with the word's own box.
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
    // Walks the links from one box and marks each as visited, so a circle ends and a word reached
    // from two chains goes to the first. Words drawn by annotations are left out, but the walk
    // goes on through them and the rest of the line stays together.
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
    // Line heads go first. If box 2 links to box 0, starting at box 0 would split that line in
    // two.
    for (std::size_t i = 0; i < boxes.size(); ++i)
        if (!hasPredecessor[i] && !visited[i])
            follow(i);
    for (std::size_t i = 0; i < boxes.size(); ++i)  // links that run in a circle
        if (!visited[i])
            follow(i);

    m_layout = std::move(layout);
    return *m_layout;
}

// Gives one entry for each chain with at least one glyph centred in the area, in the order of the
// chains. The area may have negative width or height, as it is normalized first.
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
                // A space is written only when another kept glyph follows, so a line neither
                // starts nor ends with one added here. With words "ab" and "cd", a space between
                // them and an area holding just b and d, the result is "b d". Words skipped in
                // between still leave a single space.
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

// Draws at scale pixels per point, so a scale of 2 means 144 dpi. The image is null when the page
// is unfinished, the call is cut short or Poppler fails.
QImage Page::render(const QRectF& area, double scale, bool gray) const
{
    if (m_unfinished)
        return {};
    const double dpi = 72.0 * scale;
    // An area without positive width and height leaves these at -1, which Poppler takes as the
    // whole page.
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
        // A partly drawn image is thrown away, and the page is not tried again.
        m_unfinished = true;
        return {};
    }
    if (image.isNull() || !gray)
        return image;
    return image.convertToFormat(QImage::Format_Grayscale8);
}

QImage Page::renderPixels(const QRect& pixels, double scale, PixelStyle style) const
{
    // Written as !(scale > 0) so that NaN is turned away along with zero and negative scales.
    if (pixels.isEmpty() || !(scale > 0) || m_unfinished)
        return {};
    const double dpi = 72.0 * scale;
    Poppler::Page::Rotation rotate = Poppler::Page::Rotate0;
    if (style.unrotated) {
        // The rotate argument adds to the page's own turn; this one cancels it.
        switch (m_page->orientation()) {
        case Poppler::Page::Landscape:
            // A page turned by 90 gets 270 more, a full circle, and so comes out upright in its
            // own coordinates.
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
    // The paper hint belongs to the document and would carry over into drawings of its other
    // pages, so the old value is put back right after the call, before any return.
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
    // Gives m_limits a budgets object from the start, which page() uses without checking for null.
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

// Throws PdfKitError for a document Poppler could not load or one that is locked, so a Document
// always holds a loaded, unlocked one.
std::unique_ptr<Document> Document::finishOpen(
    std::unique_ptr<Poppler::Document> doc, QString path, QByteArray data)
{
    if (!doc)
        throw PdfKitError(PdfKitError::Kind::unreadable, "the file can't be opened as a PDF");
    if (doc->isLocked())
        throw PdfKitError(PdfKitError::Kind::locked, "the file needs a password");
    prepare(*doc);
    return std::unique_ptr<Document>(new Document(std::move(doc), std::move(path), std::move(data)));
}

// Settles once whether pages may be handed out, and is const although it may replace m_doc. It has
// to run before the first Poppler page is made, since a page made earlier would belong to the
// document being replaced.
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
    // The source was needed for this single check, so held bytes can be released now.
    m_path.clear();
    m_data.clear();
    if (formless->kind == SecondFormless::Result::Kind::untouched)
        return;
    // Refused until proven otherwise: each early return below leaves it so. The rewritten copy is
    // taken only if it loads, is not locked, has the same number of pages and no longer reports a
    // form.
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

// Pages made earlier keep the limits they were given. A caller that passes its own budgets can
// share spent time between documents; without them a new, empty set is started.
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

// Gives nullptr for an index out of range or a page Poppler can't make. A refused page is still
// returned: its size and rotation work, but its text is empty and its images are null.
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
    // The page holds a plain pointer to the Poppler document, which renderPixels uses, so this
    // Document must outlive it. The copied limits share one budgets object, so asking for the same
    // index again does not give it fresh time.
    return std::unique_ptr<Page>(
        new Page(std::move(page), index, m_doc.get(), std::move(notes), m_limits));
}

}  // namespace qw::pdfkit
