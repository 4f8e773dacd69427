// The recognition workers of this process (worker/RecognizerMain.cpp, quirewell-recognizer):
// worker processes (platform/worker/WorkerProcess.h) that hold Tesseract and keep their engines
// across requests. Idle ones are kept for the next request, as many as recognitions may run at
// once; one that was ended, or died, is never used again. Private to the layer.
//
// The executable is looked for beside the program, then where the build put it, then at the
// path in QW_RECOGNIZER_WORKER.
//
// Thread-safety: made for many threads; a worker taken belongs to its caller until given back.
#pragma once

#include "platform/worker/WorkerProcess.h"

#include <cstdint>
#include <memory>

namespace qw::recognizer::workers {

// Resident memory one recognition worker may hold: with its engines, reading 300 dpi title blocks
// and page-edge strips (or a page of noise) it held about 110 MB; the rest is room.
inline constexpr std::uint64_t kWorkerMemory = 1024ull << 20;

const worker::WorkerProcess::Program& program();

// An idle worker, or a fresh one; nullptr when none can be started.
std::unique_ptr<worker::WorkerProcess> take();
// Keeps a worker that answered for the next request (or ends it, when enough are kept).
void giveBack(std::unique_ptr<worker::WorkerProcess> worker);

}  // namespace qw::recognizer::workers
