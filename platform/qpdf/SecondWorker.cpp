#include "platform/qpdf/SecondWorker.h"

#include "platform/qpdf/SecondProtocol.h"
#include "platform/worker/Framing.h"

#include <QDataStream>
#include <QIODevice>

namespace qw::SecondWorker {

namespace {

using Op = SecondProtocol::Op;
using Kind = SecondFormless::Result::Kind;

// One request in a fresh worker, which is ended when the call returns.
worker::WorkerProcess::Outcome ask(const std::function<void(QDataStream&)>& write,
    const Stop& stop, Clock::time_point deadline)
{
    QByteArray request;
    QDataStream out(&request, QIODevice::WriteOnly);
    worker::prepared(out);
    write(out);
    return worker::WorkerProcess::once(program(), request, stop, deadline);
}

Formless formless(worker::WorkerProcess::Outcome outcome)
{
    Formless result;
    result.end = outcome.end;
    if (outcome.end != End::replied)
        return result;
    QDataStream in(outcome.reply);
    worker::prepared(in);
    quint8 kind = 0;
    qint32 leftOut = 0;
    in >> kind >> result.bytes >> leftOut;
    if (in.status() != QDataStream::Ok || kind > quint8(Kind::unreadable))
        return {};  // no reply: unreadable
    result.kind = Kind(kind);
    result.leftOut = leftOut;
    return result;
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
        // A rewritten copy: never more than the worker may hold.
        .largestReply = std::uint32_t(kWorkerMemory),
    };
    return second;
}

Formless formlessFile(
    const std::string& path, bool formKnown, const Stop& stop, Clock::time_point deadline)
{
    return formless(ask(
        [&](QDataStream& out) {
            out << quint8(Op::formlessFile) << QByteArray::fromStdString(path) << formKnown;
        },
        stop, deadline));
}

Formless formlessData(
    const QByteArray& data, bool formKnown, const Stop& stop, Clock::time_point deadline)
{
    return formless(ask(
        [&](QDataStream& out) { out << quint8(Op::formlessData) << data << formKnown; }, stop,
        deadline));
}

Outline outline(const std::string& path, const SecondOutline::Limits& limits, const Stop& stop,
    Clock::time_point deadline)
{
    const worker::WorkerProcess::Outcome outcome = ask(
        [&](QDataStream& out) {
            out << quint8(Op::outline) << QByteArray::fromStdString(path) << qint32(limits.depth)
                << quint64(limits.items) << qint32(limits.nameTreeDepth);
        },
        stop, deadline);
    Outline result;
    result.end = outcome.end;
    if (outcome.end != End::replied)
        return result;
    QDataStream in(outcome.reply);
    worker::prepared(in);
    quint64 count = 0;
    in >> count;
    // Never more than asked for: a reply that says otherwise is damage.
    if (count > limits.items) {
        result.end = End::crashed;
        return result;
    }
    result.marks.reserve(std::size_t(count));
    for (quint64 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QByteArray title;
        qint32 page = -1, depth = 0, parent = -1;
        in >> title >> page >> depth >> parent;
        SecondOutline::Mark mark;
        mark.title.assign(title.begin(), title.end());
        if (page >= 0)
            mark.page = page;
        mark.depth = depth;
        mark.parent = parent;
        result.marks.push_back(std::move(mark));
    }
    if (in.status() != QDataStream::Ok) {
        result.marks.clear();
        result.end = End::crashed;
    }
    return result;
}

}  // namespace qw::SecondWorker
