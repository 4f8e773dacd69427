// The object numbers a stamp's update gives the objects it adds.
#pragma once

#include "pdf/reader/PDFSource.h"

#include <cstdint>
#include <vector>

namespace qw {

// A number the source defines (lists in any table, free entries included) or refers to is never
// handed out: a reference to it would come to name a new object. Nor is one above what readers
// accept: they drop such objects, and the stamp with them.
class StampNumbers {
public:
    // The largest object number the common PDF readers accept.
    static constexpr std::int64_t kLargest = 8'388'607;

    explicit StampNumbers(std::int64_t largest = kLargest);
    // The numbers `source` defines and refers to, and its trailer's /Size. Reads every listed
    // object (PDFSource::eachReference); throws PDFError.
    static StampNumbers of(PDFSource& source, std::int64_t largest = kLargest);

    // A number the file lists: never handed out, and the update's /Size stays above it.
    void define(std::int64_t num);
    // A number a reference names: never handed out.
    void refer(std::int64_t num);
    // The source trailer's /Size: new numbers begin there at the lowest.
    void sizeAtLeast(std::int64_t size);

    // The next new number: above every number defined, referred to or handed out while that
    // stays within the largest, then the lowest number nothing takes. Throws
    // ExactStampError::damaged when none is left.
    std::int64_t take();
    // The update's /Size: above every number defined and handed out, and at least the source's.
    std::int64_t size() const { return m_size; }

private:
    void mark(std::int64_t num);

    std::int64_t m_largest;
    std::vector<bool> m_taken;  // by number, 0 to m_largest
    std::int64_t m_above = 1;  // above every number taken so far
    std::int64_t m_size = 1;
    std::int64_t m_lowest = 1;  // no untaken number lies below it
};

}  // namespace qw
