#include "platform/qpdf/SecondWorker.h"

#include "platform/qpdf/SecondProtocol.h"
#include "platform/worker/Framing.h"

#include <QDataStream>
#include <QIODevice>

#include <algorithm>
#include <atomic>

#include <unistd.h>

namespace qw::SecondWorker {

namespace {

using Op = SecondProtocol::Op;
using Kind = SecondFormless::Result::Kind;

// One request in a fresh worker, which is ended when the call returns.
worker::WorkerProcess::Outcome ask(const std::function<void(QDataStream&)>& write,
    const Stop& stop, ProcessorTime budget)
{
    QByteArray request;
    QDataStream out(&request, QIODevice::WriteOnly);
    worker::prepared(out);
    write(out);
    return worker::WorkerProcess::once(program(), request, stop, budget);
}

// A fresh name in the private folder for one call's copy; empty when there is no folder.
std::string copyName()
{
    static std::atomic<quint64> next { 0 };
    const std::string folder = copyFolder();
    if (folder.empty())
        return {};
    return folder + "/" + std::string(kCopyPrefix) + std::to_string(next++)
        + std::string(kCopySuffix);
}

// The verdict of a call whose copy was to be written at `copyTo`. Whatever is there when the
// call ends any other way than with a copy (a worker ended mid-write included) is removed.
Formless formless(worker::WorkerProcess::Outcome outcome, const std::string& copyTo)
{
    const auto unwritten = [&](Formless result) {
        ::unlink(copyTo.c_str());
        return result;
    };
    Formless result;
    result.end = outcome.end;
    result.outside = outcome.byGuard || outcome.crowded;
    if (outcome.end != End::replied)
        return unwritten(result);
    QDataStream in(outcome.reply);
    worker::prepared(in);
    quint8 kind = 0;
    qint32 leftOut = 0, pages = -1;
    in >> kind >> leftOut >> pages;
    // A count is the worker's word: never past what its walk may find, and none unread.
    const bool counted = pages >= 0 && pages <= qint32(SecondFormless::kMostPages);
    if (in.status() != QDataStream::Ok || kind > quint8(Kind::notWritten)
        || (pages != -1 && !counted) || (Kind(kind) == Kind::unreadable && pages != -1))
        return unwritten({});  // no reply: unreadable
    result.kind = Kind(kind);
    result.leftOut = leftOut;
    result.pages = pages;
    if (result.kind != Kind::rewritten)
        return unwritten(result);
    result.copy = std::make_shared<const Copy>(copyTo);
    return result;
}

Formless formless(const std::function<void(QDataStream&, const QByteArray& copyTo)>& write,
    const Stop& stop, ProcessorTime budget)
{
    const std::string copyTo = copyName();
    if (copyTo.empty()) {
        // No folder to write a copy in: the file is not to blame.
        Formless none;
        none.kind = Kind::notWritten;
        none.end = End::replied;
        return none;
    }
    const QByteArray name = QByteArray::fromStdString(copyTo);
    return formless(ask([&](QDataStream& out) { write(out, name); }, stop, budget), copyTo);
}

}  // namespace

const worker::Kind& program()
{
    static const worker::Kind second {
        .name = "quirewell-second",
        .variable = "QW_SECOND_WORKER",
#ifdef QW_SECOND_WORKER_BUILT
        .built = QW_SECOND_WORKER_BUILT,
#endif
        .memory = kWorkerMemory,
        .addressGrowth = worker::roomToMap(kWorkerMemory),
        .callTime = kTimeLimit,
        // A verdict, or the bookmarks: a count and at most kMostMarks entries of a cut title's
        // length and bytes and three numbers.
        .largestReply = std::uint32_t(
            sizeof(quint64) + kMostMarks * (4 * sizeof(quint32) + SecondOutline::kMaxTitleBytes)),
    };
    return second;
}

Copy::~Copy()
{
    ::unlink(m_path.c_str());
}

std::string copyFolder()
{
    // Under the user's temporary folder (not the runtime folder: that is often memory, and
    // copies are as large as the files); its copies and then the folder go when the program
    // ends.
    static const CopyFolder folder;
    return folder.path();
}

Formless formlessFile(
    const std::string& path, bool formKnown, const Stop& stop, ProcessorTime budget)
{
    return formless(
        [&](QDataStream& out, const QByteArray& copyTo) {
            out << quint8(Op::formlessFile) << QByteArray::fromStdString(path) << formKnown
                << copyTo;
        },
        stop, budget);
}

Formless formlessData(
    const QByteArray& data, bool formKnown, const Stop& stop, ProcessorTime budget)
{
    return formless(
        [&](QDataStream& out, const QByteArray& copyTo) {
            out << quint8(Op::formlessData) << data << formKnown << copyTo;
        },
        stop, budget);
}

namespace {

Screened screened(const worker::WorkerProcess::Outcome& outcome)
{
    Screened result;
    result.end = outcome.end;
    result.outside = outcome.byGuard || outcome.crowded;
    if (outcome.end != End::replied)
        return result;
    QDataStream in(outcome.reply);
    worker::prepared(in);
    bool safe = false;
    in >> safe;
    if (in.status() != QDataStream::Ok)
        return { false, End::crashed };  // no reply
    result.safe = safe;
    return result;
}

}  // namespace

Screened rawScreenFile(const std::string& path, const Stop& stop, ProcessorTime budget)
{
    return screened(ask(
        [&](QDataStream& out) {
            out << quint8(Op::rawScreenFile) << QByteArray::fromStdString(path);
        },
        stop, budget));
}

Screened rawScreenData(const QByteArray& data, const Stop& stop, ProcessorTime budget)
{
    return screened(ask(
        [&](QDataStream& out) { out << quint8(Op::rawScreenData) << data; }, stop, budget));
}

Outline outline(const std::string& path, const SecondOutline::Limits& asked, const Stop& stop,
    ProcessorTime budget)
{
    SecondOutline::Limits limits = asked;
    limits.items = std::min(limits.items, kMostMarks);
    const worker::WorkerProcess::Outcome outcome = ask(
        [&](QDataStream& out) {
            out << quint8(Op::outline) << QByteArray::fromStdString(path) << qint32(limits.depth)
                << quint64(limits.items) << qint32(limits.nameTreeDepth);
        },
        stop, budget);
    Outline result;
    result.end = outcome.end;
    if (outcome.end != End::replied)
        return result;
    const auto damaged = [&result] {
        result.marks.clear();
        result.end = End::crashed;
        return result;
    };
    QDataStream in(outcome.reply);
    worker::prepared(in);
    quint64 count = 0;
    in >> count;
    // Never more than asked for, nor more than the reply holds: a reply that says otherwise is
    // damage. An entry takes at least its four numbers.
    constexpr quint64 kLeastEntry = 4 * sizeof(quint32);
    if (count > limits.items || count > quint64(outcome.reply.size()) / kLeastEntry)
        return damaged();
    result.marks.reserve(std::size_t(count));
    for (quint64 i = 0; i < count; ++i) {
        quint32 length = 0;
        in >> length;
        if (in.status() != QDataStream::Ok || length > SecondOutline::kMaxTitleBytes)
            return damaged();
        SecondOutline::Entry entry;
        entry.title.resize(length);
        if (in.readRawData(entry.title.data(), int(length)) != int(length))
            return damaged();
        qint32 page = -1, depth = 0, parent = -1;
        in >> page >> depth >> parent;
        const bool inTree = depth >= 0 && depth < limits.depth && parent >= -1
            && quint64(qint64(parent) + 1) <= i && page >= -1;
        if (in.status() != QDataStream::Ok || !inTree)
            return damaged();
        if (page >= 0)
            entry.page = page;
        entry.depth = depth;
        entry.parent = parent;
        result.marks.push_back(std::move(entry));
    }
    return result;
}

}  // namespace qw::SecondWorker
