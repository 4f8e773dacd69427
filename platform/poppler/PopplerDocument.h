// Our layer over Poppler's Qt 6 binding: opening a document, a page's displayed size and
// rotation, the text lines inside a rectangle of the displayed page, and rendering an area.
//
// Coordinates: everything here is in points of the displayed page (the crop box turned clockwise
// by the page's rotation), origin at its top-left corner, y down. Rendering scales points to
// pixels.
//
// Text: a page's text is laid out once (on first use) and kept with the Page. A selection for a
// rectangle keeps each character whose centre lies in the rectangle; a line is a chain of words as
// the layout links them, split where words lie far apart against the glyph size. Where a font's
// character boxes are far thicker than its glyphs, their thickness is measured from the glyphs'
// ink on a rendering instead (one per page, only then). Text inside the page's annotation-text
// areas (PageNotes, from the caller's own reader) is left out, so only the page's own drawing is
// read. Poppler's own form and annotation objects are never asked for: on some files building
// them never ends.
//
// Forms and whole decodings: Poppler builds a file's whole form tree, with no way to stop it, the
// first time it lays out or draws a page with annotations, and it decodes some streams whole
// inside one operation (an image-filtered stream read as content, an image beyond any sheet). So
// before the first page is handed out, a file with a form (or with kids under a page annotation,
// or such a stream, or one the second parser had to repair) is handed to Poppler again as the
// second parser writes it without them (SecondFormless.h); widgets still draw from their
// appearance streams, and a page draws and reads without the streams left out. When the second
// parser can't read the file, it is handed over as it stands only where Poppler reports no form
// and its bytes name nothing of the kind (RawScreen.h); otherwise every page is unfinished from
// the start.
//
// Bounds: each page has one time budget (PageLimits) for all its layouts and renderings together,
// in every Document that shares the limits. A call ends early when the stop probe answers true
// or the page's budget runs out; the page is then unfinished and gives no text and null images
// from then on, and once its budget is spent every later Page for it is unfinished from the
// start. A page the caller's notes refuse is unfinished from the start and is never laid out or
// drawn.
//
// Errors: Document::open throws PopplerError (unreadable or locked); nothing else throws.
// Ownership: the caller owns a Document and the Pages it hands out; a Page reads through its
// Document's data, so use no Page after its Document is gone.
// Thread-safety: a Document and its Pages belong to one thread. Open one Document per thread and
// never hand a Page to another thread. Separate Documents may be used on separate threads.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace Poppler {
class Document;
class Page;
class TextBox;
}  // namespace Poppler

namespace qw::poppler {

class PopplerError : public std::runtime_error {
public:
    enum class Kind {
        unreadable,  // not a PDF we can open
        locked,  // needs a password
    };
    PopplerError(Kind kind, const std::string& what)
        : std::runtime_error(what)
        , m_kind(kind)
    {
    }
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// One line of a text selection: the kept characters of a chain of words, joined with a space
// where the layout saw one, and the union of the kept characters' boxes.
struct SelectionLine {
    QString text;
    QRectF bounds;  // display points, top-left
};

// The time each page has spent in Poppler, by page index. Thread-safe: the Documents of one read
// on several threads share one.
class PageBudgets {
public:
    std::chrono::nanoseconds spent(int index) const;
    // Whether a call on the page was cut short by its budget.
    bool exhausted(int index) const;
    void charge(int index, std::chrono::nanoseconds time, bool exhausted);

private:
    struct Entry {
        std::chrono::nanoseconds spent { 0 };
        bool exhausted = false;
    };
    mutable std::mutex m_mutex;
    std::unordered_map<int, Entry> m_pages;
};

// Bounds on Poppler's work, for every page of a document.
struct PageLimits {
    PageLimits(std::function<bool()> stop = {}, std::chrono::milliseconds timeLimit = {},
        std::shared_ptr<PageBudgets> budgets = {})
        : stop(std::move(stop))
        , timeLimit(timeLimit)
        , budgets(std::move(budgets))
    {
    }

    std::function<bool()> stop;  // asked while Poppler works; may be empty
    // Each page's budget for all its layouts and renderings together; 0: none.
    std::chrono::milliseconds timeLimit;
    // What the pages have spent; copies of these limits share it. Document::setLimits makes a
    // fresh one when none is given.
    std::shared_ptr<PageBudgets> budgets;
};

// Why a page gives no text and no images.
enum class Unread {
    none,
    refused,  // the caller's notes refuse it
    unchecked,  // the file could not be checked for what Poppler would never finish
    outOfTime,  // its budget ran out
    outOfMemory,  // it needed more memory than a page may use
    crashed,  // the worker drawing it died
    stopped,  // the stop probe ended a call
};

// What the caller's own reader knows of a page.
struct PageNotes {
    // Where visible annotations draw text of their own (comments, stamps, form fields), as
    // fractions of the displayed page, origin top-left.
    std::vector<QRectF> annotationText;
    // Poppler would never finish this page: it is neither laid out nor drawn.
    bool refused = false;
};

class Page {
public:
    ~Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // The crop box as displayed (width and height swapped at 90 and 270 degrees).
    QSizeF displaySize() const;
    // The crop box as stored, before turning.
    QSizeF cropSize() const;
    // Clockwise rotation: 0, 90, 180 or 270.
    int rotation() const;

    // The lines of the selection for `area`, in the layout's order; lines with no kept character
    // are left out. An empty list when the page has no text there.
    std::vector<SelectionLine> lines(const QRectF& area) const;
    // The selection's text for `area`: its lines joined by line feeds.
    QString text(const QRectF& area) const;

    // `area` rendered at `scale` pixels per point (an empty area renders the whole page), with
    // annotations hidden. Gray gives Format_Grayscale8. A null image when rendering fails.
    QImage render(const QRectF& area, double scale, bool gray) const;

    // Whether the page was refused, or a layout or rendering was cut short by the limits.
    bool unfinished() const { return m_unread != Unread::none; }
    // Why it is unfinished; none while it is not.
    Unread unread() const { return m_unread; }

    // How renderPixels draws.
    struct PixelStyle {
        bool transparent = false;  // no paper: undrawn pixels keep alpha 0
        bool unrotated = false;  // the page's own space, its /Rotate not applied
    };
    // The pixels `pixels` of the page rendered at `scale` pixels per point, in 32-bit ARGB;
    // origin at the top-left of the displayed (or, unrotated, the unturned) crop box. Null when
    // rendering fails or the area is empty.
    QImage renderPixels(const QRect& pixels, double scale, PixelStyle style) const;

private:
    friend class Document;
    Page(std::unique_ptr<Poppler::Page> page, int index, Poppler::Document* doc, PageNotes notes,
        PageLimits limits, Unread unread);
    struct Layout;
    const Layout& layout() const;
    struct Watch;

    std::unique_ptr<Poppler::Page> m_page;
    int m_index = 0;
    Poppler::Document* m_doc = nullptr;  // for render hints; outlives the page
    PageNotes m_notes;
    PageLimits m_limits;
    mutable Unread m_unread = Unread::none;
    mutable std::unique_ptr<Layout> m_layout;
};

class Document {
public:
    // Opens a PDF file. Throws PopplerError: unreadable when it can't be opened as a PDF, locked
    // when it needs a password.
    static std::unique_ptr<Document> open(const QString& path);
    // The same for bytes in memory; the document keeps its own copy.
    static std::unique_ptr<Document> openData(const QByteArray& bytes);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    int pageCount() const;
    // A page of this document (index from 0) with what the caller knows of it; nullptr when out
    // of range or unreadable.
    std::unique_ptr<Page> page(int index, PageNotes notes = {}) const;
    // How many streams the copy Poppler reads leaves out (known once a page has been handed out).
    int leftOut() const { return m_leftOut; }

    // Limits for the pages handed out from now on.
    void setLimits(PageLimits limits);

private:
    Document(std::unique_ptr<Poppler::Document> doc, QString path, QByteArray data);
    static std::unique_ptr<Document> finishOpen(
        std::unique_ptr<Poppler::Document> doc, QString path, QByteArray data);
    void keepFormsAway() const;

    mutable std::unique_ptr<Poppler::Document> m_doc;
    PageLimits m_limits;
    // The original, until keepFormsAway has run.
    mutable QString m_path;
    mutable QByteArray m_data;
    mutable bool m_checked = false;
    mutable bool m_refused = false;  // no page can be handed to Poppler safely
    mutable int m_leftOut = 0;
};

}  // namespace qw::poppler
