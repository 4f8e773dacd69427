/*
 * Splits PDF content into operators and runs the callback registered for each. The content's
 * streams are first joined into one string under the cap, and the way that ended decides what
 * reaching the end of the string will report. qpdf's tokenizer then walks the string: operands
 * pile up on a stack until a bare word outside any array or dictionary arrives as the operator.
 * Its callback runs while the operands are still there and pops them last first; then the stack is
 * emptied. Inline images take a separate route, since their data isn't made of tokens, and reach
 * callbacks under EI.
 */
#include "platform/qpdf/SecondContent.h"

#include <charconv>
#include <memory>

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFTokenizer.hh>

namespace qw {

// With a repeated key the entry written first wins. The result points into this image, which the
// scanner drops once the EI callback returns, so a callback must copy what it wants to keep.
const SecondOperand* SecondInlineImage::find(std::string_view key) const
{
    for (const auto& [k, v] : entries) {
        if (k == key)
            return &v;
    }
    return nullptr;
}

// A second callback for the same operator replaces the first.
void SecondOperatorTable::setCallback(std::string op, Callback callback)
{
    m_callbacks.insert_or_assign(std::move(op), std::move(callback));
}

const SecondOperatorTable::Callback* SecondOperatorTable::find(std::string_view op) const
{
    auto it = m_callbacks.find(op);
    return it == m_callbacks.end() ? nullptr : &it->second;
}

std::optional<SecondOperand> SecondScanner::popOperand()
{
    if (m_operands.empty())
        return std::nullopt;
    SecondOperand top = std::move(m_operands.back());
    m_operands.pop_back();
    return top;
}

// An operand of another kind is removed all the same, so the next pop reads the one below it. For
// "/F1 12 Tf" a callback calls popNumber first, for 12, and then popName, for F1.
std::optional<std::string> SecondScanner::popName()
{
    auto top = popOperand();
    if (!top || top->kind != SecondOperand::Kind::name)
        return std::nullopt;
    return std::move(top->text);
}

std::optional<double> SecondScanner::popNumber()
{
    auto top = popOperand();
    if (!top || top->kind != SecondOperand::Kind::number)
        return std::nullopt;
    return top->number;
}

namespace {

// A number token as written; locale-independent.
double numberOf(const std::string& text)
{
    const char* from = text.data();
    const char* to = text.data() + text.size();
    // std::from_chars doesn't accept a leading plus, which PDF numbers may have.
    if (from != to && *from == '+')
        ++from;
    double value = 0;
    auto [end, ec] = std::from_chars(from, to, value);
    // Text that doesn't start with a number, or a value out of range, counts as 0 and doesn't end
    // the scan.
    return ec == std::errc() ? value : 0;
}

// The scalar operand of a token; none for tokens that are not operands.
std::optional<SecondOperand> scalarOf(const QPDFTokenizer::Token& token)
{
    SecondOperand operand;
    switch (token.getType()) {
    case QPDFTokenizer::tt_name:
        operand.kind = SecondOperand::Kind::name;
        operand.text = token.getValue();
        // The tokenizer gives a name with its slash; callbacks and inline image keys are compared
        // without it.
        if (!operand.text.empty() && operand.text.front() == '/')
            operand.text.erase(0, 1);
        return operand;
    case QPDFTokenizer::tt_integer:
    case QPDFTokenizer::tt_real:
        operand.kind = SecondOperand::Kind::number;
        operand.number = numberOf(token.getValue());
        return operand;
    case QPDFTokenizer::tt_string:
        operand.kind = SecondOperand::Kind::string;
        operand.text = token.getValue();
        return operand;
    case QPDFTokenizer::tt_bool:
        operand.kind = SecondOperand::Kind::boolean;
        operand.number = token.getValue() == "true" ? 1 : 0;
        return operand;
    case QPDFTokenizer::tt_null:
        operand.kind = SecondOperand::Kind::null;
        return operand;
    // A brace is kept as an operand of no particular kind, so it still takes its place on the
    // stack.
    case QPDFTokenizer::tt_brace_open:
    case QPDFTokenizer::tt_brace_close:
        operand.kind = SecondOperand::Kind::other;
        return operand;
    default:
        return std::nullopt;
    }
}

// The inline image whose dictionary is in `operands` (taken from them), read past its data and EI;
// none when its data or end can't be read.
std::optional<SecondInlineImage> readInlineImage(QPDFTokenizer& tokenizer,
    const std::shared_ptr<InputSource>& input, std::vector<SecondOperand>& operands)
{
    SecondInlineImage image;
    // Operands are taken in pairs: /W 8 /H 4 gives W with 8 and H with 4. A pair whose first half
    // isn't a name is skipped whole, which keeps the later pairs in step, and an odd operand at
    // the end is ignored.
    for (std::size_t k = 0; k + 1 < operands.size(); k += 2) {
        if (operands[k].kind == SecondOperand::Kind::name)
            image.entries.emplace_back(operands[k].text, operands[k + 1]);
    }
    operands.clear();
    try {
        char space = 0;
        input->read(&space, 1);  // the white-space byte that ends ID
        // This has to come after the white-space byte is read and right before the next token: it
        // makes the tokenizer return everything up to EI as one token instead of parsing pixel
        // bytes as syntax.
        tokenizer.expectInlineImage(input);
        const auto pixels = tokenizer.readToken(input, "content", true);
        if (pixels.getType() != QPDFTokenizer::tt_inline_image)
            return std::nullopt;
        // EI is still unread after the data. Taking it here keeps the main loop from meeting it as
        // an operator and calling its callback a second time.
        const auto end = tokenizer.readToken(input, "content", true);
        if (!end.isWord("EI"))
            return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
    return image;
}

}  // namespace

SecondScanner::End SecondScanner::scan(
    const SecondObject& contents, std::uint64_t cap, const SecondOperatorTable& table, void* info)
{
    std::vector<SecondObject> parts;
    if (contents.isStream()) {
        parts.push_back(contents);
    } else {
        for (auto& item : contents.items()) {
            if (item.isStream())
                parts.push_back(std::move(item));
        }
    }
    if (parts.empty())
        return End::unreadable;

    std::string data;
    End atEnd = End::finished;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Taken before the line break is added, so that going back to it drops the separator as
        // well as the part's own bytes.
        const std::size_t before = data.size();
        if (i > 0)
            data.push_back('\n');  // parts end between tokens
        // The line breaks count against the cap too. With a cap of 100 and a first part of 60
        // bytes, the second part has room for 39.
        const std::uint64_t room = cap > data.size() ? cap - data.size() : 0;
        auto read = parts[i].pipeData(room, [&data](std::span<const std::uint8_t> piece) {
            data.append(reinterpret_cast<const char*>(piece.data()), piece.size());
        });
        if (read.outcome == SecondObject::StreamData::Outcome::overCap) {
            atEnd = End::cut;
            break;
        }
        // A failure in the first part leaves nothing to scan. In a later part, only the parts
        // before it are scanned, and reaching their end is reported as stopped, not finished.
        if (read.outcome == SecondObject::StreamData::Outcome::unreadable) {
            if (i == 0)
                return End::unreadable;
            data.resize(before);
            atEnd = End::stopped;
            break;
        }
    }
    SecondScanner scanner;
    return scanner.run(std::move(data), table, info, atEnd);
}

SecondScanner::End SecondScanner::run(
    std::string data, const SecondOperatorTable& table, void* info, End atEnd)
{
    // Cut content often ends in the middle of a token or an array, so a syntax error in it is
    // still reported as cut.
    const End early = atEnd == End::cut ? End::cut : End::stopped;
    // The buffer only lends the string's bytes to the input source.
    Buffer buffer(reinterpret_cast<unsigned char*>(data.data()), data.size());
    std::shared_ptr<InputSource> input;
    QPDFTokenizer tokenizer;
    try {
        input = std::make_shared<BufferInputSource>("content", &buffer);
        // Makes the end of the data a token of its own, tt_eof, instead of an error.
        tokenizer.allowEOF();
    } catch (...) {
        return End::unreadable;
    }

    std::vector<QPDFTokenizer::token_type_e> nesting;
    bool inImage = false;
    // Operands are dropped even when the operator has no callback, so they never leak into the
    // next one. Clearing the image here is what makes inlineImage() give null for other operators.
    auto call = [&](const std::string& op) {
        if (const auto* callback = table.find(op))
            (*callback)(*this, info);
        m_operands.clear();
        m_image.reset();
    };

    for (;;) {
        QPDFTokenizer::Token token;
        try {
            // The last argument lets bad tokens come back as tt_bad instead of being thrown.
            token = tokenizer.readToken(input, "content", true);
        } catch (...) {
            return early;
        }
        const auto type = token.getType();
        switch (type) {
        case QPDFTokenizer::tt_eof:
            return atEnd;
        case QPDFTokenizer::tt_bad:
            return early;
        case QPDFTokenizer::tt_array_open:
        case QPDFTokenizer::tt_dict_open:
            if (nesting.size() >= static_cast<std::size_t>(kMaxNesting))
                return early;
            nesting.push_back(type);
            continue;
        case QPDFTokenizer::tt_array_close:
        case QPDFTokenizer::tt_dict_close: {
            const auto open = type == QPDFTokenizer::tt_array_close ? QPDFTokenizer::tt_array_open
                                                                    : QPDFTokenizer::tt_dict_open;
            if (nesting.empty() || nesting.back() != open)
                return early;
            nesting.pop_back();
            // Only the outermost closing bracket leaves an operand: "[1 [2 3]] 0 d" reaches the
            // callback for d with two, an array and the number 0.
            if (nesting.empty()) {
                if (m_operands.size() >= kMaxOperands)
                    return early;
                SecondOperand operand;
                operand.kind = type == QPDFTokenizer::tt_array_close
                    ? SecondOperand::Kind::array
                    : SecondOperand::Kind::dictionary;
                m_operands.push_back(std::move(operand));
            }
            continue;
        }
        case QPDFTokenizer::tt_word:
            break;
        default:
            if (!nesting.empty())
                continue;  // the inside of an array or dictionary is kept as its kind only
            if (auto operand = scalarOf(token)) {
                if (m_operands.size() >= kMaxOperands)
                    return early;
                m_operands.push_back(std::move(*operand));
            }
            continue;
        }

        if (!nesting.empty())
            continue;  // a bare word inside an array or dictionary
        const std::string op = token.getValue();
        // BI went through call() like other operators and emptied the stack, so what has piled up
        // by ID is just the image's dictionary. An ID with no BI before it is treated as an
        // ordinary operator.
        if (op == "ID" && inImage) {
            inImage = false;
            std::optional<SecondInlineImage> image = readInlineImage(tokenizer, input, m_operands);
            if (!image)
                return early;
            // Set before the call so that the EI callback can read it. The operand stack is
            // already empty by then: the entries are found only through the image.
            m_image = std::move(image);
            call("EI");
            continue;
        }
        call(op);
        if (op == "BI")
            inImage = true;
    }
}

}  // namespace qw
