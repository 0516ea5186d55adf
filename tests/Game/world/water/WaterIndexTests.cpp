// The water's hash table and the indexes built on it: every answer matches
// a plain map through inserts, erases inside wrapped probe runs, growth and
// both kinds of clear.
#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

#include "world/water/WaterIndex.h"

namespace {

// Inclusive bounds.
struct Draw {
    explicit Draw(uint32_t seed) : engine(seed) {}
    int Range(int a, int b) { return std::uniform_int_distribution<int>(a, b)(engine); }
    std::mt19937 engine;
};

// Keys of the table's own hash are not known to the test, so collisions are
// made by a narrow key range on a small table: 64 slots hold at most 32.
TEST(WaterKeyTableTest, MatchesAMapThroughRandomOperations) {
    for (const long long range : {40LL, 500LL, 100000LL}) {
        WaterKeyTable<int> table;
        std::unordered_map<long long, int> map;
        Draw random(static_cast<uint32_t>(range));
        for (int step = 0; step < 20000; ++step) {
            const long long key = random.Range(0, static_cast<int>(range)) - range / 2;
            const int op = random.Range(0, 99);
            if (op < 50) {
                const int value = step;
                const int kept = table.Insert(key, value);
                const auto inserted = map.emplace(key, value);
                ASSERT_EQ(kept, inserted.first->second) << "range " << range << " step " << step;
            } else if (op < 90) {
                table.Erase(key);
                map.erase(key);
            } else if (op < 91) {
                table.Clear();
                map.clear();
            }
            ASSERT_EQ(table.Size(), map.size()) << "range " << range << " step " << step;
            const long long probe = random.Range(0, static_cast<int>(range)) - range / 2;
            const int* found = table.Find(probe);
            const auto expected = map.find(probe);
            ASSERT_EQ(found != nullptr, expected != map.end()) << "range " << range << " step " << step;
            if (found) {
                ASSERT_EQ(*found, expected->second);
            }
        }
        for (const auto& [key, value] : map) {
            const int* found = table.Find(key);
            ASSERT_TRUE(found) << key;
            EXPECT_EQ(*found, value);
        }
    }
}

TEST(WaterKeyTableTest, AClearAfterFewOrManyKeysForgetsEveryOne) {
    for (const int keys : {3, 5000}) {
        WaterKeyTable<int> table;
        table.Reserve(6000);
        for (int round = 0; round < 3; ++round) {
            for (int k = 0; k < keys; ++k) table.Insert(k * 7919LL + round, k);
            ASSERT_EQ(table.Size(), static_cast<size_t>(keys));
            table.Clear();
            EXPECT_EQ(table.Size(), 0u);
            for (int k = 0; k < keys; ++k) ASSERT_EQ(table.Find(k * 7919LL + round), nullptr) << keys << " keys";
        }
    }
}

TEST(WaterKeyTableTest, KeysOffTheGridAndAtTheExtremesAreKeys) {
    WaterKeyTable<int> table;
    const long long keys[] = {WaterPointKey(vec2<int>(-1, 0)), WaterPointKey(vec2<int>(0, -1)), 0,
                              WaterPointKey(vec2<int>(0x7fffffff, 0x7fffffff)), -1};
    for (int i = 0; i < 5; ++i) table.Insert(keys[i], i);
    for (int i = 0; i < 5; ++i) {
        const int* found = table.Find(keys[i]);
        ASSERT_TRUE(found) << i;
        EXPECT_EQ(*found, i);
    }
    table.Erase(0);
    EXPECT_EQ(table.Find(0), nullptr);
    EXPECT_NE(table.Find(-1), nullptr);
}

// The lists it serves are kept unique by their callers while entries are
// removed; repeats come only from plain appends (a fall's landings).
TEST(WaterListIndexTest, FindsTheFirstEntryOfAKeyAsTheListChanges) {
    std::vector<vec2<int>> list;
    WaterListIndex<vec2<int>, WaterPointKey> index;
    Draw random(7);
    auto firstOf = [&](const vec2<int>& p) {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == p) return static_cast<long>(i);
        return -1L;
    };
    for (int step = 0; step < 6000; ++step) {
        const int op = random.Range(0, 9);
        const vec2<int> p(random.Range(0, 30), random.Range(0, 30));
        if (step >= 5000) {
            list.push_back(p);
            index.Appended(list);
        } else if (op < 6 || list.empty()) {
            if (index.Find(list, WaterPointKey(p)) < 0) {
                list.push_back(p);
                index.Appended(list);
            }
        } else if (op < 9) {
            const size_t i = static_cast<size_t>(random.Range(0, static_cast<int>(list.size()) - 1));
            index.RemovingSwapped(list, i);
            list[i] = list.back();
            list.pop_back();
        } else {
            // Changed behind the index's back: it notices and builds again.
            list.erase(list.begin());
        }
        const vec2<int> probe(random.Range(0, 30), random.Range(0, 30));
        ASSERT_EQ(index.Find(list, WaterPointKey(probe)), firstOf(probe)) << "step " << step;
    }
}

TEST(WaterDryBodiesTest, HoldsTheRowJustBelowTheSubRowUntilForgotten) {
    WaterDryBodies dry;
    dry.Remember({vec2<int>(3, 9), vec2<int>(3, 8), vec2<int>(4, 9)}, 10);
    EXPECT_TRUE(dry.Holds(vec2<int>(3, 9), 10));
    EXPECT_TRUE(dry.Holds(vec2<int>(4, 9), 10));
    EXPECT_FALSE(dry.Holds(vec2<int>(3, 9), 11));
    EXPECT_FALSE(dry.Holds(vec2<int>(5, 9), 10));
    // A body remembered later below another sub-row leaves the first one's
    // answers as they were.
    dry.Remember({vec2<int>(3, 9), vec2<int>(3, 8)}, 9);
    EXPECT_TRUE(dry.Holds(vec2<int>(3, 8), 9));
    EXPECT_TRUE(dry.Holds(vec2<int>(3, 9), 10));
    dry.Forget();
    EXPECT_FALSE(dry.Holds(vec2<int>(3, 9), 10));
    EXPECT_FALSE(dry.Holds(vec2<int>(3, 8), 9));
}

}  // namespace
