/*
 * Checks how names become 32-bit hashes and how fixed-size name objects carry text and hash
 * together. Text is cut to the buffer, then hashed without regard to ASCII case, and from there
 * equality and order look at the hash alone. The last tests tie the shared constants to the texts
 * they stand for, so that a constant and a name built at run time match.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "framework/core/HashStringBase.h"
#include "framework/core/NameHash.h"
#include "framework/core/SharedNames.h"

namespace {

struct HashCase {
    const char* text;
    uint32_t hash;
};

TEST(NameHash, KnownValues) {
    // The values fit a running hash * 65599 + character, starting at 0 and wrapping at 32 bits.
    // For "ab" that is 97 * 65599 + 98 = 6363201, and "AB" gives the same because letters are
    // folded first.
    const HashCase cases[] = {
        {"", 0u},
        {"a", 97u},
        {"ab", 6363201u},
        {"AB", 6363201u},
        {"aB", 6363201u},
        {"ok", 7281596u},
        {"OK", 7281596u},
        // Bytes above 0x7F count as negative: 0xC4 is -60.
        {"\xC4", 4294967236u},
        {"\xE4", 4294967268u},
        {"abcdefghijklmnopqrstuvwxyz01234", 716406181u},
    };
    for (const HashCase& c : cases) {
        EXPECT_EQ(NameHash(c.text), c.hash) << '"' << c.text << '"';
        EXPECT_EQ(NameHash(std::string_view(c.text)), c.hash) << '"' << c.text << '"';
    }
}

TEST(NameHash, FoldsOnlyAsciiLetters) {
    // Only A..Z fold; the case of a byte outside them keeps names apart.
    EXPECT_NE(NameHash("\xC4"), NameHash("\xE4"));
    // These pairs differ by 0x20, just as upper and lower case letters do, so folding by setting
    // that bit without a range check would merge them.
    EXPECT_NE(NameHash("door@"), NameHash("door`"));  // '@' and '`' are 0x40 / 0x60
    EXPECT_NE(NameHash("[x"), NameHash("{x"));        // just outside Z and z
    EXPECT_EQ(NameHash("DOOR"), NameHash("door"));
    // A null pointer counts as empty text.
    EXPECT_EQ(NameHash(static_cast<const char*>(nullptr)), 0u);
}

TEST(NameHash, ComputedAtCompileTime) {
    static_assert(NameHash("ok") == 7281596u, "compile-time hash");
    constexpr HashStringBase<32> name("Club");
    static_assert(name.hash == NameHash("club"), "compile-time name");
    static_assert(HASH_OK == 7281596u, "shared constant");
    SUCCEED();
}

TEST(HashStringBase, LongTextKeepsItsFirst31Characters) {
    const std::string forty = "abcdefghijklmnopqrstuvwxyz0123456789abcd";
    ASSERT_EQ(forty.size(), 40u);
    const HashStringBase<32> fromC(forty.c_str());
    HashStringBase<32> assigned;
    assigned.AssignString(forty);
    // The cast gives both pointers one type, which the braced list needs.
    for (const HashStringBase<32>* name : {&fromC, static_cast<const HashStringBase<32>*>(&assigned)}) {
        EXPECT_EQ(name->ToString(), forty.substr(0, 31));
        // This is the hash of the 31 characters kept, the same number as in KnownValues. Hashing
        // the full 40 before the cut would make the name differ from one built from its own text.
        EXPECT_EQ(name->hash, 716406181u);
        EXPECT_EQ(name->text[31], '\0');
    }
    // An exact fit is kept whole.
    const HashStringBase<32> exact(forty.substr(0, 31));
    EXPECT_EQ(exact.ToString(), forty.substr(0, 31));
}

TEST(HashStringBase, SmallBufferCutsToItsSize) {
    const HashStringBase<4> name("Abcdef");
    EXPECT_EQ(name.ToString(), "Abc");
    EXPECT_EQ(name.hash, NameHash("abc"));
}

TEST(HashStringBase, EqualityAndOrderUseTheHashOnly) {
    EXPECT_EQ(HashStringBase<32>("Door"), HashStringBase<32>("door"));
    EXPECT_NE(HashStringBase<32>("door"), HashStringBase<32>("doors"));

    // Two different texts with one hash are the same name.
    const HashStringBase<32> a("azbcaz");
    const HashStringBase<32> b("zkaahj");
    // The rest of the test means something only if these two texts really collide, so it stops
    // here otherwise.
    ASSERT_EQ(a.hash, b.hash);
    EXPECT_EQ(a, b);
    EXPECT_NE(a.ToString(), b.ToString());

    // Ordering is the unsigned order of the hashes, not of the texts.
    const HashStringBase<32> low("a");      // 97
    const HashStringBase<32> high("\xC4");  // 4294967236
    EXPECT_TRUE(low < high);
    EXPECT_FALSE(high < low);
    // The keys sort as 97, 6363201 and 4294967236, which gives 3, 2, 1. Compared as signed
    // numbers, the last would be -60 and come first. Names with equal hashes would share one
    // entry.
    std::map<HashStringBase<32>, int> ordered{{high, 1}, {HashStringBase<32>("ab"), 2}, {low, 3}};
    std::vector<int> order;
    for (const auto& entry : ordered) order.push_back(entry.second);
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
}

TEST(HashStringBase, UpdateHashFollowsAnEditedText) {
    HashStringBase<32> name("door");
    name.text[0] = 'F';
    // Writing to text directly leaves the old hash in place, and comparisons go on using it until
    // UpdateHash is called.
    EXPECT_EQ(name.hash, NameHash("door"));
    name.UpdateHash();
    EXPECT_EQ(name.hash, NameHash("foor"));
    HashStringBase<32> empty(static_cast<const char*>(nullptr));
    EXPECT_EQ(empty.hash, 0u);
    EXPECT_EQ(empty.ToString(), "");
}

TEST(SharedNames, BareHashesMatchTheNamesOfTheirTexts) {
    const HashCase cases[] = {
        {"ok", HASH_OK},         {"cancel", HASH_CANCEL},
        {"no", HASH_NO},         {"retry", HASH_RETRY},
        {"new", HASH_NEW},       {"options", HASH_OPTIONS},
        {"start", HASH_START},   {"load", HASH_LOAD},
        {"go_inventory", HASH_GO_INVENTORY}, {"BornInPortal", HASH_BORN_IN_PORTAL},
    };
    for (const HashCase& c : cases) {
        // The constant equals the hash field of a name built at run time.
        HashStringBase<32> runtime;
        runtime.AssignString(c.text);
        EXPECT_EQ(c.hash, runtime.hash) << c.text;
        // 0 is the hash of empty text, so a constant of 0 would match an unnamed item.
        EXPECT_NE(c.hash, 0u) << c.text;
    }
    EXPECT_EQ(HASH_OK, 7281596u);
    EXPECT_EQ(HashStringBase<32>("OK").hash, HASH_OK);
    EXPECT_EQ(HashStringBase<32>("Ok").hash, HASH_OK);
    EXPECT_EQ(HASH_BORN_IN_PORTAL, NameHash("borninportal"));
}

TEST(SharedNames, WholeNamesKeepTheirText) {
    EXPECT_EQ(NAME_RODAD_TREE.ToString(), "rodad_tree");
    EXPECT_EQ(NAME_RODAD_TREE.hash, NameHash("rodad_tree"));
    EXPECT_EQ(NAME_CLUB.ToString(), "club");
    EXPECT_EQ(NAME_CLUB, HashStringBase<32>("CLUB"));
}

TEST(SharedNames, EquipmentSlotImages) {
    // The position in this array is the slot number, so the order matters.
    const char* expected[] = {
        "gfx/ui/new_interface/inventory/helmet", "gfx/ui/new_interface/inventory/boots",
        "gfx/ui/new_interface/inventory/body",   "gfx/ui/new_interface/inventory/pickaxe",
        "gfx/ui/new_interface/inventory/axe",    "gfx/ui/new_interface/inventory/weapon",
        "gfx/ui/new_interface/inventory/slot",
    };
    for (int slot = 0; slot < 7; ++slot) EXPECT_EQ(GetEquipmentSlotImage(slot), expected[slot]);
    // 7 is the first number past the table; negative slots give empty text too.
    for (int slot : {7, 8, 1000, -1}) EXPECT_EQ(GetEquipmentSlotImage(slot), "") << slot;
}

}  // namespace
