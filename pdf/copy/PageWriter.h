// The writer of one exact copy: a new PDF holding chosen pages of a source, whose copied objects
// are the source's bytes with their references renumbered.
#pragma once

#include "pdf/reader/PDFObj.h"
#include "pdf/reader/PDFSource.h"
#include "pdf/reader/PDFUsage.h"
#include "platform/crypto/Crypto.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qw {

class PageCopier;

namespace files {
class NewFile;
}

// Made by the copier for one write attempt and used once: write(), then digest() and log() are
// read. Reads the copier's source and caches; never changes the source. One thread.
//
// write() throws the reader's PDFError (damaged phrases, cancellation), PDFError::damaged with the
// writer's own phrases, and the file layer's std::filesystem::filesystem_error unchanged. After a
// failure the part file may stay, partly written, for the caller to remove (createdFile() says
// whether this writer made it).
class PageWriter {
public:
    // Output is written to the file once the buffer holds more than this.
    static constexpr std::size_t kFlushAbove = 1'048'576;
    // Stream data is appended in pieces of this size, the cancel probe asked after each.
    static constexpr std::int64_t kStreamChunk = 4'194'304;
    // Decoding for the drawing scan stops here: far beyond any real page's drawing.
    static constexpr std::int64_t kScanCap = 128'000'000;
    // Joined content parts are dropped past this, one below the scan cap.
    static constexpr std::int64_t kJoinedCap = 127'999'999;
    // Copied streams that could unpack to this much are marked so that the check won't decode.
    static constexpr std::int64_t kHeavy = 96'000'000;
    // Reference chains end here: a longer one runs in a circle.
    static constexpr int kMaxFetches = 31;
    // Parent chains of widgets and fields are climbed at most this far.
    static constexpr int kMaxFieldDepth = 64;
    // Nested layer-order groups are followed this deep; deeper ones are dropped.
    static constexpr int kMaxOrderDepth = 29;

    // What the writer left out or changed, read by the copier and the copy check.
    struct Log {
        // Copy index to (position in /Annots to annotation keys left out as unknown).
        std::map<int, std::map<int, std::set<std::string>>> unknown;
        // Source object number to copy number, for every object copied through a reference.
        std::map<std::int64_t, std::int64_t> objects;
        // Source numbers of queued objects written as null because they look structural.
        std::set<std::int64_t> nulled;
        // Raw lengths of copied streams that could unpack to kHeavy bytes or more.
        std::set<std::int64_t> heavy;
        // True while no resource dictionary was copied whole.
        bool trimmed = false;
    };

    PageWriter(PageCopier& copier, std::vector<int> wanted, bool trim);
    ~PageWriter();
    PageWriter(const PageWriter&) = delete;
    PageWriter& operator=(const PageWriter&) = delete;

    // Creates the file exclusively (an existing name fails with file_exists and is left alone),
    // writes the whole copy, then syncs and closes it, a failing close included.
    void write(const std::filesystem::path& to);

    const Log& log() const { return m_log; }
    // SHA-256 of every byte written; empty until write() succeeded.
    const crypto::Bytes& digest() const { return m_digest; }
    // Whether write() created its file (so that the file is the caller's to remove).
    bool createdFile() const { return m_created; }

    // The UTF-16 code units of a UTF-8 text, each as four upper-case hexadecimal digits.
    static std::vector<std::string> utf16HexUnits(std::string_view text);
    // Each byte of a digest as two upper-case hexadecimal digits.
    static std::vector<std::string> hexDigits(std::span<const std::uint8_t> digest);
    // The document identifier of a copy: MD5 over the source's first /ID string (when its /ID is
    // a direct array starting with a string), then "<byte count> [<pages>]".
    static std::string documentId(
        const PDFDict& sourceTrailer, std::int64_t sourceCount, const std::vector<int>& wanted);

private:
    using Ref = std::pair<std::int64_t, std::int64_t>;  // number, generation
    struct Part {
        PDFDict dict;
        std::int64_t from = 0;
        std::int64_t to = 0;
        std::int64_t num = 0;
        std::int64_t gen = 0;
    };
    struct WorkItem {
        PDFDict resources;
        std::set<std::string> handled;
    };

    // Output.
    void put(std::string_view text) { m_buffer.append(text); }
    void emitNumber(std::int64_t n) { m_buffer.append(std::to_string(n)); }
    void flush(bool force);
    void beginObject(std::int64_t number);
    std::int64_t allocate();

    // Objects and references.
    std::optional<std::int64_t> copyNumber(std::int64_t num, std::int64_t gen, bool mapMode);
    void writeValue(const PDFObj& value, bool mapMode);
    void writeEntries(const PDFDict& dict, bool mapMode, bool isStream, const PDFDict* resources,
        const std::set<std::string, std::less<>>& skip);
    void writeResources(const PDFDict& dict);
    void writeDirect(const PDFObj& value);
    PDFObj renumbered(const PDFObj& value);
    void collectFields();
    // Follows references one fetch at a time; none for a missing object.
    std::optional<PDFObj> follow(const PDFObj& value);

    // The drawing scan and trimming.
    void collectPageUsage();
    // What one annotation's appearance, icons and text defaults (its own and its parents') use.
    void collectAnnotationUsage(const PDFDict& annotation);
    // Follows every used name of the queued resources until a pass adds nothing.
    void followUsedResources();
    std::vector<Part> contentParts(const std::optional<PDFObj>& contents);
    void scanJoinedContents(const std::optional<PDFObj>& contents);
    void queueResources(const std::optional<PDFObj>& value);
    void useColorSpace(const std::optional<PDFObj>& value, int depth);
    void followResource(const std::optional<PDFObj>& value, int depth);
    // An image's colour space, masks and alternates.
    void followImage(const PDFDict& image, int depth);
    // Every glyph procedure of a Type 3 font, scanned once.
    void scanGlyphProcedures(const std::optional<PDFObj>& charProcs);
    void followAppearance(const std::optional<PDFObj>& value, int depth);
    void scanAppearanceText(const std::optional<PDFObj>& value);
    void scanStream(const PDFDict& dict, std::int64_t from, std::int64_t to, std::int64_t num,
        std::int64_t gen);
    // A page's content part: refused when it could unpack past the scan cap, else scanned.
    void scanContentPart(const Part& part);
    // Whether the stream's only filter is Flate, named directly, without decoding parameters.
    static bool isLoneFlate(const PDFDict& dict);
    void scanBytes(Bytes bytes);
    std::optional<Bytes> decodeForScan(const PDFDict& dict, std::int64_t from, std::int64_t to,
        std::int64_t num, std::int64_t gen);
    bool usedName(const std::string& category, const std::string& name) const;
    PDFDict resourcesToWrite(const PDFDict& resources, int index, bool forObject);

    // The file's steps, in order: the header, object numbers for the pages and their annotations,
    // (the pages), the page tree node, the annotations, (fields, catalog, information) and the
    // cross-reference table with the trailer.
    void writeHeader();
    void numberPagesAndAnnotations();
    void writePageTree(std::int64_t nodeNumber);
    void writeAnnotations();
    void writeTrailer(std::int64_t catalogNumber, std::optional<std::int64_t> info);

    // Pages and annotations.
    void writePage(int index, std::int64_t nodeNumber);
    void writeAnnotation(const PDFDict& dict, int page, int position,
        std::optional<std::int64_t> num = std::nullopt);
    // An annotation's link to its page, its parent, its pop-up or the annotation it replies to,
    // written when it points inside the copy; false for any other entry.
    bool writeAnnotationLink(const PDFDict::Entry& entry, int page, bool widget);
    // The field type up the field's parent chain; `num` (the dictionary's object number, when it
    // has one) lets a node without /Parent climb through the form's /Kids tree.
    std::optional<std::string> fieldType(
        const PDFDict& dict, std::optional<std::int64_t> num = std::nullopt);
    // A field node's parent: its /Parent, or when it has none, the node whose /Kids lists it in
    // the form's field tree (some producers write the downward link only).
    std::optional<PDFObj> fieldParent(const PDFDict& node, std::optional<std::int64_t> num);
    const std::unordered_map<std::int64_t, PDFObj>& treeParents();
    void writeAppearance(const PDFObj& value);

    // Links, actions, file specifications and destinations: each gives the value for the copy,
    // or none to leave the entry out.
    std::optional<PDFObj> rewriteDest(const std::optional<PDFObj>& value);
    std::optional<PDFObj> rewriteAction(const std::optional<PDFObj>& value);
    std::optional<PDFObj> fileSpecString(const std::optional<PDFObj>& value);
    bool copyPlainKeys(
        std::initializer_list<const char*> keys, const PDFDict& source, PDFDict& into);
    std::optional<PDFObj> rewriteExplicitDest(const std::vector<PDFObj>& elements);

    // Form fields and the form dictionary.
    void writeField(std::int64_t num, std::int64_t gen);
    bool hasKidFields(const PDFDict& field);
    std::optional<PDFDict> makeForm();

    // Queued objects, layers, catalog and document information.
    void drainQueue();
    void writeQueued(std::int64_t num, std::int64_t gen);
    void writeLayer(std::int64_t num, std::int64_t gen);
    std::optional<PDFDict> writeOCProperties(const PDFDict& sourceCatalog);
    std::vector<PDFObj> rewriteOrder(const std::vector<PDFObj>& elements, int depth);
    std::optional<PDFObj> writePageLabels(const PDFDict& sourceCatalog);
    std::optional<PDFObj> makeOutputIntents();
    void writeCatalog(std::int64_t catalogNumber, std::int64_t nodeNumber,
        const std::optional<PDFDict>& form, const std::optional<PDFObj>& intents);
    std::optional<std::int64_t> writeInfo();

    // Named destinations and the outline.
    struct Names {
        std::optional<PDFDict> tree;  // /Names /Dests: one leaf with /Names
        std::optional<PDFDict> old;  // catalog /Dests
    };
    Names writeNames();
    static bool nameOrder(const std::string& a, const std::string& b);
    struct OutlinePlan {
        std::int64_t root = 0;
        bool none = true;
        std::function<void()> write;
    };
    OutlinePlan prepareOutlines();
    // Parent mark index (-1 at the top) to the surviving marks beneath it, ascending. The marks
    // themselves are the copier's, kept for its whole life.
    using Children = std::map<int, std::vector<int>>;
    void writeOutlines(const Children& children, std::int64_t root);
    struct ListNumbers {
        std::int64_t first = 0;
        std::int64_t last = 0;
        std::int64_t count = 0;
    };
    ListNumbers writeOutlineItems(
        const std::vector<int>& list, std::int64_t parent, const Children& children);

    PageCopier& m_c;
    PDFSource& m_src;
    std::vector<int> m_wanted;
    std::set<int> m_wantedSet;
    bool m_trim;
    Log m_log;
    crypto::Bytes m_digest;

    std::vector<std::int64_t> m_offsets;
    std::vector<Ref> m_queue;
    std::vector<std::int64_t> m_pageNew;
    std::unordered_map<std::int64_t, std::int64_t> m_firstNew;
    std::unordered_map<std::int64_t, std::int64_t> m_annotNew;
    std::vector<std::vector<PDFObj>> m_annotPages;
    std::unordered_map<std::int64_t, std::int64_t> m_fieldNew;
    std::vector<Ref> m_fieldOrder;
    std::vector<std::int64_t> m_fieldRoots;
    std::unordered_set<std::int64_t> m_rootSeen;
    std::optional<std::unordered_map<std::int64_t, PDFObj>> m_treeParents;  // built on first use
    // Named destinations that copied links use: name bytes to the explicit array they stand for.
    std::map<std::string, PDFObj> m_usedNames;
    std::unordered_set<std::int64_t> m_maps;
    std::unordered_set<std::int64_t> m_writtenObjects;
    std::unordered_set<std::int64_t> m_directLayers;
    bool m_inRule = false;
    std::vector<Ref> m_laterLayers;
    int m_layerCount = 0;
    PDFUsage m_used;
    bool m_unread = false;

    // State of the drawing scan.
    std::unordered_set<std::int64_t> m_scannedStreams;
    std::unordered_set<std::int64_t> m_followedObjects;
    std::unordered_set<std::int64_t> m_queuedResources;
    std::vector<WorkItem> m_work;

    std::unique_ptr<files::NewFile> m_handle;
    bool m_created = false;
    crypto::Sha256 m_hash;
    std::string m_buffer;
    std::int64_t m_position = 0;
};

}  // namespace qw
