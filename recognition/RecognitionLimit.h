// The process-wide limit on text recognitions running at once. Whoever starts a recognition
// (a whole OCRReader::read, with all its rereads) holds a Slot for its duration; a caller
// beyond the limit waits, without a time limit, until a slot frees.
//
// Thread-safety: made for many threads. The semaphore is created on first use.
#pragma once

namespace qw::RecognitionLimit {

// Each recognition is memory- and CPU-heavy; more at once only thrash.
inline constexpr int kConcurrentRecognitions = 4;

class Slot {
public:
    Slot();  // waits for a free slot
    ~Slot();  // frees it
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
};

}  // namespace qw::RecognitionLimit
