// Where copied annotations point: destinations translated to the copy's pages, actions kept only
// when they stay valid outside the source, file specifications reduced to a file name.
#include "pdf/copy/PageWriter.h"

#include "pdf/copy/PageCopier.h"
#include "pdf/copy/WriterTokens.h"

namespace qw {

using writertokens::refText;
using writertokens::isStringToken;

// Translates link targets into values that hold in the copy, giving none when the caller should
// leave the entry out. A destination is first resolved to a source page, which must be among the
// wanted ones; a named one keeps its name and is recorded in m_usedNames, while an explicit one is
// rebuilt with the copy's page number. Actions pass by kind, and those within the document go
// through the same destination step. Pages must have their numbers in m_firstNew before explicit
// destinations are rebuilt.
std::optional<PDFObj> PageWriter::rewriteDest(const std::optional<PDFObj>& value)
{
    auto resolved = m_src.resolve(value);
    if (!resolved)
        return std::nullopt;
    auto found = m_c.destinationPage(resolved, 0);
    if (!found || !m_wantedSet.contains(found->first))
        return std::nullopt;
    if (resolved->isRaw()) {
        // A named destination: the link keeps its name, and the copy defines that name.
        if (auto name = PageCopier::nameOrStringBytes(*resolved)) {
            // The array stored here still refers to the source's page. Several links may use one
            // name; each just sets the entry again.
            m_usedNames.insert_or_assign(*name, PDFObj::array(found->second));
            return resolved;
        }
        return std::nullopt;
    }
    return rewriteExplicitDest(found->second);
}

// Swaps the leading page reference and makes the rest direct. If page 12 became object 5, [12 0 R
// /XYZ 0 700 null] turns into [5 0 R /XYZ 0 700 null]. A first element that isn't a reference, or
// a page without a copy number, gives none.
std::optional<PDFObj> PageWriter::rewriteExplicitDest(const std::vector<PDFObj>& elements)
{
    if (elements.empty() || !elements.front().isRef())
        return std::nullopt;
    auto page = m_firstNew.find(elements.front().num());
    if (page == m_firstNew.end())
        return std::nullopt;
    std::vector<PDFObj> out { PDFObj::rawText(refText(page->second)) };
    for (std::size_t i = 1; i < elements.size(); ++i) {
        const PDFObj& element = elements[i];
        if (!element.isRef()) {
            out.push_back(element);
            continue;
        }
        // The view's operands count by position, so a missing object becomes null instead of being
        // skipped.
        auto target = follow(element);
        out.push_back(target ? *target : PDFObj::rawText("null"));
    }
    // Starts at 1 because element 0 is meant to be a reference; one nested in a later element
    // would still carry a source number.
    for (std::size_t i = 1; i < out.size(); ++i) {
        if (out[i].containsReference())
            return std::nullopt;
    }
    return PDFObj::array(std::move(out));
}

// Builds a new dictionary from chosen keys instead of editing the source's, so an entry not named
// here can't slip through.
std::optional<PDFObj> PageWriter::rewriteAction(const std::optional<PDFObj>& value)
{
    auto action = m_src.resolve(value);
    if (!action || !action->isDict())
        return std::nullopt;
    const PDFDict& source = *action->asDict();
    auto kindValue = m_src.resolve(source.lookup("S"));
    auto kind = kindValue ? kindValue->name() : std::nullopt;
    if (!kind)
        return std::nullopt;

    PDFDict out;
    out.append("S", PDFObj::rawText("/" + *kind));
    if (*kind == "URI") {
        if (!copyPlainKeys({ "URI", "IsMap" }, source, out))
            return std::nullopt;
    } else if (*kind == "Named") {
        if (!copyPlainKeys({ "N" }, source, out))
            return std::nullopt;
    } else if (*kind == "GoToR") {
        // A remote /D is kept as it stands, because it speaks of pages in another file. If /F or
        // /D holds a reference, the whole action is dropped.
        if (!copyPlainKeys({ "F", "D", "NewWindow" }, source, out))
            return std::nullopt;
    } else if (*kind == "GoTo") {
        auto dest = rewriteDest(source.lookup("D"));
        if (!dest)
            return std::nullopt;
        out.append("D", *dest);
    } else {
        // Scripts, launches, form submissions and the like don't belong in a sheet copy; /Next
        // chains go with them.
        return std::nullopt;
    }
    return PDFObj::dict(std::move(out));
}

// Missing keys are passed over, but a value containing a reference fails the whole call. `into`
// may by then hold earlier keys, so a caller must discard it on false.
bool PageWriter::copyPlainKeys(
    std::initializer_list<const char*> keys, const PDFDict& source, PDFDict& into)
{
    for (const char* key : keys) {
        auto value = m_src.resolve(source.lookup(key));
        if (!value)
            continue;
        if (value->containsReference())
            return false;
        into.append(key, *value);
    }
    return true;
}

// Gives a plain string specification unchanged, or the first string found in a dictionary, with
// the Unicode name /UF tried first. Everything else in the dictionary, embedded files included,
// stays behind.
std::optional<PDFObj> PageWriter::fileSpecString(const std::optional<PDFObj>& value)
{
    auto spec = m_src.resolve(value);
    if (!spec)
        return std::nullopt;
    if (spec->isRaw())
        return isStringToken(*spec) ? spec : std::nullopt;
    if (!spec->isDict())
        return std::nullopt;
    for (const char* key : { "UF", "F", "Unix", "DOS", "Mac" }) {
        auto name = m_src.resolve(spec->asDict()->lookup(key));
        if (name && name->stringBytes())
            return name;
    }
    return std::nullopt;
}

}  // namespace qw
