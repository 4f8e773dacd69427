// A fault the stamp writer can be told to put into the file it writes.
#pragma once

#include <string>

namespace qw {

// Each fault makes a file that one of the stamper's checks must refuse; tests use them to show
// that every check can fail.
struct StampFault {
    enum class Kind {
        sourceByte,  // flips the lowest bit of the source byte at `offset`
        dropPageKey,  // leaves `key` out of every rewritten page object
        rewrite,  // writes object `offset` again with `from` replaced by `to`
        extraContent,
        dropContent,
        dropResource,
        dropXObject,
        wrongMatrix,
        unbalanced,
    };
    Kind kind = Kind::sourceByte;
    long long offset = 0;
    std::string key;
    std::string from;
    std::string to;

    friend bool operator==(const StampFault&, const StampFault&) = default;
};

}  // namespace qw
