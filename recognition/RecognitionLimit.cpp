/*
 * Backs each Slot with one permit of a shared counting semaphore, taken on construction and given
 * back on destruction.
 */
#include "recognition/RecognitionLimit.h"

#include <semaphore>

namespace qw::RecognitionLimit {

namespace {
std::counting_semaphore<kConcurrentRecognitions>& semaphore()
{
    static std::counting_semaphore<kConcurrentRecognitions> slots(kConcurrentRecognitions);
    return slots;
}
}  // namespace

Slot::Slot()
{
    semaphore().acquire();
}

Slot::~Slot()
{
    semaphore().release();
}

}  // namespace qw::RecognitionLimit
