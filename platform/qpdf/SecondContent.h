// Scanning page and form content with the second PDF parser: operator callbacks with access to
// the operands that came before each operator.
#pragma once

#include "platform/qpdf/SecondObject.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qw {

// One operand as the scanner kept it: names, numbers and strings with their payload, arrays and
// dictionaries only as their kind.
struct SecondOperand {
    enum class Kind { name, number, string, boolean, null, array, dictionary, other };
    Kind kind = Kind::other;
    std::string text;  // a name's bytes without the slash, #xx decoded; a string's bytes
    double number = 0;
};

// An inline image: the entries written between BI and ID, keys without the slash.
struct SecondInlineImage {
    std::vector<std::pair<std::string, SecondOperand>> entries;
    const SecondOperand* find(std::string_view key) const;
};

class SecondScanner;

// Operator callbacks by operator name. Built once and kept; used by one thread at a time.
class SecondOperatorTable {
public:
    using Callback = std::function<void(SecondScanner& scanner, void* info)>;
    void setCallback(std::string op, Callback callback);
    const Callback* find(std::string_view op) const;

private:
    std::map<std::string, Callback, std::less<>> m_callbacks;
};

// Reads one content (a stream, or an array of streams read as one with a line break between
// parts), decoded under a cap, and calls the table's callback for every operator it has. The
// operand stack is emptied after each operator; callbacks pop what they need. Never throws on
// bad input: scanning ends quietly where the content can't be read further.
class SecondScanner {
public:
    // More operands before one operator than this ends the scan: no real operator takes so many.
    static constexpr std::size_t kMaxOperands = 8192;
    // Arrays and dictionaries nested deeper than this end the scan.
    static constexpr int kMaxNesting = 256;

    enum class End {
        finished,  // every operator was seen
        stopped,  // syntax the parser can't read further, or a bound reached: operators so far
        cut,  // the decoded content ran past the cap: operators of the first part only
        unreadable  // no stream, or data that can't be decoded: no operators
    };

    // `contents` is a stream or an array (elements that aren't streams are skipped). A callback
    // that throws ends the scan and the exception passes to the caller.
    static End scan(const SecondObject& contents, std::uint64_t cap,
        const SecondOperatorTable& table, void* info);

    // For callbacks. Each pops the top operand (if any) and gives its payload when it is of the
    // asked kind, else none.
    std::optional<std::string> popName();
    std::optional<double> popNumber();
    std::optional<SecondOperand> popOperand();
    // The inline image that the current operator (EI) ends; none for other operators.
    const SecondInlineImage* inlineImage() const { return m_image ? &*m_image : nullptr; }
    std::size_t operandCount() const { return m_operands.size(); }

private:
    SecondScanner() = default;
    End run(std::string data, const SecondOperatorTable& table, void* info, End atEnd);

    std::vector<SecondOperand> m_operands;
    std::optional<SecondInlineImage> m_image;
};

}  // namespace qw
