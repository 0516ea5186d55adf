#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "framework/core/Random.h"

namespace {

// Seeds found offline whose first draw lies in the top of the 32-bit range.
constexpr uint32_t SEED_FIRST_DRAW_4294967279 = 14784396u;  // >= 2^32 - 128
constexpr uint32_t SEED_FIRST_DRAW_4294967082 = 62871387u;  // >= 0xFFFFFF00, < 2^32 - 128

// Taken by a dynamic initialiser while the test program starts: the global
// generator must already be seeded whatever order the files start in.
const uint32_t FIRST_DRAW_SEEN_AT_STARTUP = MT19937(GlobalRandom).Next();

class RandomTest : public ::testing::Test {
protected:
    void SetUp() override { SeedRandom(MT19937::DEFAULT_SEED); }
    void TearDown() override { SeedRandom(MT19937::DEFAULT_SEED); }

    // The first seed from 1 whose first draw, as RandomUnit turns it, passes.
    static uint32_t SeedWhereUnit(const std::function<bool(float)>& wanted) {
        for (uint32_t seed = 1;; ++seed) {
            std::mt19937 reference(seed);
            if (wanted(static_cast<float>(reference()) * (1.0f / 4294967296.0f))) return seed;
        }
    }
};

TEST_F(RandomTest, StartsFromSeed5489) {
    // A fresh generator and the global one before any reseed.
    MT19937 fresh;
    for (uint32_t expected : {3499211612u, 581869302u, 3890346734u}) EXPECT_EQ(fresh.Next(), expected);
    MT19937 copy = GlobalRandom;
    EXPECT_EQ(copy.Next(), 3499211612u);
    EXPECT_EQ(FIRST_DRAW_SEEN_AT_STARTUP, 3499211612u);
}

TEST_F(RandomTest, MatchesTheStandardTwisterForAnySeed) {
    for (uint32_t seed : {0u, 1u, 5489u, 0xFFFFFFFFu, 20240601u}) {
        SeedRandom(seed);
        std::mt19937 reference(seed);
        for (int i = 0; i < 2000; ++i) ASSERT_EQ(GlobalRandom.Next(), reference()) << seed << " #" << i;
    }
}

TEST_F(RandomTest, SingleValueRangesDrawNothing) {
    struct Case {
        std::function<int()> call;
        int expected;
        const char* what;
    };
    const Case cases[] = {
        {[] { return RandomRange(7, 7); }, 7, "RandomRange(7, 7)"},
        {[] { return RandomRange(INT_MIN, INT_MIN); }, INT_MIN, "RandomRange(min, min)"},
        {[] { return RandomBelow(1); }, 0, "RandomBelow(1)"},
        {[] { return RandomBelow(0); }, 0, "RandomBelow(0)"},
        {[] { return RandomBelow(-5); }, 0, "RandomBelow(-5)"},
    };
    for (const Case& c : cases) {
        const MT19937 before = GlobalRandom;
        EXPECT_EQ(c.call(), c.expected) << c.what;
        EXPECT_TRUE(GlobalRandom == before) << c.what << " drew";
    }
}

TEST_F(RandomTest, RangeResultsFollowTheDrawRule) {
    struct Case {
        int a;
        int b;
    };
    // Swapped bounds, negatives, ranges that do not divide 2^32.
    const Case cases[] = {{5, 2}, {2, 5}, {-3, 3}, {0, 1}, {0, 255}, {-1000, 999}, {10, 0}};
    for (const Case& c : cases) {
        SeedRandom(99);
        std::mt19937 reference(99);
        const int lo = std::min(c.a, c.b);
        const uint32_t n = static_cast<uint32_t>(std::max(c.a, c.b) - lo + 1);
        for (int i = 0; i < 500; ++i) {
            const int value = RandomRange(c.a, c.b);
            // These ranges refuse a draw only above 2^32 - (2^32 mod n), far
            // beyond 500 draws of seed 99; each result is one draw mod n.
            ASSERT_EQ(value, lo + static_cast<int>(reference() % n)) << c.a << ".." << c.b;
        }
    }
}

TEST_F(RandomTest, AlternatingRangesEachFollowTheDrawRule) {
    // Ranges taking turns, as a fill of cells draws them, with the largest
    // odd range there is.
    const uint32_t sizes[] = {3, 7, 3, 1000, 4294967295u, 6, 6, 3};
    SeedRandom(7);
    std::mt19937 reference(7);
    for (int round = 0; round < 300; ++round)
        for (const uint32_t n : sizes) {
            uint32_t r = reference();
            while (r >= 0xFFFFFFFFu - 0xFFFFFFFFu % n && 0xFFFFFFFFu % n != n - 1u) r = reference();
            const int hi = static_cast<int>(static_cast<int64_t>(INT_MIN) + static_cast<int64_t>(n) - 1);
            ASSERT_EQ(RandomRange(INT_MIN, hi), static_cast<int>(static_cast<uint32_t>(INT_MIN) + r % n))
                << "n " << n << " round " << round;
        }
}

TEST_F(RandomTest, DrawsAboveTheLastWholeMultipleAreRefused) {
    // n = 3 * 2^30: floor((2^32-1)/n) is 1, so a quarter of all draws is
    // refused and the next one taken.
    const int lo = INT_MIN;
    const int hi = (1 << 30) - 1;  // lo + n - 1
    const uint32_t n = 3u << 30;
    for (uint32_t seed : {5489u, 1u, 2u, 3u}) {
        SeedRandom(seed);
        std::mt19937 reference(seed);
        int refused = 0;
        for (int i = 0; i < 200; ++i) {
            uint32_t r = reference();
            while (r >= n) {
                r = reference();
                ++refused;
            }
            ASSERT_EQ(RandomRange(lo, hi), static_cast<int>(static_cast<uint32_t>(lo) + r)) << i;
        }
        EXPECT_GT(refused, 0);
    }
}

TEST_F(RandomTest, PowerOfTwoRangesTakeEveryDraw) {
    // The top draws lie in the last, partial-looking multiple, yet
    // (2^32-1) mod 256 = 255 accepts them.
    SeedRandom(SEED_FIRST_DRAW_4294967082);
    EXPECT_EQ(RandomRange(0, 255), static_cast<int>(4294967082u % 256));
    std::mt19937 reference(SEED_FIRST_DRAW_4294967082);
    reference();
    EXPECT_EQ(GlobalRandom.Next(), reference()) << "one draw only";
}

TEST_F(RandomTest, FullRangeIsLowPlusOneDraw) {
    SeedRandom(7);
    std::mt19937 reference(7);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(RandomRange(INT_MAX, INT_MIN),
                  static_cast<int>(0x80000000u + reference()));
}

TEST_F(RandomTest, UnitIsTheDrawTimesTwoToTheMinus32) {
    SeedRandom(SEED_FIRST_DRAW_4294967279);
    EXPECT_EQ(RandomUnit(), 1.0f);  // rounds up to 2^32
    SeedRandom(SEED_FIRST_DRAW_4294967082);
    EXPECT_LT(RandomUnit(), 1.0f);
    SeedRandom(5489);
    EXPECT_EQ(RandomUnit(), static_cast<float>(3499211612u) / 4294967296.0f);
    EXPECT_EQ(RandomUnit(), static_cast<float>(581869302u) / 4294967296.0f);
}

TEST_F(RandomTest, SignsAreMinusOneOrOne) {
    SeedRandom(3);
    std::mt19937 reference(3);
    for (int i = 0; i < 50; ++i) {
        const int expected = static_cast<int>(reference() % 2) * 2 - 1;
        ASSERT_EQ(RandomSign(), expected);
        ASSERT_EQ(RandomSign(5), 5 * (static_cast<int>(reference() % 2) * 2 - 1));
    }
}

TEST_F(RandomTest, RandomItemsAndTheirEmptyArrays) {
    std::vector<int*> empty;
    EXPECT_EQ(RandomItem(empty), empty.end());
    std::vector<std::string> noStrings;
    EXPECT_EQ(RandomItemString(noStrings), noStrings.end());
    EXPECT_EQ(RandomItemPlatform(empty), empty.end());
    EXPECT_EQ(PickRandomString(noStrings), noStrings.end());

    std::vector<std::pair<int, int>> pairs{{1, 1}, {2, 2}, {3, 3}};
    SeedRandom(11);
    std::mt19937 reference(11);
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(RandomItemPair(pairs) - pairs.begin(), static_cast<long>(reference() % 3));

    // The engine-driven pickers use the engine's generator, not ours.
    std::vector<std::string> names{"a", "b", "c", "d", "e"};
    const MT19937 before = GlobalRandom;
    Platform::rand_seed(1);
    std::vector<long> picks;
    for (int i = 0; i < 10; ++i) picks.push_back(PickRandomString(names) - names.begin());
    Platform::rand_seed(1);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(picks[i], Platform::rand_int() % 5);
    EXPECT_TRUE(GlobalRandom == before);
}

TEST_F(RandomTest, WeightedPickOfEqualWeights) {
    struct Case {
        std::function<bool(float)> unit;
        int expected;
        const char* what;
    };
    const Case cases[] = {
        {[](float u) { return u < 0.5f; }, 0, "u below 0.5"},
        {[](float u) { return u >= 0.5f && u < 1.0f; }, 1, "u in [0.5, 1)"},
    };
    for (const Case& c : cases) {
        SeedRandom(SeedWhereUnit(c.unit));
        EXPECT_EQ(PickWeightedIndex({1.0f, 1.0f}), c.expected) << c.what;
    }
    SeedRandom(SEED_FIRST_DRAW_4294967279);  // u = 1: nothing passes, first largest
    EXPECT_EQ(PickWeightedIndex({1.0f, 1.0f}), 0);
}

TEST_F(RandomTest, WeightedPickDividesByTheCountNotTheSum) {
    // [0, 1, 0, 1] scale to 0, .25, 0, .25: index 1 below .25, index 3 up to
    // .5, and the remaining half falls back to the first largest, index 1.
    const std::vector<float> weights{0.0f, 1.0f, 0.0f, 1.0f};
    struct Case {
        std::function<bool(float)> unit;
        int expected;
    };
    const Case cases[] = {
        {[](float u) { return u < 0.25f; }, 1},
        {[](float u) { return u >= 0.25f && u < 0.5f; }, 3},
        {[](float u) { return u >= 0.5f && u < 0.75f; }, 1},
        {[](float u) { return u >= 0.75f; }, 1},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SeedRandom(SeedWhereUnit(cases[i].unit));
        EXPECT_EQ(PickWeightedIndex(weights), cases[i].expected) << "case " << i;
    }
    // Sorting by weight decides the walk: the small weight comes first.
    SeedRandom(SeedWhereUnit([](float u) { return u < 0.1f; }));
    EXPECT_EQ(PickWeightedIndex({3.0f, 0.3f}), 1);  // scaled 1.5 and 0.15
    SeedRandom(SeedWhereUnit([](float u) { return u >= 0.2f && u < 0.9f; }));
    EXPECT_EQ(PickWeightedIndex({3.0f, 0.3f}), 0);
}

TEST_F(RandomTest, WeightedPickWithoutPositiveWeights) {
    EXPECT_EQ(PickWeightedIndex({}), 0);
    const MT19937 before = GlobalRandom;
    EXPECT_EQ(PickWeightedIndex({}), 0);
    EXPECT_TRUE(GlobalRandom == before) << "an empty array draws nothing";
    for (uint32_t seed : {1u, 2u, 3u}) {
        SeedRandom(seed);
        EXPECT_EQ(PickWeightedIndex({0.0f, 0.0f, 0.0f}), 0);
        // Sorted, the negative weight comes first and is the fallback.
        SeedRandom(seed);
        EXPECT_EQ(PickWeightedIndex({0.0f, -1.0f, 0.0f}), 1);
    }
}

std::vector<RandomSpan> Spans(std::initializer_list<int> sizes) {
    std::vector<RandomSpan> spans;
    int id = 100;
    for (int size : sizes) spans.push_back({id++, size, -99, -99});
    return spans;
}

TEST_F(RandomTest, SpansStayPackedRightWhenAtMostOneCellIsFree) {
    struct Case {
        int length;
        std::vector<int> sizes;
        std::vector<int> starts;
        std::vector<int> lastEnds;
    };
    const std::vector<Case> cases = {
        {5, {2, 3}, {0, 2}, {1, 4}},   // exactly full
        {6, {2, 3}, {1, 3}, {2, 5}},   // one cell free: edge 0
        {4, {2, 3}, {-1, 1}, {0, 3}},  // too long: left as packed
    };
    for (const Case& c : cases) {
        std::vector<RandomSpan> spans;
        for (int size : c.sizes) spans.push_back({7, size, -99, -99});
        const MT19937 before = GlobalRandom;
        PlaceSpansRandomly(c.length, spans);
        EXPECT_TRUE(GlobalRandom == before) << "length " << c.length;
        for (size_t i = 0; i < spans.size(); ++i) {
            EXPECT_EQ(spans[i].start, c.starts[i]) << "length " << c.length << " span " << i;
            EXPECT_EQ(spans[i].lastEnd, c.lastEnds[i]) << "length " << c.length << " span " << i;
            EXPECT_EQ(spans[i].id, 7);
        }
    }
}

TEST_F(RandomTest, SpansGetRandomGapsInsideTheirLimits) {
    std::set<int> firstStarts;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        SeedRandom(seed);
        std::vector<RandomSpan> spans = Spans({2, 1, 3});
        PlaceSpansRandomly(10, spans);
        // Right-packed ends: 9, 6, 5.
        EXPECT_EQ(spans[0].lastEnd, 5);
        EXPECT_EQ(spans[1].lastEnd, 6);
        EXPECT_EQ(spans[2].lastEnd, 9);
        int pos = 0;
        for (const RandomSpan& span : spans) {
            ASSERT_GE(span.start, pos) << "overlap, seed " << seed;
            ASSERT_LE(span.start + span.size - 1, span.lastEnd) << "seed " << seed;
            pos = span.start + span.size;
        }
        ASSERT_LE(pos, 10);
        firstStarts.insert(spans[0].start);
    }
    // The first span may start anywhere from 0 to its packed start 4.
    EXPECT_EQ(firstStarts, (std::set<int>{0, 1, 2, 3, 4}));

    // Each gap is one uniform draw over the starts still possible.
    SeedRandom(42);
    std::mt19937 reference(42);
    std::vector<RandomSpan> spans = Spans({2, 1, 3});
    PlaceSpansRandomly(10, spans);
    const int first = static_cast<int>(reference() % 5);
    const int secondChoices = 6 - 1 - (first + 2) + 2;
    const int second = first + 2 + static_cast<int>(reference() % static_cast<uint32_t>(secondChoices));
    EXPECT_EQ(spans[0].start, first);
    EXPECT_EQ(spans[1].start, second);
}

}  // namespace
