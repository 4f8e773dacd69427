/*
 * Wraps a page's recognition batches so that they obey the read's stop probe and the page's time
 * budget. A batch is refused if the page is already over, then run; a lost worker is noted in
 * m_ended, recorded and turned into a cancellation.
 */
#include "core/reading/RecognitionWatch.h"

#include "platform/base/Cancelled.h"

namespace qw {

// The limits are held by reference and must outlive this object.
RecognitionWatch::RecognitionWatch(
    const qw::poppler::PageLimits& limits, int index, qw::OCRReader::Perform inner)
    : m_limits(limits)
    , m_index(index)
    , m_inner(std::move(inner))
{
}

qw::OCRReader::Perform RecognitionWatch::perform()
{
    return [this](const recognizer::ImageRequestHandler& handler,
               const std::vector<recognizer::Request>& requests) { run(handler, requests); };
}

bool RecognitionWatch::cut() const
{
    // m_ended is never reset, so after one lost batch later batches on this page are refused.
    return m_ended != qw::poppler::Unread::none || (m_limits.stop && m_limits.stop());
}

void RecognitionWatch::record() const
{
    if (m_ended != qw::poppler::Unread::none && m_limits.budgets)
        m_limits.budgets->record(m_index, m_ended);
}

// A time limit of zero or less means no limit and is passed on as the longest duration.
void RecognitionWatch::run(const recognizer::ImageRequestHandler& handler,
    const std::vector<recognizer::Request>& requests)
{
    // The page's budget is the processor time the recognizer's worker spends on the batch: its
    // worker ends it there. The probe asks for the read's stop.
    const std::chrono::nanoseconds budget = m_limits.timeLimit.count() > 0
        ? std::chrono::nanoseconds(m_limits.timeLimit)
        : std::chrono::nanoseconds::max();
    const auto probe = [this] { return cut(); };
    if (probe())
        throw qw::Cancelled();
    try {
        if (!m_inner) {
            qw::OCRReader::performUntil(probe, budget)(handler, requests);
            return;
        }
        // This route gets neither probe nor budget, so a stop during it is noticed by the check
        // after the try block.
        m_inner(handler, requests);
    } catch (const recognizer::RecognitionLost& lost) {
        switch (lost.why()) {
        case recognizer::RecognitionLost::Why::outOfMemory:
            m_ended = qw::poppler::Unread::outOfMemory;
            break;
        case recognizer::RecognitionLost::Why::outOfTime:
            m_ended = qw::poppler::Unread::outOfTime;
            break;
        case recognizer::RecognitionLost::Why::crashed:
            m_ended = qw::poppler::Unread::recognitionCrashed;
            break;
        }
        record();
        throw qw::Cancelled();
    } catch (const qw::Cancelled&) {
        // After a plain stop m_ended is still none, so this records nothing.
        record();
        throw;
    }
    if (probe()) {
        record();
        throw qw::Cancelled();
    }
}

}  // namespace qw
