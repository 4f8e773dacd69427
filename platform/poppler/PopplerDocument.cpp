#include "platform/poppler/PopplerDocument.h"

#include "platform/base/Cancelled.h"
#include "platform/files/FileIdentity.h"
#include "platform/poppler/PageProtocol.h"
#include "platform/poppler/PageWorker.h"
#include "platform/qpdf/SecondWorker.h"

#include <QDataStream>
#include <QIODevice>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace qw::poppler {

// The second parser's verdict on a file, as kept for later openings.
struct Formless {
    SecondFormless::Result::Kind kind;
    std::shared_ptr<const SecondWorker::Copy> copy;  // the file Poppler reads instead, when rewritten
    int leftOut = 0;
    int pages = -1;  // the leaves of its page tree, as the parser walked them; -1: not walked
    SecondWorker::End end = SecondWorker::End::replied;  // how the look ended
    // The look was ended by the clock's guard or the room all workers share: nothing of the file.
    bool outside = false;
    // The second parser can't read the file, Poppler reports no form in it, and its bytes name
    // nothing of the kind (RawScreen.h): it goes to Poppler as it stands.
    bool asItStands = false;
};

namespace {


using worker::kNoBound;
using worker::ProcessorTime;

// How much processor time past a page's budget its worker is given to answer by itself (its own
// deadline cut the call short) before it is ended: an answer keeps the worker for the next page.
constexpr std::chrono::milliseconds kGrace { 250 };

// What is left of `budget` once `spent` of it is gone; kNoBound stays.
ProcessorTime left(ProcessorTime budget, ProcessorTime spent)
{
    return budget == kNoBound ? budget : budget - spent;
}

// The second parser's verdict, from its worker, with the raw look `screen` at a file it can't
// read where Poppler reports no form; none when either was stopped. A worker that was ended or
// failed leaves the file as one the second parser can't read.
std::shared_ptr<const Formless> formless(const SecondWorker::Formless& r, bool form,
    const std::function<SecondWorker::Screened()>& screen)
{
    if (r.end == SecondWorker::End::stopped)
        return nullptr;
    Formless made { r.kind, r.copy, r.leftOut, r.pages, r.end, r.outside };
    if (r.kind == SecondFormless::Result::Kind::unreadable && !form) {
        const SecondWorker::Screened screened = screen();
        if (screened.end == SecondWorker::End::stopped)
            return nullptr;
        made.asItStands = screened.safe;
        // A raw look cut short is no answer either: the pages say why.
        if (made.end == SecondWorker::End::replied)
            made.end = screened.end;
        made.outside = made.outside || screened.outside;
    }
    return std::make_shared<const Formless>(std::move(made));
}

// What the pages of a file that could not be checked say: damage only where the second parser
// answered that it can't read the file.
constexpr worker::Ends<Unread> uncheckedWhy {
    .replied = Unread::unchecked,
    .stopped = Unread::unchecked,
    .outOfTime = Unread::uncheckedOutOfTime,
    .outOfMemory = Unread::uncheckedOutOfMemory,
    .crashed = Unread::uncheckedCrashed,
};

// Whether a verdict is the file's own: an answer, or a look ended at the file's own bounds.
bool theFiles(const Formless& made)
{
    using End = SecondWorker::End;
    if (made.outside || made.kind >= SecondFormless::Result::Kind::noRoom)
        return false;
    return made.end == End::replied || made.end == End::outOfTime || made.end == End::outOfMemory;
}

std::shared_ptr<const Formless> formlessData(
    const QByteArray& data, bool form, const std::function<bool()>& stop)
{
    const std::chrono::milliseconds budget = Document::lookTime();
    return formless(SecondWorker::formlessData(data, form, stop, budget), form,
        [&] { return SecondWorker::rawScreenData(data, stop, budget); });
}

std::atomic<std::chrono::milliseconds::rep> g_lookTime { Document::kOpenTimeLimit.count() };

// The verdicts kept on files, by name, form and identity (formlessFile); Document::forget lets
// a file's go.
struct Key {
    std::string name;
    bool form;
    files::FileIdentity identity;
    bool operator==(const Key&) const = default;
};
std::mutex mutex;
std::deque<std::pair<Key, std::shared_ptr<const Formless>>> kept;

// A read opens the same file once per thread: the verdict on the last few files is kept, by
// the file's identity, so the second parser reads each file once. While one thread has the
// file in a worker, the others wait for how that look ends (asking their stop probe) rather than
// start workers of their own. A look that ended at the file's own bounds (the processor time or
// the memory its worker spent) is kept as an answer is, and told the same way each time: the
// same file ends there again. A look ended by the clock's guard, by the room all workers share
// or by a death (which may come from outside), or a copy that couldn't be written, is tried
// again the next time the file is looked at, and a stopped one by whoever waits.
std::shared_ptr<const Formless> formlessFile(
    const QString& path, bool form, const std::function<bool()>& stop)
{
    struct Look {
        Key key;
        bool done = false;
        std::shared_ptr<const Formless> made;  // once done; none when stopped
    };
    static std::condition_variable settled;
    static std::vector<std::shared_ptr<Look>> looking;
    constexpr std::size_t kKept = 2;

    const std::string name = QFile::encodeName(path).toStdString();
    const auto lookNow = [&] {
        const std::chrono::milliseconds budget = Document::lookTime();
        return formless(SecondWorker::formlessFile(name, form, stop, budget), form,
            [&] { return SecondWorker::rawScreenFile(name, stop, budget); });
    };
    std::optional<Key> key;
    try {
        key = Key { name, form, files::fileIdentity(name) };
    } catch (const std::filesystem::filesystem_error&) {
        // Not looked at: judged afresh, and not kept.
    }
    if (!key)
        return lookNow();
    std::shared_ptr<Look> look;
    {
        std::unique_lock lock(mutex);
        for (;;) {
            for (const auto& [k, v] : kept)
                if (k == *key)
                    return v;
            const auto other = std::find_if(looking.begin(), looking.end(),
                [&](const std::shared_ptr<Look>& l) { return l->key == *key; });
            if (other == looking.end())
                break;
            const std::shared_ptr<Look> theirs = *other;
            while (!theirs->done) {
                if (stop && stop())
                    return nullptr;
                settled.wait_for(lock, worker::WorkerProcess::kTick);
            }
            if (theirs->made)
                return theirs->made;
        }
        look = std::make_shared<Look>(Look { *key, false, nullptr });
        looking.push_back(look);
    }
    // Whatever happens here, the others stop waiting for this thread.
    const auto settle = [&](const std::shared_ptr<const Formless>& made) {
        {
            std::lock_guard lock(mutex);
            looking.erase(std::find(looking.begin(), looking.end(), look));
            look->made = made;
            look->done = true;
            if (made && theFiles(*made)) {
                kept.emplace_back(*key, made);
                if (kept.size() > kKept)
                    kept.pop_front();
            }
        }
        settled.notify_all();
    };
    std::shared_ptr<const Formless> made;
    try {
        made = lookNow();
    } catch (...) {
        settle(nullptr);
        throw;
    }
    settle(made);
    return made;
}

// How a page worker's call ended, as a page's.
constexpr worker::Ends<Unread> unreadOf {
    .replied = Unread::none,
    .stopped = Unread::stopped,
    .outOfTime = Unread::outOfTime,
    .outOfMemory = Unread::outOfMemory,
    .crashed = Unread::crashed,
};

using protocol::message;

// The worker's answer to an open: status, page count, whether Poppler reports a form.
struct Opened {
    protocol::OpenStatus status = protocol::OpenStatus::unreadable;
    int pageCount = 0;
    bool form = false;
};

std::optional<Opened> openedFrom(const QByteArray& reply)
{
    QDataStream in(reply);
    protocol::prepared(in);
    quint8 status = 0;
    qint32 count = 0;
    bool form = false;
    in >> status >> count >> form;
    if (in.status() != QDataStream::Ok || status > quint8(protocol::OpenStatus::locked) || count < 0)
        return std::nullopt;
    return Opened { protocol::OpenStatus(status), count, form };
}

QByteArray openRequest(const QString& path, const QByteArray& data)
{
    return message([&](QDataStream& out) {
        if (path.isEmpty())
            out << quint8(protocol::Op::openData) << data;
        else
            out << quint8(protocol::Op::openFile) << path;
    });
}

}  // namespace

Unread PageBudgets::marked(int index) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_pages.find(index);
    return it == m_pages.end() ? Unread::none : it->second.marked;
}

void PageBudgets::record(int index, Unread end)
{
    if (end == Unread::none || end == Unread::stopped || end == Unread::refused
        || end == Unread::unchecked || end == Unread::uncheckedOutOfTime
        || end == Unread::uncheckedOutOfMemory || end == Unread::uncheckedCrashed
        || end == Unread::uncheckedNoRoom || end == Unread::uncheckedNotAllowed
        || end == Unread::uncheckedNotWritten)
        return;
    std::lock_guard lock(m_mutex);
    Entry& entry = m_pages[index];
    if (entry.marked != Unread::none)
        return;
    if ((end == Unread::crashed || end == Unread::recognitionCrashed) && ++entry.crashes < 2)
        return;
    entry.marked = end;
}

Page::Page(const Document* document, int index, PageNotes notes, PageLimits limits)
    : m_document(document)
    , m_index(index)
    , m_notes(std::move(notes))
    , m_limits(std::move(limits))
{
}

Page::~Page()
{
    if (m_handle >= 0 && m_generation == m_document->m_generation && m_document->m_worker)
        m_document->m_worker->post(
            message([&](QDataStream& out) { out << quint8(protocol::Op::close) << m_handle; }));
}

QSizeF Page::displaySize() const
{
    return m_displaySize;
}

QSizeF Page::cropSize() const
{
    const QSizeF s = displaySize();
    const int r = rotation();
    return (r == 90 || r == 270) ? s.transposed() : s;
}

int Page::rotation() const
{
    return m_rotation;
}

std::optional<QByteArray> Page::ask(
    const std::function<QByteArray(qint32 handle, qint64 timeLeft)>& request) const
{
    if (unfinished())
        return std::nullopt;
    // Another look at the page, here or in another document, may have marked it meanwhile.
    if (const Unread marked = m_limits.budgets ? m_limits.budgets->marked(m_index) : Unread::none;
        marked != Unread::none) {
        m_unread = marked;
        return std::nullopt;
    }
    const auto finish = [&](Unread why) -> std::optional<QByteArray> {
        m_unread = why;
        if (m_limits.budgets)
            m_limits.budgets->record(m_index, why);
        return std::nullopt;
    };
    // The look's budget is the processor time the document's workers spend on it, a fresh
    // worker's opening of the file included. The worker gives up by itself once its share is
    // spent; it is ended only when it doesn't.
    const ProcessorTime budget = m_limits.timeLimit.count() > 0 ? m_limits.timeLimit : kNoBound;
    const auto grace = [](ProcessorTime share) { return share == kNoBound ? share : share + kGrace; };
    const ProcessorTime before = m_document->m_work;
    if (const Unread why = m_document->attach(*this, grace(budget)); why != Unread::none)
        return finish(why);
    const ProcessorTime share = left(budget, m_document->m_work - before);
    if (share <= ProcessorTime::zero())
        return finish(Unread::outOfTime);
    Unread why = Unread::none;
    std::optional<QByteArray> reply = m_document->call(
        request(m_handle, share == kNoBound ? -1 : share.count()), m_limits.stop, grace(share), why);
    if (!reply)
        return finish(why);
    // Every answer about a page starts with how the call ended in the worker.
    if (reply->isEmpty() || protocol::CallEnd(quint8(reply->at(0))) != protocol::CallEnd::done) {
        finish(Unread::outOfTime);
        return std::nullopt;
    }
    return reply->mid(1);
}

std::vector<SelectionLine> Page::lines(const QRectF& area) const
{
    const std::optional<QByteArray> reply = ask([&](qint32 handle, qint64 left) {
        return message([&](QDataStream& out) {
            out << quint8(protocol::Op::lines) << handle << area << left;
        });
    });
    std::vector<SelectionLine> lines;
    if (!reply)
        return lines;
    QDataStream in(*reply);
    protocol::prepared(in);
    qint32 count = 0;
    in >> count;
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        SelectionLine line;
        in >> line.text >> line.bounds;
        if (in.status() == QDataStream::Ok)
            lines.push_back(std::move(line));
    }
    if (in.status() != QDataStream::Ok) {
        m_unread = Unread::crashed;  // a reply we can't read is no reply
        lines.clear();
    }
    return lines;
}

QString Page::text(const QRectF& area) const
{
    QStringList parts;
    for (const auto& line : lines(area))
        parts.append(line.text);
    return parts.join(QLatin1Char('\n'));
}

namespace {

QImage imageFrom(const std::optional<QByteArray>& reply)
{
    if (!reply)
        return {};
    QDataStream in(*reply);
    protocol::prepared(in);
    return protocol::readImage(in);
}

}  // namespace

QImage Page::render(const QRectF& area, double scale, bool gray) const
{
    return imageFrom(ask([&](qint32 handle, qint64 left) {
        return message([&](QDataStream& out) {
            out << quint8(protocol::Op::render) << handle << area << scale << gray << left;
        });
    }));
}

QImage Page::renderPixels(const QRect& pixels, double scale, PixelStyle style) const
{
    if (pixels.isEmpty() || !(scale > 0))
        return {};
    return imageFrom(ask([&](qint32 handle, qint64 left) {
        return message([&](QDataStream& out) {
            out << quint8(protocol::Op::renderPixels) << handle << pixels << scale
                << style.transparent << style.unrotated << left;
        });
    }));
}

Document::Document(QString path, QByteArray data, PageLimits limits)
    : m_path(std::move(path))
    , m_data(std::move(data))
{
    setLimits(std::move(limits));
}

Document::~Document() = default;

std::unique_ptr<Document> Document::open(const QString& path, PageLimits limits)
{
    std::unique_ptr<Document> doc(new Document(path, {}, std::move(limits)));
    doc->finishOpen();
    return doc;
}

std::unique_ptr<Document> Document::openData(const QByteArray& bytes, PageLimits limits)
{
    std::unique_ptr<Document> doc(new Document({}, bytes, std::move(limits)));
    doc->finishOpen();
    return doc;
}

void Document::finishOpen() const
{
    if (m_limits.stop && m_limits.stop())
        throw Cancelled();
    const ProcessorTime before = m_work;
    if (const Unread why = load(m_limits.stop, kOpenTimeLimit); why != Unread::none)
        failOpen(why);
    // The second parser's look, which decides what Poppler is given, also walks the page tree:
    // the file is as many pages as the tree holds, whatever its count claims.
    m_formless = m_path.isEmpty() ? formlessData(m_data, m_form, m_limits.stop)
                                  : formlessFile(m_path, m_form, m_limits.stop);
    if (!m_formless)
        throw Cancelled();
    if (m_formless->pages >= 0) {
        m_pageCount = m_formless->pages;
        return;
    }
    // Where it couldn't walk the tree, the pages Poppler makes, and the one it refused first:
    // past that nothing of the tree is known, and the claim is only the file's word.
    Unread why = Unread::none;
    const std::optional<QByteArray> reply
        = call(message([](QDataStream& out) { out << quint8(protocol::Op::made); }),
            m_limits.stop, left(kOpenTimeLimit, m_work - before), why);
    if (!reply) {
        if (why == Unread::stopped)
            throw Cancelled();
        // Making them ran past a worker's bounds: the first page stands, and says why when it
        // is read; nothing past it is known.
        m_pageCount = std::min(m_claimed, 1);
        return;
    }
    QDataStream in(*reply);
    protocol::prepared(in);
    qint32 made = -1;
    bool refused = false;
    in >> made >> refused;
    if (in.status() != QDataStream::Ok || made < 0 || made > m_claimed
        || (refused && made == m_claimed)) {
        m_worker.reset();
        failOpen(Unread::crashed);
    }
    m_pageCount = made + (refused ? 1 : 0);
}

void Document::failOpen(Unread why) const
{
    if (why == Unread::stopped)
        throw Cancelled();
    if (why == Unread::unchecked)
        throw PopplerError(PopplerError::Kind::locked, "the file needs a password");
    if (why == Unread::outOfTime)
        throw PopplerError(PopplerError::Kind::outOfTime, "opening the file took too long");
    if (why == Unread::outOfMemory)
        throw PopplerError(
            PopplerError::Kind::outOfMemory, "opening the file needed too much memory");
    throw PopplerError(PopplerError::Kind::unreadable, "the file can't be opened as a PDF",
        why == Unread::crashed && m_workerDied);
}

std::optional<QByteArray> Document::call(const QByteArray& request,
    const std::function<bool()>& stop, ProcessorTime budget, Unread& why) const
{
    if (!m_worker) {
        why = Unread::crashed;
        return std::nullopt;
    }
    PageWorker::Outcome outcome = m_worker->call(request, stop, budget);
    m_work += outcome.work;
    m_workerDied = outcome.end == PageWorker::End::crashed;
    if (outcome.end != PageWorker::End::replied) {
        // A worker that was ended or died is never asked again; the next call starts another.
        m_worker.reset();
        why = unreadOf(outcome.end);
        return std::nullopt;
    }
    return std::move(outcome.reply);
}

Unread Document::load(const std::function<bool()>& stop, ProcessorTime budget) const
{
    if (m_worker && m_worker->alive())
        return Unread::none;
    m_worker = PageWorker::start();
    ++m_generation;
    Unread why = Unread::none;
    const std::optional<QByteArray> reply = call(openRequest(m_path, m_data), stop, budget, why);
    if (!reply)
        return why;
    const std::optional<Opened> opened = openedFrom(*reply);
    // A file that opened once and no longer opens the same way is another file now.
    if (!opened || opened->status == protocol::OpenStatus::unreadable
        || (m_claimed >= 0 && opened->pageCount != m_claimed)) {
        m_worker.reset();
        return Unread::crashed;
    }
    if (opened->status == protocol::OpenStatus::locked) {
        m_worker.reset();
        return Unread::unchecked;
    }
    m_form = opened->form;
    // The count is the file's word: nothing is sized by it (finishOpen counts the pages).
    if (m_claimed < 0)
        m_claimed = opened->pageCount;
    return Unread::none;
}

Unread Document::attach(const Page& page, ProcessorTime budget) const
{
    const ProcessorTime before = m_work;
    if (const Unread why = load(page.m_limits.stop, budget); why != Unread::none)
        return why;
    if (page.m_generation == m_generation && page.m_handle >= 0)
        return Unread::none;
    const ProcessorTime share = left(budget, m_work - before);
    if (share <= ProcessorTime::zero())
        return Unread::outOfTime;
    const qint32 handle = m_nextHandle++;
    Unread why = Unread::none;
    const QList<QRectF> areas(page.m_notes.annotationText.begin(), page.m_notes.annotationText.end());
    const std::optional<QByteArray> reply = call(message([&](QDataStream& out) {
        out << quint8(protocol::Op::page) << handle << qint32(page.m_index) << areas;
    }),
        page.m_limits.stop, share, why);
    if (!reply)
        return why;
    QDataStream in(*reply);
    protocol::prepared(in);
    bool found = false;
    QSizeF size;
    qint32 rotation = 0;
    in >> found;
    if (found)
        in >> size >> rotation;
    if (in.status() != QDataStream::Ok)
        return Unread::crashed;
    if (!found)
        return Unread::unmade;

    page.m_displaySize = size;
    page.m_rotation = rotation;
    page.m_handle = handle;
    page.m_generation = m_generation;
    return Unread::none;
}

void Document::keepFormsAway() const
{
    if (m_checked)
        return;
    // The verdict of the look made at the open. Poppler's own answer costs nothing and builds
    // nothing; the second parser also looked for what Poppler would build a form from without
    // one.
    const bool form = m_form;
    const std::shared_ptr<const Formless> formless = m_formless;
    m_checked = true;
    using Kind = SecondFormless::Result::Kind;
    if (formless->kind == Kind::untouched || formless->asItStands)
        return;
    m_refused = true;
    m_refusedWhy = uncheckedWhy(formless->end);
    // The copy was needed and couldn't be written: the system says why, not the file.
    if (formless->kind == Kind::noRoom)
        m_refusedWhy = Unread::uncheckedNoRoom;
    else if (formless->kind == Kind::notAllowed)
        m_refusedWhy = Unread::uncheckedNotAllowed;
    else if (formless->kind == Kind::notWritten)
        m_refusedWhy = Unread::uncheckedNotWritten;
    if (formless->kind != Kind::rewritten)
        return;
    // The copy replaces the original in this worker and every later one, which open it by its
    // name; where it can't, the original stays for the pages' sizes alone.
    // The copy claims the pages the second parser found: they must be the count.
    QString path = std::exchange(m_path, QFile::decodeName(formless->copy->path().c_str()));
    QByteArray data = std::exchange(m_data, QByteArray());
    const int claimed = std::exchange(m_claimed, -1);
    m_copy = formless->copy;
    m_worker.reset();
    const Unread why = load(m_limits.stop, kOpenTimeLimit);
    if (why != Unread::none || m_form || m_claimed != m_pageCount) {
        m_worker.reset();
        m_path = std::move(path);
        m_data = std::move(data);
        m_claimed = claimed;
        m_copy.reset();
        m_form = form;
        return;
    }
    m_refused = false;
    m_leftOut = formless->leftOut;
}

void Document::setLimits(PageLimits limits)
{
    if (!limits.budgets)
        limits.budgets = std::make_shared<PageBudgets>();
    m_limits = std::move(limits);
}

void Document::forget(const QString& path)
{
    const std::string name = QFile::encodeName(path).toStdString();
    decltype(kept) gone;  // let go of outside the lock: a copy's file is removed then
    std::lock_guard lock(mutex);
    for (auto it = kept.begin(); it != kept.end();) {
        if (it->first.name == name) {
            gone.push_back(std::move(*it));
            it = kept.erase(it);
        } else {
            ++it;
        }
    }
}

std::chrono::milliseconds Document::lookTime()
{
    return std::chrono::milliseconds(g_lookTime.load());
}

void Document::setLookTime(std::chrono::milliseconds time)
{
    g_lookTime = std::clamp(time, std::chrono::milliseconds(1), kOpenTimeLimit).count();
}

int Document::pageCount() const
{
    return m_pageCount;
}

std::unique_ptr<Page> Document::page(int index, PageNotes notes) const
{
    if (index < 0 || index >= pageCount())
        return nullptr;
    keepFormsAway();
    std::unique_ptr<Page> page(new Page(this, index, std::move(notes), m_limits));
    // A marked page is not asked again, not even for its size: getting it may be what ran out.
    if (const Unread marked = m_limits.budgets->marked(index); marked != Unread::none) {
        page->m_unread = marked;
        return page;
    }
    // Its size and turn come from the worker. A page Poppler can't make, or whose worker ran
    // out of time or memory or died while getting it, is unfinished, with why, and no size.
    if (const Unread why = attach(*page, kOpenTimeLimit); why != Unread::none) {
        if (why == Unread::stopped || why == Unread::unchecked)
            return nullptr;
        m_limits.budgets->record(index, why);
        page->m_unread = why;
        return page;
    }
    if (m_refused)
        page->m_unread = m_refusedWhy;
    else if (page->m_notes.refused)
        page->m_unread = Unread::refused;
    return page;
}

}  // namespace qw::poppler
