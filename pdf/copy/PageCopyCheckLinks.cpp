// The copy check's comparison of annotation destinations and actions.
#include "pdf/copy/PageCopyCheck.h"

namespace qw {

// Copies carry no link destinations or actions: the copy must not hold one.
void PageCopyCheck::compareDestination(const Value&, const std::optional<Value>& copy)
{
    if (copy)
        mismatch("a link");
}

void PageCopyCheck::compareAction(const Value&, const std::optional<Value>& copy)
{
    if (copy)
        mismatch("a link");
}

}  // namespace qw
