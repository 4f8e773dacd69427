// An opened PDF file: its cross-reference data, object access, object streams, the page tree.
#pragma once

#include "pdf/reader/PDFBytes.h"
#include "pdf/reader/PDFCursor.h"
#include "pdf/reader/PDFFilters.h"
#include "pdf/reader/PDFObj.h"
#include "pdf/reader/PDFSecurity.h"
#include "pdf/reader/SortedTable.h"
#include "platform/base/CancelProbe.h"
#include "platform/worker/ProcessTime.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qw {

// Opening reads every cross-reference section along the chain of updates, sets up the security
// handler for encrypted files, proves that the tables and the body agree, and checks that a page
// list exists; a file that fails any of it is refused with a PDFError and nothing of it survives.
// The reader never repairs.
//
// One thread at a time: a PDFSource has no locks, and its caches and counters change while
// objects are read. Its bytes and the values it returns are immutable and may be shared.
// Its time limits count the processor time of the thread that reads, not the clock: a file gets
// the same room however busy the computer is, and a thread that waits spends none of it.
// Every operation throws PDFError (damaged with its phrase, protected, locked, cancelled); errors
// inside a read leave the source usable.
class PDFSource {
public:
    // The reading thread's processor time: a deadline only means something on the thread that
    // set it.
    using Clock = worker::ThreadProcessorClock;

    // Where an object lives.
    struct Place {
        enum class Kind { offset, packed, free, nowhere };
        Kind kind = Kind::free;
        std::int64_t a = 0;  // offset: the header's offset; packed: the object stream's number
        std::int64_t b = 0;  // offset: the generation; packed: the index in the stream

        static Place offset(std::int64_t at, std::int64_t generation)
        {
            return { Kind::offset, at, generation };
        }
        static Place packed(std::int64_t stream, std::int64_t index)
        {
            return { Kind::packed, stream, index };
        }
        static Place freed() { return { Kind::free, 0, 0 }; }
        static Place nowhere() { return { Kind::nowhere, 0, 0 }; }
        friend bool operator==(const Place&, const Place&) = default;
    };

    // A stream's raw (still encoded, possibly encrypted) data in `bytes` offsets.
    struct StreamRange {
        std::int64_t from = 0;
        std::int64_t to = 0;
        friend bool operator==(const StreamRange&, const StreamRange&) = default;
    };

    // One object as read: its value (for a stream, its dictionary) and the stream's data range.
    struct Found {
        PDFObj value;
        std::optional<StreamRange> stream;
    };

    // One leaf of the page tree. `inherited` holds Resources, MediaBox, CropBox and Rotate from
    // the page or its nearest ancestor that has them (not null), in the order first set.
    struct Page {
        std::int64_t num = 0;
        std::int64_t generation = 0;
        PDFDict own;
        PDFDict inherited;
    };

    // A decoded object stream and where each of its objects starts: (object number, offset).
    struct Pack {
        PDFBytes bytes;
        std::vector<std::pair<std::int64_t, std::int64_t>> offsets;
    };

    // Limits, each with its reason.
    // Processor time for opening, and for one page-tree walk.
    static constexpr std::chrono::seconds kTimeLimit { 90 };
    static constexpr std::int64_t kProbeEvery = 256;  // accesses between cancel probes
    static constexpr std::int64_t kMinSize = 33;  // no smaller file can be a PDF
    static constexpr std::int64_t kTailSearch = 4096;  // "startxref" lies near the end
    static constexpr std::size_t kMaxSections = 99999;  // updates along one /Prev chain
    static constexpr std::int64_t kClassicEntryBytes = 18;  // smallest classic entry written
    static constexpr std::int64_t kTableStreamCap = 64'000'000;  // decoded cross-reference stream
    // Entries all sections list together, the usual bound on a PDF's objects: each costs memory
    // however little of the file it takes.
    static constexpr std::int64_t kMaxListed = 8'388'607;
    static constexpr std::int64_t kMaxFieldValue = std::int64_t(1) << 50;  // stream table fields
    static constexpr int kMaxFieldWidth = 8;  // bytes per stream table field
    static constexpr int kMaxLookups = 31;  // references followed in a row
    static constexpr int kMaxNesting = 19;  // readObject calls in progress
    static constexpr std::int64_t kEndstreamSlack = 8;  // white space before endstream
    static constexpr std::int64_t kPackCap = 64'000'000;  // one decoded object stream
    static constexpr std::int64_t kPackCacheBudget = 64'000'000;  // all cached object streams
    static constexpr int kMaxTreeDepth = 100;  // page-tree levels
    static constexpr std::size_t kMaxPages = 199999;  // pages collected
    static constexpr int kMaxHeaderRun = 24;  // header runs the scan matches

    // Opens the file. `cancelled` is asked every 256th object access; with `readsEncrypted`
    // false an encrypted file fails with PDFError::protected_.
    PDFSource(PDFBytes bytes, CancelProbe cancelled, bool readsEncrypted);
    // The file `opened` opened, again, for another thread: shares its bytes and tables and takes
    // what else its opening found (trailer, security, the page tree's inner nodes) without reading
    // or proving anything again; the caches start empty. `opened` must not be in use meanwhile.
    PDFSource(const PDFSource& opened, CancelProbe cancelled);
    PDFSource(const PDFSource&) = delete;
    PDFSource& operator=(const PDFSource&) = delete;

    // Set by opening and never changed afterwards.
    PDFBytes bytes;  // every offset counts from its header
    PDFDict trailer;  // the newest section's trailer (or stream dict)
    SortedTable<std::int64_t, Place> places;  // the effective table, newest section wins
    SortedTable<std::int64_t, std::int64_t> listed;  // offset → number of every listed object
    std::shared_ptr<const PDFSecurity> security;  // null for an unencrypted file
    const bool readsEncrypted;
    std::int64_t newestTable = 0;  // the number after the last "startxref"
    bool newestIsStream = false;  // whether that section is a stream
    std::int64_t lastStart = 0;  // offset of the last "startxref"

    // Changed while objects are read; callers may replace `cancelled` and set `deadline` (on the
    // thread that reads).
    CancelProbe cancelled;
    Clock::time_point deadline = Clock::time_point::max();  // max(): no deadline runs
    std::int64_t asked = 0;  // object accesses so far
    std::set<std::int64_t> pageNodes;  // inner page-tree nodes, from pages()

    // The header's version, three characters ("1.7" unless exactly three digits or dots).
    std::string version() const;

    // Counts one access; every 256th asks the cancel probe and checks the deadline.
    void checkTime();
    // The object listed under num with generation gen; none when unlisted or free.
    std::optional<Found> lookupObject(std::int64_t num, std::int64_t gen);
    // Follows references (at most 31 lookups) to a direct value; null and missing give none.
    std::optional<PDFObj> resolve(const std::optional<PDFObj>& value);
    // resolve, then the dictionary (a stream's dictionary counts); cached by object number.
    std::optional<PDFDict> resolveDict(const std::optional<PDFObj>& value);
    std::optional<PDFDict> resolveDictUncached(const std::optional<PDFObj>& value);
    // resolve, then the array's elements.
    std::optional<std::vector<PDFObj>> resolveArray(const std::optional<PDFObj>& value);
    // The position just after the header "num gen obj" when it stands at `at`.
    std::optional<std::int64_t> bodyStart(
        std::int64_t num, std::int64_t gen, std::int64_t at) const;
    // The object whose body starts at the cursor (just after its "obj"); the cursor moves.
    Found readObject(PDFCursor& cursor);
    // The decoded object stream num (cached, first in first out within 64,000,000 bytes).
    std::shared_ptr<const Pack> unpackObjectStream(std::int64_t num);
    // Every reference held by the newest trailer or by a listed object, as (holder, referred
    // number); the trailer's holder is 0. Reads every listed object once; references to numbers
    // that are listed nowhere count too, since other readers take them as null only until
    // something takes that number. An object that can't be read is held to name every number its
    // raw bytes show shaped as a reference (see eachReferenceShape): from its header to the next
    // listed offset, or inside its object stream, decoded; a packed object whose object stream
    // can't be decoded at all throws the error that reading it gave.
    void eachReference(const std::function<void(std::int64_t holder, std::int64_t num)>& visit);
    // Every "N G R" in `text` (digits, white space, digits, white space, R), as a lenient reader
    // might take it whatever surrounds it; numbers too long to count are left out.
    static void eachReferenceShape(
        std::span<const std::uint8_t> text, const std::function<void(std::int64_t num)>& visit);
    // The page tree's leaves in document order, under its own deadline (kTimeLimit); fills
    // pageNodes.
    std::vector<Page> pages();

    // A stream's data decoded through its filters (see decodeStream): [from, to) is its raw range,
    // `cap` bounds raw and decoded lengths, num gen select the decryption key; with `raw` true
    // nothing is decrypted. None when a filter is not in `allowed`.
    std::optional<Bytes> streamData(const PDFDict& dict, std::int64_t from, std::int64_t to,
        std::int64_t cap, const FilterSet& allowed, std::int64_t num, std::int64_t gen, bool raw);

    // Cache state, for tests and diagnostics.
    std::int64_t packSize() const { return m_packSize; }
    const std::deque<std::int64_t>& packOrder() const { return m_packOrder; }

private:
    struct Section {
        PDFDict trailer;
        bool isStream = false;
    };
    // The entries read so far while opening (PDFSource.cpp).
    class TableBuild;

    void readTables();
    Section readSection(std::int64_t offset, TableBuild& build);
    void readClassicTable(PDFCursor& c, TableBuild& build, Section& s);
    void readTableStream(PDFCursor& c, TableBuild& build, Section& s);
    void openSecurity();
    void checkPlaces();
    void scanBody();
    void walkPageTree(const PDFObj& node, const PDFDict& inherited, int depth,
        std::vector<Page>& pages, std::set<std::int64_t>& seen);
    // The references an unreadable listed object could hold, as eachReference counts them; false
    // when nothing bounds them.
    bool rawReferences(std::int64_t num, const Place& place,
        const std::function<void(std::int64_t holder, std::int64_t num)>& visit);
    // Caches an unpacked object stream, dropping the oldest while the cache is over its budget.
    void keepPack(std::int64_t num, const std::shared_ptr<const Pack>& pack);

    std::unordered_map<std::int64_t, std::shared_ptr<const Pack>> m_packs;
    std::deque<std::int64_t> m_packOrder;
    std::int64_t m_packSize = 0;
    std::set<std::int64_t> m_packing;
    int m_nesting = 0;
    std::unordered_map<std::int64_t, PDFObj> m_settings;  // dictionaries reached by reference
};

}  // namespace qw
