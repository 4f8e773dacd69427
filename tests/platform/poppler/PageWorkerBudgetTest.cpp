// The page worker's own deadline, spoken to directly: a call it cuts short is answered (the
// worker lives on), and leaves nothing behind for the calls after it in the same worker.
#include "platform/poppler/PageProtocol.h"
#include "platform/poppler/PageWorker.h"

#include "tests/support/HostilePdfs.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QIODevice>
#include <QList>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using qw::poppler::PageWorker;
namespace protocol = qw::poppler::protocol;

// Processor time the worker may spend on a call before this side ends it: far past every
// deadline below, so a call the worker doesn't cut short by itself shows as ended, not answered.
constexpr qw::worker::ProcessorTime kGuard = 60s;

using protocol::message;

// The reply to `request`; nothing when the worker didn't answer.
std::optional<QByteArray> ask(PageWorker& worker, const QByteArray& request)
{
    const PageWorker::Outcome outcome = worker.call(request, {}, kGuard);
    if (outcome.end != PageWorker::End::replied)
        return std::nullopt;
    return outcome.reply;
}

struct Lines {
    protocol::CallEnd end = protocol::CallEnd::outOfTime;
    std::vector<QString> texts;
};

std::optional<Lines> lines(PageWorker& worker, qint32 handle, std::chrono::nanoseconds left)
{
    const auto reply = ask(worker, message([&](QDataStream& out) {
        out << quint8(protocol::Op::lines) << handle << QRectF(0, 0, 792, 612)
            << qint64(left.count());
    }));
    if (!reply)
        return std::nullopt;
    QDataStream in(*reply);
    protocol::prepared(in);
    quint8 end = 0;
    qint32 count = 0;
    in >> end >> count;
    Lines result { protocol::CallEnd(end), {} };
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString text;
        QRectF bounds;
        in >> text >> bounds;
        result.texts.push_back(text);
    }
    return result;
}

std::optional<protocol::CallEnd> render(
    PageWorker& worker, qint32 handle, std::chrono::nanoseconds left)
{
    const auto reply = ask(worker, message([&](QDataStream& out) {
        out << quint8(protocol::Op::render) << handle << QRectF() << 1.0 << false
            << qint64(left.count());
    }));
    if (!reply || reply->isEmpty())
        return std::nullopt;
    return protocol::CallEnd(quint8(reply->at(0)));
}

TEST(PageWorkerBudget, ACallCutShortLeavesTheNextCallItsWholeBudget)
{
    qwtest::TempDir dir;
    qwtest::writeFile(dir / "set.pdf", qwtest::hostile::pathBombSetPdf(2, 1));
    auto worker = PageWorker::start();
    ASSERT_TRUE(worker);
    const auto opened = ask(*worker, message([&](QDataStream& out) {
        out << quint8(protocol::Op::openFile) << QString::fromStdString((dir / "set.pdf").string());
    }));
    ASSERT_TRUE(opened);
    ASSERT_EQ(protocol::OpenStatus(quint8(opened->at(0))), protocol::OpenStatus::ok);
    // Handle 1: the slow page; handles 2 and 3: the ordinary first page.
    const std::pair<qint32, qint32> pages[] = { { 1, 1 }, { 2, 0 }, { 3, 0 } };
    for (const auto& [handle, index] : pages) {
        const auto made = ask(*worker, message([&](QDataStream& out) {
            out << quint8(protocol::Op::page) << handle << index << QList<QRectF>();
        }));
        ASSERT_TRUE(made);
        ASSERT_EQ(made->at(0), 1) << handle;
    }

    // The slow page runs past its deadline: the worker cuts the call short and answers.
    EXPECT_EQ(render(*worker, 1, 300ms), protocol::CallEnd::outOfTime);

    // The calls after it in the same worker, with a deadline or none, run to their end.
    EXPECT_EQ(render(*worker, 2, 30s), protocol::CallEnd::done);
    EXPECT_EQ(render(*worker, 3, -1ns), protocol::CallEnd::done);
    const auto read = lines(*worker, 3, 30s);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->end, protocol::CallEnd::done);
    EXPECT_NE(std::find(read->texts.begin(), read->texts.end(), QStringLiteral("A-101")),
        read->texts.end());
    EXPECT_TRUE(worker->alive());
}

}  // namespace
