/*
 * Turns a process into a worker that takes length-prefixed requests on standard input and sends
 * replies on what was its standard output. begin() must run first: it saves that output as
 * g_replies, which writeFrame needs, and sets the memory bound. serve() then repeats one
 * readFrame, one answer and at most one writeFrame. Nothing is locked, so one thread at a time
 * drives the channel.
 */
#include "platform/worker/WorkerSide.h"

#include "platform/worker/Framing.h"
#include "platform/worker/ProcessMemory.h"

#include <QIODevice>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <new>

namespace qw::worker::side {

namespace {

// Where replies go: standard output is pointed at standard error at start.
int g_replies = -1;

// One read may hand over fewer bytes than asked for, so the loop goes on until size is met. An end
// of input partway counts as failure, and a cut-off request never reaches the answer.
bool readAll(int fd, char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t got = ::read(fd, data, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data += got;
        size -= std::size_t(got);
    }
    return true;
}

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        data += put;
        size -= std::size_t(put);
    }
    return true;
}

void boundMemory(unsigned long long growth)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    (void)growth;
#else
    if (growth == 0)
        return;
    const unsigned long long now = processMemory(0, "VmSize");
    if (now == 0)
        return;
    // Soft and hard limit are set alike, so an unprivileged process can't raise the bound again
    // later.
    rlimit limit { rlim_t(now + growth), rlim_t(now + growth) };
    ::setrlimit(RLIMIT_AS, &limit);
#endif
}

}  // namespace

bool begin(int argc, char** argv)
{
    // Ends with the process that started it, whatever becomes of that process.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Checked after the prctl call: a parent that died before it would send no signal, and the
    // worker would live on.
    if (::getppid() == 1)
        return false;
    g_replies = ::dup(STDOUT_FILENO);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    ::fcntl(g_replies, F_SETFD, FD_CLOEXEC);
    ::signal(SIGPIPE, SIG_DFL);
    boundMemory(argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 0);
    return true;
}

bool readFrame(QByteArray& message)
{
    QByteArray head(4, '\0');
    if (!readAll(STDIN_FILENO, head.data(), 4))
        return false;
    const std::uint32_t length = *frameLength(head);
    // Refused before the resize, so a wild length costs no memory.
    if (length > kMaxFrame)
        return false;
    message.resize(qsizetype(length));
    return readAll(STDIN_FILENO, message.data(), length);
}

bool writeFrame(const QByteArray& message)
{
    const QByteArray frame = framed(message);
    return writeAll(g_replies, frame.constData(), std::size_t(frame.size()));
}

void endOutOfMemory()
{
    std::fputs(kOutOfMemoryWords, stderr);
    std::fputs("\n", stderr);
    std::fflush(stderr);
    // _Exit runs no destructors or exit handlers and flushes nothing, hence the fflush before it.
    std::_Exit(kOutOfMemoryExit);
}

void serve(const std::function<Answer(QDataStream& in, QDataStream& out)>& answer)
{
    QByteArray message;
    while (readFrame(message)) {
        QDataStream in(message);
        prepared(in);
        QByteArray reply;
        QDataStream out(&reply, QIODevice::WriteOnly);
        prepared(out);
        Answer said = Answer::end;
        try {
            said = answer(in, out);
        } catch (const std::bad_alloc&) {
            // What is left of the worker's state can't be trusted.
            endOutOfMemory();
        }
        if (said == Answer::end || (said == Answer::reply && !writeFrame(reply)))
            return;
    }
}

}  // namespace qw::worker::side
