/*
 * Recursive-descent reading of one JSON text into a tree of Json values, and lookup of object
 * members by key. parseJson hands the text to a Parser, whose value() picks a branch by the next
 * character and calls itself for nested arrays and objects. All steps share the position i and
 * move it past what they have read, so their order is the grammar. Malformed structure ends in
 * fail(), which throws with the position reached.
 */
#include "tests/support/MiniJson.h"

#include <cstdlib>
#include <stdexcept>

namespace qwtest {

namespace {

struct Parser {
    // A view only: the caller's text must outlive the parser.
    std::string_view s;
    std::size_t i = 0;

    [[noreturn]] void fail() const
    {
        throw std::runtime_error("malformed JSON at " + std::to_string(i));
    }
    void space()
    {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\r' || s[i] == '\t'))
            ++i;
    }
    // Moves i only on a match, so callers can try one alternative after another. Near the end
    // substr yields fewer characters, which compare unequal.
    bool take(std::string_view word)
    {
        if (s.substr(i, word.size()) != word)
            return false;
        i += word.size();
        return true;
    }
    static void appendUtf8(std::string& out, unsigned cp)
    {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    unsigned hex4()
    {
        if (i + 4 > s.size())
            fail();
        const unsigned v
            = static_cast<unsigned>(std::stoul(std::string(s.substr(i, 4)), nullptr, 16));
        i += 4;
        return v;
    }
    std::string str()
    {
        if (!take("\""))
            fail();
        std::string out;
        while (i < s.size() && s[i] != '"') {
            char c = s[i++];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i >= s.size())
                fail();
            c = s[i++];
            switch (c) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'u': {
                unsigned cp = hex4();
                if (cp >= 0xD800 && cp < 0xDC00 && take("\\u")) {
                    const unsigned low = hex4();
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                appendUtf8(out, cp);
                break;
            }
            // Covers the escaped quote, backslash and slash, which stand for themselves.
            default:
                out += c;
            }
        }
        if (!take("\""))
            fail();
        return out;
    }
    Json value()
    {
        space();
        // Also the result for null, whose branch below consumes the word and sets nothing.
        Json v;
        if (i >= s.size())
            fail();
        if (s[i] == '{') {
            ++i;
            v.kind = Json::Kind::object;
            space();
            if (take("}"))
                return v;
            // After a comma another key must follow, so {"a":1,} fails in str().
            do {
                space();
                std::string key = str();
                space();
                if (!take(":"))
                    fail();
                v.object.emplace_back(std::move(key), value());
                space();
            } while (take(","));
            if (!take("}"))
                fail();
        } else if (s[i] == '[') {
            ++i;
            v.kind = Json::Kind::array;
            space();
            if (take("]"))
                return v;
            // value() skips space before a value but not after it, so space() has to run before
            // the comma is looked for, as in [1 , 2].
            do
                v.array.push_back(value());
            while ((space(), take(",")));
            if (!take("]"))
                fail();
        } else if (s[i] == '"') {
            v.kind = Json::Kind::string;
            v.string = str();
        } else if (take("true") || take("false")) {
            v.kind = Json::Kind::boolean;
            // The word is already consumed; its last two letters tell "true" (ue) from "false"
            // (se).
            v.boolean = s[i - 1] == 'e' && s[i - 2] == 'u';
        } else if (take("null")) {
        } else {
            // strtod needs a terminated string, which a view doesn't promise; the short copy
            // supplies one without duplicating the rest of the text for each number.
            const std::string rest(s.substr(i, 64));
            char* end = nullptr;
            v.kind = Json::Kind::number;
            v.number = std::strtod(rest.c_str(), &end);
            if (end == rest.c_str())
                fail();
            i += static_cast<std::size_t>(end - rest.c_str());
        }
        return v;
    }
};

}  // namespace

// With duplicate keys the first one wins.
const Json& Json::operator[](std::string_view key) const
{
    // Static, so the reference returned for an absent key stays valid and lookups can be chained
    // through it.
    static const Json none;
    for (const auto& [k, v] : object)
        if (k == key)
            return v;
    return none;
}

Json parseJson(std::string_view text)
{
    Parser p { text };
    Json v = p.value();
    p.space();
    // Only white space may follow the top-level value: "1 2" is refused.
    if (p.i != text.size())
        p.fail();
    return v;
}

}  // namespace qwtest
