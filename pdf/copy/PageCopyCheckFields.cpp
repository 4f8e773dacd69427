// The copy check of form-field parent chains: every node from a copied widget up to its root
// field, unnamed intermediate nodes included, must be in the copy in the same order.
#include "pdf/copy/PageCopyCheck.h"

#include <unordered_set>
#include <utility>
#include <vector>

namespace qw {

namespace {

// Child → parent over a form's /Kids tree, each node once, the first parent met kept.
std::unordered_map<PageCopyCheck::Id, SecondObject> kidsTree(
    const SecondObject& catalog, int maxDepth)
{
    // Walks with an explicit stack rather than recursion. Roots get no entry in the map, so a
    // lookup for one finds no parent.
    std::unordered_map<PageCopyCheck::Id, SecondObject> parents;
    const SecondObject fields = catalog.get("AcroForm").get("Fields");
    std::vector<std::pair<SecondObject, int>> stack;
    std::unordered_set<PageCopyCheck::Id> seen;
    const std::vector<SecondObject> roots = fields.items();
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        if (it->isDictionary() && seen.insert(it->identity()).second)
            stack.emplace_back(*it, 0);
    while (!stack.empty()) {
        // Copied, not referenced, because pop_back destroys the stack's element while node is
        // still needed below.
        const auto [node, depth] = stack.back();
        stack.pop_back();
        // Stops below the depth limit: with a limit of 3, roots, kids and grandkids are reached,
        // but nothing deeper.
        if (depth + 1 >= maxDepth)
            continue;
        const std::vector<SecondObject> kids = node.get("Kids").items();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
            if (!it->isDictionary() || !seen.insert(it->identity()).second)
                continue;
            parents.emplace(it->identity(), node);
            stack.emplace_back(*it, depth + 1);
        }
    }
    return parents;
}

}  // namespace

// An existing /Parent wins, even if it is not a dictionary; otherwise the /Kids tree is searched.
// That tree is built once per document, on the first node that lacks a /Parent.
SecondObject PageCopyCheck::fieldParent(const SecondObject& node, bool inCopy)
{
    const SecondObject parent = node.get("Parent");
    if (parent.exists())
        return parent;
    auto& tree = inCopy ? m_copyTree : m_sourceTree;
    if (!tree)
        tree = kidsTree((inCopy ? m_copy : m_source)->catalog(), kMaxFieldDepth);
    auto it = tree->find(node.identity());
    return it == tree->end() ? SecondObject() : it->second;
}

// Takes the nearest /FT, starting at the widget itself, since the type can be inherited. The step
// limit ends a looping chain.
std::optional<std::string> PageCopyCheck::chainFieldType(const SecondObject& widget, bool inCopy)
{
    SecondObject current = widget;
    for (int looked = 0; looked < kMaxFieldDepth && current.isDictionary(); ++looked) {
        if (auto type = current.get("FT").name())
            return type;
        current = fieldParent(current, inCopy);
    }
    return std::nullopt;
}

// Climbs both chains in step, comparing the nodes at each level, and returns the last copy node
// reached, or the copy itself when the source has no parent.
SecondObject PageCopyCheck::compareFieldChain(const SecondObject& source, const SecondObject& copy)
{
    SecondObject a = fieldParent(source, false);
    SecondObject b = fieldParent(copy, true);
    SecondObject root = copy;
    for (int climbed = 0; climbed < kMaxFieldDepth && a.isDictionary(); ++climbed) {
        if (!b.isDictionary())
            mismatch("a field");
        compareField(a, b);
        root = b;
        a = fieldParent(a, false);
        b = fieldParent(b, true);
    }
    // The source chain has ended, so a further copy ancestor is an extra one. If the climb stopped
    // at the limit instead, this test does not apply.
    if (b.isDictionary() && !a.isDictionary())
        mismatch("a field");
    return root;
}

}  // namespace qw
