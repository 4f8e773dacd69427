// A stop request shared between the main thread and one job's threads. Never reset: every job
// gets a new flag, so a late answer of an old job can always be told apart.
#pragma once

#include <memory>
#include <mutex>

namespace qw {

class CancelFlag {
public:
    void cancel()
    {
        std::lock_guard lock(m_lock);
        m_value = true;
    }
    bool isCancelled() const
    {
        std::lock_guard lock(m_lock);
        return m_value;
    }

private:
    mutable std::mutex m_lock;
    bool m_value = false;
};

using CancelFlagPtr = std::shared_ptr<CancelFlag>;

}  // namespace qw
