#include "core/reading/RecognitionWatch.h"

#include "platform/base/Cancelled.h"

namespace qw {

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

bool RecognitionWatch::cut(std::chrono::steady_clock::time_point deadline)
{
    if (m_limits.stop && m_limits.stop())
        return true;
    if (std::chrono::steady_clock::now() >= deadline)
        m_outOfTime = true;
    return m_outOfTime;
}

void RecognitionWatch::run(const recognizer::ImageRequestHandler& handler,
    const std::vector<recognizer::Request>& requests)
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point deadline = Clock::time_point::max();
    if (m_limits.timeLimit.count() > 0)
        deadline = Clock::now() + m_limits.timeLimit;
    // A recognition that ran past the budget marks the page, however it ends.
    struct Mark {
        RecognitionWatch& watch;
        ~Mark()
        {
            if (watch.m_outOfTime && watch.m_limits.budgets)
                watch.m_limits.budgets->record(watch.m_index, qw::poppler::Unread::outOfTime);
        }
    } mark { *this };

    const auto probe = [this, deadline] { return cut(deadline); };
    if (probe())
        throw qw::Cancelled();
    if (!m_inner) {
        qw::OCRReader::performUntil(probe)(handler, requests);
        return;
    }
    m_inner(handler, requests);
    if (probe())
        throw qw::Cancelled();
}

}  // namespace qw
