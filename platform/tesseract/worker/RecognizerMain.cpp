// The recognition worker: Tesseract's recognitions for the application, in a process of their
// own so that one the engine can't be stopped inside (layout analysis asks no monitor) or that
// needs more memory than a recognition may use costs only this process. It reads requests on
// standard input and answers on standard output (RecognitionProtocol.h), keeps its initialised
// engines across requests, and ends when its input ends or its parent goes
// (platform/worker/WorkerSide.h).
#include "platform/tesseract/RecognitionProtocol.h"
#include "platform/tesseract/worker/EnginePool.h"
#include "platform/tesseract/worker/RecognitionEngine.h"
#include "platform/worker/Framing.h"
#include "platform/worker/WorkerSide.h"

#include <QDataStream>
#include <QIODevice>

#include <leptonica/allheaders.h>
#include <omp.h>

#include <cmath>
#include <cstdlib>
#include <exception>
#include <new>

namespace {

using namespace qw::recognizer;
namespace side = qw::worker::side;

// Leptonica reports a failed allocation and carries on with what it could not make: the
// recognition needed more memory than it may have.
void* allocatePixels(std::size_t size)
{
    void* data = std::malloc(size);
    if (!data && size > 0)
        side::endOutOfMemory();
    return data;
}

// The image of the batch before, for the next batch about the same image.
struct Kept {
    quint64 key = 0;
    QImage upright;
};

// Answers a recognize request (`message`, released once read: the image is then held once);
// false when it can't be read.
bool recognize(QByteArray& message, QDataStream& out, Kept& kept)
{
    bool outOfMemory = false;
    std::optional<protocol::Batch> batch;
    {
        QDataStream in(message);
        qw::worker::prepared(in);
        in.skipRawData(1);  // the Op
        batch = protocol::readBatch(in, outOfMemory);
    }
    message = QByteArray();
    if (outOfMemory)
        side::endOutOfMemory();
    if (!batch)
        return false;
    if (!batch->upright.isNull()) {
        kept = {};
        kept = { batch->key, std::move(batch->upright) };
    } else if (kept.upright.isNull() || kept.key != batch->key) {
        return false;  // the client lost track of what this worker holds
    }
    // The handler made of it reads the resolution back from the dots per metre.
    const int dotsPerMeter = int(std::lround(batch->ppi / 0.0254));
    if (kept.upright.dotsPerMeterY() != dotsPerMeter) {
        kept.upright.setDotsPerMeterX(dotsPerMeter);
        kept.upright.setDotsPerMeterY(dotsPerMeter);
    }
    try {
        const ImageRequestHandler handler(kept.upright, 1);
        engine::run(batch->folder, handler, batch->requests);
    } catch (const RecognizerError& error) {
        out << quint8(protocol::Status::failed) << QString::fromUtf8(error.what());
        return true;
    }
    out << quint8(protocol::Status::ok);
    protocol::writeResults(out, batch->requests);
    return true;
}

bool loadable(const QByteArray& message, QDataStream& out)
{
    QDataStream in(message);
    qw::worker::prepared(in);
    quint8 code = 0;
    QString folder, languages;
    bool keep = false;
    in >> code >> folder >> languages >> keep;
    if (in.status() != QDataStream::Ok)
        return false;
    bool loadable = false;
    try {
        loadable = EnginePool::canInitialise(folder, languages, keep);
    } catch (const RecognizerError&) {
    }
    out << loadable;
    return true;
}

// Answers one request; false when it can't be read.
bool answer(QByteArray& message, QDataStream& out, Kept& kept)
{
    if (message.isEmpty())
        return false;
    switch (protocol::Op(quint8(message.at(0)))) {
    case protocol::Op::recognize:
        return recognize(message, out, kept);
    case protocol::Op::loadable:
        return loadable(message, out);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!side::begin(argc, argv))
        return 0;
    // One recognition at a time, on this thread: OpenMP's threads inside it would only spin
    // against the other workers' on a busy machine.
    omp_set_max_active_levels(0);
    std::set_new_handler([] { side::endOutOfMemory(); });
    setPixMemoryManager(&allocatePixels, &std::free);

    Kept kept;
    QByteArray message;
    while (side::readFrame(message)) {
        QByteArray reply;
        QDataStream out(&reply, QIODevice::WriteOnly);
        qw::worker::prepared(out);
        if (!answer(message, out, kept) || !side::writeFrame(reply))
            return 0;
    }
    return 0;
}
