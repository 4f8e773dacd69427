#include "pdf/copy/PageCopier.h"

#include "pdf/copy/PageCopyCheck.h"
#include "pdf/reader/PDFError.h"
#include "pdf/reader/PDFFilters.h"
#include "platform/crypto/Crypto.h"
#include "platform/files/Files.h"
#include "platform/qpdf/SecondParser.h"

#include <algorithm>
#include <system_error>

namespace qw {

namespace {

[[noreturn]] void throwFileExists(const std::filesystem::path& path)
{
    throw std::filesystem::filesystem_error(
        "the file exists already", path, std::make_error_code(std::errc::file_exists));
}

std::filesystem::path partFileOf(const std::filesystem::path& target)
{
    std::filesystem::path part = target;
    part += ".part";
    return part;
}

// SHA-256 of a file's bytes as read from disk, in pieces with the stop probe asked before each.
crypto::Bytes fileDigest(const PDFBytes& file, const PageCopier::Stop& stop)
{
    const std::uint8_t* at = file.base() - file.headerOffset();
    std::size_t left = static_cast<std::size_t>(file.count() + file.headerOffset());
    crypto::Sha256 sha;
    do {
        if (stop && stop())
            throw CopyCancelled();
        const std::size_t n = std::min(left, PageCopier::kReadChunk);
        sha.update(std::span<const std::uint8_t>(at, n));
        at += n;
        left -= n;
    } while (left > 0);
    return sha.finish();
}

}  // namespace

PageCopier::PageCopier(const std::filesystem::path& url, Stop stop)
    : m_stop(std::make_shared<StopSlot>())
{
    PDFBytes bytes;
    try {
        bytes = PDFBytes::fromFile(url);
    } catch (...) {
        rethrowMapped(std::current_exception());
    }
    open(std::move(bytes), std::move(stop));
}

PageCopier::PageCopier(SiblingOf from)
    : m_stop(std::make_shared<StopSlot>())
    , m_readMarks(from.opened.m_readMarks)
{
    const PageCopier& opened = from.opened;
    m_stop->stop = [] { return false; };
    m_source = std::make_unique<PDFSource>(*opened.m_source, [] { return false; });
    m_pages = opened.m_pages;
    m_firstIndex = opened.m_firstIndex;
    listenToStop();
}

std::unique_ptr<PageCopier> PageCopier::sibling() const
{
    return std::unique_ptr<PageCopier>(new PageCopier(SiblingOf { *this }));
}

void PageCopier::open(PDFBytes bytes, Stop stop)
{
    m_stop->stop = [] { return false; };
    try {
        m_source = std::make_unique<PDFSource>(std::move(bytes), std::move(stop), false);
        m_pages = m_source->pages();
    } catch (...) {
        rethrowMapped(std::current_exception());
    }

    // The second parser must read the same bytes the same way, or a verified copy would prove
    // nothing.
    auto second = PageCopyCheck::openSource(m_source->bytes);
    if (!second)
        throw ExactCopyError::damaged("the second PDF parser can't open it");
    if (second->isEncrypted())
        throw ExactCopyError::protectedFile();
    if (m_pages.empty() || second->pageCount() != m_pages.size())
        throw ExactCopyError::damaged("its page list can be read two ways");

    for (std::size_t i = 0; i < m_pages.size(); ++i)
        m_firstIndex.emplace(m_pages[i].num, static_cast<int>(i));

    m_readMarks = OutlineReader::read(*second);
    m_opened = std::move(second);
    listenToStop();
}

void PageCopier::listenToStop()
{
    // From here on the source asks whatever probe the current write gave; the weak link keeps
    // the source from answering for a copier that is gone.
    std::weak_ptr<StopSlot> slot = m_stop;
    m_source->cancelled = [slot] {
        auto s = slot.lock();
        return s && s->stop && s->stop();
    };
}

PageCopier::~PageCopier() = default;

void PageCopier::write(const std::vector<int>& pages, const std::filesystem::path& to, Stop stop)
{
    publish(prepare(pages, to, std::move(stop)), to);
}

std::filesystem::path PageCopier::prepare(
    const std::vector<int>& pages, const std::filesystem::path& to, Stop stop)
{
    if (pages.empty())
        throw ExactCopyError::damaged("a page that isn't there");
    for (int page : pages) {
        if (page < 0 || page >= pageCount())
            throw ExactCopyError::damaged("a page that isn't there");
    }
    const std::filesystem::path part = partFileOf(to);
    if (files::nameExists(to))
        throwFileExists(to);
    if (files::nameExists(part))
        throwFileExists(part);

    m_stop->stop = std::move(stop);

    // Only a part file this call created is ever removed: one that appears meanwhile is someone
    // else's.
    bool created = false;
    std::exception_ptr failure;
    try {
        writeAndCheck(pages, part, m_trims, created);
    } catch (const ExactCopyError& e) {
        if (e.kind() == ExactCopyError::Kind::mismatch && e.text() == "a resource" && m_trims) {
            try {
                if (created)
                    files::removeFile(part);
                created = false;
                writeAndCheck(pages, part, false, created);
            } catch (...) {
                failure = std::current_exception();
            }
        } else {
            failure = std::current_exception();
        }
    } catch (...) {
        failure = std::current_exception();
    }

    if (!failure)
        return part;
    if (created)
        discard(part);
    rethrowMapped(failure);
}

void PageCopier::publish(const std::filesystem::path& part, const std::filesystem::path& to)
{
    try {
        files::moveNoReplace(part, to);
    } catch (...) {
        discard(part);
        rethrowMapped(std::current_exception());
    }
}

void PageCopier::discard(const std::filesystem::path& part) noexcept
{
    try {
        files::removeFile(part);
    } catch (...) {
        // the copy's own failure is what the caller needs to hear about
    }
}

void PageCopier::writeAndCheck(
    const std::vector<int>& pages, const std::filesystem::path& part, bool trim, bool& created)
{
    PageWriter writer(*this, pages, trim);
    try {
        writer.write(part);
    } catch (...) {
        created = writer.createdFile();
        throw;
    }
    created = writer.createdFile();
    // One read of the part file serves its digest, the check and the engine's re-read.
    PDFBytes written = PDFBytes::fromFile(part);
    if (fileDigest(written, m_stop->stop) != writer.digest())
        throw ExactCopyError::mismatch(pages.front(), "the file on disk");
    checkCopy(pages, std::move(written), writer.log());
}

void PageCopier::checkCopy(
    const std::vector<int>& pages, PDFBytes written, const PageWriter::Log& log)
{
    // One check object, with the source open in the second parser, serves up to kCheckReuse
    // copies; a failed run drops it so that nothing of that run reaches the next copy.
    if (!m_check || m_checked >= kCheckReuse) {
        m_check.reset();
        // The first check takes over the source as opening left it open.
        m_check = m_opened ? std::make_unique<PageCopyCheck>(std::move(m_opened), m_readMarks)
                           : std::make_unique<PageCopyCheck>(m_source->bytes, m_readMarks);
        m_checked = 0;
    }
    ++m_checked;
    m_check->setStop(m_stop->stop);
    try {
        m_check->run(pages, written, log);
    } catch (...) {
        m_check.reset();
        throw;
    }

    PDFSource copy(std::move(written), m_stop->stop, false);
    if (copy.pages().size() != pages.size())
        throw ExactCopyError::mismatch(pages.front(), "page count");

    for (const auto& [sourceNumber, copyNumber] : log.objects) {
        auto place = m_source->places.find(sourceNumber);
        if (place == m_source->places.end() || place->second.kind != PDFSource::Place::Kind::offset)
            continue;  // only objects stored at an offset can be streams
        auto original = m_source->lookupObject(sourceNumber, place->second.b);
        if (!original || !original->stream)
            continue;
        auto copied = copy.lookupObject(copyNumber, 0);
        if (copied && copied->stream) {
            const auto [from, to] = *original->stream;
            const auto [copyFrom, copyTo] = *copied->stream;
            if (m_source->bytes.view(from, to) != copy.bytes.view(copyFrom, copyTo))
                throw ExactCopyError::mismatch(pages.front(), "a stream");
        } else if (!log.nulled.contains(sourceNumber)) {
            throw ExactCopyError::mismatch(pages.front(), "a stream");
        }
    }
}

bool PageCopier::streamMayExceed(
    const PDFDict& dict, std::int64_t from, std::int64_t to, std::int64_t limit)
{
    const std::int64_t length = to - from;
    if (auto settled = streamMayExceedByRatio(dict, length, limit))
        return *settled;
    auto it = m_trials.find(from);
    // A count under its trial's limit is the whole output; one that reached it says nothing
    // about a higher limit.
    if (it == m_trials.end() || it->second.to != to
        || (it->second.produced >= it->second.limit && limit > it->second.limit)) {
        const Trial trial { to, limit, trialInflate(m_source->bytes.base() + from, length, limit) };
        it = m_trials.insert_or_assign(from, trial).first;
    }
    return it->second.produced >= limit;
}

bool PageCopier::streamMayExceedInflated(const PDFDict& dict, std::int64_t from, std::int64_t to,
    std::int64_t limit, std::int64_t inflated)
{
    if (auto settled = streamMayExceedByRatio(dict, to - from, limit))
        return *settled;
    // The inflation ran to the stream's end (or to the cap itself, which the trial would reach
    // as well): what a trial to `limit` counts.
    m_trials.insert_or_assign(from, Trial { to, limit, inflated });
    return inflated >= limit;
}

void PageCopier::rethrowMapped(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const PDFError& e) {
        switch (e.kind()) {
        case PDFError::Kind::protected_:
        case PDFError::Kind::locked:
            throw ExactCopyError::protectedFile();
        case PDFError::Kind::cancelled:
            throw CopyCancelled();
        case PDFError::Kind::damaged:
            throw ExactCopyError::damaged(e.phrase());
        case PDFError::Kind::tooLarge:
            throw ExactCopyError::tooLarge(e.phrase());
        }
        throw;
    }
}

}  // namespace qw
