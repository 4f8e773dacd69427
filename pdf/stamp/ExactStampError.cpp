/*
 * Builds the text of a stamp failure once, in the constructor, from the kind's words, the page and
 * the detail, so that what() only hands out the stored string.
 */
#include "pdf/stamp/ExactStampError.h"

namespace qw {

namespace {

const char* kindName(ExactStampError::Kind kind)
{
    switch (kind) {
    case ExactStampError::Kind::damaged:
        return "damaged";
    case ExactStampError::Kind::tooLarge:
        return "too large";
    case ExactStampError::Kind::mismatch:
        return "mismatch";
    case ExactStampError::Kind::unclearDrawing:
        return "unclear drawing";
    case ExactStampError::Kind::stampNotShown:
        return "stamp not shown";
    case ExactStampError::Kind::tooMuchDrawing:
        return "too much drawing";
    case ExactStampError::Kind::locked:
        return "locked";
    case ExactStampError::Kind::notAllowed:
        return "not allowed";
    case ExactStampError::Kind::cannotWrite:
        return "cannot write";
    }
    return "";
}

}  // namespace

ExactStampError::ExactStampError(Kind kind, int page, std::string text)
    : m_kind(kind)
    , m_page(page)
    , m_text(std::move(text))
{
    m_message = kindName(kind);
    // A mismatch names its page even at -1: mismatch(-1, "the file on disk") reads "mismatch (page
    // -1): the file on disk", while damaged("its encryption") reads "damaged: its encryption".
    if (m_page >= 0 || kind == Kind::mismatch)
        m_message += " (page " + std::to_string(m_page) + ")";
    if (!m_text.empty())
        m_message += ": " + m_text;
}

const char* ExactStampError::what() const noexcept
{
    // The pointer is good only while this error object lives.
    return m_message.c_str();
}

}  // namespace qw
