/*
 * Checks the engine's containers and small core helpers against exact expected contents, counts
 * and byte strings. The array tests share a reference-counted item that counts its own
 * destructions, so a lost or doubled reference shows up as a wrong count. The keyed tables are
 * checked through their public index and values as well as through lookups, and the object list
 * through its state before, during and after the objects' lives. Identifier tests reseed the
 * global generator and replay the same draws on a standard Mersenne Twister, and the file tests
 * run with a recording engine installed in place of the current one.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "RecordingEngine.h"
#include "framework/core/BaseIdentifierItem.h"
#include "framework/core/CacheContainer.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/KeyedTables.h"
#include "framework/core/Random.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/engFile.h"
#include "framework/core/iqArray.h"

namespace {

// Adds one to an outside counter on destruction. The counter must outlive every reference to the
// item, which is why the tests declare it before the arrays; null turns counting off.
struct Item : ReferenceCount {
    explicit Item(char name_, int* deaths_ = nullptr) : name(name_), deaths(deaths_) {}
    ~Item() override {
        if (deaths) ++*deaths;
    }
    char name;
    int* deaths;
};

// Writes one letter per slot in array order, so a single string comparison checks both content and
// order. An empty reference shows as '-'.
std::string Names(const std::vector<Ref<Item>>& items) {
    std::string out;
    for (const Ref<Item>& item : items) out += item.IsValid() ? item->name : '-';
    return out;
}

TEST(iqArray, RemoveRefSwapByIndex) {
    struct Case {
        int index;
        const char* after;
    };
    // Out-of-range indices, on both sides, must leave the array alone. With index 0 the last item
    // C moves into the gap, giving "CB"; index 2 is the last item itself, so nothing has to move.
    const Case cases[] = {{-1, "ABC"}, {3, "ABC"}, {100, "ABC"}, {0, "CB"}, {1, "AC"}, {2, "AB"}};
    for (const Case& c : cases) {
        int deaths = 0;
        iqArray<Ref<Item>> items;
        for (char name : {'A', 'B', 'C'}) items.push_back(Ref<Item>(new Item(name, &deaths)));
        RemoveRefSwap(items, c.index);
        EXPECT_EQ(Names(items), c.after) << "index " << c.index;
        // Exactly the removed one is released; the moved one keeps its count.
        EXPECT_EQ(deaths, 3 - static_cast<int>(items.size())) << "index " << c.index;
        // A count of 2 here would mean the swap left an extra reference behind, and the item would
        // never be freed.
        for (const Ref<Item>& item : items) EXPECT_EQ(item->GetReferenceCount(), 1);
    }
}

TEST(iqArray, RemoveSwapOfARefReleasesOnlyTheRemovedOne) {
    int deaths = 0;
    iqArray<Ref<Item>> items;
    for (char name : {'A', 'B', 'C', 'D'}) items.push_back(Ref<Item>(new Item(name, &deaths)));
    // This second reference raises B's count to 2, so B survives its removal from the array and
    // can be searched for again afterwards.
    const Ref<Item> b = items[1];
    EXPECT_TRUE(items.RemoveSwap(b));
    EXPECT_EQ(Names(items), "ADC");
    EXPECT_EQ(b->GetReferenceCount(), 1);  // only the test's copy is left
    EXPECT_EQ(deaths, 0);
    EXPECT_FALSE(items.RemoveSwap(b));
    // Nothing else holds C, so removing it destroys it and deaths becomes 1, while B is still kept
    // alive by the local reference.
    EXPECT_TRUE(items.RemoveSwap(items.back()));  // the last one: nothing to move
    EXPECT_EQ(Names(items), "AD");
    EXPECT_EQ(deaths, 1);
}

TEST(iqArray, PointerOperations) {
    int a = 0, b = 0, c = 0, d = 0;
    iqArray<int*> array{&a, &b, &c};
    // AddUnique answers the new position, or -1 when the pointer is already there, so the index of
    // the existing entry is not returned.
    EXPECT_EQ(array.AddUnique(&b), -1);
    EXPECT_EQ(array.Size(), 3);
    EXPECT_EQ(array.AddUnique(&d), 3);
    EXPECT_EQ(array.IndexOf(&c), 2);
    EXPECT_EQ(IndexOfPtr(array, &d), 3);
    EXPECT_EQ(IndexOfPtr(array, static_cast<int*>(nullptr)), -1);

    EXPECT_TRUE(array.Remove(&a));  // keeps order
    EXPECT_EQ(array, (std::vector<int*>{&b, &c, &d}));
    EXPECT_FALSE(array.Remove(&a));

    // From {b, c, d} the last pointer d takes b's place, giving {d, c}; the order-keeping Remove
    // above would have left {c, d}.
    EXPECT_TRUE(RemovePtrSwap(array, &b));  // last fills the gap
    EXPECT_EQ(array, (std::vector<int*>{&d, &c}));
    EXPECT_FALSE(RemovePtrSwap(array, &b));
    EXPECT_EQ(PushBackIndex(array, &a), 2);

    iqArray<int*> other{&b};
    array.Append(other);
    // Source and target are the same array here, so the append must copy the four original
    // elements and not chase its own growing end.
    array.Append(array);  // appending itself doubles it
    EXPECT_EQ(array, (std::vector<int*>{&d, &c, &a, &b, &d, &c, &a, &b}));
    EXPECT_TRUE(array.IsValidIndex(7));
    EXPECT_FALSE(array.IsValidIndex(8));
    EXPECT_FALSE(array.IsValidIndex(-1));
}

TEST(iqArray, AppendRefsTakesACountEach) {
    int deaths = 0;
    iqArray<Ref<Item>> source;
    source.push_back(Ref<Item>(new Item('A', &deaths)));
    iqArray<Ref<Item>> target;
    target.AppendRefs(source);
    EXPECT_EQ(source[0]->GetReferenceCount(), 2);
    // Clearing the source drops A's count from 2 to 1. Had the append copied the pointer without
    // counting it, A would die here and the target would dangle.
    source.clear();
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(Names(target), "A");
}

TEST(iqArray, PairAndIntOperations) {
    using Cell = std::pair<int, int>;
    std::vector<Cell> cells{{1, 2}, {3, 4}};
    EXPECT_EQ(AddUniquePair(cells, Cell{1, 2}), -1);
    EXPECT_EQ(AddUniquePair(cells, Cell{2, 1}), 2);  // both halves must match
    EXPECT_EQ(IndexOf(cells, Cell{3, 4}), 1);
    EXPECT_EQ(IndexOf(cells, Cell{3, 5}), -1);
    // Removal keeps the order of the remaining pairs: {3, 4} moves down to the front and {2, 1}
    // follows it.
    EXPECT_TRUE(RemovePair(cells, Cell{1, 2}));
    EXPECT_EQ(cells, (std::vector<Cell>{{3, 4}, {2, 1}}));
    EXPECT_FALSE(RemovePair(cells, Cell{1, 2}));
    AppendPairs(cells, cells);
    EXPECT_EQ(cells.size(), 4u);

    const std::vector<int> ints{5, 7, 5};
    // The value 5 occurs at positions 0 and 2; the first match wins.
    EXPECT_EQ(IndexOf(ints, 5), 0);
    EXPECT_EQ(IndexOf(ints, 6), -1);
    const std::vector<std::string> strings{"a"};
    EXPECT_TRUE(IsValidIndex(strings, 0));
    EXPECT_FALSE(IsValidIndex(strings, 1));
}

TEST(KeyedTables, GetFindsOrAdds) {
    KeyedStrings table;
    // Get returns a reference into the table, so assigning through it fills the element. A missing
    // key first gets an empty string.
    std::string& door = table.Get("door");
    EXPECT_EQ(door, "");
    door = "wooden";
    EXPECT_EQ(table.Get("DOOR"), "wooden");  // same hash, same element
    EXPECT_EQ(table.values.size(), 1u);
    table.Get("window") = "glass";
    EXPECT_EQ(table.index.at(HashStringBase<32>("window")), 1);
    // Texts sharing a hash share an element.
    table.Get("azbcaz") = "first";
    EXPECT_EQ(table.Get("zkaahj"), "first");
    // Door, window and one element for the two colliding texts make three.
    EXPECT_EQ(table.values.size(), 3u);
}

TEST(KeyedTables, AStoredPositionOutsideTheValuesAddsAnew) {
    KeyedStrings table;
    // Plants index entries with no value behind them: 5 lies past the end of the empty values, and
    // -1 lies before the start. Get must check the stored position before using it.
    table.index[HashStringBase<32>("stale")] = 5;
    table.index[HashStringBase<32>("unset")] = -1;
    table.Get("stale") = "s";
    table.Get("unset") = "u";
    EXPECT_EQ(table.values, (std::vector<std::string>{"s", "u"}));
    // The bad positions were overwritten with those of the newly added values, so the next lookup
    // finds them directly.
    EXPECT_EQ(table.index.at(HashStringBase<32>("stale")), 0);
    EXPECT_EQ(table.index.at(HashStringBase<32>("unset")), 1);
}

TEST(KeyedTables, FindReadsWithoutAdding) {
    KeyedStrings table;
    table.Get("door") = "wooden";
    table.index[HashStringBase<32>("stale")] = 5;
    table.index[HashStringBase<32>("unset")] = -1;
    // Going through a const reference shows that Find can be used on a table the caller may not
    // change.
    const KeyedStrings& shared = table;
    ASSERT_NE(shared.Find("DOOR"), nullptr);
    EXPECT_EQ(*shared.Find("DOOR"), "wooden");
    for (const char* key : {"window", "stale", "unset"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(shared.Find(key), nullptr);
    }
    EXPECT_EQ(table.values, std::vector<std::string>{"wooden"});
    // The three keys are door and the two planted ones; window was asked for but not inserted.
    EXPECT_EQ(table.index.size(), 3u);  // no key was added by asking
}

TEST(KeyedTables, PointerSlots) {
    KeyedPointers<int> table;
    int value = 3;
    // A missing key gives a null slot that is already stored, so the assignment below fills that
    // slot and the size stays 1.
    EXPECT_EQ(table.Get("goblin"), nullptr);
    table.Get("goblin") = &value;
    EXPECT_EQ(table.Get("Goblin"), &value);
    EXPECT_EQ(table.values.size(), 1u);
}

// Passing itself as the template argument gives the type its own list of live objects. FindAtCell
// relies on the IsAtCell override to recognise a match.
struct Elevator : CacheContainer<Elevator> {
    explicit Elevator(vec2<int> cell_) : cell(cell_) {}
    bool IsAtCell(const vec2<int>& c) override { return c == cell; }
    vec2<int> cell;
};

TEST(CacheContainer, ListsLiveObjectsAndFindsThemByCell) {
    using Listed = std::vector<CacheContainer<Elevator>*>;
    // The list is shared by the whole process, so an object left over from elsewhere would upset
    // the exact comparisons below.
    ASSERT_TRUE(Elevator::GetCacheList().empty());
    {
        Elevator a({1, 1});
        auto* b = new Elevator({2, 2});
        Elevator c({3, 3});
        EXPECT_EQ(Elevator::GetCacheList(), (Listed{&a, b, &c}));
        EXPECT_EQ(Elevator::FindAtCell({2, 2}), b);
        EXPECT_EQ(Elevator::FindAtCell({4, 4}), nullptr);
        EXPECT_TRUE(a.IsCacheEnabled());

        delete b;  // the last one fills the gap
        EXPECT_EQ(Elevator::GetCacheList(), (Listed{&a, &c}));
        EXPECT_EQ(Elevator::FindAtCell({2, 2}), nullptr);

        Elevator copy = a;  // a copy is another live object
        EXPECT_EQ(Elevator::GetCacheList().size(), 3u);
        EXPECT_EQ(Elevator::GetCacheList().back(), static_cast<CacheContainer<Elevator>*>(&copy));
    }
    EXPECT_TRUE(Elevator::GetCacheList().empty());
}

// The id a generator gives from 32 draws of one byte each, hashed from 5381.
uint32_t ExpectedId(std::mt19937& reference) {
    uint32_t hash = 5381;
    bool ended = false;
    for (int i = 0; i < 32; ++i) {
        const uint32_t byte = reference() % 256;  // 256 divides 2^32: no draw is refused
        if (byte == 0) ended = true;
        // Goes on drawing after the zero byte without hashing, so the reference generator stays in
        // step with the real one, which uses 32 draws per id.
        if (ended) continue;
        // Bytes from 0x80 up are widened as signed characters to 16 bits, so 0x80 is hashed as
        // 0xFF80.
        uint32_t value = byte >= 0x80 ? 0xFF00u | byte : byte;
        if (value >= 'A' && value <= 'Z') value += 'a' - 'A';
        // Unsigned arithmetic wraps modulo 2^32. A text holding just 'A' is folded to 97 and gives
        // 5381 * 33 + 97 = 177670.
        hash = hash * 33u + value;
    }
    return hash;
}

TEST(BaseIdentifierItem, GeneratedIdsFollowTheGlobalGenerator) {
    for (uint32_t seed : {5489u, 1u, 77u, 123456u}) {
        SeedRandom(seed);
        std::mt19937 reference(seed);
        const uint32_t first = BaseIdentifierItem::GenerateId();
        EXPECT_EQ(first, ExpectedId(reference)) << seed;
        BaseIdentifierItem fresh;  // draws the next 32 bytes
        EXPECT_EQ(fresh.id, ExpectedId(reference)) << seed;
        EXPECT_NE(first, fresh.id);
        // Both generators have made 64 draws by now; equal next values show that neither id took
        // more or fewer than its share.
        EXPECT_EQ(GlobalRandom.Next(), reference()) << "exactly 32 draws per id";
    }
}

TEST(BaseIdentifierItem, AZeroFirstByteGivesTheBareSeed) {
    // Searches for a seed whose first draw has a zero low byte. The text then ends before its
    // first character, and the hash keeps its starting value.
    uint32_t seed = 1;
    while (std::mt19937(seed)() % 256 != 0) ++seed;
    SeedRandom(seed);
    EXPECT_EQ(BaseIdentifierItem::GenerateId(), 5381u);
}

// Installs the recording engine for the length of one test and puts the former one back before the
// member engine is destroyed, so no later test sees a dangling pointer.
class IdentifierFileTest : public ::testing::Test {
protected:
    void SetUp() override { previous_ = SetEngineInterface(&engine_); }
    void TearDown() override { SetEngineInterface(previous_); }
    testsupport::RecordingEngine engine_;
    IEngine* previous_ = nullptr;
};

TEST_F(IdentifierFileTest, WritesFourLittleEndianBytesAndReadsThemBack) {
    {
        // The inner scope destroys the writing stream before the content is inspected and the file
        // is opened again for reading.
        engFile out(L"id.bin", engFile::MODE_WRITE);
        ASSERT_TRUE(out.IsOpen());
        BaseIdentifierItem item(0x12345678u);
        EXPECT_TRUE(item.WriteIdentifier(out));
    }
    EXPECT_EQ(engine_.FileContent(L"id.bin").value_or(""), std::string("\x78\x56\x34\x12", 4));

    engFile in(L"id.bin", engFile::MODE_READ);
    ASSERT_TRUE(in.IsOpen());
    // Starts from a different id, so the match below can come only from the file.
    BaseIdentifierItem loaded(7u);
    EXPECT_TRUE(loaded.ReadIdentifier(in));
    EXPECT_EQ(loaded.id, 0x12345678u);
    EXPECT_FALSE(loaded.ReadIdentifier(in));  // nothing left
}

TEST_F(IdentifierFileTest, StreamsThatCannotServeReportFailure) {
    // Two bytes are half of the four an identifier needs. The explicit length keeps the content
    // independent of any terminator.
    engine_.PutFile(L"short.bin", std::string("\x01\x02", 2));
    engFile in(L"short.bin", engFile::MODE_MEMORY);
    ASSERT_TRUE(in.IsOpen());
    BaseIdentifierItem item(0xAABBCCDDu);
    EXPECT_FALSE(item.ReadIdentifier(in));
    EXPECT_EQ(item.id, 0xAABBCCDDu);  // a memory read past the end moves nothing
    EXPECT_FALSE(item.WriteIdentifier(in));  // a read-only stream

    engFile closed;
    EXPECT_FALSE(item.WriteIdentifier(closed));
    EXPECT_FALSE(item.ReadIdentifier(closed));
}

}  // namespace
