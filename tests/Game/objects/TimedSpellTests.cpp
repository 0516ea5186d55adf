// The timed spells' common part: the lifetime that runs down (or never, at
// -1), the expired flag and their record.
#include <gtest/gtest.h>

#include <string>

#include "SaveTestKit.h"
#include "WorldFixtures.h"
#include "framework/core/engMemoryFile.h"
#include "objects/MTimeredSpell.h"

namespace {

// Pins down the lifetime and the record that the timed spells share. Each test builds a bare
// MTimeredSpell with no item type, either steps Update by hand or sends the record through a
// memory file, and reads the public fields back. The small map gives the spell a World with cells
// to stand on.
struct TimedSpellTest : worldtest::WorldTest {
    TimedSpellTest() {
        LoadFixtureBlocks();
        Map({"....", "####"});
    }
};

TEST_F(TimedSpellTest, TheLifetimeRunsDownUnlessItIsExactlyMinusOne) {
    const struct {
        const char* name;
        float lifetime, frame;
        int frames;
        float left;
        bool expired;
    } cases[] = {
        {"unlimited", -1.0f, 1.0f, 100, -1.0f, false},     {"0.1 in one 0.2 s frame", 0.1f, 0.2f, 1, -0.1f, true},
        {"and on below zero", 0.1f, 0.2f, 2, -0.3f, true}, {"not yet", 1.0f, 0.25f, 3, 0.25f, false},
        {"exactly spent", 0.5f, 0.25f, 2, 0.0f, true},     {"just below -1 still counts", -1.5f, 0.5f, 1, -2.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<MTimeredSpell> spell(new MTimeredSpell(nullptr, c.lifetime));
        // The count does not stop at zero: 0.1 less two frames of 0.2 leaves -0.3. Only the exact
        // value -1 stands still, so -1.5 runs on to -2.
        for (int i = 0; i < c.frames; ++i) spell->Update(c.frame);
        EXPECT_NEAR(spell->lifetime, c.left, 1e-6f);
        EXPECT_EQ(spell->expired, c.expired ? 1 : 0);
        EXPECT_EQ(spell->removed, 0) << "the base never removes the spell";
    }
}

TEST_F(TimedSpellTest, TheRecordHoldsLifetimeAndExpiredBeforeTheObjectBase) {
    Ref<MTimeredSpell> spell(new MTimeredSpell(nullptr, 12.5f));
    spell->expired = 1;
    spell->SetCell(2, 0);
    engMemoryFile out;
    ASSERT_TRUE(spell->Save(out));
    const std::string bytes = out.Bytes();
    savetest::Bytes head;
    // Four bytes of lifetime, then one byte of flag; the object's own part must follow, so the
    // record has to be longer than these five.
    head.F32(12.5f).U8(1);
    ASSERT_GT(bytes.size(), head.data.size());
    EXPECT_EQ(bytes.substr(0, head.data.size()), head.data);

    Ref<MTimeredSpell> back(new MTimeredSpell(nullptr));
    engMemoryFile in(bytes);
    ASSERT_TRUE(back->Load(in));
    EXPECT_FLOAT_EQ(back->lifetime, 12.5f);
    EXPECT_EQ(back->expired, 1) << "loaded expired";
    EXPECT_EQ(back->GetCell(), vec2<int>(2, 0));
    engMemoryFile again;
    ASSERT_TRUE(back->Save(again));
    EXPECT_EQ(again.Bytes(), bytes);

    // The cuts fall before the lifetime, inside it, before the flag, and before the object's part.
    for (size_t cut : {size_t{0}, size_t{3}, size_t{4}, size_t{5}}) {
        Ref<MTimeredSpell> broken(new MTimeredSpell(nullptr));
        engMemoryFile shortRecord(bytes.substr(0, cut));
        EXPECT_FALSE(broken->Load(shortRecord)) << cut;
    }
}

}  // namespace
