// The objects written for each stamped page: its form, its two content streams and its new page
// object.
#include "pdf/reader/PDFError.h"
#include "pdf/stamp/PageGeometry.h"
#include "pdf/stamp/StampWriter.h"

namespace qw {

namespace {

const std::string kFormName = "Vellumtag";

std::string decimal(std::int64_t n)
{
    return std::to_string(n);
}

std::string chooseName(const std::optional<PDFDict>& xobjects)
{
    const auto taken = [&](const std::string& name) {
        return xobjects && xobjects->find(name) != nullptr;
    };
    if (!taken(kFormName))
        return kFormName;
    for (std::int64_t k = 1;; ++k) {
        const std::string name = kFormName + decimal(k);
        if (!taken(name))
            return name;
    }
}

}  // namespace

StampWriter::Home StampWriter::objectHome(std::int64_t num, std::int64_t gen) const
{
    const auto it = src.places.find(num);
    if (it != src.places.end()) {
        if (it->second.kind == PDFSource::Place::Kind::packed)
            return { num, 0, true };
        if (it->second.kind == PDFSource::Place::Kind::offset)
            return { num, it->second.b, false };
    }
    return { num, gen, false };
}

StampWriter::Resources StampWriter::inheritedResources(
    std::int64_t num, std::int64_t gen, const PDFDict& own)
{
    std::optional<PDFObj> used;
    Home holder { num, gen, false };
    const PDFObj* r = own.find("Resources");
    if (r && !(r->isRaw() && r->isNull())) {
        used = *r;
    } else {
        std::optional<PDFObj> parent = own.lookup("Parent");
        for (int k = 0; k < kMaxAncestors && parent && parent->isRef(); ++k) {
            const PDFObj ref = *parent;
            const auto node = src.resolve(ref);
            if (!node || !node->isDict())
                break;
            const PDFObj* nr = node->asDict()->find("Resources");
            if (nr && !(nr->isRaw() && nr->isNull())) {
                used = *nr;
                holder = { ref.num(), ref.gen(), false };
                break;
            }
            parent = node->asDict()->lookup("Parent");
        }
        if (!used)
            return { std::nullopt, objectHome(num, gen) };
    }
    if (const auto* d = used->asDict())
        return { *d, objectHome(holder.num, holder.gen) };
    if (used->isRef()) {
        const auto v = src.resolve(*used);
        if (v && v->isDict())
            return { *v->asDict(), objectHome(used->num(), used->gen()) };
        return { std::nullopt, objectHome(used->num(), used->gen()) };
    }
    return { std::nullopt, objectHome(holder.num, holder.gen) };
}

void StampWriter::writeXObjects(const std::optional<PDFDict>& existing, const Home& home,
    const std::string& name, std::int64_t form, std::int64_t num, std::int64_t gen)
{
    append("/XObject <<");
    if (existing) {
        bool skip = faultIs(StampFault::Kind::dropXObject);
        for (const auto& e : existing->entries) {
            if (skip) {
                skip = false;
                continue;
            }
            writeSourceValue(e.raw, home, num, gen);
            append(" ");
            writeSourceValue(e.value, home, num, gen);
            append("\n");
        }
    }
    append("/" + name + " " + decimal(form) + " 0 R>>\n");
}

void StampWriter::stampPage(int i, int p)
{
    const PDFSource::Page& page = s.pages[std::size_t(p)];
    const parchway::PageGeometry& geometry = *s.geometries[std::size_t(p)];
    const ContentNesting& nesting = s.nestings[std::size_t(p)];
    const std::int64_t N = page.num;
    const std::int64_t G = page.generation;

    const std::int64_t B = next++;
    const std::int64_t A = next++;
    const std::int64_t F = next++;
    added.insert({ B, A, F });

    const Resources R = inheritedResources(N, G, page.own);

    std::optional<PDFDict> xobjects;
    Home xhome = R.home;
    if (R.entries) {
        if (const PDFObj* x = R.entries->find("XObject")) {
            if (const auto v = src.resolve(*x); v && v->isDict())
                xobjects = *v->asDict();
            if (x->isRef())
                xhome = objectHome(x->num(), x->gen());
        }
    }
    const std::string name = chooseName(xobjects);

    // The overlay page's drawing: exactly one stream, reached through a reference.
    const PDFSource::Page& opage = overlayPages[std::size_t(i)];
    std::optional<PDFObj> taken = opage.own.lookup("Contents");
    if (const auto v = overlay->resolve(taken); v && v->isArray()) {
        taken = v->asArray()->size() == 1 ? std::optional<PDFObj>(v->asArray()->front())
                                          : std::nullopt;
    }
    if (!taken || !taken->isRef())
        throw PDFError::damaged("the stamp's drawing");
    const auto drawing = overlay->lookupObject(taken->num(), 0);
    if (!drawing || !drawing->value.isDict() || !drawing->stream)
        throw PDFError::damaged("the stamp's drawing");

    parchway::Affine M = geometry.toPage;
    if (faultIs(StampFault::Kind::wrongMatrix))
        M = M.translated(5, 0);

    // The form.
    beginObject(F, 0);
    append("<</Type /XObject /Subtype /Form /FormType 1 /BBox [0 0 "
        + formatReal(geometry.visibleSize.width) + " " + formatReal(geometry.visibleSize.height)
        + "] /Matrix [");
    for (int k = 0; k < 6; ++k) {
        if (k > 0)
            append(" ");
        append(formatReal(M[k]));
    }
    append("]\n");
    if (const auto res = overlay->resolve(opage.inherited.lookup("Resources")); res && res->isDict()) {
        append("/Resources ");
        writeImportedValue(*res, F, 0);
        append("\n");
    }
    for (const auto& e : drawing->value.asDict()->entries) {
        if (e.key == "Filter" || e.key == "DecodeParms") {
            append("/" + e.key + " ");
            writeImportedValue(e.value, F, 0);
            append("\n");
        }
    }
    {
        const auto raw = overlay->bytes.view(drawing->stream->from, drawing->stream->to);
        Bytes bytes(raw.begin(), raw.end());
        if (security)
            bytes = security->encrypt(bytes, F, 0, true);
        append("/Length " + decimal(std::int64_t(bytes.size())) + ">>\nstream\n");
        append(bytes);
        append("\nendstream\nendobj\n");
        flush(false);
    }

    // The streams around the page's own drawing.
    const bool unbalanced = faultIs(StampFault::Kind::unbalanced);
    const int underflow = unbalanced ? 0 : nesting.underflow;
    std::string before;
    for (int k = 0; k <= underflow; ++k)
        before += "q\n";
    const Bytes beforeData(before.begin(), before.end());
    writeStream(B, "", beforeData);

    const std::string after = "\n" + (unbalanced ? ContentNesting {} : nesting).closingText()
        + "q\n/Artifact BMC\n/" + name + " Do\nEMC\nQ\n";
    const Bytes afterData(after.begin(), after.end());
    writeStream(A, "", afterData);

    // The page object under its own number.
    const Home pageHome = objectHome(N, G);
    std::vector<PDFObj> list = parchway::pageContents(page.own, src);
    if (faultIs(StampFault::Kind::extraContent) && !list.empty())
        list.push_back(list.front());
    if (faultIs(StampFault::Kind::dropContent) && !list.empty())
        list.pop_back();

    const auto writeContents = [&] {
        append("/Contents [" + decimal(B) + " 0 R");
        for (const auto& e : list) {
            append(" ");
            writeSourceValue(e, pageHome, N, G);
        }
        append(" " + decimal(A) + " 0 R]\n");
    };
    const auto writeResources = [&] {
        append("/Resources <<");
        bool skip = faultIs(StampFault::Kind::dropResource);
        bool wroteXObjects = false;
        if (R.entries) {
            for (const auto& e : R.entries->entries) {
                if (skip && e.key != "XObject") {
                    skip = false;
                    continue;
                }
                if (e.key == "XObject") {
                    if (!wroteXObjects)
                        writeXObjects(xobjects, xhome, name, F, N, G);
                    wroteXObjects = true;
                    continue;
                }
                writeSourceValue(e.raw, R.home, N, G);
                append(" ");
                writeSourceValue(e.value, R.home, N, G);
                append("\n");
            }
        }
        if (!wroteXObjects)
            writeXObjects(xobjects, xhome, name, F, N, G);
        append(">>\n");
    };

    beginObject(N, G);
    append("<<");
    bool wroteContents = false;
    bool wroteResources = false;
    for (const auto& e : page.own.entries) {
        if (faultIs(StampFault::Kind::dropPageKey) && e.key == fault->key)
            continue;
        if (e.key == "Contents") {
            if (!wroteContents)
                writeContents();
            wroteContents = true;
        } else if (e.key == "Resources") {
            if (!wroteResources)
                writeResources();
            wroteResources = true;
        } else {
            writeSourceValue(e.raw, pageHome, N, G);
            append(" ");
            writeSourceValue(e.value, pageHome, N, G);
            append("\n");
        }
    }
    if (!wroteContents)
        writeContents();
    if (!wroteResources)
        writeResources();
    append(">>\nendobj\n");
    flush(false);

    stamped.push_back(PageStamper::Stamped { p, B, A, F, name, beforeData, afterData,
        geometry.toPage, i });
}

}  // namespace qw
