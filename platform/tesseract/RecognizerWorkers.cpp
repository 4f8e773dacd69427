#include "platform/tesseract/RecognizerWorkers.h"

#include "platform/base/Cancelled.h"
#include "platform/tesseract/RecognitionProtocol.h"
#include "platform/tesseract/Recognizer.h"
#include "platform/worker/Framing.h"

#include <QDataStream>
#include <QIODevice>

#include <chrono>
#include <mutex>
#include <utility>
#include <vector>

namespace qw::recognizer {

namespace {

using worker::WorkerProcess;

// As many as recognitions may run at once in the process (recognition/RecognitionLimit.h).
constexpr std::size_t kKeptWorkers = 4;

class Idle {
public:
    std::unique_ptr<WorkerProcess> take()
    {
        std::lock_guard lock(m_mutex);
        while (!m_workers.empty()) {
            std::unique_ptr<WorkerProcess> worker = std::move(m_workers.back());
            m_workers.pop_back();
            if (worker->alive())
                return worker;
        }
        return nullptr;
    }

    // The worker back, or the one to end when enough are kept.
    std::unique_ptr<WorkerProcess> keep(std::unique_ptr<WorkerProcess> worker)
    {
        std::lock_guard lock(m_mutex);
        if (m_workers.size() >= kKeptWorkers)
            return worker;
        m_workers.push_back(std::move(worker));
        return nullptr;
    }

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<WorkerProcess>> m_workers;
};

// Never destroyed: a recognition may still be giving its worker back while the process exits.
// The kept workers end with the process (they asked to die with it).
Idle& idle()
{
    static Idle* const workers = new Idle;
    return *workers;
}

WorkerProcess::Outcome called(const QByteArray& message, const CancelProbe& cancel)
{
    std::unique_ptr<WorkerProcess> worker = workers::take();
    if (!worker)
        throw RecognizerError("the recognizer could not be started");
    WorkerProcess::Outcome outcome
        = worker->call(message, cancel, std::chrono::steady_clock::time_point::max());
    if (outcome.end == WorkerProcess::End::replied)
        workers::giveBack(std::move(worker));
    return outcome;
}

void clearResults(const std::vector<Request>& requests)
{
    for (const Request& request : requests) {
        if (auto* const* recognition = std::get_if<RecognizeTextRequest*>(&request)) {
            if (*recognition)
                (*recognition)->results.clear();
        } else if (DetectTextRectanglesRequest* detection
                   = std::get<DetectTextRectanglesRequest*>(request)) {
            detection->results.clear();
        }
    }
}

// Throws for every end but a reply.
void throwUnlessReplied(WorkerProcess::End end)
{
    switch (end) {
    case WorkerProcess::End::replied:
        return;
    case WorkerProcess::End::stopped:
    case WorkerProcess::End::outOfTime:
        throw qw::Cancelled();
    case WorkerProcess::End::outOfMemory:
        throw RecognitionLost(RecognitionLost::Why::outOfMemory);
    case WorkerProcess::End::crashed:
        break;
    }
    throw RecognitionLost(RecognitionLost::Why::crashed);
}

}  // namespace

const WorkerProcess::Program& workers::program()
{
    static const WorkerProcess::Program recognizer {
        "quirewell-recognizer",
        "QW_RECOGNIZER_WORKER",
#ifdef QW_RECOGNIZER_BUILT
        QW_RECOGNIZER_BUILT,
#else
        nullptr,
#endif
        kWorkerMemory,
        // The resident bound and room for what is mapped but never touched.
        kWorkerMemory + (512ull << 20),
    };
    return recognizer;
}

std::unique_ptr<WorkerProcess> workers::take()
{
    if (std::unique_ptr<WorkerProcess> worker = idle().take())
        return worker;
    return WorkerProcess::start(program());
}

void workers::giveBack(std::unique_ptr<WorkerProcess> worker)
{
    // One too many is ended here, outside the lock.
    idle().keep(std::move(worker));
}

void perform(const ImageRequestHandler& handler, const std::vector<Request>& requests,
    const CancelProbe& cancel)
{
    clearResults(requests);
    if (cancel && cancel())
        throw qw::Cancelled();
    const std::optional<QString> folder = dataFolder();
    const QByteArray message
        = protocol::recognizeMessage(folder.value_or(QString()), handler, requests);
    // An image larger than any message could never be held by a worker either.
    if (message.size() > qsizetype(worker::kMaxFrame))
        throw RecognitionLost(RecognitionLost::Why::outOfMemory);
    const WorkerProcess::Outcome outcome = called(message, cancel);
    throwUnlessReplied(outcome.end);

    QDataStream in(outcome.reply);
    worker::prepared(in);
    quint8 status = 0;
    in >> status;
    if (in.status() == QDataStream::Ok && protocol::Status(status) == protocol::Status::failed) {
        QString why;
        in >> why;
        throw RecognizerError(why.toStdString());
    }
    if (in.status() != QDataStream::Ok || protocol::Status(status) != protocol::Status::ok
        || !protocol::readResults(in, requests)) {
        clearResults(requests);
        throw RecognitionLost(RecognitionLost::Why::crashed);
    }
}

bool languageDataLoadable(const QString& folder, const std::optional<QStringList>& languages)
{
    QString codes;
    try {
        codes = protocol::languageCodes(languages).join(QLatin1Char('+'));
    } catch (const RecognizerError&) {
        return false;
    }
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    worker::prepared(out);
    // From the data folder the engine stays in the worker for the recognitions that follow.
    out << quint8(protocol::Op::loadable) << folder << codes << (folder == dataFolder());
    try {
        const WorkerProcess::Outcome outcome = called(message, {});
        QDataStream in(outcome.reply);
        worker::prepared(in);
        bool loadable = false;
        in >> loadable;
        return outcome.end == WorkerProcess::End::replied && in.status() == QDataStream::Ok
            && loadable;
    } catch (const RecognizerError&) {
        return false;
    }
}

}  // namespace qw::recognizer
