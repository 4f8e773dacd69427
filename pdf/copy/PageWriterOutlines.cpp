// Named destinations and bookmarks of a copy: the names its links use, and the bookmarks that lead
// to its pages together with their ancestors.
#include "pdf/copy/PageWriter.h"

#include "pdf/copy/PageCopier.h"
#include "pdf/copy/WriterTokens.h"

#include <algorithm>
#include <cstdio>

namespace qw {

using writertokens::refText;

namespace {

// A name of an old-style destinations dictionary as a name token: delimiters, white space, the
// number sign and every byte outside printable ASCII as #XX.
std::string nameToken(const std::string& bytes)
{
    std::string out = "/";
    // Room for the number sign, two hex digits and the terminating zero that snprintf writes.
    char escaped[4];
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // The lower bound is strict, so '!' (0x21) is escaped too, as #21, which reads back as the
        // same name.
        const bool plain = b > 0x21 && b < 0x7F && b != '#' && b != '%' && b != '(' && b != ')'
            && b != '/' && b != '<' && b != '>' && b != '[' && b != ']' && b != '{' && b != '}';
        if (plain) {
            out.push_back(ch);
        } else {
            std::snprintf(escaped, sizeof escaped, "#%02X", b);
            out += escaped;
        }
    }
    return out;
}

// Two digits for each byte, so parentheses, backslashes and zero bytes need no escaping: "A("
// becomes <4128>.
std::string hexToken(const std::string& bytes)
{
    std::string out = "<";
    char pair[3];
    for (char ch : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(ch));
        out += pair;
    }
    return out + ">";
}

// ISO Latin-1 bytes as UTF-8 text, the way decoded keys are kept.
std::string latin1Text(const std::string& bytes)
{
    std::string out;
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            out.push_back(ch);
        } else {
            // Latin-1 codes are Unicode code points, so two UTF-8 bytes always suffice: 0xE9 gives
            // 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
            out.push_back(static_cast<char>(0xC0 | (b >> 6)));
            out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return out;
}

}  // namespace

bool PageWriter::nameOrder(const std::string& a, const std::string& b)
{
    // Readers search a name tree by comparing bytes, so the order must be that of unsigned values.
    // Where char is signed, a plain comparison would put 0xE9 before 'A'.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

PageWriter::Names PageWriter::writeNames()
{
    std::vector<std::string> order;
    for (const auto& entry : m_usedNames)
        order.push_back(entry.first);
    std::stable_sort(order.begin(), order.end(), nameOrder);

    std::vector<PDFObj> tree;
    PDFDict old;
    const auto& oldNames = m_c.oldDests();
    for (const std::string& name : order) {
        const PDFObj& array = m_usedNames.at(name);
        // A value that isn't an array goes in as an empty list, which leaves the decision to drop
        // the name to rewriteExplicitDest.
        auto dest
            = rewriteExplicitDest(array.isArray() ? *array.asArray() : std::vector<PDFObj> {});
        if (!dest)
            continue;
        // PDF looks up string destinations in the name tree and name destinations in the old
        // dictionary, so a name stays in the kind of table the source had it in. One found in
        // oldNames goes there alone.
        if (oldNames.contains(name)) {
            old.entries.push_back({ latin1Text(name), PDFObj::rawText(nameToken(name)), *dest });
        } else {
            // Key and value alternate in one flat array, and the sort above gives the keys the
            // order the tree needs.
            tree.push_back(PDFObj::rawText(hexToken(name)));
            tree.push_back(*dest);
        }
    }
    Names out;
    if (!tree.empty()) {
        // One node holds all the names: the root of a name tree may carry Names itself, without
        // Kids or Limits.
        PDFDict leaf;
        leaf.append("Names", PDFObj::array(std::move(tree)));
        out.tree = std::move(leaf);
    }
    if (!old.empty())
        out.old = std::move(old);
    return out;
}

// Only chooses the bookmarks and reserves the root's number, so that the root can be referred to
// before it exists. The objects are written when plan.write is called.
PageWriter::OutlinePlan PageWriter::prepareOutlines()
{
    const auto& marks = m_c.marks();
    std::set<int> surviving;
    for (int page : m_wantedSet) {
        auto byPage = marks.byPage.find(page);
        if (byPage == marks.byPage.end())
            continue;
        for (int index : byPage->second) {
            // Climbs to the top level, or to the first bookmark already taken, whose ancestors an
            // earlier climb has added. With 5 and 6 both under 2, the climb from 5 adds 5 and 2,
            // and the one from 6 adds 6 and stops at 2.
            for (int at = index; at != -1 && surviving.insert(at).second;)
                at = marks.all[static_cast<std::size_t>(at)].parent;
        }
    }
    OutlinePlan plan;
    if (surviving.empty())
        return plan;
    Children children;
    for (int index : surviving)  // ascending: the source's sibling order
        children[marks.all[static_cast<std::size_t>(index)].parent].push_back(index);
    plan.none = false;
    plan.root = allocate();
    // The closure owns the lists and a copy of the root's number but keeps a bare pointer to this
    // writer, so it must run while the writer lives.
    plan.write = [this, children = std::move(children), root = plan.root] {
        writeOutlines(children, root);
    };
    return plan;
}

void PageWriter::writeOutlines(const Children& children, std::int64_t root)
{
    // Top-level bookmarks are filed under parent -1, and at() throws without them; prepareOutlines
    // sets up this call only when a bookmark survived. The items go first because the root needs
    // their first and last numbers and their count.
    const ListNumbers top = writeOutlineItems(children.at(-1), root, children);
    beginObject(root);
    put("<</Type /Outlines /First ");
    put(refText(top.first));
    put(" /Last ");
    put(refText(top.last));
    put(" /Count ");
    emitNumber(top.count);
    put(">>\nendobj\n");
    flush(false);
}

PageWriter::ListNumbers PageWriter::writeOutlineItems(
    const std::vector<int>& list, std::int64_t parent, const Children& children)
{
    const auto& marks = m_c.marks().all;
    // The whole level is numbered before any of it is written, since Next points ahead to an item
    // not yet written.
    std::vector<std::int64_t> numbers;
    for (std::size_t i = 0; i < list.size(); ++i)
        numbers.push_back(allocate());

    // Counts the bookmarks visible at this level: its own, plus those below open ones. Three
    // siblings, one open over 2 and one closed over 4, give 3 + 2 = 5.
    std::int64_t count = static_cast<std::int64_t>(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const PageCopier::Mark& mark = marks[static_cast<std::size_t>(list[i])];
        std::optional<ListNumbers> below;
        if (auto kids = children.find(list[i]); kids != children.end()) {
            // Written before this item's object begins, as objects can't nest and the item needs
            // the numbers and count from below.
            below = writeOutlineItems(kids->second, numbers[i], children);
            if (mark.open)
                count += below->count;
        }

        beginObject(numbers[i]);
        put("<</Title ");
        writeDirect(mark.title);
        put(" /Parent ");
        put(refText(parent));
        if (i > 0) {
            put(" /Prev ");
            put(refText(numbers[i - 1]));
        }
        if (i + 1 < list.size()) {
            put(" /Next ");
            put(refText(numbers[i + 1]));
        }
        // An ancestor kept only for the bookmarks below it may lead to a page that isn't copied;
        // it then stays as a title without a destination.
        if (mark.page && m_wantedSet.contains(*mark.page) && mark.dest && mark.dest->isArray()) {
            if (auto dest = rewriteExplicitDest(*mark.dest->asArray())) {
                put(" /Dest ");
                writeDirect(*dest);
            }
        }
        if (below) {
            put(" /First ");
            put(refText(below->first));
            put(" /Last ");
            put(refText(below->last));
            put(" /Count ");
            // A negative count marks a closed bookmark; its size is what opening it would show.
            emitNumber(mark.open ? below->count : -below->count);
        }
        if (mark.color) {
            put(" /C ");
            writeDirect(*mark.color);
        }
        if (mark.style) {
            put(" /F ");
            writeDirect(*mark.style);
        }
        put(">>\nendobj\n");
        flush(false);
    }
    // front() and back() need a list with at least one entry, which holds because prepareOutlines
    // creates a list only by pushing an index into it.
    return { numbers.front(), numbers.back(), count };
}

}  // namespace qw
