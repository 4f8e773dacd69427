// The written file re-read with the engine's own reader: the source plus exactly the update the
// writer recorded.
#include "pdf/reader/PDFError.h"
#include "pdf/stamp/PageStamper.h"
#include "pdf/stamp/StampWriter.h"

#include <cmath>
#include <set>

namespace qw {

namespace {

constexpr double kMatrixSlack = 1e-4;

bool same(const std::optional<PDFObj>& a, const std::optional<PDFObj>& b)
{
    if (!a || !b)
        return !a && !b;
    return a->isSame(*b);
}

// A trailer entry; a null value is the same as none.
std::optional<PDFObj> present(const PDFDict& trailer, const char* key)
{
    auto v = trailer.lookup(key);
    if (v && v->isNull())
        return std::nullopt;
    return v;
}

// A dictionary's entries other than /Contents and /Resources.
std::vector<const PDFDict::Entry*> plainEntries(const PDFDict& d)
{
    std::vector<const PDFDict::Entry*> out;
    for (const auto& e : d.entries) {
        if (e.key != "Contents" && e.key != "Resources")
            out.push_back(&e);
    }
    return out;
}

}  // namespace

void PageStamper::checkStructure(const std::filesystem::path& path, StampWriter& writer)
{
    PDFSource& S = *source;
    PDFSource W(PDFBytes::fromFile(path), stop, true);

    if (bool(S.security) != bool(W.security)
        || (S.security && S.security->key != W.security->key))
        throw ExactStampError::mismatch(-1, "its encryption");

    for (const char* key : { "Root", "Encrypt", "ID", "Info" }) {
        if (!same(present(S.trailer, key), present(W.trailer, key)))
            throw ExactStampError::mismatch(-1, "the trailer");
    }

    std::set<std::int64_t> stampedPages;
    for (const auto& r : writer.stamped)
        stampedPages.insert(pages[std::size_t(r.page)].num);

    for (const auto& [n, place] : S.places) {
        S.checkTime();
        const auto it = W.places.find(n);
        if (stampedPages.count(n)) {
            if (it == W.places.end() || it->second.kind != PDFSource::Place::Kind::offset
                || it->second.a < S.bytes.count())
                throw ExactStampError::mismatch(-1, "a page's new place");
            continue;
        }
        if (it == W.places.end() || !(it->second == place))
            throw ExactStampError::mismatch(-1, "object " + std::to_string(n) + " moved");
    }

    std::set<std::int64_t> fresh;
    for (const auto& [n, place] : W.places) {
        if (!S.places.count(n))
            fresh.insert(n);
    }
    if (fresh != writer.added)
        throw ExactStampError::mismatch(-1, "the new objects");
    // Only what the stamp rewrote may name its objects: any other reference to one would be an
    // old reference taken over, changing what the document says.
    W.eachReference([&](std::int64_t holder, std::int64_t num) {
        if (writer.added.count(num) && !writer.added.count(holder) && !stampedPages.count(holder))
            throw ExactStampError::mismatch(-1, "the new objects");
    });

    const auto written = W.pages();
    if (written.size() != pages.size())
        throw ExactStampError::mismatch(-1, "page count");
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (written[i].num != pages[i].num || written[i].generation != pages[i].generation)
            throw ExactStampError::mismatch(int(i), "the page list");
    }

    for (const auto& r : writer.stamped) {
        const int p = r.page;
        const auto& old = pages[std::size_t(p)];
        const auto& now = written[std::size_t(p)];
        const PDFDict& O = old.own;
        const PDFDict& O2 = now.own;
        const auto home = writer.objectHome(old.num, old.generation);
        const auto fail = [p](const char* what) { return ExactStampError::mismatch(p, what); };

        // Entries other than the two the stamp changes.
        const auto a = plainEntries(O);
        const auto b = plainEntries(O2);
        if (a.size() != b.size() || O2.size() != b.size() + 2)
            throw fail("the page's entries");
        for (std::size_t k = 0; k < a.size(); ++k) {
            if (a[k]->key != b[k]->key
                || !plainValue(a[k]->value, home.num, home.gen, home.plain, S)
                        .isSame(plainValue(b[k]->value, now.num, now.generation, false, W)))
                throw fail("a page entry");
        }

        // The old drawing between the two new streams.
        const PDFObj* contents = O2.find("Contents");
        const auto* list = contents ? contents->asArray() : nullptr;
        const auto oldList = parchway::pageContents(O, S);
        if (!list || list->size() < 2 || !list->front().isRef()
            || list->front().num() != r.before || !list->back().isRef()
            || list->back().num() != r.after || list->size() != oldList.size() + 2)
            throw fail("contents");
        for (std::size_t k = 0; k < oldList.size(); ++k) {
            if (!(*list)[k + 1].isSame(oldList[k]))
                throw fail("contents");
        }

        const auto beforeBytes = streamBytes(W, r.before);
        const auto afterBytes = streamBytes(W, r.after);
        if (!beforeBytes || *beforeBytes != r.beforeData || !afterBytes
            || *afterBytes != r.afterData)
            throw fail("the stamp's streams");

        // The old resources plus the stamp's form.
        const auto resolvedNew = W.resolve(O2.lookup("Resources"));
        if (!resolvedNew || !resolvedNew->isDict())
            throw fail("resource");
        const PDFDict& R2 = *resolvedNew->asDict();
        const auto R = writer.inheritedResources(old.num, old.generation, O);
        const PDFDict oldResources = R.entries.value_or(PDFDict {});
        PDFDict X;
        StampWriter::Home xhome = R.home;
        std::size_t others = 0;
        for (const auto& e : oldResources.entries) {
            if (e.key == "XObject") {
                if (const auto v = S.resolve(e.value); v && v->isDict())
                    X = *v->asDict();
                if (e.value.isRef())
                    xhome = writer.objectHome(e.value.num(), e.value.gen());
                continue;
            }
            ++others;
            const auto got = R2.lookup(e.key);
            if (!got
                || !plainValue(e.value, R.home.num, R.home.gen, R.home.plain, S)
                        .isSame(plainValue(*got, now.num, now.generation, false, W)))
                throw fail("resource");
        }
        if (R2.size() != others + 1)
            throw fail("resource");
        for (const auto& e : R2.entries) {
            if (e.key != "XObject" && !oldResources.find(e.key))
                throw fail("resource");
        }
        const auto x2 = W.resolve(R2.lookup("XObject"));
        if (!x2 || !x2->isDict() || x2->asDict()->size() != X.size() + 1)
            throw fail("resource");
        const PDFDict& X2 = *x2->asDict();
        for (const auto& e : X.entries) {
            const auto got = X2.lookup(e.key);
            if (!got
                || !plainValue(e.value, xhome.num, xhome.gen, xhome.plain, S)
                        .isSame(plainValue(*got, now.num, now.generation, false, W)))
                throw fail("resource");
        }

        // The stamp in its place.
        const PDFObj* formRef = X2.find(r.name);
        if (!formRef || !formRef->isRef() || formRef->num() != r.form)
            throw fail("the stamp's place");
        const auto form = W.lookupObject(r.form, 0);
        const PDFDict* formDict = form ? form->value.asDict() : nullptr;
        if (!formDict || !formDict->find("Subtype") || !formDict->find("Subtype")->isName("Form"))
            throw fail("the stamp's place");
        const auto matrix = W.resolveArray(formDict->lookup("Matrix"));
        const auto numbers = matrix ? parchway::readNumbers(*matrix, W) : std::vector<double> {};
        if (numbers.size() != 6)
            throw fail("the stamp's place");
        for (int k = 0; k < 6; ++k) {
            if (!(std::abs(numbers[std::size_t(k)] - r.matrix[k]) < kMatrixSlack))
                throw fail("the stamp's place");
        }
    }
}

}  // namespace qw
