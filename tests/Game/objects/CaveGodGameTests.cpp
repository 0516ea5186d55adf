// The shipped cave god and god altar in the real Game (1/60 s frames of
// Game::Update on the generated level): the world's factory makes them from
// their shipped types with their skeletons; a full altar laden with nine
// offerings calls the god, which shows itself, takes the offerings, plays
// its pleased sequence, whose "gift" event grows the forest and drops the
// presents, and hides again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PlayingGameFixture.h"
#include "data/PropertyKeywords.h"
#include "data/Recipe.h"
#include "data/ResourceType.h"
#include "framework/media/SpineAnimationEntity.h"
#include "objects/CaveGodEntity.h"
#include "objects/DynamicEntity.h"
#include "objects/GodAltarEntity.h"

namespace {

using CaveGodGameTest = gametest::PlayingGameTest;

bool CaveGodGameHas(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A resource the god values at 2 or more a unit that may be offered.
int CaveGodGameOffering(const World& world) {
    for (const ResourceType& type : world.resources) {
        const PropertyBits& bits = type.properties.bits;
        if (type.shopCount <= 0 || type.shopCost / type.shopCount < 2) continue;
        if (bits.Has(PROPERTY_STAGING) || bits.Has(PROPERTY_MAGIC) || bits.Has(PROPERTY_INFINITY_COUNT)) continue;
        if (type.producingRecipe && !type.producingRecipe->randomGroups.empty()) continue;
        return type.index;
    }
    return -1;
}

TEST_F(CaveGodGameTest, AFullAltarCallsTheGodWhichGivesItsGiftsAndHides) {
    Load();
    Play();
    World& world = *game->world;
    const int x = world.width / 2;
    const int ground = world.SurfaceRowAt(x, false);
    ASSERT_LT(ground, world.height);
    const vec2<int> cell(x, ground - 1);
    Ref<GodAltarEntity> altar(
        dynamic_cast<GodAltarEntity*>(world.CreateEntity(world.FindItem(HashStringBase<32>("god_altar")), cell)));
    Ref<CaveGodEntity> god(
        dynamic_cast<CaveGodEntity*>(world.CreateEntity(world.FindItem(HashStringBase<32>("cave_god")), cell)));
    ASSERT_NE(altar.Get(), nullptr) << "the factory makes the shipped altar";
    ASSERT_NE(god.Get(), nullptr) << "the factory makes the shipped god";
    EXPECT_EQ(world.FindEntityAtCell(cell), altar.Get()) << "the god leaves the cell to the altar";
    Step(1);

    // The shipped skeletons hold what the types name.
    ASSERT_NE(god->Animation(), nullptr);
    ASSERT_NE(altar->Animation(), nullptr);
    const std::vector<std::string> godAnimations = god->Animation()->entity->GetAnimationNames();
    for (const char* param :
         {"show", "idle", "happy", "gift", "hide", "angry", "earthquake", "idle_angry", "hide_angry"})
        EXPECT_TRUE(CaveGodGameHas(godAnimations, god->Param(param))) << param;
    const std::vector<std::string> godEvents = god->Animation()->entity->GetEventNames();
    for (const char* param : {"gift_event", "hit_event", "earthquake_event", "left_event", "right_event"})
        EXPECT_TRUE(CaveGodGameHas(godEvents, god->Param(param))) << param;
    EXPECT_GE(god->Animation()->entity->GetDrawIndex(god->Param("div_slot")), 1);
    const std::vector<std::string> altarAnimations = altar->Animation()->entity->GetAnimationNames();
    for (const char* name : {"disabled", "0_to_1", "1_to_2", "2_to_3", "3_to_4", "4_to_5", "1", "2", "3", "4", "final"})
        EXPECT_TRUE(CaveGodGameHas(altarAnimations, name)) << name;
    for (const char* skin : {"angry", "neutral", "good"})
        EXPECT_TRUE(CaveGodGameHas(altar->Animation()->entity->GetSkinNames(), skin)) << skin;

    // Nine offerings of a valued resource: the god will be pleased.
    const int offering = CaveGodGameOffering(world);
    ASSERT_GE(offering, 0) << "no resource the god values";
    world.ChangeResourceAmount(offering, 9, false);
    altar->firstCompletion = 0;
    for (int i = 0; i < 9; ++i) altar->HandleMessage("add_res", EntityMessage::FromInt(offering));
    ASSERT_EQ(altar->Offerings().size(), 9u);
    EXPECT_GT(altar->Chance(), 1.0f);
    altar->activated = 1;
    altar->progress = altar->duration - 0.2f;

    const size_t droppedBefore = world.dynamicObjects.size();
    bool shown = false;
    int frames = 0;
    for (; frames < 60 * 40 && !(shown && !god->visible); ++frames) {
        Step(1);
        shown = shown || god->visible;
    }
    EXPECT_TRUE(shown) << "the full altar called the god";
    EXPECT_FALSE(god->visible) << "the god still there after " << frames << " frames";
    EXPECT_EQ(god->angerCount, 0);
    EXPECT_EQ(god->forestRadius, 6) << "the gift event grew the forest";
    EXPECT_TRUE(altar->Offerings().empty()) << "the god took the offerings";
    EXPECT_LT(altar->progress, 60.0f) << "the altar began a new cycle";
    EXPECT_GE(world.dynamicObjects.size(), droppedBefore) << "the presents lie about";
}

}  // namespace
