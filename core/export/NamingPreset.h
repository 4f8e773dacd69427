// A named naming choice. Seven are built in; the application offers them in list order and
// looks one up by its id.
#pragma once

#include "core/export/NamingOptions.h"

#include <QHashFunctions>
#include <QString>

#include <vector>

namespace qw {

struct NamingPreset {
    QString id;  // identifier and identity in lists
    NamingOptions options;

    friend bool operator==(const NamingPreset&, const NamingPreset&) = default;

    // The seven built-in presets, made once per process (thread-safe) and never changed.
    static const std::vector<NamingPreset>& builtIn();
};

size_t qHash(const NamingPreset& preset, size_t seed = 0) noexcept;

}  // namespace qw
