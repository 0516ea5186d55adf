/*
 * Exercises the search's open list and its node index directly, with no world or agent. The first
 * test keeps two lists of matching points, one for each setting of the static
 * PathOpenList::literal, applies the same random change to both and compares them after each step.
 * The switch is shared by both lists, so it is flipped before a change or a Best call on either.
 * The second test follows integer keys through growth, overwriting and clearing, where -1 is the
 * answer for an absent key.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "creatures/PathContainer.h"
#include "creatures/PathLists.h"

namespace {

// The indexed open list must answer as the plain one does: the same entries
// in the same order, the same first smallest f, under any mix of changes.
TEST(PathOpenList, IndexAnswersAsTheScanningList) {
    // The fixed seed gives the same sequence in every run, so a failing round and step can be
    // repeated.
    std::mt19937 random(7);
    const bool saved = PathOpenList::literal;
    for (int round = 0; round < 20; ++round) {
        // Points with the same i are twins: equal x, and f always written to both, so entries can
        // be compared by x. Declared before the lists, they outlive them.
        std::vector<std::unique_ptr<PathPoint>> a, b;
        for (int i = 0; i < 60; ++i) {
            a.emplace_back(new PathPoint(i, 0));
            b.emplace_back(new PathPoint(i, 0));
        }
        PathOpenList indexed, plain;
        for (int step = 0; step < 400; ++step) {
            const int i = static_cast<int>(random() % a.size());
            const int f = static_cast<int>(random() % 12);  // many ties
            // 0 removes, 1 changes f, 3 takes out the best; a 0 or 1 that hits an absent point
            // pushes it instead, and 2 does nothing to a listed one.
            const int action = static_cast<int>(random() % 4);
            PathOpenList::literal = false;
            const bool inA = indexed.Contains(a[i].get());
            PathOpenList::literal = true;
            ASSERT_EQ(plain.Contains(b[i].get()), inA);
            if (action == 0 && inA) {
                PathOpenList::literal = false;
                indexed.Remove(a[i].get());
                PathOpenList::literal = true;
                plain.Remove(b[i].get());
            } else if (action == 1 && inA) {
                a[i]->f = b[i]->f = f;
                PathOpenList::literal = false;
                indexed.Update(a[i].get());
                PathOpenList::literal = true;
                plain.Update(b[i].get());
            } else if (action == 3 && !indexed.Empty()) {
                PathOpenList::literal = false;
                PathPoint* best = indexed.Best();
                indexed.Remove(best);
                PathOpenList::literal = true;
                PathPoint* plainBest = plain.Best();
                ASSERT_EQ(plainBest->x, best->x);
                plain.Remove(plainBest);
            } else if (!inA) {
                a[i]->f = b[i]->f = f;
                PathOpenList::literal = false;
                indexed.Push(a[i].get());
                PathOpenList::literal = true;
                plain.Push(b[i].get());
            }
            ASSERT_EQ(indexed.Size(), plain.Size());
            for (size_t k = 0; k < indexed.Size(); ++k) ASSERT_EQ(indexed.Entries()[k]->x, plain.Entries()[k]->x);
            PathOpenList::literal = false;
            PathPoint* best = indexed.Best();
            PathOpenList::literal = true;
            PathPoint* plainBest = plain.Best();
            // The x values run from 0 to 59, so -1 can only mean an empty list.
            ASSERT_EQ(best ? best->x : -1, plainBest ? plainBest->x : -1);
        }
    }
    PathOpenList::literal = saved;
}

TEST(PathNodeIndex, FindsWhatWasInsertedUntilCleared) {
    PathNodeIndex index;
    EXPECT_EQ(index.Find(5), -1);
    for (int key = 0; key < 3000; ++key) index.Insert(key * 501, key);  // grows several times
    for (int key = 0; key < 3000; ++key) ASSERT_EQ(index.Find(key * 501), key);
    EXPECT_EQ(index.Find(7), -1);
    // Insert overwrites: key 501 held 1 from the loop and now gives 99.
    index.Insert(501, 99);
    EXPECT_EQ(index.Find(501), 99);
    index.Clear();
    EXPECT_EQ(index.Find(501), -1);
    index.Insert(501, 3);
    EXPECT_EQ(index.Find(501), 3);
    EXPECT_EQ(index.Find(0), -1);
    // A key already there keeps its slot; a new one takes the given one.
    EXPECT_EQ(index.FindOrInsert(501, 8), 3);
    EXPECT_EQ(index.FindOrInsert(1002, 8), -1);
    EXPECT_EQ(index.Find(1002), 8);
    // These keys start at 2000000, above the largest earlier one (2999 * 501 = 1502499), so each
    // must be reported as new.
    for (int key = 0; key < 3000; ++key) ASSERT_EQ(index.FindOrInsert(key * 7 + 2000000, key), -1);
    for (int key = 0; key < 3000; ++key) ASSERT_EQ(index.Find(key * 7 + 2000000), key);
}

}  // namespace
