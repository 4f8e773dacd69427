// Why a file can't be copied exactly, and the error of a cancelled copy.
#pragma once

#include "platform/base/Cancelled.h"

#include <exception>
#include <string>

namespace qw {

// Thrown by the exact page copier. `damaged` carries a short lower-case phrase about the source
// (usually the reader's own), `mismatch` a 0-based source page and a short noun phrase naming what
// differs in the written copy; `protectedFile` means the source is encrypted or locked;
// `tooLarge` carries a phrase saying which of our limits the source is past (pages, tree depth,
// objects, the reader's time, the copier's memory): a valid file may be, so it isn't damage;
// `crashed` carries a phrase saying the copier's worker died or couldn't be started.
class ExactCopyError : public std::exception {
public:
    enum class Kind { damaged, mismatch, protected_, tooLarge, crashed };

    static ExactCopyError damaged(std::string text)
    {
        return { Kind::damaged, std::move(text), 0 };
    }
    static ExactCopyError tooLarge(std::string text)
    {
        return { Kind::tooLarge, std::move(text), 0 };
    }
    static ExactCopyError crashed(std::string text)
    {
        return { Kind::crashed, std::move(text), 0 };
    }
    static ExactCopyError mismatch(int page, std::string what)
    {
        return { Kind::mismatch, std::move(what), page };
    }
    static ExactCopyError protectedFile() { return { Kind::protected_, {}, 0 }; }

    Kind kind() const noexcept { return m_kind; }
    // The damaged, tooLarge or crashed phrase or the mismatch's what; empty for protectedFile.
    const std::string& text() const noexcept { return m_text; }
    // The mismatch's source page; 0 for the other kinds.
    int page() const noexcept { return m_page; }

    const char* what() const noexcept override
    {
        return m_kind == Kind::protected_ ? "protected" : m_text.c_str();
    }

    friend bool operator==(const ExactCopyError& a, const ExactCopyError& b)
    {
        return a.m_kind == b.m_kind && a.m_text == b.m_text && a.m_page == b.m_page;
    }

private:
    ExactCopyError(Kind kind, std::string text, int page)
        : m_kind(kind)
        , m_text(std::move(text))
        , m_page(page)
    {
    }
    Kind m_kind;
    std::string m_text;
    int m_page;
};

// The copy was stopped by its caller's cancel probe. Not a failure to show: callers that report
// errors to the user say nothing for it.
using CopyCancelled = Cancelled;

}  // namespace qw
