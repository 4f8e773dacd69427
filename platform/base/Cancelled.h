// The one error of a job stopped by its caller's cancel probe (a read, a copy, an export). Not a
// failure: callers that report errors to the user say nothing for it.
#pragma once

#include <exception>

namespace qw {

class Cancelled : public std::exception {
public:
    const char* what() const noexcept override;
};

}  // namespace qw
