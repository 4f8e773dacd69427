// Writes one stamped file: the source's bytes unchanged, then an incremental update holding each
// stamped page's form, its two content streams and its new page object, the overlay objects they
// need, and a cross-reference part chained to the source's newest one.
#pragma once

#include "pdf/reader/PDFObj.h"
#include "pdf/reader/PDFSecurity.h"
#include "pdf/reader/PDFSource.h"
#include "pdf/stamp/PageStamper.h"
#include "pdf/stamp/StampFault.h"
#include "pdf/stamp/StampNumbers.h"
#include "platform/crypto/Crypto.h"
#include "platform/files/NewFile.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qw {

// One writer serves one write to one file, on the stamper's thread. Offsets count from the
// source's "%PDF-" header, as the reader counts them; bytes before the header are copied too.
class StampWriter final {
public:
    // The holder of a value's strings in an encrypted file: its object, or `plain` inside an
    // object stream, whose strings are not encrypted one by one.
    struct Home {
        std::int64_t num = 0;
        std::int64_t gen = 0;
        bool plain = false;
    };
    struct Resources {
        std::optional<PDFDict> entries;
        Home home;
    };
    // A page's /XObject dictionary, when it has one, and the holder of its strings.
    struct XObjects {
        std::optional<PDFDict> entries;
        Home home;
    };
    struct Offset {
        std::int64_t at = 0;
        std::int64_t generation = 0;
    };

    static constexpr std::int64_t kChunk = 4'194'304;  // source bytes copied per step
    static constexpr std::size_t kFlushAbove = 1'048'576;  // buffered output before a write
    static constexpr std::size_t kMaxImportQueue = 100'000;  // overlay objects waiting
    static constexpr int kMaxAncestors = 100;  // page-tree nodes climbed for /Resources

    // Opens the overlay (encrypted overlays are refused) and checks it against `onto`. Throws
    // PDFError.
    StampWriter(PageStamper& stamper, Bytes overlayData, std::vector<int> onto, std::int64_t room);

    // Creates the file (never over an existing name), writes it, syncs it and checks its close.
    // On failure the partly written file stays for the stamper to remove; `created` tells whether
    // this call made it.
    void write(const std::filesystem::path& path);

    std::optional<StampFault> fault;
    PageStamper& s;
    PDFSource& src;
    std::shared_ptr<const PDFSecurity> security;
    std::unique_ptr<PDFSource> overlay;
    std::shared_ptr<const Bytes> overlayData;
    std::vector<PDFSource::Page> overlayPages;
    std::vector<int> onto;
    std::int64_t room = 0;

    std::optional<files::NewFile> handle;
    bool created = false;
    crypto::Sha256 hash;
    std::string buffer;
    std::int64_t position = 0;
    Bytes digest;
    Bytes sourceDigest;
    StampNumbers numbers;  // the stamper's, taken from as objects are added
    std::map<std::int64_t, Offset> offsets;
    std::map<std::int64_t, std::int64_t> imported;
    std::deque<std::int64_t> importQueue;
    std::vector<PageStamper::Stamped> stamped;
    std::set<std::int64_t> added;

    // Output.
    void append(std::string_view text) { buffer.append(text); }
    void append(std::span<const std::uint8_t> bytes)
    {
        buffer.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    void flush(bool force);
    std::int64_t offsetHere() const;
    void beginObject(std::int64_t num, std::int64_t gen);
    void writeStream(std::int64_t num, std::string_view extra, const Bytes& bytes);

    // Values.
    void writeSourceValue(const PDFObj& value, const Home& from, std::int64_t toNum,
        std::int64_t toGen);
    void writeImportedValue(const PDFObj& value, std::int64_t toNum, std::int64_t toGen);
    void writeImported(std::int64_t num);
    void writeXref();

    // Pages.
    void stampPage(int overlayIndex, int pageIndex);
    Resources inheritedResources(std::int64_t num, std::int64_t gen, const PDFDict& own);
    Home objectHome(std::int64_t num, std::int64_t gen) const;

    // A value exactly as the reader holds it: no renumbering, no encryption.
    static std::string plainBytes(const PDFObj& value);
    static std::string hexString(std::span<const std::uint8_t> bytes);
    static std::string formatReal(double value);

private:
    // The steps of stamping one page, in the order they run.
    XObjects pageXObjects(const Resources& resources);
    void writeForm(const PageStamper::Stamped& record, const parchway::PageRecord& page);
    void writeAroundStreams(PageStamper::Stamped& record, const ContentNesting& nesting);
    void writePageObject(const PDFSource::Page& page, const Resources& resources,
        const XObjects& xobjects, const PageStamper::Stamped& record);
    void writePageContents(const PDFSource::Page& page, const std::vector<PDFObj>& contents,
        const PageStamper::Stamped& record);
    void writePageResources(const PDFSource::Page& page, const Resources& resources,
        const XObjects& xobjects, const PageStamper::Stamped& record);
    void writeXObjects(const std::optional<PDFDict>& existing, const Home& home,
        const std::string& name, std::int64_t form, std::int64_t num, std::int64_t gen);
    void writeSourceString(const PDFObj& token, const Home& from, std::int64_t toNum,
        std::int64_t toGen);
    void writeRewrite();
    bool faultIs(StampFault::Kind kind) const { return fault && fault->kind == kind; }
};

}  // namespace qw
