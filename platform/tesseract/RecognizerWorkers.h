// The recognition workers of this process (worker/RecognizerMain.cpp, quirewell-recognizer):
// worker processes (platform/worker/WorkerProcess.h) that hold Tesseract and keep their engines
// across requests. Idle ones are kept for the next request, as many as recognitions may run at
// once, and a request goes to one that already holds its image (a page's rereads) or its
// engines (initialising one takes about half a second) where it can; one that was ended, or
// died, is never used again. Private to the layer.
//
// The executable is looked for beside the program, then where the build put it, then at the
// path in QW_RECOGNIZER_WORKER.
//
// Thread-safety: made for many threads; a worker taken belongs to its caller until given back.
#pragma once

#include "platform/worker/WorkerProcess.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <memory>

namespace qw::recognizer::workers {

// Resident memory one recognition worker may hold: with its engines, reading 300 dpi title blocks
// and page-edge strips (or a page of noise) it held about 110 MB; the rest is room.
inline constexpr std::uint64_t kWorkerMemory = 1024ull << 20;

// The longest reply a recognition worker sends: the lines of a page of noise, each reading with
// its glyph boxes, are a few megabytes.
inline constexpr std::uint32_t kLargestReply = 64u << 20;

// The worker's kind: its program and bounds.
const worker::Kind& program();

// The engine configurations a batch uses, as keys for finding a worker that holds them.
using Engines = QList<QByteArray>;

// A worker lent to one caller, with the engine configurations it holds (latest first) and the
// key of the image it holds (protocol::imageKey; 0: none).
struct Lent {
    std::unique_ptr<worker::WorkerProcess> worker;
    Engines engines;
    quint64 image = 0;
};

// An idle worker, the one that holds the image first, then the one that holds most of
// `engines`, or a fresh one (no worker when none can be started).
Lent take(quint64 image, const Engines& engines);
// Keeps a worker that answered a batch on `image` using `used`, for the next request (or ends
// it, when enough are kept).
void giveBack(Lent lent, quint64 image, const Engines& used);

}  // namespace qw::recognizer::workers
