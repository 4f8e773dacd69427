#include "platform/poppler/PageWorker.h"

namespace qw::poppler {

const worker::WorkerProcess::Program& PageWorker::program()
{
    static const worker::WorkerProcess::Program page {
        "quirewell-pages",
        "QW_PAGE_WORKER",
#ifdef QW_PAGE_WORKER_BUILT
        QW_PAGE_WORKER_BUILT,
#else
        nullptr,
#endif
        kWorkerMemory,
        // The resident bound and room for what is mapped but never touched.
        kWorkerMemory + (512ull << 20),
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
