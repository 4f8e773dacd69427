// A small JSON reader for tests that compare with a referee tool's JSON output (qpdf --json).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qwtest {

struct Json {
    enum class Kind { null, boolean, number, string, array, object };
    Kind kind = Kind::null;
    bool boolean = false;
    double number = 0;
    std::string string;  // UTF-8, escapes decoded
    std::vector<Json> array;
    std::vector<std::pair<std::string, Json>> object;  // in document order

    // The member of an object, or a shared null value when absent.
    const Json& operator[](std::string_view key) const;
    bool isNull() const { return kind == Kind::null; }
};

// Parses one JSON document; throws std::runtime_error on malformed input.
Json parseJson(std::string_view text);

}  // namespace qwtest
