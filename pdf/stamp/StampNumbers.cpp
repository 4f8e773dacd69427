/*
 * Hands out object numbers that collide with nothing a PDF lists or refers to. of() gathers the
 * trailer's size, the listed numbers and the references, and take() then draws from that record. A
 * number only referred to moves m_above but not m_size, so a dangling reference doesn't raise
 * /Size. Marking belongs before the first take(), which can't foresee numbers marked later.
 */
#include "pdf/stamp/StampNumbers.h"

#include "pdf/stamp/ExactStampError.h"

#include <algorithm>
#include <limits>

namespace qw {

namespace {

// num + 1, kept from overflowing.
std::int64_t past(std::int64_t num)
{
    return num < std::numeric_limits<std::int64_t>::max() ? num + 1 : num;
}

}  // namespace

StampNumbers::StampNumbers(std::int64_t largest)
    : m_largest(std::max<std::int64_t>(largest, 0))
    , m_taken(std::size_t(m_largest) + 1, false)
{
    m_taken[0] = true;  // the head of the free list, never an object
}

StampNumbers StampNumbers::of(PDFSource& source, std::int64_t largest)
{
    StampNumbers numbers(largest);
    if (const auto size = source.resolve(source.trailer.lookup("Size")))
        numbers.sizeAtLeast(size->integer().value_or(0));
    for (const auto& entry : source.places)
        numbers.define(entry.first);
    source.eachReference([&](std::int64_t, std::int64_t num) { numbers.refer(num); });
    return numbers;
}

void StampNumbers::mark(std::int64_t num)
{
    if (num < 0)
        return;
    m_above = std::max(m_above, past(num));
    if (num <= m_largest)
        m_taken[std::size_t(num)] = true;
}

void StampNumbers::define(std::int64_t num)
{
    mark(num);
    m_size = std::max(m_size, past(num));
}

void StampNumbers::refer(std::int64_t num)
{
    mark(num);
}

void StampNumbers::sizeAtLeast(std::int64_t size)
{
    m_above = std::max(m_above, size);
    m_size = std::max(m_size, size);
}

std::int64_t StampNumbers::take()
{
    std::int64_t num = m_above;
    // With a largest of 10 and 11 marked, m_above is 12, so the search goes up from m_lowest. It
    // never restarts, because no number is ever released.
    if (num > m_largest) {
        while (m_lowest <= m_largest && m_taken[std::size_t(m_lowest)])
            ++m_lowest;
        if (m_lowest > m_largest)
            throw ExactStampError::damaged("no object number left for the stamp");
        num = m_lowest;
    }
    mark(num);
    m_size = std::max(m_size, num + 1);
    return num;
}

}  // namespace qw
