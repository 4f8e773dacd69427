/*
 * Has a worker process read a PDF's page boxes and annotation areas, and turns its reply into
 * per-page notes in normalised display coordinates. read() checks how the call ended, then the
 * status byte, then the counts and page records, and stores pages only after the whole reply has
 * decoded. forPage and missing answer from the finished table, and fall back to file-wide values
 * when it was never filled.
 */
#include "core/reading/PageNotesTable.h"

#include "core/reading/PageGeometry.h"
#include "pdf/reader/PDFSource.h"
#include "pdf/reader/worker/NotesProtocol.h"
#include "platform/base/Cancelled.h"
#include "platform/worker/Framing.h"
#include "platform/worker/WorkerProcess.h"

#include <QDataStream>
#include <QFile>
#include <QIODevice>

#include <array>
#include <optional>

namespace qw {

namespace {

namespace protocol = notes::protocol;
using Missing = PageNotesTable::Missing;

// Built on first use and shared by later calls. The memory limit and the address growth derive
// from the same constant, so they change together.
const worker::Kind& notesKind()
{
    static const worker::Kind notes {
        .name = "quirewell-notes",
        .variable = "QW_NOTES_WORKER",
#ifdef QW_NOTES_WORKER_BUILT
        .built = QW_NOTES_WORKER_BUILT,
#endif
        .memory = PageNotesTable::kWorkerMemory,
        .addressGrowth = worker::roomToMap(PageNotesTable::kWorkerMemory),
        .callTime = PageNotesTable::kTimeLimit,
        .largestReply = std::uint32_t(protocol::kLargestReply),
    };
    return notes;
}

// How the notes worker's call ended, as why the file's notes are missing.
constexpr worker::Ends<Missing> missingOf {
    .replied = Missing::none,
    .stopped = Missing::none,  // thrown as Cancelled instead
    .outOfTime = Missing::outOfTime,
    .outOfMemory = Missing::outOfMemory,
    .crashed = Missing::crashed,
};

// The two points may be any opposite corners: 612, 792, 0, 0 gives the same rectangle as 0, 0,
// 612, 792.
QRectF rectOf(const std::array<double, 4>& v)
{
    return QRectF(QPointF(v[0], v[1]), QPointF(v[2], v[3])).normalized();
}

// A short read isn't reported here; the stream keeps its error status, which replyFrom tests
// afterwards.
std::array<double, 4> boxFrom(QDataStream& in)
{
    std::array<double, 4> v {};
    for (double& n : v)
        in >> n;
    return v;
}

// pageCount is what the worker counted, while `pages` holds the ones it described, possibly fewer.
// The flags tell whether a page's media and crop numbers mean anything.
struct TableReply {
    bool formRefused = false;
    int pageCount = 0;
    struct Page {
        quint8 flags = 0;
        std::array<double, 4> media {}, crop {};
        qint32 rotation = 0;
        std::vector<std::array<double, 4>> areas;
    };
    std::vector<Page> pages;
};

// The worker's reply; none when it is no reply (a count past its bound, or damage).
std::optional<TableReply> replyFrom(QDataStream& in)
{
    TableReply reply;
    quint32 pages = 0, told = 0;
    in >> reply.formRefused >> pages >> told;
    // Checked before reserve, so a damaged count can't ask for a huge allocation. Described pages
    // may not outnumber counted ones, which keeps their indexes within pageCount.
    if (in.status() != QDataStream::Ok || pages > PDFSource::kMaxPages + 1
        || told > protocol::kMaxPages || told > pages)
        return std::nullopt;
    reply.pageCount = int(pages);
    reply.pages.reserve(told);
    std::size_t areas = 0;
    for (quint32 i = 0; i < told; ++i) {
        TableReply::Page& page = reply.pages.emplace_back();
        quint32 count = 0;
        in >> page.flags;
        page.media = boxFrom(in);
        page.crop = boxFrom(in);
        in >> page.rotation >> count;
        // A running total over all pages, since many pages within their own bound could still
        // exceed the bound for the file.
        areas += count;
        if (in.status() != QDataStream::Ok || count > protocol::kMaxAreasPerPage
            || areas > protocol::kMaxAreas)
            return std::nullopt;
        page.areas.reserve(count);
        for (quint32 a = 0; a < count; ++a)
            page.areas.push_back(boxFrom(in));
    }
    // The check inside the loop runs before a page's areas are read, so the last page's areas are
    // covered only here.
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    return reply;
}

// hasWidget stays outside the notes because refusing a page also depends on the file-wide form
// flag, which read() combines with it later.
struct PageRead {
    qw::poppler::PageNotes notes;
    bool hasWidget = false;
    Missing missing = Missing::none;
};

// The page's annotation areas on the displayed page, from the numbers its file gives.
PageRead readPage(const TableReply::Page& page)
{
    PageRead out;
    const QRectF media
        = (page.flags & protocol::hasMedia) ? rectOf(page.media) : QRectF(0, 0, 612, 792);
    // A crop box wholly outside the media box leaves nothing after clipping, as with 700 to 800
    // across on a page 612 wide; the whole media box is used then.
    QRectF crop = ((page.flags & protocol::hasCrop) ? rectOf(page.crop) : media).intersected(media);
    if (crop.isEmpty())
        crop = media;
    const PageGeometry geometry(crop, PageGeometry::normalizedRotation(page.rotation));
    // normalizedRect divides by this size, so a page without extent returns early, with no areas
    // and no reason.
    if (geometry.displaySize().isEmpty())
        return out;
    if (page.flags & protocol::tooManyAnnotations) {
        out.missing = Missing::tooManyAnnotations;
        return out;
    }
    // Taken before the next early return, so a page with too many areas still tells of its
    // widgets. The return above skips it, which read() makes up for.
    out.hasWidget = page.flags & protocol::hasWidget;
    if (page.flags & protocol::tooManyAreas) {
        out.missing = Missing::tooManyAreas;
        return out;
    }
    for (const auto& area : page.areas) {
        // On an unturned 612 by 792 page at the origin, an area from (61.2, 79.2) to (306, 158.4)
        // becomes x 0.1, y 0.8, width 0.4, height 0.1.
        const NormRect shown = geometry.normalizedRect(rectOf(area));
        out.notes.annotationText.emplace_back(shown.x, shown.y, shown.width, shown.height);
    }
    return out;
}

}  // namespace

PageNotesTable PageNotesTable::read(const QString& path, const std::function<bool()>& cancelled)
{
    QByteArray request;
    QDataStream out(&request, QIODevice::WriteOnly);
    worker::prepared(out);
    out << QFile::encodeName(path) << qint64(kMaxFieldVisits) << qint64(kMaxSharedVisits);
    const worker::WorkerProcess::Outcome outcome = worker::WorkerProcess::once(
        notesKind(), request, cancelled, worker::kNoBound);
    // Comes before missingOf, which maps a stop to `none` and would make the notes look complete.
    if (outcome.end == worker::End::stopped)
        throw qw::Cancelled();

    PageNotesTable table;
    table.m_missing = missingOf(outcome.end);
    if (outcome.end != worker::End::replied)
        return table;
    QDataStream in(outcome.reply);
    worker::prepared(in);
    quint8 status = 0;
    in >> status;
    // The range test precedes the cast and takes tooLarge as the highest status, so a status added
    // after it must move this bound.
    if (in.status() != QDataStream::Ok || status > quint8(protocol::Status::tooLarge)) {
        table.m_missing = Missing::crashed;  // what is no answer
        return table;
    }
    if (protocol::Status(status) == protocol::Status::unreadable) {
        table.m_missing = Missing::unreadable;  // the kit reports that itself
        return table;
    }
    if (protocol::Status(status) == protocol::Status::tooLarge) {
        table.m_missing = Missing::tooLarge;
        return table;
    }
    const std::optional<TableReply> reply = replyFrom(in);
    if (!reply) {
        table.m_missing = Missing::crashed;
        return table;
    }
    // Runs parallel to m_pages, one entry for each page at the same index.
    std::vector<bool> widgets;
    for (const TableReply::Page& told : reply->pages) {
        PageRead read = readPage(told);
        table.m_pages.push_back({ std::move(read.notes), read.missing });
        widgets.push_back(read.hasWidget);
    }
    table.m_formRefused = reply->formRefused;
    for (std::size_t i = 0; i < table.m_pages.size(); ++i) {
        Page& page = table.m_pages[i];
        // A page whose annotations weren't all looked at may have widgets.
        const bool maybeWidget = widgets[i] || page.missing == Missing::tooManyAnnotations;
        // With a refused form and a widget on the second of three pages, only that page is
        // refused, unless another had too many annotations to tell.
        page.notes.refused = table.m_formRefused && maybeWidget;
    }
    table.m_pageCount = reply->pageCount;
    // Set last and only here, so each early return above leaves a table that answers with
    // m_missing.
    table.m_readable = true;
    return table;
}

qw::poppler::PageNotes PageNotesTable::forPage(int index, int kitPageCount) const
{
    if (m_readable && kitPageCount == m_pageCount && index >= 0 && index < int(m_pages.size()))
        return m_pages[std::size_t(index)].notes;
    // No notes can be matched to this page, so widgets can't be ruled out and a refused form
    // refuses it.
    qw::poppler::PageNotes notes;
    notes.refused = m_formRefused;
    return notes;
}

PageNotesTable::Missing PageNotesTable::missing(int index) const
{
    // Unlike forPage, this doesn't compare page counts; notesUnread does so before asking.
    if (!m_readable)
        return m_missing;
    if (index >= 0 && index < int(m_pages.size()))
        return m_pages[std::size_t(index)].missing;
    // With 10 pages counted and 8 described, indexes 8 and 9 give tooManyPages, while -1 and 10
    // give none.
    return index >= 0 && index < m_pageCount ? Missing::tooManyPages : Missing::none;
}

}  // namespace qw
