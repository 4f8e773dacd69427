/*
 * Runs page copying in a separate process and turns whatever comes back into a value or an
 * exception. The constructor starts the process and sends the open request, whose reply fills the
 * page count and digest; prepare then sends one request per copy to that same process, and write
 * publishes the part file it returns. Replies are judged in two steps: first how the call itself
 * ended, then the outcome at the front of the reply. Once prepare has dropped the process, later
 * copies throw, so the caller needs a new object or a sibling to go on.
 */
#include "pdf/copy/CopierWorker.h"

#include "pdf/copy/CopierProtocol.h"
#include "pdf/copy/ExactCopyError.h"
#include "pdf/copy/PageCopier.h"
#include "platform/worker/Framing.h"

#include <QDataStream>
#include <QIODevice>
#include <QList>

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace qw {

namespace {

using Op = CopierProtocol::Op;
using Outcome = CopierProtocol::Outcome;
using End = worker::WorkerProcess::End;
namespace fs = std::filesystem;

// Names are sent as the path's native bytes with no text conversion, so a name that is not valid
// UTF-8 is not altered here.
QByteArray nameBytes(const fs::path& path)
{
    return QByteArray::fromStdString(path.native());
}

void answered() { }
[[noreturn]] void cancelled()
{
    throw CopyCancelled();
}
[[noreturn]] void outOfMemory()
{
    throw ExactCopyError::tooLarge("copying it needs far too much memory");
}
[[noreturn]] void outOfTime()
{
    throw ExactCopyError::tooLarge("copying it takes longer than its time");
}
[[noreturn]] void stoppedWorking()
{
    throw ExactCopyError::crashed("the copier stopped working on it");
}

// How a copier worker's call ended, as the copier's error (thrown).
constexpr worker::Ends<void (*)()> kEnds {
    .replied = answered,
    .stopped = cancelled,
    .outOfTime = outOfTime,
    .outOfMemory = outOfMemory,
    .crashed = stoppedWorking,
};

// How a worker that didn't answer ended, as the copier's error.
[[noreturn]] void throwEnd(End end, bool crowded = false)
{
    // Crowding is tested before the end itself: other work took the memory, so the file must not
    // be reported as too large.
    if (crowded)
        throw CopierCrowded();
    // Picks the function for this end and calls it. Only answered returns, so even End::replied
    // leaves by the exception on the next line.
    kEnds(end)();
    stoppedWorking();  // a reply that can't be used is none
}

}  // namespace

QDataStream& CopierWorker::checkedReply(QDataStream& in)
{
    quint8 outcome = 0;
    in >> outcome;
    // An empty reply leaves outcome at 0, which is done, so the caller has to test the stream's
    // status after reading its own fields. A value outside the enum matches no case and reaches
    // throwEnd below.
    switch (Outcome(outcome)) {
    case Outcome::done:
        return in;
    case Outcome::exactCopy: {
        quint8 kind = 0;
        QByteArray text;
        qint32 page = 0;
        in >> kind >> text >> page;
        // Half-read fields must not pass for the worker's own error; the break leads to the
        // crashed error after the switch.
        if (in.status() != QDataStream::Ok)
            break;
        switch (ExactCopyError::Kind(kind)) {
        case ExactCopyError::Kind::damaged:
            throw ExactCopyError::damaged(text.toStdString());
        case ExactCopyError::Kind::mismatch:
            throw ExactCopyError::mismatch(page, text.toStdString());
        case ExactCopyError::Kind::protected_:
            throw ExactCopyError::protectedFile();
        case ExactCopyError::Kind::tooLarge:
            throw ExactCopyError::tooLarge(text.toStdString());
        case ExactCopyError::Kind::crashed:
            throw ExactCopyError::crashed(text.toStdString());
        }
        // A kind we don't know says nothing of the file: the fault is ours.
        throw ExactCopyError::crashed("the copier answered what we don't know");
    }
    case Outcome::file: {
        qint32 code = 0;
        bool generic = false;
        QByteArray text, path1, path2;
        in >> code >> generic >> text >> path1 >> path2;
        if (in.status() != QDataStream::Ok)
            break;
        // An error code has meaning only together with its category, so the flag is needed to
        // rebuild the same error.
        throw fs::filesystem_error(text.toStdString(), fs::path(path1.toStdString()),
            fs::path(path2.toStdString()),
            std::error_code(code, generic ? std::generic_category() : std::system_category()));
    }
    case Outcome::other: {
        QByteArray text;
        in >> text;
        throw std::runtime_error(text.toStdString());
    }
    }
    throwEnd(End::crashed);
}

const worker::Kind& CopierWorker::program()
{
    static const worker::Kind copier {
        .name = "quirewell-copier",
        .variable = "QW_COPIER_WORKER",
#ifdef QW_COPIER_WORKER_BUILT
        .built = QW_COPIER_WORKER_BUILT,
#endif
        .memory = kWorkerMemory,
        .addressGrowth = worker::roomToMap(kWorkerMemory),
        // Reading and proving the whole source, or copying and checking one sheet of it: a
        // 400 MB sheet takes about two seconds of it in all, so only a file the copier would
        // never finish meets it.
        .callTime = kCallTime,
        // Page counts, digests, part file names and error texts.
        .largestReply = kLargestReply,
    };
    return copier;
}

CopierWorker::CopierWorker(const fs::path& source, Stop stop)
    : m_source(source)
{
    if (stop && stop())
        throw CopyCancelled();
    m_process = worker::WorkerProcess::start(program());
    if (!m_process)
        throwEnd(End::crashed);
    QByteArray request;
    QDataStream out(&request, QIODevice::WriteOnly);
    worker::prepared(out);
    out << quint8(Op::open) << nameBytes(source);
    const worker::WorkerProcess::Outcome answer = m_process->call(request, stop, worker::kNoBound);
    m_memoryHeld = m_process->mostResident();
    if (answer.end != End::replied)
        throwEnd(answer.end, answer.crowded);
    QDataStream in(answer.reply);
    worker::prepared(in);
    qint32 pages = 0;
    QByteArray digest;
    checkedReply(in) >> pages >> digest;
    // A short reply or a negative count throws before the members are set, so a constructed object
    // holds a full answer.
    if (in.status() != QDataStream::Ok || pages < 0)
        throwEnd(End::crashed);
    m_pageCount = pages;
    m_digest.assign(digest.begin(), digest.end());
}

CopierWorker::~CopierWorker() = default;

std::uint64_t CopierWorker::memoryHeld() const
{
    return m_memoryHeld;
}

std::uint64_t CopierWorker::sharedRoomLeft()
{
    return worker::WorkerProcess::roomLeft();
}

std::unique_ptr<CopierWorker> CopierWorker::sibling(Stop stop) const
{
    return std::make_unique<CopierWorker>(m_source, std::move(stop));
}

fs::path CopierWorker::prepare(const std::vector<int>& pages, const fs::path& to, Stop stop)
{
    if (!m_process || !m_process->alive())
        throwEnd(End::crashed);
    // += adds to the file name without a separator: plan.pdf becomes plan.pdf.part in the same
    // directory.
    fs::path part = to;
    part += ".part";
    // A part file that was there before is someone else's: the worker refuses it and it stays.
    std::error_code ignored;
    // symlink_status does not follow links, so even a dangling link at this name counts as there
    // before and is not discarded below.
    const bool partBefore = fs::exists(fs::symlink_status(part, ignored));

    QByteArray request;
    QDataStream out(&request, QIODevice::WriteOnly);
    worker::prepared(out);
    out << quint8(Op::prepare) << QList<qint32>(pages.begin(), pages.end()) << nameBytes(to);
    const worker::WorkerProcess::Outcome answer = m_process->call(request, stop, worker::kNoBound);
    // Read before the reset below, which leaves no process to ask. The maximum keeps the figure of
    // an earlier, larger copy.
    m_memoryHeld = std::max(m_memoryHeld, m_process->mostResident());
    if (answer.end != End::replied) {
        // With the process dropped, alive() answers false and the next prepare stops at its first
        // check.
        m_process.reset();
        if (!partBefore)
            PageCopier::discard(part);
        throwEnd(answer.end, answer.crowded);
    }
    QDataStream in(answer.reply);
    worker::prepared(in);
    QByteArray written;
    checkedReply(in) >> written;
    // The name the worker reports must equal the one derived here, because write publishes the
    // path this method returns.
    if (in.status() != QDataStream::Ok || fs::path(written.toStdString()) != part) {
        if (!partBefore)
            PageCopier::discard(part);
        throwEnd(End::crashed);
    }
    return part;
}

void CopierWorker::write(const std::vector<int>& pages, const fs::path& to, Stop stop)
{
    // When prepare throws, publish is not reached.
    PageCopier::publish(prepare(pages, to, std::move(stop)), to);
}

}  // namespace qw
