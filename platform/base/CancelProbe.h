// How a caller asks a running job to stop: the job calls the probe now and then and, once it
// answers true, throws qw::Cancelled (or its own layer's error for it). The caller makes the probe
// safe to call from the job's threads; an empty probe never cancels.
#pragma once

#include <functional>

namespace qw {

using CancelProbe = std::function<bool()>;

}  // namespace qw
