// Why a plan set can't be read: the set reader's error, also thrown by the exporter when it
// checks its source, so it stands alone.
#pragma once

#include <exception>

namespace qw {

namespace SetReader {

class ReadError : public std::exception {
public:
    enum class Kind {
        unreadable,  // the file does not open as a PDF
        locked,  // the PDF needs a password
        empty,  // the PDF has no pages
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

}  // namespace SetReader

}  // namespace qw
