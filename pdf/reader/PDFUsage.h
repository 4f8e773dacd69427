// Which resource names a content stream uses, by category: the lenient scan that lets the copier
// leave unused resources out of a copied page.
#pragma once

#include "pdf/reader/PDFBytes.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace qw {

// A value owned by its caller; the scan touches nothing else. The vocabularies are built once,
// safely when several threads arrive together.
struct PDFUsage {
    // More name operands than this before one operator: the scan gives up on the stream.
    static constexpr std::size_t kMaxNames = 256;
    // Longer name tokens are skipped by the fallback: no resource name is that long.
    static constexpr std::size_t kMaxNameLength = 127;

    std::map<std::string, std::set<std::string>> names;  // category -> names used
    std::set<std::string> any;  // names used in every category

    // Font, XObject, ExtGState, ColorSpace, Pattern, Shading, Properties.
    static const std::vector<std::string>& categories();
    // DefaultGray, DefaultRGB, DefaultCMYK: in use without an operator naming them.
    static const std::set<std::string>& defaultSpaces();
    // Colour-space family names, which name no resource.
    static const std::set<std::string>& spaceFamilies();

    void add(const std::string& category, const std::string& name);

    // Records the names one decoded content stream's operators use. True when the whole stream
    // was read without doubt; false when something was skipped or unreadable (names recorded
    // before stay). Never throws.
    bool scan(const PDFBytes& bytes);

    // The fallback after a false scan: every name token of the bytes (strings and comments
    // included), up to kMaxNameLength bytes long, goes into `any`.
    void scanNames(const PDFBytes& bytes);

    // Whether a name counts as used in a category: in its set or in `any`.
    bool uses(const std::string& category, const std::string& name) const;

    friend bool operator==(const PDFUsage&, const PDFUsage&) = default;
};

}  // namespace qw
