// The home warehouse's states without its skeleton: the first arrival shows
// it with a fade, arrivals go back to idle, the biome look switches its skin
// once a second, and its record resumes a delivered arrival as idle and
// reads older saves by their version.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppFixtures.h"
#include "data/Item.h"
#include "framework/core/engMemoryFile.h"
#include "objects/MPortalBiome.h"
#include "objects/MainWarehouseEntity.h"
#include "session/Game.h"
#include "world/World.h"

namespace {

// The members are built in the order they are declared: savedVersion first, then home, then
// portal, which needs home's pointer. SaveVersion is a global that several tests overwrite, so the
// destructor puts the old value back for whatever runs next.
struct MainWarehouseTest : ::testing::Test {
    MainWarehouseTest() : home(new Item()), portal(new MainWarehouseEntity(home.Get())) {}
    ~MainWarehouseTest() override { SaveVersion = savedVersion; }

    // The bytes depend on the global SaveVersion at the moment of the call, so a test sets the
    // version first. EXPECT is used because a fatal ASSERT cannot stand in a function that returns
    // a value.
    std::string Saved() {
        engMemoryFile out;
        EXPECT_TRUE(portal->Save(out));
        return out.Bytes();
    }

    int32_t savedVersion = SaveVersion;
    Ref<Item> home;
    Ref<MainWarehouseEntity> portal;
};

TEST_F(MainWarehouseTest, TheFirstArrivalShowsTheHiddenWarehouseWithAFadeIn) {
    portal->portalUsed = 1;
    // State 2 is asked for while shown is still 0, and the warehouse answers with state 1 instead,
    // raises shown and clears portalUsed.
    portal->SetState(2);
    EXPECT_EQ(portal->state, 1);
    EXPECT_EQ(portal->shown, 1);
    EXPECT_EQ(portal->portalUsed, 0);
    EXPECT_EQ(portal->AnimationContainer::color.a, 0);
    // Alpha climbs from 0 to about half of 255 in a quarter of a second and is full after the
    // second quarter, so the whole fade takes no more than half a second.
    portal->UpdateAnimations(0.25f);
    EXPECT_NEAR(portal->AnimationContainer::color.a, 127, 2);
    portal->UpdateAnimations(0.25f);
    EXPECT_EQ(portal->AnimationContainer::color.a, 255);

    // Shown already: state 2 is taken as it is; the same state changes nothing.
    portal->state = 3;
    portal->SetState(2);
    EXPECT_EQ(portal->state, 2);
    // The real change above cleared this flag. Raised again, it must survive a request for the
    // state already held, which proves that such a request returns without side effects.
    portal->portalUsed = 1;
    portal->SetState(2);
    EXPECT_EQ(portal->portalUsed, 1);
    // Without an item type nothing changes.
    Ref<MainWarehouseEntity> bare(new MainWarehouseEntity(nullptr));
    bare->SetState(2);
    EXPECT_EQ(bare->state, 0);
    EXPECT_EQ(bare->shown, 0);
}

TEST_F(MainWarehouseTest, StatesGoBackToIdleOnceTheirAnimationHasPlayed) {
    // State 0 is the one start that depends on shown: a shown warehouse moves to idle, state 3,
    // while a hidden one stays in 0.
    const struct {
        int shown;
        int from;
        int to;
    } cases[] = {
        {1, 0, 3}, {0, 0, 0}, {1, 1, 3}, {1, 2, 3}, {1, 3, 3}, {1, 4, 3}, {1, 5, 3}, {1, 6, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        portal->shown = static_cast<uint8_t>(c.shown);
        // The field is written directly because SetState has rules of its own and could turn the
        // wanted start into another state.
        portal->state = c.from;
        portal->Update(0.1f);
        EXPECT_EQ(portal->state, c.to);
    }
    EXPECT_EQ(MainWarehouseEntity::Current(), portal.Get());
    // This drops the last reference, so the destructor runs here and must clear the pointer that
    // Current() returns.
    portal.Reset();
    EXPECT_EQ(MainWarehouseEntity::Current(), nullptr) << "a destroyed warehouse is no longer current";
}

TEST_F(MainWarehouseTest, UpgradingSwitchesToTheBiomeLookAndShowsTheWarehouse) {
    portal->TickSecond(1.0f);
    EXPECT_EQ(portal->biomeSkin, 0);
    portal->upgraded = 1;
    // The look follows the upgraded flag only when TickSecond runs. This tick also shows a
    // warehouse that has never had an arrival and puts it straight into idle, without passing
    // through state 1.
    portal->TickSecond(1.0f);
    EXPECT_EQ(portal->biomeSkin, 1);
    EXPECT_EQ(portal->shown, 1);
    EXPECT_EQ(portal->state, 3);
    portal->upgraded = 0;
    portal->TickSecond(1.0f);
    EXPECT_EQ(portal->biomeSkin, 0);
    EXPECT_EQ(portal->state, 3) << "the normal look leaves the state alone";
}

TEST_F(MainWarehouseTest, ABiomePortalStandingInTheWorldStartsTheBiomeSearchAndItsEndStopsIt) {
    World world;
    World* const before = CurrentWorld;
    // The warehouse looks for portals through this global, so it is pointed at the local world and
    // the earlier value is kept for the end of the test.
    CurrentWorld = &world;
    Ref<Item> portalType(new Item());
    // This reference keeps the portal alive while the world's list is emptied, which makes the row
    // held outside the world possible.
    Ref<MPortalBiome> biome(new MPortalBiome(portalType.Get()));
    portal->shown = 1;
    struct Case {
        const char* what;
        bool listed;
        uint8_t removed;
        int from;
        int to;
    };
    // The search begins only for a portal that is both listed and not removed. The other two rows
    // each break one of these conditions and start inside the search, to show that it ends.
    const Case cases[] = {
        {"standing in the world", true, 0, MainWarehouseEntity::STATE_IDLE, MainWarehouseEntity::STATE_BIOME_SEARCH_BEGIN},
        {"removed", true, 1, MainWarehouseEntity::STATE_BIOME_SEARCH, MainWarehouseEntity::STATE_IDLE},
        {"held outside the world", false, 0, MainWarehouseEntity::STATE_BIOME_SEARCH, MainWarehouseEntity::STATE_IDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world.objects.clear();
        if (c.listed) world.objects.push_back(Ref<ItemEntity>(biome.Get()));
        biome->removed = c.removed;
        portal->state = c.from;
        portal->Update(0.1f);
        EXPECT_EQ(portal->state, c.to);
    }
    // Both references have to go, the list's and the test's own, before the portal is really
    // destroyed.
    world.objects.clear();
    biome.Reset();
    portal->state = MainWarehouseEntity::STATE_BIOME_SEARCH;
    portal->Update(0.1f);
    EXPECT_EQ(portal->state, MainWarehouseEntity::STATE_IDLE) << "no portal left anywhere";
    // The world is a local variable, so leaving the global on it would leave a dangling pointer
    // after the test.
    CurrentWorld = before;
}

TEST_F(MainWarehouseTest, TheRecordResumesADeliveredArrivalAsIdle) {
    SaveVersion = 300;
    // The used flag matters for states 1 and 2, which then load as 3. State 1 without the flag
    // stays 1, and state 5 stays 5 even with it.
    const struct {
        int state;
        int used;
        int loaded;
    } cases[] = {{1, 1, 3}, {2, 1, 3}, {1, 0, 1}, {5, 1, 5}, {0, 0, 0}};
    for (const auto& c : cases) {
        // State and flag are packed into one number for the failure message: state 5 with used 1
        // reads as 51.
        SCOPED_TRACE(c.state * 10 + c.used);
        portal->shown = 1;
        portal->state = c.state;
        portal->portalUsed = static_cast<uint8_t>(c.used);
        portal->upgraded = 1;
        engMemoryFile in(Saved());
        Ref<MainWarehouseEntity> back(new MainWarehouseEntity(home.Get()));
        ASSERT_TRUE(back->Load(in));
        EXPECT_EQ(back->state, c.loaded);
        EXPECT_EQ(back->shown, 1);
        EXPECT_EQ(back->upgraded, 1);
        // Reaching the end shows that Load consumes exactly the bytes that Save wrote.
        EXPECT_TRUE(in.IsEof());
    }
}

TEST_F(MainWarehouseTest, OlderSavesShowTheWarehouseOrStartItHidden) {
    // Written as the current version, read back under older ones: the fields
    // an old record lacks are cut from the front.
    SaveVersion = 300;
    portal->shown = 0;
    portal->state = 3;
    const std::string full = Saved();
    // Version 172 loses all six leading bytes and must load as shown in state 0. Version 178 keeps
    // only the shown byte, here 0, and gets state 0. Version 268 lacks just the upgraded byte, so
    // the saved state 3 comes back.
    const struct {
        int version;
        size_t skip;
        int shown;
        int state;
    } cases[] = {{172, 6, 1, 0}, {178, 5, 0, 0}, {268, 1, 0, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        std::string bytes = full;
        // shown (1), state (4), upgraded (1): keep what the version holds.
        if (c.version < 173) bytes.erase(0, 6);
        else if (c.version < 179) bytes.erase(1, 5);
        else bytes.erase(5, 1);
        // The version changes only now, after the full record was written under 300, because Load
        // reads the same global.
        SaveVersion = c.version;
        engMemoryFile in(bytes);
        Ref<MainWarehouseEntity> back(new MainWarehouseEntity(home.Get()));
        ASSERT_TRUE(back->Load(in));
        EXPECT_EQ(back->shown, c.shown);
        EXPECT_EQ(back->state, c.state);
        // A shown warehouse in state 0 goes to idle on its next update.
        back->Update(0.0f);
        EXPECT_EQ(back->state, c.shown ? 3 : c.state);
    }
}

TEST_F(MainWarehouseTest, DrawingGivesTheEngineColourBack) {
    apptest::RecordingEngineBinding bound;
    portal->state = 3;
    // Each channel differs from the engine colour set next, so any value left behind by Render
    // would show in the comparison.
    portal->AnimationContainer::color = TBaseColor<int>(255, 255, 255, 128);
    bound.engine.SetColor(200, 100, 50, 255);
    portal->Render(vec2<float>(0, 0));
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bound.engine.GetColor(&r, &g, &b, &a);
    // The bytes are widened to int so that a failure prints numbers instead of characters.
    EXPECT_EQ(std::vector<int>({r, g, b, a}), std::vector<int>({200, 100, 50, 255}));
}

TEST_F(MainWarehouseTest, ABrokenRecordIsRefused) {
    SaveVersion = 300;
    portal->state = 3;
    std::string bytes = Saved();
    // Byte 0 is shown, so the four bytes of state begin at offset 1.
    bytes[1] = 9;  // state 9 does not exist
    engMemoryFile bad(bytes);
    Ref<MainWarehouseEntity> back(new MainWarehouseEntity(home.Get()));
    EXPECT_FALSE(back->Load(bad));
    // Three bytes end in the middle of state, which needs bytes 1 to 4, so this load runs out of
    // data.
    engMemoryFile cut(bytes.substr(0, 3));
    EXPECT_FALSE(back->Load(cut));
}

}  // namespace
