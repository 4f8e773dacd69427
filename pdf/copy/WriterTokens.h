// Small token helpers shared by the page writer's files (private to pdf/copy).
#pragma once

#include "pdf/reader/PDFObj.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qw::writertokens {

// "N 0 R": every object of a copy has generation 0.
inline std::string refText(std::int64_t number)
{
    return std::to_string(number) + " 0 R";
}

// A literal or hexadecimal string token.
inline bool isStringToken(const PDFObj& value)
{
    if (!value.isRaw())
        return false;
    const std::string_view t = value.token();
    return t.size() >= 2 && (t.front() == '(' || t.front() == '<');
}

}  // namespace qw::writertokens
