// Why a page stamp failed: the stamper's one error type besides cancellation and file errors.
#pragma once

#include <exception>
#include <string>

namespace qw {

class ExactStampError : public std::exception {
public:
    enum class Kind {
        damaged,  // a file can't be read or stamped; `what` names what is wrong
        tooLarge,  // a file is past one of our reader's limits; `what` names which
        mismatch,  // a check found the written file different; `page` is 0-based or -1
        unclearDrawing,  // the page's drawing can't be followed, so it can't be closed
        stampNotShown,  // the rendered page doesn't show the stamp as expected
        tooMuchDrawing,  // following the page's drawing ran out of budget
        locked,  // encrypted, and the empty password doesn't open it
        notAllowed,  // its permissions don't allow changing it
        cannotWrite,  // the file would grow beyond the caller's room
    };

    static ExactStampError damaged(std::string text) { return { Kind::damaged, -1, std::move(text) }; }
    static ExactStampError tooLarge(std::string text)
    {
        return { Kind::tooLarge, -1, std::move(text) };
    }
    static ExactStampError mismatch(int page, std::string what)
    {
        return { Kind::mismatch, page, std::move(what) };
    }
    static ExactStampError unclearDrawing(int page) { return { Kind::unclearDrawing, page, {} }; }
    static ExactStampError stampNotShown(int page) { return { Kind::stampNotShown, page, {} }; }
    static ExactStampError tooMuchDrawing(int page) { return { Kind::tooMuchDrawing, page, {} }; }
    static ExactStampError locked() { return { Kind::locked, -1, {} }; }
    static ExactStampError notAllowed() { return { Kind::notAllowed, -1, {} }; }
    static ExactStampError cannotWrite() { return { Kind::cannotWrite, -1, {} }; }

    Kind kind() const noexcept { return m_kind; }
    // The page of mismatch, unclearDrawing, stampNotShown and tooMuchDrawing; -1 otherwise.
    int page() const noexcept { return m_page; }
    // The text of damaged, tooLarge and mismatch; empty otherwise.
    const std::string& text() const noexcept { return m_text; }
    const char* what() const noexcept override;

    friend bool operator==(const ExactStampError& a, const ExactStampError& b)
    {
        return a.m_kind == b.m_kind && a.m_page == b.m_page && a.m_text == b.m_text;
    }

private:
    ExactStampError(Kind kind, int page, std::string text);
    Kind m_kind;
    int m_page;
    std::string m_text;
    std::string m_message;
};

}  // namespace qw
