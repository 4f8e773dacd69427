/*
 * Gives the cancellation error its fixed text, a string literal.
 */
#include "platform/base/Cancelled.h"

namespace qw {

const char* Cancelled::what() const noexcept
{
    return "cancelled";
}

}  // namespace qw
