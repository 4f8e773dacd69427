// The copier's worker: opens one source with the exact page copier and writes checked copies of
// it, in a process of its own, so that a source on which our reader or the second parser builds
// without end costs only this process. It reads requests on standard input and answers on
// standard output (CopierProtocol.h), and ends when its input ends or its parent goes
// (platform/worker/WorkerSide.h).
#include "pdf/copy/CopierProtocol.h"
#include "pdf/copy/ExactCopyError.h"
#include "pdf/copy/PageCopier.h"
#include "platform/crypto/Crypto.h"
#include "platform/worker/Framing.h"
#include "platform/worker/WorkerSide.h"

#include <QDataStream>
#include <QIODevice>
#include <QList>

#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <system_error>

namespace {

using qw::CopierProtocol::Op;
using qw::CopierProtocol::Outcome;
namespace fs = std::filesystem;

const qw::PageCopier::Stop kNeverStop = [] { return false; };

QByteArray bytesOf(const std::string& text)
{
    return QByteArray::fromStdString(text);
}

// The words the error was made with: what() adds a prefix and the paths, which travel apart.
std::string madeWith(const fs::filesystem_error& e)
{
    std::string text = e.what();
    const std::string prefix = "filesystem error: ";
    if (text.starts_with(prefix))
        text.erase(0, prefix.size());
    std::string paths;
    if (!e.path1().empty())
        paths += " [" + e.path1().native() + "]";
    if (!e.path2().empty())
        paths += " [" + e.path2().native() + "]";
    if (!paths.empty() && text.ends_with(paths))
        text.erase(text.size() - paths.size());
    return text;
}

// Runs one request's work and writes its outcome; what follows `done` is the work's to write.
template <typename Work> void answered(QDataStream& out, Work work)
{
    try {
        QByteArray rest;
        QDataStream more(&rest, QIODevice::WriteOnly);
        qw::worker::prepared(more);
        work(more);
        out << quint8(Outcome::done);
        out.writeRawData(rest.constData(), int(rest.size()));
    } catch (const qw::ExactCopyError& e) {
        out << quint8(Outcome::exactCopy) << quint8(e.kind()) << bytesOf(e.text())
            << qint32(e.page());
    } catch (const fs::filesystem_error& e) {
        out << quint8(Outcome::file) << qint32(e.code().value())
            << (e.code().category() == std::generic_category()) << bytesOf(madeWith(e))
            << bytesOf(e.path1().native()) << bytesOf(e.path2().native());
    } catch (const std::bad_alloc&) {
        qw::worker::side::endOutOfMemory();
    } catch (const std::exception& e) {
        out << quint8(Outcome::other) << bytesOf(e.what());
    }
}

// Answers one request; false when it can't be read or comes out of order.
bool answer(std::unique_ptr<qw::PageCopier>& copier, QDataStream& in, QDataStream& out)
{
    quint8 code = 0;
    in >> code;
    switch (Op(code)) {
    case Op::open: {
        QByteArray file;
        in >> file;
        if (in.status() != QDataStream::Ok || copier)
            return false;
        answered(out, [&](QDataStream& more) {
            copier = std::make_unique<qw::PageCopier>(fs::path(file.toStdString()), kNeverStop);
            const qw::PDFBytes& bytes = copier->sourceBytes();
            const qw::crypto::Bytes digest = qw::crypto::sha256({ bytes.base()
                    - bytes.headerOffset(),
                static_cast<std::size_t>(bytes.count() + bytes.headerOffset()) });
            more << qint32(copier->pageCount())
                 << QByteArray(reinterpret_cast<const char*>(digest.data()),
                        qsizetype(digest.size()));
        });
        return true;
    }
    case Op::prepare: {
        QList<qint32> pages;
        QByteArray target;
        in >> pages >> target;
        if (in.status() != QDataStream::Ok || !copier)
            return false;
        answered(out, [&](QDataStream& more) {
            const fs::path part = copier->prepare(std::vector<int>(pages.begin(), pages.end()),
                fs::path(target.toStdString()), kNeverStop);
            more << QByteArray::fromStdString(part.native());
        });
        return true;
    }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!qw::worker::side::begin(argc, argv))
        return 0;
    std::unique_ptr<qw::PageCopier> copier;
    qw::worker::side::serve([&](QDataStream& in, QDataStream& out) {
        return answer(copier, in, out) ? qw::worker::side::Answer::reply
                                       : qw::worker::side::Answer::end;
    });
    return 0;
}
