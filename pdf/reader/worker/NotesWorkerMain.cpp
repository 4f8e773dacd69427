// The notes worker: reads a set's page notes with our strict reader (where annotations draw text
// of their own, which pages have widgets, and whether the form's field tree is one Poppler would
// never finish building), in a process of its own, so that a file whose annotations build without
// end costs only this process. It answers one request (NotesProtocol.h) on standard output and
// ends when its input ends or its parent goes (platform/worker/WorkerSide.h).
#include "pdf/reader/ContentSyntax.h"
#include "pdf/reader/PDFError.h"
#include "pdf/reader/PDFSource.h"
#include "pdf/reader/worker/NotesProtocol.h"
#include "platform/worker/WorkerSide.h"

#include <QByteArray>
#include <QDataStream>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using qw::PDFObj;
using qw::PDFSource;
namespace protocol = qw::notes::protocol;

using Box = std::array<double, 4>;

// Fields at depth 0 to 63 are counted; deeper ones are left out without failing the walk.
constexpr int kMaxFieldDepth = 64;

// The whole token is checked first, because strtod alone would accept a numeric start such as 12
// in 12abc. The copy gives strtod the terminated string it needs.
std::optional<double> numberOf(const std::optional<PDFObj>& value)
{
    if (!value || !value->isRaw())
        return std::nullopt;
    const std::string token(value->token());
    if (!qw::contentsyntax::isNumberToken(token))
        return std::nullopt;
    return std::strtod(token.c_str(), nullptr);
}

// All or nothing: an array of another length, or one element that is no number, gives no box.
// Elements may be references, and the corners keep the order the file has.
std::optional<Box> boxOf(PDFSource& src, const std::optional<PDFObj>& value)
{
    const auto items = src.resolveArray(value);
    if (!items || items->size() != 4)
        return std::nullopt;
    Box v;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto n = numberOf(src.resolve((*items)[i]));
        if (!n)
            return std::nullopt;
        v[i] = *n;
    }
    return v;
}

// Counts the field-tree paths Poppler would walk from /Fields, each node once per path through
// it, stopping as soon as either limit is passed. True when the tree stays within them.
class FieldWalk {
public:
    explicit FieldWalk(PDFSource& src, long maxVisits, long maxShared)
        : m_src(src)
        , m_maxVisits(maxVisits)
        , m_maxShared(maxShared)
    {
    }
    bool within(const std::vector<PDFObj>& fields)
    {
        for (const PDFObj& field : fields)
            if (!visit(field, 0))
                return false;
        return true;
    }

private:
    // False means only that a limit was passed; a node that is no reference, lies too deep or
    // closes a loop ends its branch with true. If fields 1 and 2 both have kid 3, the visits are
    // 1, 3, 2, 3: four visits, one of them shared. With maxShared 0 the second visit to 3 ends the
    // walk.
    bool visit(const PDFObj& node, int depth)
    {
        if (!node.isRef() || depth >= kMaxFieldDepth || m_path.contains(node.num()))
            return true;
        m_src.checkTime();
        ++m_visits;
        // A repeated node is counted but still walked again, since its whole subtree repeats along
        // each path.
        if (!m_seen.insert(node.num()).second)
            ++m_shared;
        if (m_visits > m_maxVisits || m_shared > m_maxShared)
            return false;
        const auto dict = m_src.resolveDict(node);
        if (!dict)
            return true;
        const auto kids = m_src.resolveArray(dict->lookup("Kids"));
        if (!kids)
            return true;
        m_path.insert(node.num());
        bool ok = true;
        for (const PDFObj& kid : *kids)
            if (!(ok = visit(kid, depth + 1)))
                break;
        // Taken off the path even after a failure, which is why the loop breaks instead of
        // returning. Left on, it would make the same node look like a loop when reached through
        // another parent.
        m_path.erase(node.num());
        return ok;
    }

    PDFSource& m_src;
    long m_maxVisits;
    long m_maxShared;
    // Nodes between the root and the current one, for finding loops; m_seen holds every node
    // visited so far, for counting repeats.
    std::set<std::int64_t> m_path;
    std::unordered_set<std::int64_t> m_seen;
    long m_visits = 0;
    long m_shared = 0;
};

// A file without a catalog, form or field array has nothing to walk and so is within the limits.
bool formWithin(PDFSource& src, long maxVisits, long maxShared)
{
    const auto catalog = src.resolveDict(src.trailer.lookup("Root"));
    if (!catalog)
        return true;
    const auto form = src.resolveDict(catalog->lookup("AcroForm"));
    if (!form)
        return true;
    const auto fields = src.resolveArray(form->lookup("Fields"));
    return !fields || FieldWalk(src, maxVisits, maxShared).within(*fields);
}

// The boxes stay zero when the file gives none; they are written all the same, and only the flags
// tell a missing box from a real one.
struct PageRead {
    quint8 flags = 0;
    Box media {};
    Box crop {};
    qint32 rotation = 0;
    std::vector<Box> areas;
};

// `areasLeft`: how many areas the file's pages may still tell.
PageRead readPage(PDFSource& src, const PDFSource::Page& page, std::size_t& areasLeft)
{
    PageRead out;
    if (const auto media = boxOf(src, page.inherited.lookup("MediaBox"))) {
        out.flags |= protocol::hasMedia;
        out.media = *media;
    }
    if (const auto crop = boxOf(src, page.inherited.lookup("CropBox"))) {
        out.flags |= protocol::hasCrop;
        out.crop = *crop;
    }
    const auto rotate = src.resolve(page.inherited.lookup("Rotate"));
    // The remainder keeps its sign, so 450 becomes 90 and -90 stays -90; taking it first also
    // makes a huge value fit the 32 bits.
    out.rotation = rotate && rotate->integer() ? qint32(*rotate->integer() % 360) : 0;

    const auto annots = src.resolveArray(page.own.lookup("Annots"));
    // Returns before any annotation is looked at, so hasWidget is not set here and the page takes
    // nothing from areasLeft.
    if (annots && annots->size() > protocol::kMaxAnnotations) {
        out.flags |= protocol::tooManyAnnotations;
        return out;
    }
    for (const PDFObj& element : annots ? *annots : std::vector<PDFObj> {}) {
        const auto annot = src.resolveDict(element);
        if (!annot)
            continue;
        const auto subtype = src.resolve(annot->lookup("Subtype"));
        if (!subtype)
            continue;
        const bool widget = subtype->isName("Widget");
        // Set before the hidden and rectangle checks, so a hidden widget or one without a usable
        // rectangle counts too.
        if (widget)
            out.flags |= protocol::hasWidget;
        if (!widget && !subtype->isName("Text") && !subtype->isName("FreeText")
            && !subtype->isName("Stamp"))
            continue;  // links, highlights and shapes lie over the page's own text, which stays
        const auto flags = src.resolve(annot->lookup("F"));
        // Tests one bit of the flags: 6 includes it and is skipped, 4 does not. A missing F counts
        // as not hidden.
        if (flags && flags->integer() && (*flags->integer() & 2))
            continue;  // hidden
        const auto rect = boxOf(src, annot->lookup("Rect"));
        if (!rect)
            continue;
        // Both caps set the same flag. The loop goes on after that, so a later widget can still
        // set hasWidget.
        if (out.areas.size() >= protocol::kMaxAreasPerPage || out.areas.size() >= areasLeft)
            out.flags |= protocol::tooManyAreas;
        else
            out.areas.push_back(*rect);
    }
    // A page tells all its areas or none. With 3 left, a page with 4 tells none and leaves the 3
    // to later pages. The size never exceeds areasLeft, so the subtraction can't wrap.
    if (out.flags & protocol::tooManyAreas)
        out.areas.clear();
    areasLeft -= out.areas.size();
    return out;
}

// kAreaBytes counts 8 bytes for each number, which is what QDataStream writes for a double by
// default.
void writeBox(QDataStream& out, const Box& box)
{
    for (double v : box)
        out << v;
}

// Besides the path, the request carries the two limits for the field walk. If it can't be read in
// full, the answer is end and nothing is written.
qw::worker::side::Answer answer(QDataStream& in, QDataStream& out)
{
    QByteArray path;
    qint64 maxVisits = 0, maxShared = 0;
    in >> path >> maxVisits >> maxShared;
    if (in.status() != QDataStream::Ok)
        return qw::worker::side::Answer::end;
    try {
        PDFSource src(
            qw::PDFBytes::fromFile(path.toStdString()), [] { return false; }, true);
        const std::vector<PDFSource::Page> pages = src.pages();
        std::vector<PageRead> read;
        std::size_t areasLeft = protocol::kMaxAreas;
        for (std::size_t i = 0; i < pages.size() && i < protocol::kMaxPages; ++i)
            read.push_back(readPage(src, pages[i], areasLeft));
        // The form is walked before the first byte is written, as the pages were. A PDFError from
        // either then leaves a reply of one status byte, not one appended to a half-written
        // result.
        const bool formRefused = !formWithin(src, long(maxVisits), long(maxShared));
        // The full page count comes first, then the number told: a file of 12,000 pages gives
        // 12,000 and 10,000.
        out << quint8(protocol::Status::read) << formRefused << quint32(pages.size())
            << quint32(read.size());
        for (const PageRead& page : read) {
            out << page.flags;
            writeBox(out, page.media);
            writeBox(out, page.crop);
            out << page.rotation << quint32(page.areas.size());
            for (const Box& area : page.areas)
                writeBox(out, area);
        }
    } catch (const std::bad_alloc&) {
        // bad_alloc is also a std::exception; without this clause, running out of memory would be
        // reported as an unreadable file.
        throw;
    } catch (const qw::PDFError& e) {
        out << quint8(e.kind() == qw::PDFError::Kind::tooLarge ? protocol::Status::tooLarge
                                                                : protocol::Status::unreadable);
    } catch (const std::exception&) {
        out << quint8(protocol::Status::unreadable);
    }
    return qw::worker::side::Answer::reply;
}

}  // namespace

// If begin returns false, the process ends with code 0 without serving a request.
int main(int argc, char** argv)
{
    if (!qw::worker::side::begin(argc, argv))
        return 0;
    qw::worker::side::serve(answer);
}
