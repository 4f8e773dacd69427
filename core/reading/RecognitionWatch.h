// Text recognition of one page under a read's limits (PageGuard::limits()): the Perform it hands
// out asks the read's stop probe while the recognizer works, and gives each batch the page's
// budget of its worker's processor time, so one recognition takes no more than one drawing may. A
// recognition cut short throws qw::Cancelled, also one whose worker ran out of time or memory or
// died (recognizer::RecognitionLost): what it read is unknown, which is not "no text". ended()
// then tells those ends from a stop, and the end is
// recorded in the page's budgets (a spent budget or memory marks the page, so it is not drawn or
// read again; a crash marks it the second time). A stopped recognition costs the page nothing.
//
// Thread-safety: one page's work on one thread. The Perform it hands out must not outlive it.
#pragma once

#include "platform/poppler/PopplerDocument.h"
#include "recognition/OCRReader.h"

#include <chrono>

namespace qw {

class RecognitionWatch {
public:
    // `inner` runs the requests (tests put their own; it is asked to stop only before and after
    // it runs); empty = the real recognizer.
    RecognitionWatch(
        const qw::poppler::PageLimits& limits, int index, qw::OCRReader::Perform inner = {});
    RecognitionWatch(const RecognitionWatch&) = delete;
    RecognitionWatch& operator=(const RecognitionWatch&) = delete;

    qw::OCRReader::Perform perform();

    // How a recognition ended other than with an answer or a stop: outOfTime (the page's budget
    // ran out), outOfMemory or recognitionCrashed; none while none has.
    qw::poppler::Unread ended() const { return m_ended; }
    bool outOfTime() const { return m_ended == qw::poppler::Unread::outOfTime; }

private:
    void run(const recognizer::ImageRequestHandler& handler,
        const std::vector<recognizer::Request>& requests);
    // Whether the page's recognition is over: it ended, or the read is stopped.
    bool cut() const;
    // Records how the recognition ended in the page's budgets, when it ended other than well.
    void record() const;

    const qw::poppler::PageLimits& m_limits;
    int m_index = 0;
    qw::OCRReader::Perform m_inner;
    qw::poppler::Unread m_ended = qw::poppler::Unread::none;
};

}  // namespace qw
