// A PDF document opened by the second, independent PDF parser.
#pragma once

#include "platform/qpdf/SecondObject.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace qw {

// Opening never throws: a file the parser can't read gives no document. An encrypted file that
// the empty user password does not open gives a document that is encrypted and not unlocked; it
// has no catalog and no pages. Warnings are suppressed. A document is used by one thread at a
// time; it owns everything its SecondObjects read.
class SecondDocument {
public:
    // Pages met in the tree beyond this are not listed: a bound on hostile trees.
    static constexpr std::size_t kMaxPages = 1'000'000;

    // Whether the parser may rebuild a damaged file's tables while opening it. A check that
    // compares files must see the file as written, so it opens without.
    enum class Recovery { allowed, off };

    static std::unique_ptr<SecondDocument> open(
        const std::filesystem::path& path, Recovery recovery = Recovery::allowed) noexcept;
    // Keeps its own copy of the bytes.
    static std::unique_ptr<SecondDocument> openBytes(
        std::span<const std::uint8_t> bytes, Recovery recovery = Recovery::allowed) noexcept;
    // Reads bytes it does not copy: `holder` keeps them alive and unchanged for the document's
    // life. A file already in memory is then parsed without reading it from disk again.
    static std::unique_ptr<SecondDocument> openShared(std::shared_ptr<const void> holder,
        std::span<const std::uint8_t> bytes, Recovery recovery = Recovery::allowed) noexcept;

    ~SecondDocument();
    SecondDocument(const SecondDocument&) = delete;
    SecondDocument& operator=(const SecondDocument&) = delete;

    bool isEncrypted() const noexcept { return m_encrypted; }
    bool isUnlocked() const noexcept { return m_unlocked; }

    // The document catalog (/Root); absent when locked or unreadable.
    SecondObject catalog() const noexcept;

    // The page dictionaries in page order, from a walk of /Pages and /Kids that changes nothing:
    // a node with a /Kids array is an intermediate node, any other dictionary a page; a node met
    // again is not walked again (it ends loops), while a page listed twice is listed twice.
    // Computed once. Empty when locked or unreadable.
    const std::vector<SecondObject>& pages() const noexcept;
    std::size_t pageCount() const noexcept { return pages().size(); }
    // The page dictionary of a 1-based page number; absent for 0 and past the last page.
    SecondObject page(std::size_t number) const noexcept;

private:
    struct State;
    SecondDocument();
    static std::unique_ptr<SecondDocument> finishOpen(
        std::unique_ptr<SecondDocument> doc, const char* path, Recovery recovery) noexcept;

    std::unique_ptr<State> m_state;
    bool m_encrypted = false;
    bool m_unlocked = false;
};

}  // namespace qw
