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
    if (m_ended != qw::poppler::Unread::none)
        return true;
    if (m_limits.stop && m_limits.stop())
        return true;
    if (std::chrono::steady_clock::now() >= deadline)
        m_ended = qw::poppler::Unread::outOfTime;
    return m_ended != qw::poppler::Unread::none;
}

void RecognitionWatch::record() const
{
    if (m_ended != qw::poppler::Unread::none && m_limits.budgets)
        m_limits.budgets->record(m_index, m_ended);
}

void RecognitionWatch::run(const recognizer::ImageRequestHandler& handler,
    const std::vector<recognizer::Request>& requests)
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point deadline = Clock::time_point::max();
    if (m_limits.timeLimit.count() > 0)
        deadline = Clock::now() + m_limits.timeLimit;
    const auto probe = [this, deadline] { return cut(deadline); };
    if (probe())
        throw qw::Cancelled();
    try {
        if (!m_inner) {
            qw::OCRReader::performUntil(probe)(handler, requests);
            return;
        }
        m_inner(handler, requests);
    } catch (const recognizer::RecognitionLost& lost) {
        m_ended = lost.why() == recognizer::RecognitionLost::Why::outOfMemory
            ? qw::poppler::Unread::outOfMemory
            : qw::poppler::Unread::recognitionCrashed;
        record();
        throw qw::Cancelled();
    } catch (const qw::Cancelled&) {
        record();
        throw;
    }
    if (probe()) {
        record();
        throw qw::Cancelled();
    }
}

}  // namespace qw
