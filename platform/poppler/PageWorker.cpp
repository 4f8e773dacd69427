#include "platform/poppler/PageWorker.h"

namespace qw::poppler {

const worker::Kind& PageWorker::program()
{
    static const worker::Kind page {
        .name = "quirewell-pages",
        .variable = "QW_PAGE_WORKER",
#ifdef QW_PAGE_WORKER_BUILT
        .built = QW_PAGE_WORKER_BUILT,
#endif
        .memory = kWorkerMemory,
        .addressGrowth = worker::roomToMap(kWorkerMemory),
        // Each call has the page's budget or the open's limit, set by its caller.
        .callTime = {},
        // A drawing: never more than the worker may hold.
        .largestReply = std::uint32_t(kWorkerMemory),
    };
    return page;
}

QString PageWorker::executable()
{
    return worker::WorkerProcess::executable(program());
}

std::unique_ptr<PageWorker> PageWorker::start()
{
    std::unique_ptr<worker::WorkerProcess> process = worker::WorkerProcess::start(program());
    if (!process)
        return nullptr;
    return std::unique_ptr<PageWorker>(new PageWorker(std::move(process)));
}

PageWorker::PageWorker(std::unique_ptr<worker::WorkerProcess> process)
    : m_process(std::move(process))
{
}

PageWorker::~PageWorker() = default;

}  // namespace qw::poppler
