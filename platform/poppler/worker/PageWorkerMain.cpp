// The page worker: Poppler's layouts and drawings for the application, in a process of their own
// so that a page that never finishes or asks for more memory than a page may use costs only this
// process. It reads requests on standard input and answers on standard output
// (PageProtocol.h), and ends when its input ends or its parent goes.
//
// Arguments: the address space it may grow by, in bytes (0: no bound).
#include "platform/poppler/PageProtocol.h"
#include "platform/poppler/ProcessMemory.h"
#include "platform/poppler/worker/PageEngine.h"

#include <QDataStream>
#include <QIODevice>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <new>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace qw::poppler;
using namespace qw::poppler::engine;
namespace protocol = qw::poppler::protocol;

// Where replies go: standard output is pointed at standard error at start, so that nothing a
// library prints can be taken for a reply.
int g_replies = -1;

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

bool readFrame(QByteArray& message)
{
    QByteArray head(4, '\0');
    if (!readAll(STDIN_FILENO, head.data(), 4))
        return false;
    const std::uint32_t length = *protocol::frameLength(head);
    if (length > protocol::kMaxFrame)
        return false;
    message.resize(qsizetype(length));
    return readAll(STDIN_FILENO, message.data(), length);
}

bool reply(const QByteArray& message)
{
    const QByteArray frame = protocol::framed(message);
    return writeAll(g_replies, frame.constData(), std::size_t(frame.size()));
}

// Bounds the address space at what the process holds now plus `growth`. The sanitizers reserve
// terabytes of it up front, so under them the parent's watch on resident memory is the bound.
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
    rlimit limit { rlim_t(now + growth), rlim_t(now + growth) };
    ::setrlimit(RLIMIT_AS, &limit);
#endif
}

struct Worker {
    std::unique_ptr<EngineDocument> document;
    std::map<qint32, std::unique_ptr<EnginePage>> pages;

    Clock::time_point deadlineIn(qint64 nanoseconds) const
    {
        if (nanoseconds < 0)
            return Clock::time_point::max();
        return Clock::now() + std::chrono::nanoseconds(nanoseconds);
    }

    EnginePage* pageFor(qint32 handle)
    {
        const auto it = pages.find(handle);
        return it == pages.end() ? nullptr : it->second.get();
    }

    // Answers one request; false when it must not be answered (close) or can't be read.
    bool answer(QDataStream& in, QDataStream& out)
    {
        quint8 code = 0;
        in >> code;
        switch (protocol::Op(code)) {
        case protocol::Op::openFile:
        case protocol::Op::openData: {
            QString path;
            QByteArray bytes;
            if (protocol::Op(code) == protocol::Op::openFile)
                in >> path;
            else
                in >> bytes;
            pages.clear();
            const EngineDocument::Opened opened = EngineDocument::open(path, bytes, document);
            const auto status = opened == EngineDocument::Opened::ok ? protocol::OpenStatus::ok
                : opened == EngineDocument::Opened::locked           ? protocol::OpenStatus::locked
                                                                     : protocol::OpenStatus::unreadable;
            out << quint8(status) << qint32(document ? document->pageCount() : 0)
                << bool(document && document->hasForm());
            return true;
        }
        case protocol::Op::page: {
            qint32 handle = 0, index = 0;
            std::vector<QRectF> areas;
            QList<QRectF> list;
            in >> handle >> index >> list;
            areas.assign(list.begin(), list.end());
            std::unique_ptr<EnginePage> page
                = document ? document->page(index, std::move(areas)) : nullptr;
            out << bool(page);
            if (page) {
                out << page->displaySize() << qint32(page->rotation());
                pages[handle] = std::move(page);
            }
            return true;
        }
        case protocol::Op::lines: {
            qint32 handle = 0;
            QRectF area;
            qint64 left = 0;
            in >> handle >> area >> left;
            EnginePage* page = pageFor(handle);
            std::vector<SelectionLine> lines;
            if (page)
                lines = page->lines(area, deadlineIn(left));
            out << quint8(!page || page->unfinished() ? protocol::CallEnd::outOfTime
                                                      : protocol::CallEnd::done)
                << qint32(lines.size());
            for (const SelectionLine& line : lines)
                out << line.text << line.bounds;
            return true;
        }
        case protocol::Op::render:
        case protocol::Op::renderPixels: {
            qint32 handle = 0;
            double scale = 0;
            qint64 left = 0;
            QImage image;
            EnginePage* page = nullptr;
            if (protocol::Op(code) == protocol::Op::render) {
                QRectF area;
                bool gray = false;
                in >> handle >> area >> scale >> gray >> left;
                page = pageFor(handle);
                if (page)
                    image = page->render(area, scale, gray, deadlineIn(left));
            } else {
                QRect pixels;
                bool transparent = false, unrotated = false;
                in >> handle >> pixels >> scale >> transparent >> unrotated >> left;
                page = pageFor(handle);
                if (page)
                    image = page->renderPixels(
                        pixels, scale, { transparent, unrotated }, deadlineIn(left));
            }
            out << quint8(!page || page->unfinished() ? protocol::CallEnd::outOfTime
                                                      : protocol::CallEnd::done);
            protocol::writeImage(out, image);
            return true;
        }
        case protocol::Op::close: {
            qint32 handle = 0;
            in >> handle;
            pages.erase(handle);
            return false;
        }
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    // Ends with the thread that started it, whatever becomes of the parent.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1)
        return 0;
    g_replies = ::dup(STDOUT_FILENO);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    ::fcntl(g_replies, F_SETFD, FD_CLOEXEC);
    ::signal(SIGPIPE, SIG_DFL);

    boundMemory(argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 0);

    Worker worker;
    QByteArray message;
    while (readFrame(message)) {
        QDataStream in(message);
        protocol::prepared(in);
        QByteArray answer;
        QDataStream out(&answer, QIODevice::WriteOnly);
        protocol::prepared(out);
        bool answered = false;
        try {
            answered = worker.answer(in, out);
        } catch (const std::bad_alloc&) {
            // What is left of the page's state can't be trusted: say why the way Poppler's own
            // allocator does, and end.
            std::fputs("Out of memory\n", stderr);
            return protocol::kOutOfMemoryExit;
        }
        if (answered && !reply(answer))
            return 0;
    }
    return 0;
}
