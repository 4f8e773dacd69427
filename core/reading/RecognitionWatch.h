// Text recognition of one page under a read's limits (PageGuard::limits()): the Perform it hands
// out asks the read's stop probe and the page's budget while the recognizer works, so one
// recognition takes no longer than one drawing may. A recognition cut short throws qw::Cancelled;
// outOfTime() then tells a spent budget from a stop, and the page is marked in the budgets, so it
// is not drawn or read again. A stopped recognition costs the page nothing.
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

    // The page's budget ran out during a recognition.
    bool outOfTime() const { return m_outOfTime; }

private:
    void run(const recognizer::ImageRequestHandler& handler,
        const std::vector<recognizer::Request>& requests);
    bool cut(std::chrono::steady_clock::time_point deadline);

    const qw::poppler::PageLimits& m_limits;
    int m_index = 0;
    qw::OCRReader::Perform m_inner;
    bool m_outOfTime = false;
};

}  // namespace qw
