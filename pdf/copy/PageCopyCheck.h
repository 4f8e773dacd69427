// The copy check: a written copy compared with its source, page by page, through the second,
// independent PDF parser.
#pragma once

#include "pdf/copy/ExactCopyError.h"
#include "pdf/copy/OutlineReader.h"
#include "pdf/copy/PDFKeyTables.h"
#include "pdf/copy/PageWriter.h"
#include "pdf/reader/PDFBytes.h"
#include "platform/base/CancelProbe.h"
#include "platform/qpdf/SecondParser.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qw {

// Opens the source once with the second parser and compares every copy handed to run() with it:
// page boxes, rotation, page entries, content streams, resources and everything they reach, and
// annotations, then the document-level features. The first difference ends the run with
// ExactCopyError::mismatch naming the source page under comparison (the first wanted page for
// differences of the whole file) and what differs.
//
// Errors: the constructor throws ExactCopyError::damaged when the parser can't open the source.
// run() throws ExactCopyError::mismatch, or CopyCancelled when the stop probe answers true (asked
// before each page's content scan, before every content scan and stream comparison, and every
// 1024 value comparisons). A run tears its own state down whether it succeeds or not; the copier
// still drops the object after a failed run.
//
// One object serves one copier on one thread, one run at a time. It keeps the source open and
// its source-side results for its whole life.
class PageCopyCheck final {
public:
    using Stop = qw::CancelProbe;
    // The identity of a dictionary, stream or array of an open document.
    using Id = const void*;

    // A value as the second parser gives it. Names are their bytes (ISO Latin-1 text).
    struct Value {
        enum class Kind { boolean, number, name, string, array, dict, stream, null };
        Kind kind = Kind::null;
        bool flag = false;
        double number = 0;
        std::string bytes;  // a name's or a string's bytes
        SecondObject object;  // the handle of an array, dictionary or stream

        bool isDict() const { return kind == Kind::dict; }
        bool isStream() const { return kind == Kind::stream; }
        bool isArray() const { return kind == Kind::array; }
        bool isNull() const { return kind == Kind::null; }
        bool isName(std::string_view n) const { return kind == Kind::name && bytes == n; }
        // A dictionary's or stream's identity; null for other kinds.
        Id id() const { return isDict() || isStream() || isArray() ? object.identity() : nullptr; }
    };

    // How a pair is compared: `map` compares a dictionary exhaustively (a map of names to
    // objects); `member` marks the layers listed by a layer-membership dictionary; `field` is
    // pushed by the form comparison and compares like `plain`.
    enum class Context { plain, map, member, field };

    struct Pair {
        Value source;
        Value copy;
        Context context = Context::plain;
    };

    // Resource names by category, as the content scan finds them.
    using NameSets = std::map<std::string, std::set<std::string>, std::less<>>;
    struct Names {
        NameSets kinds;
    };

    // One bookmark line as the document-level comparison lists it.
    struct Line {
        int depth = 0;
        std::vector<std::uint8_t> title;
        std::optional<int> page;
        friend bool operator==(const Line&, const Line&) = default;
    };

    using Entries = std::map<std::string, Value, std::less<>>;

    // Page boxes may differ by less than this in every coordinate.
    static constexpr double kBoxTolerance = 0.0001;
    // Numbers are equal within this fraction of the larger magnitude.
    static constexpr double kRelativeTolerance = 1e-13;
    // Images estimated to unpack to this many bytes or more are not decoded for comparison.
    static constexpr double kLargeImage = 24'000'000;
    // The stop probe is asked once per this many value comparisons.
    static constexpr std::uint64_t kStopEvery = 1024;
    // Inherited page entries are looked up in at most this many dictionaries, as the second
    // parser's page boxes are.
    static constexpr int kMaxInheritance = SecondPage::kMaxInheritance;
    // Field parent chains are climbed at most as far as the writer climbs them.
    static constexpr int kMaxFieldDepth = PageWriter::kMaxFieldDepth;
    // Nested value lists this deep or deeper give nothing.
    static constexpr int kMaxListDepth = 32;
    // Elements looked at by one flattening: lists that hold one another many times over must
    // not take exponential time.
    static constexpr std::size_t kMaxListItems = 1'000'000;
    // Colour-space arrays are looked into this deep: Indexed over Separation over a base.
    static constexpr int kMaxColorSpaceDepth = 3;
    // Decoding for comparison stops here, as the writer's heavy mark does: a stream that unpacks
    // further on both sides counts as heavy and its bytes are not compared.
    static constexpr std::uint64_t kDecodeCap = static_cast<std::uint64_t>(PageWriter::kHeavy);
    // Content decoded for the scan stops here, as the writer's drawing scan does.
    static constexpr std::uint64_t kScanCap = static_cast<std::uint64_t>(PageWriter::kScanCap);

    // How the decoded bytes of a stream pair are compared. storedFirst: a pair whose stored bytes
    // and decoding entries are alike (SecondObject::sameStoredData) is equal without decoding,
    // since the same decoding of the same bytes gives the same result, failure included; other
    // pairs are decoded. decodeBoth: every pair is decoded on both sides; it reaches the same
    // verdicts more slowly and serves as the reference in tests.
    enum class StreamComparison { storedFirst, decodeBoth };

    // When the content scans for used resource names run. whenNeeded: a page's scans wait until
    // its resources are compared, and run only when a copy's resource dictionary lacks a
    // non-structural entry of its source's (otherwise no used name can be missing, whatever the
    // scans find); a source content scanned once keeps its names for the object's life.
    // always: every content is scanned where it is met, as the reference in tests.
    enum class NameScan { whenNeeded, always };

    PageCopyCheck(const std::filesystem::path& source, std::vector<OutlineReader::Mark> marks,
        StreamComparison streams = StreamComparison::storedFirst,
        NameScan scans = NameScan::whenNeeded);
    // The source from the bytes the copier read from its file, shared rather than read again.
    PageCopyCheck(const PDFBytes& source, std::vector<OutlineReader::Mark> marks,
        StreamComparison streams = StreamComparison::storedFirst,
        NameScan scans = NameScan::whenNeeded);
    // The source as the copier already opened it in the second parser (from its bytes, or from
    // the file); the check takes it over. Null counts as a source the parser can't open.
    PageCopyCheck(std::unique_ptr<SecondDocument> source, std::vector<OutlineReader::Mark> marks,
        StreamComparison streams = StreamComparison::storedFirst,
        NameScan scans = NameScan::whenNeeded);
    ~PageCopyCheck();
    PageCopyCheck(const PageCopyCheck&) = delete;
    PageCopyCheck& operator=(const PageCopyCheck&) = delete;

    // A file's bytes opened in the second parser without copying them (the document keeps them
    // alive); null when the parser can't open them.
    static std::unique_ptr<SecondDocument> openSource(const PDFBytes& bytes);

    // Set by the caller between runs; true means stop.
    void setStop(Stop stop) { m_stop = std::move(stop); }

    // Compares the copy at `copy`, holding the source pages `pages` (0-based, copy order, not
    // empty), with the source; `log` is what the writer did to that copy.
    void run(const std::vector<int>& pages, const std::filesystem::path& copy,
        const PageWriter::Log& log);
    // The same comparison with the copy as its bytes, read back from disk by the caller: parsed
    // from memory rather than read again through the file.
    void run(const std::vector<int>& pages, const PDFBytes& copy, const PageWriter::Log& log);

    // The structural test of the writer's key tables, read through the second parser.
    static bool isStructural(const SecondObject& dict);

    // Shared operations.
    static Value readValue(const SecondObject& object);
    static Entries entries(const SecondObject& dict);
    static std::vector<Value> arrayValues(const SecondObject& array);
    static Value inherited(std::string_view key, const SecondObject& dict);
    static std::optional<Value> dictionaryEntry(const SecondObject& dict, std::string_view key);
    static std::optional<std::vector<Value>> arrayEntry(
        const SecondObject& dict, std::string_view key);
    static std::vector<Value> dictionaries(const std::vector<Value>& values);
    static std::optional<std::string> fieldType(const SecondObject& dict);
    static bool hasKidFields(const SecondObject& dict);
    static std::vector<int> flattenLists(const std::vector<Value>& values,
        const std::function<std::optional<int>(const Value&)>& transform, int depth);

private:
    void runOn(const std::vector<int>& pages, std::unique_ptr<SecondDocument> opened,
        const PageWriter::Log& log);
    // Run state torn down after every run, however it ends.
    void reset();
    [[noreturn]] void mismatch(const char* what) const;
    void askStop() const;

    // The page pass.
    void comparePage(const SecondObject& sourcePage, const SecondObject& copyPage);
    void comparePageEntries(
        const SecondObject& sourcePage, const Entries& sourceEntries, const Entries& copyEntries);
    void comparePageResources(const SecondObject& sourcePage, const Entries& copyEntries);
    void comparePageAnnotations(const Entries& sourceEntries, const Entries& copyEntries);
    static std::vector<SecondObject> contentStreams(const Value& contents);
    const std::unordered_map<Id, int>& sourcePages();

    // Values (the work stack).
    void push(Value source, Value copy, Context context);
    void drainWork();
    void compareValues(const Pair& pair);
    // Whether the source's object was met before; a mismatch when it was with another copy object.
    bool pairedBefore(const Value& source, const Value& copy) const;
    void compareArrays(const Pair& pair);
    void compareStreams(const Pair& pair);
    void compareLayerReference(const Value& source, const Value& copy, Context context);
    // sourceStream and copyStream: the stream objects whose dictionaries these are, if any.
    void compareDictionaries(const SecondObject& source, const SecondObject& copy, Context context,
        const SecondObject* sourceStream, const SecondObject* copyStream);
    // A dictionary's own resources: content that uses them is noted, and they are compared.
    void compareOwnResources(
        const Entries& sourceEntries, const Entries& copyEntries, const SecondObject* sourceStream);
    void compareStreamData(
        const SecondObject& sourceStream, const SecondObject& copyStream, const char* text);
    // Streams whose decoded bytes are not compared: heavy ones and large images.
    bool skipsStreamBytes(const Entries& sourceEntries) const;
    bool isHeavy(const Entries& streamEntries) const;
    NameSets usedNames(const SecondObject& content);
    // A content whose names the page uses: scanned now or kept for later, as m_scans says.
    void noteContent(const SecondObject& content);
    const SecondOperatorTable& table();

    // Resources and annotations.
    void compareResources(const std::optional<Value>& source, const std::optional<Value>& copy);
    void checkUsedNames(
        const Value& source, const std::optional<Value>& copy, const NameSets& allUsed);
    // The page's last rule: every used resource the copy lacks must be structural.
    void checkPageNames();
    // Names (category, name) of non-null, non-structural source entries the copy lacks.
    void droppedNames(const Value& source, const std::optional<Value>& copy,
        std::vector<std::pair<std::string, std::string>>& dropped);
    void noteColorSpaces(const Value& value, int depth);
    void compareAnnotation(const SecondObject& source, const SecondObject& copy, int position,
        const std::unordered_map<Id, SecondObject>& annotations);
    // Whether an annotation's page entry in the copy is the page being compared.
    bool isOnCopiedPage(const Value& copyPage) const;
    // Whether the copy's file name (a string) is one of the names of the source's file entry.
    static bool namesSameFile(const Value& source, const Value& copy);
    void compareAppearance(const Value& source, const Value* copy);
    // Whether the writer logged this entry as one it left out of the annotation as unknown.
    bool loggedUnknownKey(const std::string& key, int position) const;
    void unite(const NameSets& names);

    // Layers and form fields met on pages, and the document-level comparisons after the pages.
    void compareLayer(const SecondObject& source, const SecondObject& copy, bool direct);
    void compareField(const SecondObject& source, const SecondObject& copy);
    // Field parent chains, as the writer climbs them: /Parent, or for a node without one, the
    // node whose /Kids lists it in its document's form (the copy's when `inCopy`).
    SecondObject fieldParent(const SecondObject& node, bool inCopy);
    std::optional<std::string> chainFieldType(const SecondObject& widget, bool inCopy);
    // Compares the chains above a source widget and its copy node by node, the unnamed nodes
    // included; returns the copy's root field.
    SecondObject compareFieldChain(const SecondObject& source, const SecondObject& copy);
    void checkLayers();
    void checkForm();
    void checkBookmarks();
    void checkSettings();

    // Link destinations and actions of annotations; `copy` is none when the copy lacks the entry.
    void compareDestination(const Value& source, const std::optional<Value>& copy);
    void compareAction(const Value& source, const std::optional<Value>& copy);

    // For the whole object.
    std::unique_ptr<SecondDocument> m_source;
    std::vector<OutlineReader::Mark> m_marks;
    StreamComparison m_streams;
    NameScan m_scans;
    // Names found by the scans of source contents, by the content's identity.
    std::unordered_map<Id, NameSets> m_scanned;
    std::optional<std::map<int, std::vector<int>>> m_markPages;
    Stop m_stop;
    std::unique_ptr<SecondOperatorTable> m_table;
    std::optional<std::map<std::string, Value>> m_sourceNames;
    std::optional<std::unordered_map<Id, int>> m_sourcePages;

    // For one run.
    std::unique_ptr<SecondDocument> m_copy;
    std::vector<int> m_wanted;
    int m_page = 0;
    int m_place = 0;
    PageWriter::Log m_log;
    std::vector<Pair> m_work;
    std::unordered_map<Id, Id> m_seen;
    // Arrays that are objects of their own, compared once per (source, copy) pair: an array
    // that holds itself through a reference would otherwise be compared without end.
    std::set<std::pair<Id, Id>> m_seenArrays;
    std::vector<std::pair<SecondObject, SecondObject>> m_layers;
    std::optional<std::unordered_map<Id, SecondObject>> m_sourceTree;  // child -> parent
    std::optional<std::unordered_map<Id, SecondObject>> m_copyTree;
    std::vector<Id> m_roots;
    std::unordered_set<Id> m_rootSeen;
    std::unordered_map<Id, int> m_copyPages;
    std::map<int, int> m_firstPlace;
    std::unordered_map<Id, std::pair<SecondObject, SecondObject>> m_members;
    std::uint64_t m_steps = 0;
    std::optional<std::map<std::string, Value>> m_copyNames;

    // For one page.
    NameSets m_allUsed;
    std::vector<SecondObject> m_pendingScans;
    std::vector<std::pair<Value, std::optional<Value>>> m_lists;
    std::pair<std::optional<Value>, std::optional<Value>> m_pageLists;
};

}  // namespace qw
