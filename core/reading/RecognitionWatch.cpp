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
    const Clock::time_point start = Clock::now();
    Clock::time_point deadline = Clock::time_point::max();
    const auto& budgets = m_limits.budgets;
    if (m_limits.timeLimit.count() > 0)
        deadline = start + m_limits.timeLimit
            - (budgets ? budgets->spent(m_index) : std::chrono::nanoseconds(0));
    // Charged however the recognition ends, before the page's next drawing asks what is left.
    struct Charge {
        RecognitionWatch& watch;
        Clock::time_point start;
        ~Charge()
        {
            if (const auto& budgets = watch.m_limits.budgets)
                budgets->charge(watch.m_index, Clock::now() - start, watch.m_outOfTime);
        }
    } charge { *this, start };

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
