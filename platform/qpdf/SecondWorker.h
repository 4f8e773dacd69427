// The second parser's work on a file not yet known to be safe, done in its worker process
// (worker/SecondWorkerMain.cpp, quirewell-second): the form-less copy with its screening
// (SecondFormless.h), the raw look at a file it can't read (RawScreen.h) and the bookmark walk
// (SecondOutline.h). While a call waits, the caller's stop probe, the processor time the worker
// spends and its memory are watched, and the worker is ended at once when any of them says so
// (platform/worker/WorkerProcess.h). Each call has a worker of its own.
//
// The executable is looked for beside the program, then where the build put it, then at the
// path in QW_SECOND_WORKER.
//
// Safe on any thread.
#pragma once

#include "platform/qpdf/CopyFolder.h"
#include "platform/qpdf/SecondFormless.h"
#include "platform/qpdf/SecondOutline.h"
#include "platform/worker/WorkerProcess.h"

#include <QByteArray>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qw::SecondWorker {

using End = worker::WorkerProcess::End;
using Stop = std::function<bool()>;
using worker::ProcessorTime;

// The processor time a file may take, as opening one for its pages may.
inline constexpr std::chrono::milliseconds kTimeLimit { 30'000 };
// The most bookmarks a walk hands back: as many as a set's reading looks at.
inline constexpr std::size_t kMostMarks = 50'000;
// Resident memory the worker may hold: the second parser's objects of a large plan set, with
// room to spare (the rewritten copy goes to its file as it is written).
inline constexpr std::uint64_t kWorkerMemory = 1024ull << 20;

// The worker's kind: its program and bounds.
const worker::Kind& program();

// A form-less copy the worker wrote into this process's private folder (copyFolder): only its
// name ever enters this process. The file is removed when its last owner lets go; the copies
// left and then the folder, at quit (CopyFolder.h).
class Copy {
public:
    explicit Copy(std::string path)
        : m_path(std::move(path))
    {
    }
    ~Copy();
    Copy(const Copy&) = delete;
    Copy& operator=(const Copy&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// This process's folder (0700, made on first use; CopyFolder.h) the copies are written into;
// empty when it can't be made.
std::string copyFolder();

struct Formless {
    SecondFormless::Result::Kind kind = SecondFormless::Result::Kind::unreadable;
    std::shared_ptr<const Copy> copy;  // the copy, when rewritten
    int leftOut = 0;
    // The pages of the file's page tree as the parser walked it (SecondFormless::Result::pages);
    // -1 when it didn't (unreadable, or a walk past its bounds).
    int pages = -1;
    End end = End::crashed;  // how the worker's call ended; anything but `replied` is unreadable
    // The call was ended by the clock's guard or by the room all workers share, not by the file's
    // own work (WorkerProcess::Outcome): another look may end otherwise.
    bool outside = false;
};

// SecondFormless::fromFile and fromData, in the worker, which writes the copy into a new file
// in copyFolder(). A call that ends any way but with a rewritten copy leaves no file behind.
// `path` is the file name's bytes; `budget` the processor time the worker may spend.
Formless formlessFile(
    const std::string& path, bool formKnown, const Stop& stop, ProcessorTime budget);
Formless formlessData(
    const QByteArray& data, bool formKnown, const Stop& stop, ProcessorTime budget);

// RawScreen::safeFile on the file at `path` (its name's bytes), or RawScreen::safe on `data`, in
// the worker: the file is read there a window at a time, never in this process.
struct Screened {
    bool safe = false;  // false unless the call ended `replied`
    End end = End::crashed;
    bool outside = false;  // as Formless::outside
};
Screened rawScreenFile(const std::string& path, const Stop& stop, ProcessorTime budget);
Screened rawScreenData(const QByteArray& data, const Stop& stop, ProcessorTime budget);

struct Outline {
    std::vector<SecondOutline::Entry> marks;  // none unless the call ended `replied`
    End end = End::crashed;
};

// The bookmarks of the file at `path` (its name's bytes), read as SecondOutline::read and
// SecondOutline::entries do, in the worker, at most kMostMarks of them; a file the parser can't
// open, or a locked one, has none. A reply holding more marks than `limits.items`, a longer
// title, or a mark out of its tree is taken as the worker's damage (`crashed`, no marks), checked
// before anything is held for it.
Outline outline(const std::string& path, const SecondOutline::Limits& limits, const Stop& stop,
    ProcessorTime budget);

}  // namespace qw::SecondWorker
