/*
 * Opens a PDF with qpdf, from a path or from memory, and gives out its catalog and pages. Each way
 * of opening only sets up where the bytes come from; one shared step then loads them and records
 * whether the document is encrypted and unlocked. The page list is built by walking the page tree
 * on first use and then kept, so a const call may write to the shared state, without a lock.
 */
#include "platform/qpdf/SecondDocument.h"

#include "platform/qpdf/SecondHandle.h"

#include <optional>
#include <unordered_set>
#include <utility>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>

namespace qw {

// Where the bytes live depends on how the document was opened: in bytes after openBytes, behind
// holder after openShared. view points at them in both cases and stays empty for a path.
struct SecondDocument::State {
    std::shared_ptr<QPDF> qpdf;
    std::vector<std::uint8_t> bytes;  // what a document opened from memory reads
    std::shared_ptr<const void> holder;  // keeps borrowed bytes alive
    std::span<const std::uint8_t> view;  // the bytes read
    // Declared after qpdf so the handles go before the parser does.
    mutable std::optional<std::vector<SecondObject>> pages;
};

SecondDocument::SecondDocument()
    : m_state(std::make_unique<State>())
{
}

SecondDocument::~SecondDocument()
{
    // Left to themselves, the members would go in reverse order, bytes and holder before qpdf, and
    // the parser would outlive the memory it reads. The explicit resets turn that round.
    m_state->pages.reset();
    m_state->qpdf.reset();  // before the bytes it reads
}

std::unique_ptr<SecondDocument> SecondDocument::open(
    const std::filesystem::path& path, Recovery recovery) noexcept
{
    try {
        std::unique_ptr<SecondDocument> doc(new SecondDocument());
        return finishOpen(std::move(doc), path.c_str(), recovery);
    } catch (...) {
        return nullptr;
    }
}

std::unique_ptr<SecondDocument> SecondDocument::openBytes(
    std::span<const std::uint8_t> bytes, Recovery recovery) noexcept
{
    try {
        std::unique_ptr<SecondDocument> doc(new SecondDocument());
        doc->m_state->bytes.assign(bytes.begin(), bytes.end());
        doc->m_state->view = doc->m_state->bytes;
        return finishOpen(std::move(doc), nullptr, recovery);
    } catch (...) {
        return nullptr;
    }
}

std::unique_ptr<SecondDocument> SecondDocument::openShared(std::shared_ptr<const void> holder,
    std::span<const std::uint8_t> bytes, Recovery recovery) noexcept
{
    try {
        std::unique_ptr<SecondDocument> doc(new SecondDocument());
        // Nothing is copied: the bytes must stay valid and unchanged for as long as the holder is
        // kept.
        doc->m_state->holder = std::move(holder);
        doc->m_state->view = bytes;
        return finishOpen(std::move(doc), nullptr, recovery);
    } catch (...) {
        return nullptr;
    }
}

// A null path means that view is read. Failures give null, with one exception: a file that needs a
// password comes back as a locked document, so the caller can tell it from one that can't be read.
std::unique_ptr<SecondDocument> SecondDocument::finishOpen(
    std::unique_ptr<SecondDocument> doc, const char* path, Recovery recovery) noexcept
{
    try {
        State& s = *doc->m_state;
        s.qpdf = QPDF::create();
        s.qpdf->setSuppressWarnings(true);
        // Must be set before the file is processed, since that is when a damaged cross-reference
        // table would be rebuilt.
        s.qpdf->setAttemptRecovery(recovery == Recovery::allowed);
        try {
            if (path) {
                s.qpdf->processFile(path);
            } else {
                s.qpdf->processMemoryFile(
                    "memory", reinterpret_cast<const char*>(s.view.data()), s.view.size());
            }
        } catch (const QPDFExc& e) {
            if (e.getErrorCode() != qpdf_e_password)
                return nullptr;
            // Opened, but the empty password does not unlock it.
            doc->m_encrypted = true;
            doc->m_unlocked = false;
            return doc;
        }
        doc->m_encrypted = s.qpdf->isEncrypted();
        doc->m_unlocked = true;
        return doc;
    } catch (...) {
        return nullptr;
    }
}

SecondObject SecondDocument::catalog() const noexcept
{
    if (!m_unlocked)
        return {};
    try {
        QPDFObjectHandle root = m_state->qpdf->getTrailer().getKey("/Root");
        if (!root.isDictionary())
            return {};
        return makeSecondObject(root);
    } catch (...) {
        return {};
    }
}

const std::vector<SecondObject>& SecondDocument::pages() const noexcept
{
    auto& cache = m_state->pages;
    if (cache)
        return *cache;
    // The cache is set before the walk, so a walk that throws leaves an empty list that later
    // calls return without trying again.
    cache.emplace();
    try {
        const SecondObject root = catalog().get("Pages");
        std::unordered_set<const void*> visitedNodes;
        struct Level {
            SecondObject kids;
            std::size_t next;
        };
        std::vector<Level> stack;
        auto visit = [&](const SecondObject& node) {
            if (!node.isDictionary())
                return;
            SecondObject kids = node.get("Kids");
            // A dictionary without a Kids array counts as a page, whatever its type entry says.
            if (!kids.isArray()) {
                cache->push_back(node);
                return;
            }
            // Entering each inner node only once ends loops in a damaged tree. Pages aren't
            // checked this way, so one listed twice appears twice.
            if (visitedNodes.insert(node.identity()).second)
                stack.push_back({ std::move(kids), 0 });
        };
        visit(root);
        // The walk keeps its own stack, so a deep tree can't exhaust the call stack. Kids [A, B],
        // where A holds pages 1 and 2 and B is a page, give 1, 2, B. At kMaxPages it stops and
        // keeps what it has.
        while (!stack.empty() && cache->size() < kMaxPages) {
            Level& top = stack.back();
            if (top.next >= top.kids.size()) {
                stack.pop_back();
                continue;
            }
            const SecondObject kid = top.kids.at(top.next++);
            visit(kid);  // may grow the stack: top is not used afterwards
        }
    } catch (...) {
        cache->clear();
    }
    return *cache;
}

SecondObject SecondDocument::page(std::size_t number) const noexcept
{
    const auto& all = pages();
    // Pages are numbered from 1. Refusing 0 also keeps number - 1 from wrapping round.
    if (number == 0 || number > all.size())
        return {};
    return all[number - 1];
}

}  // namespace qw
