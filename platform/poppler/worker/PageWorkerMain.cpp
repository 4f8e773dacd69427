// The page worker: Poppler's layouts and drawings for the application, in a process of their own
// so that a page that never finishes or asks for more memory than a page may use costs only this
// process. It reads requests on standard input and answers on standard output
// (PageProtocol.h), and ends when its input ends or its parent goes
// (platform/worker/WorkerSide.h).
#include "platform/poppler/PageProtocol.h"
#include "platform/poppler/worker/PageEngine.h"
#include "platform/worker/WorkerSide.h"

#include <QDataStream>
#include <QIODevice>

#include <map>
#include <memory>
#include <new>

namespace {

using namespace qw::poppler;
using namespace qw::poppler::engine;
namespace protocol = qw::poppler::protocol;

// Keeps one open document and the pages made from it, and turns each request into calls on them.
// main passes the request and reply streams to answer, which reads an operation code, then that
// operation's arguments, and writes the reply fields in a fixed order. Pages stay in the map
// between requests, under handles the requester picks, so a layout made for one call serves the
// next. A document has to be opened before a page can be made, and a page made before it can give
// lines or images.
struct Worker {
    std::unique_ptr<EngineDocument> document;
    // Declared after the document so that it is destroyed first: each page holds a plain pointer
    // to its Poppler document.
    std::map<qint32, std::unique_ptr<EnginePage>> pages;

    // One read of the processor clock per call; the checks during the call read its alarm.
    Clock::time_point deadlineIn(qint64 nanoseconds) const
    {
        // A negative time means no limit; ProcessorAlarm sets no timer for max().
        if (nanoseconds < 0)
            return Clock::time_point::max();
        // The request carries time left, not a point in time, because this clock counts only this
        // process's work. With 3 s already spent, 2'000'000'000 gives a deadline at 5 s.
        return Clock::now() + std::chrono::nanoseconds(nanoseconds);
    }

    EnginePage* pageFor(qint32 handle)
    {
        // find, not [], so an unknown handle adds no empty entry.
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
            // Pages go before open can replace the document they point into.
            pages.clear();
            const EngineDocument::Opened opened = EngineDocument::open(path, bytes, document);
            const auto status = opened == EngineDocument::Opened::ok ? protocol::OpenStatus::ok
                : opened == EngineDocument::Opened::locked           ? protocol::OpenStatus::locked
                                                                     : protocol::OpenStatus::unreadable;
            // Without a document the count is 0 and the form flag false, so the reply keeps its
            // shape.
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
            // Tells the reader whether a size and rotation follow.
            out << bool(page);
            if (page) {
                out << page->displaySize() << qint32(page->rotation());
                // Moved last, since the reply above still reads the page. A handle already in use
                // drops its old page here.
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
            // Read after the call, which may itself have run out of time. An unknown handle gets
            // the same answer, with no lines.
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
            // Written even when null, so the reader finds an image after each status.
            protocol::writeImage(out, image);
            return true;
        }
        case protocol::Op::made: {
            const EngineDocument::Made made = document ? document->pagesMade() : EngineDocument::Made {};
            out << qint32(made.pages) << made.refused;
            return true;
        }
        case protocol::Op::close: {
            qint32 handle = 0;
            in >> handle;
            // Frees the page and its layout; an unknown handle changes nothing.
            pages.erase(handle);
            return false;
        }
        }
        // Reached by a code that matches no case: nothing is sent back.
        return false;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (!qw::worker::side::begin(argc, argv))
        return 0;

    // Lives outside the callback, so the document and pages last from one request to the next.
    Worker worker;
    qw::worker::side::serve([&](QDataStream& in, QDataStream& out) {
        return worker.answer(in, out) ? qw::worker::side::Answer::reply
                                      : qw::worker::side::Answer::noReply;
    });
    return 0;
}
