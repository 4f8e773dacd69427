// The second parser's worker: the form-less copy with its screening, the raw look at a file the
// parser can't read, and the bookmark walk (its titles decoded and cut here, so that the
// application takes only a small list), on
// files not yet known to be safe to parse, in a process of its own, so that a file on which the
// second parser builds without end costs only this process. It reads requests on standard input
// and answers on standard output (SecondProtocol.h), and ends when its input ends or its parent
// goes (platform/worker/WorkerSide.h).
#include "platform/qpdf/RawScreen.h"
#include "platform/qpdf/SecondDocument.h"
#include "platform/qpdf/SecondFormless.h"
#include "platform/qpdf/SecondOutline.h"
#include "platform/qpdf/SecondProtocol.h"
#include "platform/worker/Framing.h"
#include "platform/worker/WorkerSide.h"

#include <QDataStream>
#include <QIODevice>

#include <new>
#include <string>

namespace {

using qw::SecondProtocol::Op;

// The copy itself is in the file the application named; only the verdict goes back.
void formless(const qw::SecondFormless::Result& result, QDataStream& out)
{
    out << quint8(result.kind) << qint32(result.leftOut) << qint32(result.pages);
}

// Answers one request; false when it can't be read.
bool answer(QDataStream& in, QDataStream& out)
{
    quint8 code = 0;
    QByteArray file;
    in >> code >> file;
    switch (Op(code)) {
    case Op::formlessFile:
    case Op::formlessData: {
        bool formKnown = false;
        QByteArray copyTo;
        in >> formKnown >> copyTo;
        if (in.status() != QDataStream::Ok || copyTo.isEmpty())
            return false;
        if (Op(code) == Op::formlessFile)
            formless(qw::SecondFormless::fromFile(
                         file.toStdString(), formKnown, copyTo.toStdString()),
                out);
        else
            formless(qw::SecondFormless::fromData(file.constData(), std::size_t(file.size()),
                         formKnown, copyTo.toStdString()),
                out);
        return true;
    }
    case Op::outline: {
        qint32 depth = 0, nameTreeDepth = 0;
        quint64 items = 0;
        in >> depth >> items >> nameTreeDepth;
        if (in.status() != QDataStream::Ok)
            return false;
        std::vector<qw::SecondOutline::Entry> entries;
        if (const auto document = qw::SecondDocument::open(file.toStdString()))
            entries = qw::SecondOutline::entries(qw::SecondOutline::read(
                *document, { depth, std::size_t(items), nameTreeDepth }));
        out << quint64(entries.size());
        for (const qw::SecondOutline::Entry& entry : entries) {
            out << quint32(entry.title.size());
            out.writeRawData(entry.title.data(), int(entry.title.size()));
            out << qint32(entry.page.value_or(-1)) << qint32(entry.depth) << qint32(entry.parent);
        }
        return true;
    }
    case Op::rawScreenFile:
        if (in.status() != QDataStream::Ok)
            return false;
        out << qw::RawScreen::safeFile(file.toStdString());
        return true;
    case Op::rawScreenData:
        if (in.status() != QDataStream::Ok)
            return false;
        out << qw::RawScreen::safe(file);
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!qw::worker::side::begin(argc, argv))
        return 0;
    qw::worker::side::serve([](QDataStream& in, QDataStream& out) {
        return answer(in, out) ? qw::worker::side::Answer::reply : qw::worker::side::Answer::end;
    });
    return 0;
}
