// Stamps overlay pages onto chosen pages of a PDF as an incremental update, and proves the
// written file before it is handed back: digests, a re-read with the engine's reader, a
// comparison through the second parser, and renderings that show each stamp.
#pragma once

#include "pdf/reader/ContentWalk.h"
#include "pdf/reader/PDFSource.h"
#include "pdf/stamp/ExactStampError.h"
#include "pdf/stamp/PageRecord.h"
#include "pdf/stamp/StampFault.h"
#include "pdf/stamp/StampNumbers.h"
#include "platform/qpdf/SecondDocument.h"
#include "platform/worker/ProcessTime.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qw {

class StampWriter;

namespace poppler {
class Document;
}

// Runs synchronously on the caller's thread; one stamp at a time. Created once per source and
// usable for several stamps. A stamp either leaves a file that passed every check, or no file
// (an existing file at the target is never touched).
//
// Errors: ExactStampError, qw::Cancelled when the cancel probe answers yes, and
// std::filesystem::filesystem_error for file failures (file_exists when the target exists).
class PageStamper final {
public:
    // One stamped page, recorded by the writer and read by the checks.
    struct Stamped {
        int page = 0;  // 0-based source page
        std::int64_t before = 0;  // content stream before the page's own drawing
        std::int64_t after = 0;  // content stream after it: closes the drawing, draws the stamp
        std::int64_t form = 0;  // the stamp's form
        std::string name;  // the form's name in the page's /XObject resources
        Bytes beforeData;  // unencrypted stream bytes
        Bytes afterData;
        parchway::Affine matrix;  // the form's /Matrix
        int overlayPage = 0;  // 0-based overlay page drawn by the form
    };

    // The renderer's view of the three documents for the visibility check.
    struct Renderings {
        std::unique_ptr<poppler::Document> source;
        std::unique_ptr<poppler::Document> written;
        std::unique_ptr<poppler::Document> overlay;
        Renderings();
        Renderings(Renderings&&) noexcept;
        ~Renderings();
    };

    // Bitmaps of the visibility check may not exceed this many pixels.
    static constexpr std::int64_t kMaxPixels = 40'000'000;
    static constexpr std::int64_t kReadChunk = 4'194'304;

    // Opens the source (encrypted files with the empty user password), reads every page's
    // record and what its drawing leaves open. `cancelled` is the source's cancel probe while
    // opening. Throws ExactStampError, Cancelled.
    PageStamper(Bytes sourceBytes, std::function<bool()> cancelled);
    ~PageStamper();
    PageStamper(const PageStamper&) = delete;
    PageStamper& operator=(const PageStamper&) = delete;

    bool isEncrypted() const { return source->security != nullptr; }

    // Stamps overlay page i onto source page onto[i], writing a new file at `path` that may grow
    // to `room` bytes. `progress` gets the number of pages whose stamp was seen so far.
    void stamp(const Bytes& overlay, const std::vector<int>& onto,
        const std::filesystem::path& path, std::int64_t room, std::function<bool()> cancelled,
        const std::function<void(int)>& progress);

    // The name a stamp is written and checked under before it takes the target's name: hidden,
    // in the target's folder, and unused by any other stamp.
    static std::filesystem::path partName(const std::filesystem::path& target);

    void verifyWritten(const std::filesystem::path& path, StampWriter& writer, bool structure,
        bool graphics, const std::function<void(int)>& progress);
    // The written file re-read with the engine's reader and compared with the source.
    void checkStructure(const std::filesystem::path& path, StampWriter& writer);
    Renderings openRenderings(const std::filesystem::path& path, StampWriter& writer);
    void checkStampsShown(const std::vector<Stamped>& stamped,
        const std::function<void(int)>& progress, Renderings& renderings);
    struct Pixels {
        std::int64_t changed = 0;
        std::int64_t mismatched = 0;
    };
    Pixels stampPixels(const Stamped& record, Renderings& renderings);
    // Whether a page with these counts shows its stamp: a tiny stamp always does; otherwise at
    // most a few (under 32 changed) or an eighth of the changed pixels may be wrong.
    static bool shows(const Pixels& pixels);

    // Rethrows the exception in flight in the stamper's terms: PDFError damaged, protected and
    // locked become ExactStampError, cancelled becomes Cancelled; anything else passes unchanged.
    [[noreturn]] static void rethrowStampError();

    // A value with every string decrypted for (num, gen) (not when plain) and written as a hex
    // string token; unchanged for a source without a security handler.
    static PDFObj plainValue(
        const PDFObj& value, std::int64_t num, std::int64_t gen, bool plain, PDFSource& from);

    std::unique_ptr<PDFSource> source;
    std::vector<PDFSource::Page> pages;
    std::vector<std::optional<parchway::PageRecord>> pageRecords;
    std::vector<ContentNesting> nestings;
    std::shared_ptr<const Bytes> data;  // the source as passed in, header or not
    std::unique_ptr<SecondDocument> second;  // the same bytes opened by the second parser
    std::function<bool()> stop;
    std::optional<StampFault> fault;
    // Processor time one stamped page may take over the whole stamp: each of its drawings in its
    // page worker, and the stamper's own work on it. Once it is spent the page is refused as too
    // much drawing and not drawn again.
    worker::ProcessorTime pageBudget = std::chrono::seconds(30);
    // The numbers the stamp's new objects may take: none the source defines or refers to.
    StampNumbers numbers;
};

// The decoded bytes of stream object num (generation 0), at most 1,048,576; none otherwise.
std::optional<Bytes> streamBytes(PDFSource& source, std::int64_t num);

}  // namespace qw
