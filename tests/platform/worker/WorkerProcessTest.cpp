// The worker layer with a program of the tests' own (program/TestWorkerMain.cpp): how each call
// ends, and that an ended worker is gone.
#include "platform/worker/Framing.h"
#include "platform/worker/WorkerProcess.h"
#include "tests/support/TestSupport.h"

#include <QDataStream>
#include <QIODevice>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <chrono>
#include <csignal>
#include <thread>

using namespace qw::worker;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

const WorkerProcess::Program& testProgram()
{
    static const WorkerProcess::Program program {
        "qw_test_worker", "QW_TEST_WORKER_ELSEWHERE", QW_TEST_WORKER, 128ull << 20, 640ull << 20
    };
    return program;
}

QByteArray request(const QByteArray& what, qint64 megabytes = 0, const QByteArray& payload = {})
{
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    prepared(out);
    out << what << megabytes << payload;
    return message;
}

bool gone(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

TEST(WorkerProcess, EachEndIsToldApartAndAnEndedWorkerIsGone)
{
    struct Case {
        const char* name;
        QByteArray message;
        int stopAt;  // the stop probe answers true from this ask on; 0: never
        std::chrono::milliseconds time;
        WorkerProcess::End end;
    };
    const QByteArray large(5 << 20, 'x');  // many times what the channel holds at once
    const Case cases[] {
        { "a reply", request("echo", 0, large), 0, 60s, WorkerProcess::End::replied },
        { "the stop probe", request("hang"), 3, 60s, WorkerProcess::End::stopped },
        { "the budget", request("spin", -1), 0, 300ms, WorkerProcess::End::outOfTime },
        { "resident memory past the bound", request("grow", 1024), 0, 60s,
            WorkerProcess::End::outOfMemory },
        { "a failed allocation the worker told", request("noMemory"), 0, 60s,
            WorkerProcess::End::outOfMemory },
        { "a reply after a library gave up on an allocation", request("words"), 0, 60s,
            WorkerProcess::End::outOfMemory },
        { "a crash", request("abort"), 0, 60s, WorkerProcess::End::crashed },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<WorkerProcess> worker = WorkerProcess::start(testProgram());
        ASSERT_TRUE(worker);
        const pid_t pid = worker->pid();
        int asked = 0;
        const auto stop = [&] { return c.stopAt > 0 && ++asked >= c.stopAt; };
        const WorkerProcess::Outcome outcome = worker->call(c.message, stop, c.time);
        EXPECT_EQ(outcome.end, c.end);
        // Each ends by the worker's own work or bounds, never by the clock or the others' room.
        EXPECT_FALSE(outcome.byGuard);
        EXPECT_FALSE(outcome.crowded);
        if (c.end == WorkerProcess::End::replied) {
            EXPECT_EQ(outcome.reply, c.message);
            EXPECT_TRUE(worker->alive());
            continue;
        }
        EXPECT_TRUE(outcome.reply.isEmpty());
        EXPECT_FALSE(worker->alive());
        EXPECT_TRUE(gone(pid));  // ended and reaped
        if (c.stopAt > 0) {
            EXPECT_EQ(asked, c.stopAt);  // not asked again once it said stop
        }
    }
}

// Memory: a worker past its own bound is not crowded; one ended because all workers together
// passed the shared bound while it held the most is. The shared bound is lowered for the test.
TEST(WorkerProcess, AWorkerEndedForTheSharedRoomIsToldCrowded)
{
    struct Case {
        const char* name;
        std::uint64_t shared;  // 0: kAllWorkersMemory
        bool crowded;
    };
    const Case cases[] {
        { "its own bound", 0, false },
        { "the shared bound", 48ull << 20, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkerProcess::setAllWorkersMemory(c.shared);
        const std::unique_ptr<WorkerProcess> worker = WorkerProcess::start(testProgram());
        ASSERT_TRUE(worker);
        const WorkerProcess::Outcome outcome = worker->call(request("creep", 1024), {}, 60s);
        WorkerProcess::setAllWorkersMemory(0);
        EXPECT_EQ(outcome.end, WorkerProcess::End::outOfMemory);
        EXPECT_EQ(outcome.crowded, c.crowded);
        EXPECT_FALSE(worker->alive());
    }
}

// The room left counts what idle workers hold now: memory taken by a call that answered before
// anyone looked, and memory given back after a call, both count as they are.
TEST(WorkerProcess, TheRoomLeftCountsWhatIdleWorkersHoldNow)
{
    constexpr std::uint64_t kMB = 1ull << 20;
    WorkerProcess::setAllWorkersMemory(1024 * kMB);
    const std::uint64_t before = WorkerProcess::roomLeft();
    const std::unique_ptr<WorkerProcess> worker = WorkerProcess::start(testProgram());
    ASSERT_TRUE(worker);
    // Well within the test worker's own bound of 128 MB, with what a sanitizer's runtime holds.
    ASSERT_EQ(worker->call(request("hold", 60), {}, 60s).end, WorkerProcess::End::replied);
    // Read afresh once the last reading is a few ticks old.
    std::this_thread::sleep_for(4 * WorkerProcess::kTick);
    const std::uint64_t holding = WorkerProcess::roomLeft();
    EXPECT_LE(holding + 60 * kMB, before);
    ASSERT_EQ(worker->call(request("release"), {}, 60s).end, WorkerProcess::End::replied);
    std::this_thread::sleep_for(4 * WorkerProcess::kTick);
    EXPECT_GE(WorkerProcess::roomLeft(), holding + 50 * kMB);
    WorkerProcess::setAllWorkersMemory(0);
}

TEST(WorkerProcess, AWorkerLivesAsLongAsItsObjectNotItsThread)
{
    // Started on a thread that has ended since: the worker still answers.
    std::unique_ptr<WorkerProcess> worker;
    std::thread([&] { worker = WorkerProcess::start(testProgram()); }).join();
    ASSERT_TRUE(worker);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(worker->call(request("echo"), {}, kNoBound).end,
        WorkerProcess::End::replied);

    // One that died while idle is seen before anything is asked of it.
    const pid_t pid = worker->pid();
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    const auto until = Clock::now() + 10s;
    while (worker->alive() && Clock::now() < until)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(worker->alive());
    EXPECT_TRUE(gone(pid));

    // Its object ends it.
    worker = WorkerProcess::start(testProgram());
    ASSERT_TRUE(worker);
    const pid_t second = worker->pid();
    worker.reset();
    EXPECT_TRUE(gone(second));

    // The one thread that starts workers stays, under the name the tests' thread counts skip.
    EXPECT_STREQ(WorkerProcess::kStarterThreadName, qwtest::kWorkerStarterThread);
    bool named = false;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        named = named || name == WorkerProcess::kStarterThreadName;
    }
    EXPECT_TRUE(named);
}

// A kind's own bounds hold whatever the caller asks: its call time, and the longest reply it may
// send, refused as soon as its length is known.
TEST(WorkerProcess, AKindBoundsEveryCall)
{
    Kind sized = testProgram();
    sized.largestReply = 1u << 20;
    Kind timed = testProgram();
    timed.callTime = 300ms;
    struct Case {
        const char* name;
        const Kind& kind;
        QByteArray message;
        WorkerProcess::End end;
    };
    const Case cases[] {
        { "a reply within the bound", sized, request("echo", 0, QByteArray(900 << 10, 'x')),
            WorkerProcess::End::replied },
        { "a reply past the bound", sized, request("echo", 0, QByteArray(2 << 20, 'x')),
            WorkerProcess::End::crashed },
        { "a reply announced past the bound", sized, request("announce"),
            WorkerProcess::End::crashed },
        { "a call past the kind's time", timed, request("spin", -1),
            WorkerProcess::End::outOfTime },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qwtest::MemoryGrowth growth;
        const auto started = Clock::now();
        const WorkerProcess::Outcome outcome
            = WorkerProcess::once(c.kind, c.message, {}, 60s);
        EXPECT_EQ(outcome.end, c.end);
        EXPECT_LT(Clock::now() - started, 30s);  // the caller's budget was never the bound
        EXPECT_LT(growth.bytes(), 64ull << 20);
    }
    // Stopped before it starts: no worker at all.
    EXPECT_EQ(
        WorkerProcess::once(sized, request("echo"), [] { return true; }, 60s).end,
        WorkerProcess::End::stopped);
}

// A call's budget is the processor time its worker spends on it: a worker that waits longer than
// its budget still answers (a busy computer makes work wait), one that works past it is ended, and
// the clock ends only one that waits far longer.
TEST(WorkerProcess, ACallIsBoundedByTheWorkersProcessorTimeAndTheClockOnlyGuards)
{
    struct Case {
        const char* name;
        QByteArray message;
        std::chrono::milliseconds budget;
        WorkerProcess::End end;
        bool spent;  // whether it ended having spent its budget
    };
    const Case cases[] {
        { "waits past its budget, within the guard", request("sleep", 2000), 1000ms,
            WorkerProcess::End::replied, false },
        { "works past its budget", request("spin", -1), 500ms, WorkerProcess::End::outOfTime,
            true },
        { "waits past the guard", request("hang"), 300ms, WorkerProcess::End::outOfTime, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<WorkerProcess> worker = WorkerProcess::start(testProgram());
        ASSERT_TRUE(worker);
        WorkerProcess::Outcome outcome = worker->call(c.message, {}, c.budget);
        // A computer so busy that the spinning worker got less than a tenth of a processor meets
        // the clock's guard first: that says nothing of the budget, so it is tried again.
        for (int tries = 1; c.spent && outcome.byGuard && tries < 5; ++tries) {
            worker = WorkerProcess::start(testProgram());
            ASSERT_TRUE(worker);
            outcome = worker->call(c.message, {}, c.budget);
        }
        EXPECT_EQ(outcome.end, c.end);
        EXPECT_EQ(outcome.work > c.budget, c.spent);
        // Only the clock's guard ends a call whose budget was not spent.
        EXPECT_EQ(outcome.byGuard, c.end == WorkerProcess::End::outOfTime && !c.spent);
        EXPECT_EQ(worker->alive(), c.end == WorkerProcess::End::replied);
    }
}

// A worker that serves many calls is charged each call only what it spent on that one.
TEST(WorkerProcess, EachCallIsChargedItsOwnShare)
{
    const std::unique_ptr<WorkerProcess> worker = WorkerProcess::start(testProgram());
    ASSERT_TRUE(worker);
    const WorkerProcess::Outcome first = worker->call(request("spin", 600), {}, 60s);
    ASSERT_EQ(first.end, WorkerProcess::End::replied);
    EXPECT_GE(first.work, 600ms);
    // Together past the second's budget; alone within it.
    const WorkerProcess::Outcome second = worker->call(request("spin", 300), {}, 500ms);
    EXPECT_EQ(second.end, WorkerProcess::End::replied);
    EXPECT_GE(second.work, 300ms);
    EXPECT_LT(second.work, 500ms);
}

TEST(WorkerProcess, AProgramFoundNowhereStartsNothing)
{
    const WorkerProcess::Program missing { "qw-no-such-worker", "QW_NO_SUCH_WORKER",
        "/nonexistent/qw-no-such-worker", 1 << 20, 0 };
    EXPECT_TRUE(WorkerProcess::executable(missing).isEmpty());
    EXPECT_FALSE(WorkerProcess::start(missing));
    EXPECT_FALSE(WorkerProcess::executable(testProgram()).isEmpty());
}
