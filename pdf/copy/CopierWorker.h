// The exact page copier (PageCopier.h) in a worker process of ours (worker/CopierWorkerMain.cpp,
// quirewell-copier): the source's bytes are read and proven by our reader and the second parser
// there, never in the application, since on a hostile source either may build far past any
// bound before it can be stopped. While a call waits, the caller's stop probe, the worker's
// memory and the processor time it spends on the call are watched, and the worker is ended at
// once when any says so (platform/worker/WorkerProcess.h).
//
// The executable is looked for beside the program, then where the build put it, then at the
// path in QW_COPIER_WORKER.
//
// One thread at a time calls prepare() or write(); sibling(), pageCount() and digest() read only
// what the constructor set, so any thread may call them meanwhile.
#pragma once

#include "platform/base/CancelProbe.h"
#include "platform/worker/WorkerProcess.h"

#include <QDataStream>

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <vector>

namespace qw {

// A copier's worker was ended because all our workers together held more memory than they may
// share while it held the most: other work took the room. Says nothing about the file; the same
// copy may succeed alone.
class CopierCrowded : public std::exception {
public:
    const char* what() const noexcept override
    {
        return "the copier was ended for memory that other work held";
    }
};

class CopierWorker {
public:
    using Stop = qw::CancelProbe;

    // Resident memory one worker may hold: our reader's and the second parser's view of a large
    // plan set and of the copy being checked, with room to spare.
    static constexpr std::uint64_t kWorkerMemory = 1024ull << 20;

    // The longest reply a copier worker sends: a count, a digest, a part file's name or an
    // error's words.
    static constexpr std::uint32_t kLargestReply = 1u << 20;
    // The processor time one call (opening the source, or one copy) may spend.
    static constexpr std::chrono::milliseconds kCallTime { 120'000 };

    // The worker's kind: its program and bounds.
    static const worker::Kind& program();

    // Opens `source` for copying in a fresh worker, as PageCopier's constructor does. Throws what
    // it throws; CopyCancelled when stop answers true; CopierCrowded when the worker was ended
    // for the memory all workers share; ExactCopyError::tooLarge when it ran out of its own
    // memory or its time, ExactCopyError::crashed when it died or can't be started.
    CopierWorker(const std::filesystem::path& source, Stop stop);
    ~CopierWorker();
    CopierWorker(const CopierWorker&) = delete;
    CopierWorker& operator=(const CopierWorker&) = delete;

    // Another worker with the same source, for another thread. It reads the file again: compare
    // its digest() with this one's to know it holds the same bytes.
    std::unique_ptr<CopierWorker> sibling(Stop stop) const;

    int pageCount() const { return m_pageCount; }
    // Whether the worker can still copy: not ended, not dead.
    bool alive() const { return m_process && m_process->alive(); }
    // SHA-256 of the bytes the worker copies from.
    const std::vector<std::uint8_t>& digest() const { return m_digest; }

    // The most memory the worker was seen to hold: what another copier of the same source may
    // need.
    std::uint64_t memoryHeld() const;
    // The memory all workers may still take together before one is ended (WorkerProcess.h).
    static std::uint64_t sharedRoomLeft();

    // PageCopier::prepare, in the worker. A copy the worker didn't finish leaves no part file, and
    // the worker is gone: later calls fail with "the copier stopped working on it" (a copy ended
    // for the shared memory throws CopierCrowded, as the constructor does).
    std::filesystem::path prepare(
        const std::vector<int>& pages, const std::filesystem::path& to, Stop stop);
    // prepare() then PageCopier::publish().
    void write(const std::vector<int>& pages, const std::filesystem::path& to, Stop stop);

    // Reads a reply's outcome (CopierProtocol.h); throws the worker's error when it is one. An
    // outcome or error kind this side doesn't know, or a cut reply, is ExactCopyError::crashed:
    // our fault, not the file's.
    static QDataStream& checkedReply(QDataStream& in);

private:
    std::filesystem::path m_source;
    std::unique_ptr<worker::WorkerProcess> m_process;
    std::uint64_t m_memoryHeld = 0;  // what m_process held at most, kept once it is gone
    int m_pageCount = 0;
    std::vector<std::uint8_t> m_digest;
};

}  // namespace qw
