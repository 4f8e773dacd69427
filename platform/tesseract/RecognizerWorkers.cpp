#include "platform/tesseract/RecognizerWorkers.h"

#include "platform/base/Cancelled.h"
#include "platform/tesseract/RecognitionProtocol.h"
#include "platform/tesseract/Recognizer.h"
#include "platform/worker/Framing.h"

#include <QDataStream>
#include <QIODevice>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace qw::recognizer {

namespace {

using worker::WorkerProcess;

// As many as recognitions may run at once in the process (recognition/RecognitionLimit.h).
constexpr std::size_t kKeptWorkers = 4;

// As many engine configurations as a worker keeps (worker/EnginePool.cpp).
constexpr qsizetype kKeptEngines = 4;

class Idle {
public:
    workers::Lent take(quint64 image, const workers::Engines& engines)
    {
        std::lock_guard lock(m_mutex);
        while (!m_workers.empty()) {
            // The most recently used of those holding the image, else the most of the batch's
            // engines.
            auto best = m_workers.end() - 1;
            qsizetype most = 0;
            for (auto it = m_workers.end(); it != m_workers.begin();) {
                --it;
                const qsizetype held = (image != 0 && it->image == image ? kKeptEngines + 1 : 0)
                    + std::count_if(engines.begin(), engines.end(),
                        [&](const QByteArray& e) { return it->engines.contains(e); });
                if (held > most) {
                    best = it;
                    most = held;
                }
            }
            workers::Lent lent = std::move(*best);
            m_workers.erase(best);
            if (lent.worker->alive())
                return lent;
        }
        return {};
    }

    // The worker back, or the one to end when enough are kept.
    std::unique_ptr<WorkerProcess> keep(workers::Lent lent)
    {
        std::lock_guard lock(m_mutex);
        if (m_workers.size() >= kKeptWorkers)
            return std::move(lent.worker);
        m_workers.push_back(std::move(lent));
        return nullptr;
    }

    // Every idle worker, taken out of the pool to be ended.
    std::vector<workers::Lent> takeAll()
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_workers, {});
    }

private:
    std::mutex m_mutex;
    std::vector<workers::Lent> m_workers;  // most recently used last
};

// Never destroyed: a recognition may still be giving its worker back while the process exits.
// The application ends the kept workers when it quits (endIdleWorkers); any kept after that end
// with the process (they asked to die with it).
Idle& idle()
{
    static Idle* const workers = new Idle;
    return *workers;
}

// Sends the message `make(the worker holds the image)` builds to a worker, and waits.
WorkerProcess::Outcome called(const std::function<QByteArray(bool)>& make, quint64 image,
    const CancelProbe& cancel, worker::ProcessorTime budget, const workers::Engines& engines)
{
    workers::Lent lent = workers::take(image, engines);
    if (!lent.worker)
        throw RecognizerError("the recognizer could not be started");
    const QByteArray message = make(image != 0 && lent.image == image);
    // An image larger than any message could never be held by a worker either.
    if (message.size() > qsizetype(worker::kMaxFrame))
        throw RecognitionLost(RecognitionLost::Why::outOfMemory);
    WorkerProcess::Outcome outcome = lent.worker->call(message, cancel, budget);
    if (outcome.end == WorkerProcess::End::replied)
        workers::giveBack(std::move(lent), image != 0 ? image : lent.image, engines);
    return outcome;
}

// The engine configurations the batch's requests run on (see worker/RecognitionEngine.cpp): one
// per recognition, and the one a detection borrows.
workers::Engines enginesOf(const std::vector<Request>& requests)
{
    workers::Engines engines;
    const auto add = [&](const RecognizeTextRequest& settings) {
        QByteArray key;
        QDataStream out(&key, QIODevice::WriteOnly);
        out << settings.recognitionLanguages.value_or(QStringList())
            << settings.usesLanguageCorrection << settings.customWords;
        if (!engines.contains(key))
            engines.push_back(key);
    };
    for (const Request& request : requests) {
        if (auto* const* recognition = std::get_if<RecognizeTextRequest*>(&request)) {
            if (*recognition)
                add(**recognition);
        } else if (DetectTextRectanglesRequest* detection
                   = std::get<DetectTextRectanglesRequest*>(request);
                   detection && detection->engineSettings) {
            add(*detection->engineSettings);
        }
    }
    return engines;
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

void answered() { }
[[noreturn]] void cancelled()
{
    throw qw::Cancelled();
}
[[noreturn]] void lostToMemory()
{
    throw RecognitionLost(RecognitionLost::Why::outOfMemory);
}
[[noreturn]] void lostToCrash()
{
    throw RecognitionLost(RecognitionLost::Why::crashed);
}
[[noreturn]] void lostToTime()
{
    throw RecognitionLost(RecognitionLost::Why::outOfTime);
}

// How a recognition worker's call ended, as the recognizer's error (thrown).
constexpr worker::Ends<void (*)()> kEnds {
    .replied = answered,
    .stopped = cancelled,
    .outOfTime = lostToTime,
    .outOfMemory = lostToMemory,
    .crashed = lostToCrash,
};

// Throws for every end but a reply.
void throwUnlessReplied(WorkerProcess::End end)
{
    kEnds(end)();
}

}  // namespace

const worker::Kind& workers::program()
{
    static const worker::Kind recognizer {
        .name = "quirewell-recognizer",
        .variable = "QW_RECOGNIZER_WORKER",
#ifdef QW_RECOGNIZER_BUILT
        .built = QW_RECOGNIZER_BUILT,
#endif
        .memory = kWorkerMemory,
        .addressGrowth = worker::roomToMap(kWorkerMemory),
        // Each batch has the budget its caller gives.
        .callTime = {},
        .largestReply = kLargestReply,
    };
    return recognizer;
}

workers::Lent workers::take(quint64 image, const Engines& engines)
{
    if (Lent lent = idle().take(image, engines); lent.worker)
        return lent;
    return { WorkerProcess::start(program()), {}, 0 };
}

void workers::giveBack(Lent lent, quint64 image, const Engines& used)
{
    lent.image = image;
    Engines held = used;
    for (const QByteArray& engine : lent.engines)
        if (!held.contains(engine) && held.size() < kKeptEngines)
            held.push_back(engine);
    lent.engines = std::move(held);
    // One too many is ended here, outside the lock.
    idle().keep(std::move(lent));
}

void endIdleWorkers()
{
    // Each is ended and reaped as it goes, outside the pool's lock.
    idle().takeAll().clear();
}

void perform(const ImageRequestHandler& handler, const std::vector<Request>& requests,
    const CancelProbe& cancel, std::chrono::nanoseconds budget)
{
    clearResults(requests);
    if (cancel && cancel())
        throw qw::Cancelled();
    const QString folder = dataFolder().value_or(QString());
    const WorkerProcess::Outcome outcome = called(
        [&](bool held) { return protocol::recognizeMessage(folder, handler, !held, requests); },
        protocol::imageKey(handler), cancel, budget, enginesOf(requests));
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
        const WorkerProcess::Outcome outcome
            = called([&](bool) { return message; }, 0, {}, worker::kNoBound, {});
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
