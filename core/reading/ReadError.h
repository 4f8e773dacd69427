// Why a plan set can't be read: the set reader's error, also thrown by the exporter when it
// checks its source, so it stands alone.
#pragma once

#include <exception>

namespace qw {

namespace poppler {
class PopplerError;
}

namespace SetReader {

class ReadError : public std::exception {
public:
    enum class Kind {
        unreadable,  // the file does not open as a PDF
        locked,  // the PDF needs a password
        empty,  // the PDF has no pages
        // Opening it ran past our time or memory: a limit, which says nothing of its soundness.
        outOfTime,
        outOfMemory,
    };
    explicit ReadError(Kind kind)
        : m_kind(kind)
    {
    }
    Kind kind() const { return m_kind; }
    const char* what() const noexcept override;
    friend bool operator==(const ReadError& a, const ReadError& b) { return a.m_kind == b.m_kind; }

private:
    Kind m_kind;
};

// The kind a failure to open the file for its pages is.
ReadError::Kind kindOf(const qw::poppler::PopplerError& e);

}  // namespace SetReader

}  // namespace qw
