// Our layer over Poppler's Qt 6 binding: opening a document, a page's displayed size and
// rotation, the text lines inside a rectangle of the displayed page, and rendering an area.
//
// Poppler never runs in this process: a Document starts a page worker (PageWorker.h) that opens
// the file and does every layout and drawing, and this side asks it and waits. Some of Poppler's
// work can't be stopped from inside (decoders that size their buffers from numbers in the data,
// drawing loops that never return to their abort callback), so the worker is ended at once when
// the stop probe answers true, the page's budget runs out, or it holds more memory than a page
// may use; it costs only that page, and the next call starts a fresh worker.
//
// Coordinates: everything here is in points of the displayed page (the crop box turned clockwise
// by the page's rotation), origin at its top-left corner, y down. Rendering scales points to
// pixels.
//
// Text: a page's text is laid out once (on first use) and kept with the page in the worker. A
// selection for a rectangle keeps each character whose centre lies in the rectangle; a line is a
// chain of words as the layout links them, split where words lie far apart against the glyph
// size. Where a font's character boxes are far thicker than its glyphs, their thickness is
// measured from the glyphs' ink on a rendering instead (one per page, only then). Text inside
// the page's annotation-text areas (PageNotes, from the caller's own reader) is left out, so only
// the page's own drawing is read. Poppler's own form and annotation objects are never asked for:
// on some files building them never ends.
//
// Forms and whole decodings: Poppler builds a file's whole form tree, with no way to stop it, the
// first time it lays out or draws a page with annotations, and it decodes some streams whole
// inside one operation (an image-filtered stream read as content, an image beyond any sheet). So
// before the first page is handed out, a file with a form (or with kids under a page annotation,
// or such a stream, or one the second parser had to repair) is handed to Poppler again as the
// second parser writes it without them (SecondFormless.h), into a private file the page workers
// open by name (SecondWorker::Copy, kept while a Document or the kept verdict uses it); widgets
// still draw from their appearance streams, and a page draws and reads without the streams left
// out. When the second parser can't read the file, it is handed over as it stands only where
// Poppler reports no form and its bytes name nothing of the kind (qpdf/RawScreen.h, looked at in
// the second parser's worker and kept with its verdict); otherwise every page is unfinished from
// the start.
//
// Bounds: each layout or rendering of a page may take the page's budget (PageLimits) of its
// worker's processor time, no more (the clock only guards against a worker that waits). A
// call ends early when the stop probe answers true, the budget runs out, the worker holds too
// much memory, or it dies; the page is then unfinished and gives no text and null images from
// then on. A page that ran out of time or memory, or whose worker died twice, is marked in the
// budgets shared by every Document with the same limits (PageBudgets), and every later Page for
// it is unfinished from the start. A page the caller's notes refuse is unfinished from the start
// and is never laid out or drawn.
//
// Errors: Document::open throws PopplerError (unreadable, locked, or its worker's time or memory
// ran out), and qw::Cancelled when the stop probe answers true while it opens; nothing else
// throws.
// Ownership: the caller owns a Document and the Pages it hands out; a Page reads through its
// Document's worker, so use no Page after its Document is gone.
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
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace qw::SecondWorker {
class Copy;
}

namespace qw::poppler {

class PageWorker;
class Document;
struct Formless;

class PopplerError : public std::runtime_error {
public:
    enum class Kind {
        unreadable,  // not a PDF we can open
        locked,  // needs a password
        outOfTime,  // opening it took longer than its time
        outOfMemory,  // opening it needed more memory than allowed
    };
    PopplerError(Kind kind, const std::string& what, bool workerDied = false)
        : std::runtime_error(what)
        , m_kind(kind)
        , m_workerDied(workerDied)
    {
    }
    Kind kind() const { return m_kind; }
    // Whether the worker died while it opened the file (not a file refused, nor one that ran out
    // of time or memory): another worker may open it.
    bool workerDied() const { return m_workerDied; }

private:
    Kind m_kind;
    bool m_workerDied = false;
};

// One line of a text selection: the kept characters of a chain of words, joined with a space
// where the layout saw one, and the union of the kept characters' boxes.
struct SelectionLine {
    QString text;
    QRectF bounds;  // display points, top-left
};

// Why a page gives no text and no images.
enum class Unread {
    none,
    refused,  // the caller's notes refuse it
    unchecked,  // the second parser found the file damaged, so it could not be checked for what
                // Poppler would never finish
    outOfTime,  // its budget ran out
    outOfMemory,  // it needed more memory than a page may use
    crashed,  // the worker drawing it died
    stopped,  // the stop probe ended a call
    // The file could not be checked for what Poppler would never finish because the check's
    // worker ran past the file's time or its memory, or died: a limit or a failure, not damage.
    uncheckedOutOfTime,
    uncheckedOutOfMemory,
    uncheckedCrashed,
    recognitionCrashed,  // the text recognition's worker died on it
    unmade,  // Poppler refused to make the page (it gives no page for it)
    // The file needed the second parser's copy, which couldn't be written: no room, no
    // permission, or another error of the system's.
    uncheckedNoRoom,
    uncheckedNotAllowed,
    uncheckedNotWritten,
};

// How work on each page has ended, by page index: what one look at a page tells the next. A page
// is marked once a call on it ran past its budget or past its memory, or its worker died twice
// (once may be a worker ended from outside): nothing more is asked of it until the set is read
// again with fresh budgets. Work that finished, or that the stop probe ended, costs the page
// nothing later. Thread-safe: the Documents of one read on several threads share one.
class PageBudgets {
public:
    // Why the page is marked; none while it isn't.
    Unread marked(int index) const;
    // Records how a call on the page ended (none and stopped change nothing).
    void record(int index, Unread end);

private:
    struct Entry {
        Unread marked = Unread::none;
        int crashes = 0;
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
    // The processor time one layout or rendering of a page may take in its worker; 0: no bound.
    std::chrono::milliseconds timeLimit;
    // The pages marked so far; copies of these limits share it. Document::setLimits makes a
    // fresh one when none is given.
    std::shared_ptr<PageBudgets> budgets;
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
    Page(const Document* document, int index, PageNotes notes, PageLimits limits);
    // Runs one request on the page in the worker and gives its reply; empty, with the page
    // unfinished, when the call ended any other way.
    std::optional<QByteArray> ask(
        const std::function<QByteArray(qint32 handle, qint64 timeLeft)>& request) const;

    const Document* m_document;
    int m_index = 0;
    // From the worker, when the page is first known to it.
    mutable QSizeF m_displaySize;
    mutable int m_rotation = 0;
    PageNotes m_notes;
    PageLimits m_limits;
    mutable Unread m_unread = Unread::none;
    // The page's handle in the worker, and which of the document's workers it belongs to.
    mutable qint32 m_handle = -1;
    mutable int m_generation = -1;
};

class Document {
public:
    // Opens a PDF file and counts its pages, the second parser's look at it included. Throws
    // PopplerError: unreadable when it can't be opened as a PDF (or the worker can't be
    // started, or dies opening it), locked when it needs a password, outOfTime or outOfMemory
    // when its worker ran past kOpenTimeLimit or its memory while opening; Cancelled
    // when `limits`' stop probe answers true meanwhile. The limits apply to the pages as with
    // setLimits.
    static std::unique_ptr<Document> open(const QString& path, PageLimits limits = {});
    // The same for bytes in memory; the document keeps its own copy.
    static std::unique_ptr<Document> openData(const QByteArray& bytes, PageLimits limits = {});
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // The processor time opening a file may take, in the worker.
    static constexpr std::chrono::milliseconds kOpenTimeLimit { 30'000 };
    // The processor time the second parser's look at a file may take: kOpenTimeLimit, or less
    // where a test of how a look ends sets it (never more). Any thread.
    static std::chrono::milliseconds lookTime();
    static void setLookTime(std::chrono::milliseconds time);

    // The pages the file's page tree holds, as the second parser's walk of it finds them,
    // whatever its /Count claims; where the second parser can't walk it, the pages Poppler makes
    // and the first one it refuses (the first page alone where making them ran past a worker's
    // bounds). A page Poppler refuses is a page (unmade when asked for).
    int pageCount() const;
    // A page of this document (index from 0) with what the caller knows of it; nullptr when out
    // of range, when the file no longer opens as it did, or when stopped. A page marked in the
    // budgets, one Poppler won't make, or one whose worker ran out of time or memory or died
    // while getting it, is unfinished from the start, and its size may be unknown (empty).
    std::unique_ptr<Page> page(int index, PageNotes notes = {}) const;
    // How many streams the copy Poppler reads leaves out (known once a page has been handed out).
    int leftOut() const { return m_leftOut; }

    // Limits for the pages handed out from now on.
    void setLimits(PageLimits limits);

    // Lets go of what is kept of the file at `path` for later openings: the second parser's
    // verdict and the form-less copy with it, which goes once no Document uses it. For a set
    // that is closed. Any thread.
    static void forget(const QString& path);

private:
    friend class Page;
    Document(QString path, QByteArray data, PageLimits limits);
    // Loads the file in a first worker and counts its pages; throws as open() says.
    void finishOpen() const;
    // Throws as open() says for how loading or counting ended (`none` included: no reply).
    [[noreturn]] void failOpen(Unread why) const;
    // A live worker with the file loaded in its current form (starting one when there is
    // none); none when ready, else why not (unchecked: the file needs a password).
    // `budget`: the processor time the worker may spend (nanoseconds::max(): no bound).
    Unread load(const std::function<bool()>& stop, std::chrono::nanoseconds budget) const;
    // `page` known to the document's live worker; none when it is, else why not. Opening the
    // file in a fresh worker and finding the page share `budget`.
    Unread attach(const Page& page, std::chrono::nanoseconds budget) const;
    // The worker's reply to `request`, starting none; empty with why not.
    std::optional<QByteArray> call(const QByteArray& request, const std::function<bool()>& stop,
        std::chrono::nanoseconds budget, Unread& why) const;
    // Hands Poppler the second parser's form-less copy where its verdict says it must.
    void keepFormsAway() const;

    mutable std::unique_ptr<PageWorker> m_worker;
    mutable int m_generation = 0;  // counts the workers started
    mutable qint32 m_nextHandle = 0;
    PageLimits m_limits;
    // What a worker loads: the file at m_path, or m_data when the path is empty.
    mutable QString m_path;
    mutable QByteArray m_data;
    // The second parser's form-less copy m_path names, when it does: kept while this uses it.
    mutable std::shared_ptr<const SecondWorker::Copy> m_copy;
    // The pages Poppler says the file claims, known once the first worker has opened it (a later
    // worker must find the same), and the document's count.
    mutable int m_claimed = -1;
    mutable int m_pageCount = -1;
    // The second parser's verdict on the file, from the look made at the open.
    mutable std::shared_ptr<const Formless> m_formless;
    mutable bool m_form = false;  // Poppler reports a form in what the last worker loaded
    mutable bool m_checked = false;
    mutable bool m_refused = false;  // no page can be handed to Poppler safely
    mutable Unread m_refusedWhy = Unread::unchecked;  // what each page says while m_refused
    mutable int m_leftOut = 0;
    mutable bool m_workerDied = false;  // the last call's worker died
    // The processor time the document's workers have spent on its calls: a look's share is
    // what it adds.
    mutable std::chrono::nanoseconds m_work { 0 };
};

}  // namespace qw::poppler
