// The exact page copier's front door: one source opened for exact copying, writing verified copies
// of chosen pages.
#pragma once

#include "pdf/copy/ExactCopyError.h"
#include "pdf/copy/OutlineReader.h"
#include "pdf/copy/PageWriter.h"
#include "pdf/reader/PDFObj.h"
#include "pdf/reader/PDFSource.h"
#include "platform/base/CancelProbe.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qw {

class PageCopyCheck;
class SecondDocument;

// Opening reads the source strictly with the engine's reader and confirms through the second,
// independent parser that it reads the same way. write() then produces any number of copies: each
// is written under "<target>.part", read back and hashed, compared page by page with the source
// through the second parser (PageCopyCheck), re-read by the engine's reader with every copied
// stream compared byte for byte, and only then moved to its name. Nothing is ever
// overwritten: an existing target or part file fails with file_exists and is left as it was.
//
// Errors: ExactCopyError (damaged, mismatch, protectedFile), CopyCancelled when the caller's stop
// probe answers true, and the file layer's std::filesystem::filesystem_error unchanged.
//
// The copier owns its source (sharing the file's bytes with copiers made from them) and its caches
// for its whole life. It runs on its caller's thread, one write at a time; it is not safe to share
// between threads, but copiers made from the same bytes may run on different threads.
class PageCopier {
public:
    using Stop = qw::CancelProbe;

    // One bookmark of the source.
    struct Mark {
        PDFObj title;  // the resolved /Title string token, as found
        std::optional<PDFObj> dest;  // the explicit destination array, when it leads to a page
        std::optional<int> page;  // 0-based source page of that destination
        bool open = false;  // /Count is a positive integer
        std::optional<PDFObj> color;  // /C when an array holding no reference
        std::optional<PDFObj> style;  // /F when an integer
        int parent = -1;  // index of the parent mark; -1 at the top level
    };
    struct MarkList {
        std::vector<Mark> all;  // parents before children, siblings in order
        std::map<int, std::vector<int>> byPage;  // source page to the indices of its marks
    };
    // A named destination's name, as bytes.
    using NameBytes = std::string;

    // A copy check object is rebuilt after this many copies.
    static constexpr int kCheckReuse = 40;
    // The read-back hashes the part file's bytes in pieces of this size, asking the stop probe
    // before each.
    static constexpr std::size_t kReadChunk = 4'194'304;

    PageCopier(const std::filesystem::path& url, Stop stop);
    ~PageCopier();
    PageCopier(const PageCopier&) = delete;
    PageCopier& operator=(const PageCopier&) = delete;

    // Another copier of this source, for another thread: it shares the bytes and takes what
    // opening read and proved (the reader's tables and pages, the second parser's agreement, the
    // bookmarks), so nothing is read or checked twice. Call it while this copier is not in use.
    std::unique_ptr<PageCopier> sibling() const;

    // Writes one verified copy holding the given source pages (0-based, in the order given,
    // repetitions allowed) at `to`. Either `to` then holds a complete checked copy, or nothing was
    // created: the part file never outlives the call. The copier stays usable after a failure.
    void write(const std::vector<int>& pages, const std::filesystem::path& to, Stop stop);

    // write() in two steps, for callers that verify copies ahead of naming them: prepare()
    // writes and verifies the copy under its part file "<to>.part" and returns that path, with
    // the same refusals as write() and nothing left on failure; publish() then gives the part
    // file its name without replacing anything, removing it when that fails; discard() removes
    // a prepared part file that will not be published. publish() and discard() touch only the
    // files named, so any thread may call them.
    std::filesystem::path prepare(
        const std::vector<int>& pages, const std::filesystem::path& to, Stop stop);
    static void publish(const std::filesystem::path& part, const std::filesystem::path& to);
    static void discard(const std::filesystem::path& part) noexcept;

    // The source file's bytes, shared with whoever holds them.
    const PDFBytes& sourceBytes() const { return m_source->bytes; }

    int pageCount() const { return static_cast<int>(m_pages.size()); }

    // Read by the page writer.
    PDFSource& source() { return *m_source; }
    const std::vector<PDFSource::Page>& pages() const { return m_pages; }
    const std::unordered_map<std::int64_t, int>& firstIndex() const { return m_firstIndex; }
    bool stopRequested() const { return m_stop->stop && m_stop->stop(); }

    // Facts about the whole source, built on first use and kept for the copier's life. A failed
    // build stores nothing and throws the reader's error.
    const std::map<NameBytes, PDFObj>& namedDestinations();
    const std::set<NameBytes>& oldDests() const { return m_oldDests; }
    std::optional<std::pair<int, std::vector<PDFObj>>> destinationPage(
        const std::optional<PDFObj>& destination, int depth);
    const MarkList& marks();
    bool ownsResources(int page);
    std::optional<std::string> pageLabel(int page);
    static std::string romanNumeral(std::int64_t n);
    static std::string letterLabel(std::int64_t n);
    // The bytes of a name or string token; none for anything else.
    static std::optional<NameBytes> nameOrStringBytes(const PDFObj& value);

    // streamMayExceed for one of the source's streams, [from, to) its raw data: each stream is
    // inflated for it at most once in the copier's life, as one trial answers every lower limit.
    bool streamMayExceed(
        const PDFDict& dict, std::int64_t from, std::int64_t to, std::int64_t limit);
    // The same answer for a stream under a lone Flate filter that the caller inflated whole under
    // the cap `limit` (flateDecode succeeded with `inflated` bytes): the same inflation of the
    // same bytes, so its length is the trial's count, and it is kept as that trial.
    bool streamMayExceedInflated(const PDFDict& dict, std::int64_t from, std::int64_t to,
        std::int64_t limit, std::int64_t inflated);

    // The copier's error for any failure: reader errors become ExactCopyError or CopyCancelled,
    // everything else passes unchanged.
    [[noreturn]] static void rethrowMapped(std::exception_ptr error);

private:
    struct StopSlot {
        Stop stop;
    };

    struct SiblingOf {
        const PageCopier& opened;
    };
    explicit PageCopier(SiblingOf from);
    void open(PDFBytes bytes, Stop stop);
    void listenToStop();
    void writeAndCheck(
        const std::vector<int>& pages, const std::filesystem::path& part, bool trim, bool& created);
    void checkCopy(const std::vector<int>& pages, PDFBytes written, const PageWriter::Log& log);
    std::optional<PDFDict> catalog();
    void walkNameTree(const std::optional<PDFObj>& node, int depth, std::set<std::int64_t>& visited,
        std::map<NameBytes, PDFObj>& result);
    void walkNumberTree(const std::optional<PDFObj>& node, int depth,
        std::set<std::int64_t>& visited, std::vector<std::pair<std::int64_t, PDFDict>>& ranges);
    void readOutlineItems(std::optional<PDFObj> item, int parent, int depth,
        std::set<std::int64_t>& visited, std::vector<Mark>& list);
    std::set<std::int64_t> resourceObjects(const PDFDict& dict);

    std::unique_ptr<PDFSource> m_source;
    std::vector<PDFSource::Page> m_pages;
    std::unordered_map<std::int64_t, int> m_firstIndex;
    std::shared_ptr<StopSlot> m_stop;
    bool m_trims = true;
    std::optional<MarkList> m_markList;
    std::optional<std::map<std::int64_t, std::set<int>>> m_listUsers;
    std::optional<std::map<NameBytes, PDFObj>> m_names;
    std::set<NameBytes> m_oldDests;
    std::optional<std::vector<std::pair<std::int64_t, PDFDict>>> m_labelRanges;
    // The copy check kept for reuse, the runs it made, and the bookmarks it is made with (as
    // the second parser reads them). The source as the second parser opened it to agree on the
    // pages, kept for the first check.
    std::unique_ptr<PageCopyCheck> m_check;
    int m_checked = 0;
    std::vector<OutlineReader::Mark> m_readMarks;
    std::unique_ptr<SecondDocument> m_opened;
    // Trial inflations of source streams, by the first offset of their data.
    struct Trial {
        std::int64_t to = 0;
        std::int64_t limit = 0;
        std::int64_t produced = 0;
    };
    std::unordered_map<std::int64_t, Trial> m_trials;
};

}  // namespace qw
