/*
 * Checks how object numbers are handed out for a stamp's new objects. Each case first reports the
 * source's /Size, its defined numbers and its referenced numbers, then takes four numbers and
 * reads the resulting /Size. Numbers come from above all those in use until the largest allowed
 * one, then from the lowest gaps, and taking fails once none is left.
 */
#include "pdf/stamp/ExactStampError.h"
#include "pdf/stamp/StampNumbers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qw;

TEST(StampNumbers, AboveEverythingTakenThenBelowItWithinTheLargest)
{
    // With the largest number lowered to 10; numbers 0 and those listed below are taken.
    struct Case {
        const char* name;
        std::int64_t size;  // the source's /Size
        std::vector<std::int64_t> defined;
        std::vector<std::int64_t> referred;
        std::vector<std::int64_t> taken;  // what four takes give; -1 once none is left
        std::int64_t updateSize;  // the update's /Size after them
    };
    // With 8 referred to, taking starts at 9 and 10, then drops to the gaps 4 and 5; the highest
    // number used is 10, so /Size becomes 11. A reference alone doesn't raise /Size: with 10
    // referred to and 4 to 7 taken, it is 8.
    const Case cases[] = {
        { "above the /Size", 4, { 1, 2, 3 }, {}, { 4, 5, 6, 7 }, 8 },
        { "above a dangling reference", 4, { 1, 2, 3 }, { 5 }, { 6, 7, 8, 9 }, 10 },
        { "the largest itself, then the lowest untaken", 4, { 1, 2, 3 }, { 8 }, { 9, 10, 4, 5 }, 11 },
        { "a reference to the largest", 4, { 1, 2, 3 }, { 10 }, { 4, 5, 6, 7 }, 8 },
        { "around numbers listed and referred to", 4, { 1, 3 }, { 2, 5, 10 }, { 4, 6, 7, 8 }, 9 },
        { "a /Size past the largest stays", 50, { 1 }, {}, { 2, 3, 4, 5 }, 50 },
        { "a number listed past the largest", 4, { 1, 2, 3, 60 }, {}, { 4, 5, 6, 7 }, 61 },
        { "room for two", 4, { 1, 2, 3, 5, 6, 7, 9 }, { 10 }, { 4, 8, -1, -1 }, 10 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StampNumbers numbers(10);
        numbers.sizeAtLeast(c.size);
        for (const auto num : c.defined)
            numbers.define(num);
        for (const auto num : c.referred)
            numbers.refer(num);
        std::vector<std::int64_t> taken;
        for (int k = 0; k < 4; ++k) {
            try {
                taken.push_back(numbers.take());
            } catch (const ExactStampError& e) {
                EXPECT_EQ(std::string(e.what()), "damaged: no object number left for the stamp");
                // The loop goes on after a failure, so "room for two" also shows that a second
                // attempt fails the same way.
                taken.push_back(-1);
            }
        }
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(numbers.size(), c.updateSize);
    }
}
