/*
 * Drives a probe that answers whether a language set has loadable model data, checking how long
 * each kind of look is remembered. The scripted tests feed it prepared looks and move its clock by
 * hand, so no test waits, and the number of looks made tells a kept answer from a fresh one. The
 * last test asks the real data instead, so it depends on what is installed.
 */
#include "recognition/ModelCache.h"

#include <gtest/gtest.h>

using namespace qw;

using namespace qw::ModelCache;
using namespace std::chrono_literals;

namespace {

// A probe over a scripted look and a hand-moved clock.
struct Scripted {
    std::vector<Look> answers;  // one per look; the last repeats
    int looks = 0;
    std::chrono::steady_clock::time_point now {};
    // Both lambdas hold this object's address, so a Scripted must stay where it was built and not
    // be copied or moved.
    OwnCopy probe { [this](const std::optional<QStringList>&) {
                       // Needs at least one answer; past the end the index stays on the last.
                       const Look a = answers[std::min<std::size_t>(looks, answers.size() - 1)];
                       ++looks;
                       return a;
                   },
        [this] { return now; } };
};

const QStringList kPage { "en-US", "es-ES" };

}  // namespace

TEST(ModelCache, NoFolderLooksAgainAtOnce)
{
    Scripted s { { Look::noFolder, Look::loadable } };
    EXPECT_FALSE(s.probe.answer(kPage));
    EXPECT_TRUE(s.probe.answer(kPage));
    EXPECT_EQ(s.looks, 2);
}

TEST(ModelCache, MissingDataIsLookedForEveryThirtySeconds)
{
    Scripted s { { Look::noData, Look::noData, Look::loadable } };
    EXPECT_FALSE(s.probe.answer(kPage));
    s.now += 10s;
    EXPECT_FALSE(s.probe.answer(kPage));
    s.now += 20s;  // exactly 30 s after the look: still too soon
    EXPECT_FALSE(s.probe.answer(kPage));
    EXPECT_EQ(s.looks, 1);
    s.now += 1s;
    EXPECT_FALSE(s.probe.answer(kPage));
    EXPECT_EQ(s.looks, 2);
    // The wait counts from the latest look, so the looks fall at 0, 31 and 62 s.
    s.now += 31s;
    EXPECT_TRUE(s.probe.answer(kPage));
    EXPECT_EQ(s.looks, 3);
}

TEST(ModelCache, AnAnswerLasts)
{
    for (Look last : { Look::loadable, Look::unloadable }) {
        // For unloadable a second look would also give false, so only the count below shows that
        // none was made.
        Scripted s { { last, Look::noData } };
        const bool expected = last == Look::loadable;
        EXPECT_EQ(s.probe.answer(kPage), expected);
        s.now += 3600s;
        EXPECT_EQ(s.probe.answer(kPage), expected);
        EXPECT_EQ(s.looks, 1);
    }
}

TEST(ModelCache, EachLanguageSetHasItsOwnAnswer)
{
    Scripted s { { Look::loadable, Look::unloadable } };
    EXPECT_TRUE(s.probe.answer(kPage));
    EXPECT_TRUE(s.probe.answer(QStringList { "en", "es" }));  // the same languages
    EXPECT_FALSE(s.probe.answer(QStringList { "en-US" }));
    EXPECT_EQ(s.looks, 2);
}

TEST(ModelCache, RealData)
{
    EXPECT_EQ(look(kPage), Look::loadable);
    EXPECT_EQ(look(QStringList { "fr-FR" }), Look::noData);
    EXPECT_TRUE(hasOwnCopy(kPage));
    EXPECT_FALSE(hasOwnCopy(QStringList { "fr-FR" }));
}
