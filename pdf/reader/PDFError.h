// The strict PDF reader's only error type.
#pragma once

#include <exception>
#include <string>

namespace qw {

// Thrown by every part of the reader. `damaged` carries a short lower-case phrase about the file
// ("a stream's length is wrong"), and so does `tooLarge`, which says which of the reader's own
// limits the file is past ("it has too many pages"): a valid file may be, so it isn't damage. A
// limit on one object or stream (nesting, a decoded stream's size) is `partTooLarge`: a caller
// that can do without that part may go on, as it would past a damaged part. The other kinds carry
// no text of their own. Errors of the platform's file layer (a file that cannot be read) are not
// PDFErrors and pass through unchanged.
class PDFError : public std::exception {
public:
    enum class Kind {
        damaged,  // the file is malformed or ambiguous
        tooLarge,  // the file is past one of the reader's limits (pages, tree depth, objects, time,
                   // updates, nesting, a decoded stream's size)
        protected_,  // encrypted, and the opener refused encrypted files (C++ keyword: trailing _)
        locked,  // encrypted, and the empty user password does not open it
        cancelled,  // the caller's cancel probe answered yes
    };

    static PDFError damaged(std::string phrase)
    {
        return PDFError(Kind::damaged, std::move(phrase));
    }
    static PDFError tooLarge(std::string phrase)
    {
        return PDFError(Kind::tooLarge, std::move(phrase));
    }
    static PDFError partTooLarge(std::string phrase)
    {
        PDFError e(Kind::tooLarge, std::move(phrase));
        e.m_part = true;
        return e;
    }
    static PDFError protectedFile() { return PDFError(Kind::protected_, "protected"); }
    static PDFError locked() { return PDFError(Kind::locked, "locked"); }
    static PDFError cancelled() { return PDFError(Kind::cancelled, "cancelled"); }

    Kind kind() const noexcept { return m_kind; }
    bool isDamaged() const noexcept { return m_kind == Kind::damaged; }
    // Damage, or a limit on one part only: what a caller that can do without the part may pass.
    bool refusesPart() const noexcept { return m_kind == Kind::damaged || m_part; }
    // The damaged or tooLarge phrase; for the other kinds the kind's name.
    const std::string& phrase() const noexcept { return m_text; }
    const char* what() const noexcept override { return m_text.c_str(); }

    // Same kind and, for `damaged` and `tooLarge`, the same phrase.
    friend bool operator==(const PDFError& a, const PDFError& b)
    {
        return a.m_kind == b.m_kind
            && ((a.m_kind != Kind::damaged && a.m_kind != Kind::tooLarge) || a.m_text == b.m_text);
    }

private:
    PDFError(Kind kind, std::string text)
        : m_kind(kind)
        , m_text(std::move(text))
    {
    }
    Kind m_kind;
    std::string m_text;
    bool m_part = false;
};

}  // namespace qw
