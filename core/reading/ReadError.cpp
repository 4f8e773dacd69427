/*
 * Turns the reasons a plan set could not be opened into messages and maps the PDF layer's errors
 * onto the reader's own kinds.
 */
#include "core/reading/ReadError.h"

#include "platform/poppler/PopplerDocument.h"

namespace qw {

namespace SetReader {

const char* ReadError::what() const noexcept
{
    // The messages are string literals, so the returned pointer stays valid and nothing here
    // allocates.
    switch (m_kind) {
    case Kind::locked:
        return "the PDF needs a password";
    case Kind::empty:
        return "the PDF has no pages";
    case Kind::outOfTime:
        return "opening the PDF took too long";
    case Kind::outOfMemory:
        return "opening the PDF needed too much memory";
    case Kind::unreadable:
        break;
    }
    return "the file does not open as a PDF";
}

ReadError::Kind kindOf(const qw::poppler::PopplerError& e)
{
    // Never gives Kind::empty, which has no counterpart in this mapping; an error of no more
    // specific kind becomes unreadable.
    switch (e.kind()) {
    case qw::poppler::PopplerError::Kind::locked:
        return ReadError::Kind::locked;
    case qw::poppler::PopplerError::Kind::outOfTime:
        return ReadError::Kind::outOfTime;
    case qw::poppler::PopplerError::Kind::outOfMemory:
        return ReadError::Kind::outOfMemory;
    case qw::poppler::PopplerError::Kind::unreadable:
        break;
    }
    return ReadError::Kind::unreadable;
}

}  // namespace SetReader

}  // namespace qw
