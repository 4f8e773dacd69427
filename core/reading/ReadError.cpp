#include "core/reading/ReadError.h"

namespace qw {

namespace SetReader {

const char* ReadError::what() const noexcept
{
    switch (m_kind) {
    case Kind::locked:
        return "the PDF needs a password";
    case Kind::empty:
        return "the PDF has no pages";
    case Kind::unreadable:
        break;
    }
    return "the file does not open as a PDF";
}

}  // namespace SetReader

}  // namespace qw
