/*
 * Opens a PDF with two parsers and turns each stamp() call into a new file that is checked before
 * it gets its final name. The constructor gathers pages, records, nestings and free object
 * numbers, and refuses a source on which the parsers disagree; StampWriter then works from this
 * object. In stamp() control goes from partName to the writer, to verifyWritten and last to the
 * rename. `stop` and the source's cancel probe belong to the running call, so two stamps can't
 * overlap on one object. Reader errors leave through rethrowStampError.
 */
#include "pdf/stamp/PageStamper.h"

#include "platform/base/Cancelled.h"
#include "pdf/reader/DrawingWalk.h"
#include "pdf/reader/PDFError.h"
#include "pdf/stamp/SecondParserCheck.h"
#include "pdf/stamp/StampWriter.h"
#include "platform/crypto/Crypto.h"
#include "platform/files/Files.h"
#include "platform/poppler/PopplerDocument.h"

#include <atomic>
#include <set>
#include <random>
#include <system_error>

namespace qw {

namespace {

// This bit must be set in an encrypted source's permissions, or the constructor throws notAllowed.
constexpr std::uint32_t kModifyContents = 8;

bool never()
{
    return false;
}

}  // namespace

// Defined here because the header only declares poppler::Document, and destroying a unique_ptr
// needs the complete type.
PageStamper::Renderings::Renderings() = default;
PageStamper::Renderings::Renderings(Renderings&&) noexcept = default;
PageStamper::Renderings::~Renderings() = default;

// Call it only inside a catch handler: the bare throw raises the current exception again to sort
// it by type, and with none in flight it would end the process.
void PageStamper::rethrowStampError()
{
    try {
        throw;
    } catch (const PDFError& e) {
        switch (e.kind()) {
        case PDFError::Kind::damaged:
            throw ExactStampError::damaged(e.phrase());
        case PDFError::Kind::tooLarge:
            throw ExactStampError::tooLarge(e.phrase());
        case PDFError::Kind::protected_:
            throw ExactStampError::damaged("its encryption");
        case PDFError::Kind::locked:
            throw ExactStampError::locked();
        case PDFError::Kind::cancelled:
            throw Cancelled();
        }
        throw;
    }
}

PageStamper::PageStamper(Bytes sourceBytes, std::function<bool()> cancelled)
    : stop(never)
{
    data = std::make_shared<const Bytes>(std::move(sourceBytes));
    const auto holder = data;
    try {
        source = std::make_unique<PDFSource>(
            PDFBytes::fromData(holder, holder->data(), holder->size()), std::move(cancelled),
            true);
    } catch (...) {
        rethrowStampError();
    }
    if (source->security && !(source->security->permissions & kModifyContents))
        throw ExactStampError::notAllowed();
    try {
        pages = source->pages();
    } catch (...) {
        rethrowStampError();
    }
    if (pages.empty())
        throw ExactStampError::damaged("it has no pages");
    try {
        numbers = StampNumbers::of(*source);
    } catch (...) {
        rethrowStampError();
    }
    // Two list entries with one object number are the same page object, so a change meant for one
    // would show on both.
    std::set<std::int64_t> seen;
    for (const auto& page : pages) {
        if (!seen.insert(page.num).second)
            throw ExactStampError::damaged("a page that's in the page list twice");
    }

    second = SecondDocument::openBytes(*data, SecondDocument::Recovery::off);
    if (!second)
        throw ExactStampError::damaged("the second PDF parser can't open it");
    if (second->isEncrypted() && !second->isUnlocked())
        throw ExactStampError::locked();
    // Pages are paired by position from here on, so the counts must match. The second parser
    // counts from 1, hence i + 1 below.
    if (second->pageCount() != pages.size())
        throw ExactStampError::damaged("its page list can be read two ways");

    // Each loop adds one entry per page, which keeps pages, pageRecords and nestings on one index.
    // A page too small to stamp keeps an empty record as its place and doesn't stop the opening.
    try {
        for (std::size_t i = 0; i < pages.size(); ++i) {
            pageRecords.push_back(parchway::PageRecord::read(pages[i].own, pages[i].inherited,
                *source, second->page(i + 1), int(i)));
        }
        DrawingWalk walker(*source);
        for (std::size_t i = 0; i < pages.size(); ++i) {
            source->checkTime();
            std::optional<ContentNesting> nesting;
            try {
                nesting = parchway::drawingNesting(
                    pages[i].own, pages[i].inherited, *source, &walker);
            } catch (const DrawingWalk::TooMuch&) {
                // Translated here because the page index is still known; the outer handler
                // couldn't name the page.
                throw ExactStampError::tooMuchDrawing(int(i));
            }
            if (!nesting)
                throw ExactStampError::unclearDrawing(int(i));
            nestings.push_back(*nesting);
        }
    } catch (const ExactStampError&) {
        throw;
    } catch (...) {
        rethrowStampError();
    }
}

PageStamper::~PageStamper() = default;

void PageStamper::stamp(const Bytes& overlay, const std::vector<int>& onto,
    const std::filesystem::path& path, std::int64_t room, std::function<bool()> cancelled,
    const std::function<void(int)>& progress)
{
    // An empty probe is replaced by never, so that stop() can be called without a test.
    stop = cancelled ? std::move(cancelled) : std::function<bool()>(never);
    source->cancelled = stop;
    // Written and proven under a name of its own in the same folder, so that nothing unproven
    // ever carries the target's name, even when the process dies during a check.
    const std::filesystem::path part = partName(path);
    // Declared outside the try so that the handler can ask whether the part file was created. It
    // is still null there if the writer's constructor threw.
    std::unique_ptr<StampWriter> writer;
    try {
        writer = std::make_unique<StampWriter>(*this, overlay, onto, room);
        writer->fault = fault;
        // Checked again when the proven file takes the name; this saves the work meanwhile.
        if (files::nameExists(path))
            throw std::filesystem::filesystem_error(
                "cannot stamp", path, std::make_error_code(std::errc::file_exists));
        writer->write(part);
        verifyWritten(part, *writer, true, true, progress);
        files::moveNoReplace(part, path);
    } catch (...) {
        // Only the file this call created is removed; the target was never opened.
        if (writer && writer->created) {
            // The overload with an error code doesn't throw, so a failed removal can't replace the
            // error being reported.
            std::error_code ignored;
            std::filesystem::remove(part, ignored);
        }
        // Both probes are dropped before the rethrow, which doesn't return; the caller's function
        // may not outlive this call.
        stop = never;
        source->cancelled = never;
        rethrowStampError();
    }
    stop = never;
    source->cancelled = never;
}

std::filesystem::path PageStamper::partName(const std::filesystem::path& path)
{
    // The random tag separates processes and the counter separates calls in this one. "plan.pdf"
    // becomes ".plan.pdf.<tag>-0.part" on the first call, and the longest name is 1 + 120 + 1 + 20
    // + 1 + 20 + 5 = 168 bytes.
    static std::atomic<std::uint64_t> counter { 0 };
    std::random_device random;
    const std::uint64_t tag = (std::uint64_t(random()) << 32) ^ random();
    // Cut so that the hidden name stays within the file system's limit on a name.
    const std::string name = "." + path.filename().string().substr(0, 120) + "." + std::to_string(tag) + "-"
        + std::to_string(counter++) + ".part";
    return path.parent_path() / name;
}

void PageStamper::verifyWritten(const std::filesystem::path& path, StampWriter& writer,
    bool structure, bool graphics, const std::function<void(int)>& progress)
{
    {
        files::FileReader reader(path);
        crypto::Sha256 whole;
        crypto::Sha256 prefix;
        // One pass feeds both digests; `prefix` takes only the bytes that should equal the source.
        // With a source of 5,000,000 bytes and full chunks, it takes 4,194,304 from the first and
        // 805,696 from the second.
        const std::int64_t prefixLength = std::int64_t(data->size());
        std::int64_t count = 0;
        Bytes chunk(static_cast<std::size_t>(kReadChunk));
        for (;;) {
            if (stop())
                throw Cancelled();
            const std::size_t n = reader.read(chunk);
            if (n == 0)
                break;
            const std::span<const std::uint8_t> got(chunk.data(), n);
            whole.update(got);
            if (count < prefixLength)
                prefix.update(got.first(std::size_t(std::min<std::int64_t>(
                    std::int64_t(n), prefixLength - count))));
            count += std::int64_t(n);
        }
        // Settled before the other checks, so that they examine the very bytes the writer
        // accounted for.
        if (count != writer.position || whole.finish() != writer.digest)
            throw ExactStampError::mismatch(-1, "the file on disk");
        if (prefix.finish() != writer.sourceDigest)
            throw ExactStampError::mismatch(-1, "the original's bytes");
    }
    if (structure)
        checkStructure(path, writer);
    if (graphics) {
        // The second parser compares the documents before the renderer is opened, and both use the
        // writer's list of stamped pages.
        SecondParserCheck check(*second, path, writer.stamped, stop);
        check.run();
        Renderings renderings = openRenderings(path, writer);
        checkStampsShown(writer.stamped, progress, renderings);
    }
}

std::optional<Bytes> streamBytes(PDFSource& source, std::int64_t num)
{
    const auto found = source.lookupObject(num, 0);
    if (!found || !found->value.isDict() || !found->stream)
        return std::nullopt;
    // A PDFError from the reader passes to the caller here, whereas drawingNesting turns all but
    // cancellation into an empty result.
    return source.streamData(*found->value.asDict(), found->stream->from, found->stream->to,
        1'048'576, decodableFilters(), num, 0, false);
}

PDFObj PageStamper::plainValue(
    const PDFObj& value, std::int64_t num, std::int64_t gen, bool plain, PDFSource& from)
{
    if (!from.security)
        return value;
    switch (value.kind()) {
    case PDFObj::Kind::raw: {
        const auto t = value.token();
        // Strings are the raw tokens that start with "(" or "<"; numbers, names and other tokens
        // are not encrypted and stay as they are.
        if (t.empty() || (t.front() != '(' && t.front() != '<'))
            return value;
        const auto bytes = value.stringBytes();
        if (!bytes)
            return value;
        // With `plain` the bytes are already clear and only the notation changes. Either way "(A)"
        // and "<41>" holding the same clear bytes end as the same token, so they compare equal.
        const Bytes clear = plain ? *bytes : from.security->decrypt(*bytes, num, gen, false);
        return PDFObj::rawText(StampWriter::hexString(clear));
    }
    case PDFObj::Kind::ref:
        return value;
    case PDFObj::Kind::array: {
        std::vector<PDFObj> out;
        // Nested values keep the num and gen of the object that contains them, since its strings
        // are encrypted under those. References are not followed: their targets have numbers of
        // their own.
        for (const auto& e : *value.asArray())
            out.push_back(plainValue(e, num, gen, plain, from));
        return PDFObj::array(std::move(out));
    }
    case PDFObj::Kind::dict: {
        PDFDict out;
        for (const auto& e : value.asDict()->entries)
            out.entries.push_back({ e.key, e.raw, plainValue(e.value, num, gen, plain, from) });
        return PDFObj::dict(std::move(out));
    }
    }
    return value;
}

}  // namespace qw
