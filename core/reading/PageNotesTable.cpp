#include "core/reading/PageNotesTable.h"

#include "core/reading/PageGeometry.h"
#include "platform/base/Cancelled.h"
#include "pdf/reader/ContentSyntax.h"
#include "pdf/reader/PDFError.h"
#include "pdf/reader/PDFSource.h"

#include <QFile>

#include <cstdlib>
#include <exception>
#include <set>
#include <unordered_set>

namespace qw {

namespace {

using qw::PDFDict;
using qw::PDFObj;
using qw::PDFSource;

constexpr int kMaxFieldDepth = 64;

std::optional<double> numberOf(const std::optional<PDFObj>& value)
{
    if (!value || !value->isRaw())
        return std::nullopt;
    const std::string token(value->token());
    if (!qw::contentsyntax::isNumberToken(token))
        return std::nullopt;
    return std::strtod(token.c_str(), nullptr);
}

std::optional<QRectF> boxOf(PDFSource& src, const std::optional<PDFObj>& value)
{
    const auto items = src.resolveArray(value);
    if (!items || items->size() != 4)
        return std::nullopt;
    double v[4];
    for (std::size_t i = 0; i < 4; ++i) {
        const auto n = numberOf(src.resolve((*items)[i]));
        if (!n)
            return std::nullopt;
        v[i] = *n;
    }
    return QRectF(QPointF(v[0], v[1]), QPointF(v[2], v[3])).normalized();
}

// Counts the field-tree paths the kit would walk from /Fields, each node once per path through
// it, stopping as soon as either limit is passed. True when the tree stays within them.
class FieldWalk {
public:
    explicit FieldWalk(PDFSource& src)
        : m_src(src)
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
    bool visit(const PDFObj& node, int depth)
    {
        if (!node.isRef() || depth >= kMaxFieldDepth || m_path.contains(node.num()))
            return true;
        m_src.checkTime();
        ++m_visits;
        if (!m_seen.insert(node.num()).second)
            ++m_shared;
        if (m_visits > PageNotesTable::kMaxFieldVisits
            || m_shared > PageNotesTable::kMaxSharedVisits)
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
        m_path.erase(node.num());
        return ok;
    }

    PDFSource& m_src;
    std::set<std::int64_t> m_path;
    std::unordered_set<std::int64_t> m_seen;
    long m_visits = 0;
    long m_shared = 0;
};

bool formWithin(PDFSource& src)
{
    const auto catalog = src.resolveDict(src.trailer.lookup("Root"));
    if (!catalog)
        return true;
    const auto form = src.resolveDict(catalog->lookup("AcroForm"));
    if (!form)
        return true;
    const auto fields = src.resolveArray(form->lookup("Fields"));
    return !fields || FieldWalk(src).within(*fields);
}

struct PageRead {
    qw::poppler::PageNotes notes;
    bool hasWidget = false;
};

PageRead readPage(PDFSource& src, const PDFSource::Page& page)
{
    PageRead out;
    const QRectF media
        = boxOf(src, page.inherited.lookup("MediaBox")).value_or(QRectF(0, 0, 612, 792));
    QRectF crop = boxOf(src, page.inherited.lookup("CropBox")).value_or(media).intersected(media);
    if (crop.isEmpty())
        crop = media;
    const auto rotate = src.resolve(page.inherited.lookup("Rotate"));
    const int rotation = PageGeometry::normalizedRotation(
        rotate && rotate->integer() ? int(*rotate->integer() % 360) : 0);
    const PageGeometry geometry(crop, rotation);
    if (geometry.displaySize().isEmpty())
        return out;

    const auto annots = src.resolveArray(page.own.lookup("Annots"));
    for (const PDFObj& element : annots ? *annots : std::vector<PDFObj> {}) {
        const auto annot = src.resolveDict(element);
        if (!annot)
            continue;
        const auto subtype = src.resolve(annot->lookup("Subtype"));
        if (!subtype)
            continue;
        const bool widget = subtype->isName("Widget");
        out.hasWidget = out.hasWidget || widget;
        if (!widget && !subtype->isName("Text") && !subtype->isName("FreeText")
            && !subtype->isName("Stamp"))
            continue;  // links, highlights and shapes lie over the page's own text, which stays
        const auto flags = src.resolve(annot->lookup("F"));
        if (flags && flags->integer() && (*flags->integer() & 2))
            continue;  // hidden
        const auto rect = boxOf(src, annot->lookup("Rect"));
        if (!rect)
            continue;
        const NormRect shown = geometry.normalizedRect(*rect);
        out.notes.annotationText.emplace_back(shown.x, shown.y, shown.width, shown.height);
    }
    return out;
}

}  // namespace

PageNotesTable PageNotesTable::read(const QString& path, const std::function<bool()>& cancelled)
{
    PageNotesTable table;
    try {
        PDFSource src(
            qw::PDFBytes::fromFile(QFile::encodeName(path).toStdString()),
            cancelled ? cancelled : [] { return false; }, true);
        const std::vector<PDFSource::Page> pages = src.pages();
        std::vector<bool> widgets;
        for (const auto& page : pages) {
            PageRead read = readPage(src, page);
            table.m_pages.push_back(std::move(read.notes));
            widgets.push_back(read.hasWidget);
        }
        table.m_formRefused = !formWithin(src);
        for (std::size_t i = 0; i < pages.size(); ++i)
            table.m_pages[i].refused = table.m_formRefused && widgets[i];
        table.m_readable = true;
    } catch (const qw::PDFError& e) {
        if (e.kind() == qw::PDFError::Kind::cancelled)
            throw qw::Cancelled();
        return {};
    } catch (const std::exception&) {
        return {};  // the file can't be read: the kit reports that itself
    }
    return table;
}

qw::poppler::PageNotes PageNotesTable::forPage(int index, int kitPageCount) const
{
    if (m_readable && kitPageCount == int(m_pages.size()) && index >= 0
        && index < int(m_pages.size()))
        return m_pages[std::size_t(index)];
    qw::poppler::PageNotes notes;
    notes.refused = m_formRefused;
    return notes;
}

}  // namespace qw
