// The strict walk of a page's (or form's) decoded content: what it leaves open, which resource
// names it uses, and the text that closes it.
#pragma once

#include "pdf/reader/PDFBytes.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>

namespace qw {

// What a content stream leaves open at its end.
struct ContentNesting {
    int underflow = 0;  // the largest excess of Q over q at any point
    int depth = 0;  // q minus Q over the whole content; negative when Q outnumbers q
    bool inText = false;  // a BT still open
    int marked = 0;  // BMC and BDC without their EMC

    // Closes everything the content leaves open: "EMC\n" × marked, "ET\n" when in text, then
    // "Q\n" × (underflow + depth + 1). Meant for drawing appended after the content, which was
    // itself preceded by underflow + 1 copies of "q\n".
    std::string closingText() const;

    friend bool operator==(const ContentNesting&, const ContentNesting&) = default;
};

// The resource names one content stream uses; created empty by the caller, filled by the walk.
struct DrawingUse {
    std::set<std::string> xobjects;  // Do
    std::set<std::string> fonts;  // Tf
    std::set<std::string> patterns;  // scn, SCN
    std::set<std::string> extGStates;  // gs
    int unknown = 0;  // operators not known, outside BX/EX
    // Uses per name by category: "XObject", "ExtGState", "Pattern", "ColorSpace", "Shading".
    std::map<std::string, std::map<std::string, int>> counts;

    bool hasNames() const;
    void countUse(const std::string& category, const std::string& name);
};

// Limits of one walk. Each exists so one content stream can't hold a thread for long.
namespace contentwalk {
// q nesting, Q excess and open marked content stay below this.
inline constexpr int kMaxNesting = 10'000;
// Output inflated (and discarded) to find where Flate inline images end, over the whole walk.
inline constexpr std::int64_t kMaxInflated = 1'073'741'824;
}  // namespace contentwalk

// Walks the decoded content streams of one page or form, joined with one LF between parts (a
// "joint"). Returns none when the content can't be followed without guessing: a syntax error,
// an operator short of operands, an inline image whose end is uncertain, a token or comment
// that straddles a joint, or a walk limit. Names gathered before such a failure stay in `use`;
// callers ignore them.
//
// `check`, when given, is called during long work inside the walk (measuring compressed inline
// images) and may throw to stop it: the reader passes its time check, so cancellation and the
// deadline apply (PDFError cancelled / damaged pass through). Otherwise nothing is thrown.
// Thread-safe: touches only its arguments.
std::optional<ContentNesting> walkContent(
    std::span<const Bytes> parts, DrawingUse& use, const std::function<void()>& check = {});

}  // namespace qw
