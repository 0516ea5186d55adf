// A goblins' camp on the generated level of the running game: placed where
// the camp searches find room, its shaman pacing around it through the
// game's own frames, both kept by a save, and the camp scattering its wood
// when it is destroyed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "PlayingGameFixture.h"
#include "creatures/Creature.h"
#include "data/PropertyKeywords.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/CampSites.h"
#include "monsters/Goblin.h"
#include "monsters/GoblinShaman.h"
#include "monsters/MonstersManager.h"
#include "objects/DynamicEntity.h"
#include "objects/GoblinsCampEntity.h"
#include "world/World.h"

namespace {

class GoblinCampInPlayTest : public gametest::PlayingGameTest {
protected:
    ~GoblinCampInPlayTest() override { Goblin::campLostCountdown = 0.0f; }

    // The camp's cell as a raid chooses it: the middle of a flat run, else a
    // levelled site.
    vec2<int> CampCell() {
        World& world = *game->world;
        const std::vector<CampRun> runs = FindFlatCampRuns(12);
        if (!runs.empty()) return runs.front()[1];
        const std::vector<vec2<int>> site = FindCampSite(world.trackedCell.x + 12, world.width - 1);
        return site.empty() ? vec2<int>(0, 0) : site.front();
    }
    GoblinsCampEntity* CampObject() {
        return dynamic_cast<GoblinsCampEntity*>(game->world->FindEntityWithProperty(PROPERTY_GOBLINS_CAMP));
    }
    GoblinShaman* Shaman() {
        for (const Ref<Creature>& creature : MonstersManager::Instance()->creatures)
            if (auto* shaman = dynamic_cast<GoblinShaman*>(creature.Get())) return shaman;
        return nullptr;
    }
};

TEST_F(GoblinCampInPlayTest, TheShamanPacesAroundTheCampAndBothSurviveASave) {
    Load();
    Play();
    World& world = *game->world;
    const vec2<int> site = CampCell();
    ASSERT_FALSE(site.IsZero()) << "the level has room for a camp";
    EXPECT_GT(std::abs(site.x - world.trackedCell.x), 2);
    Item* type = world.FindItemWithProperty(PROPERTY_GOBLINS_CAMP);
    ASSERT_NE(type, nullptr);
    ASSERT_NE(dynamic_cast<GoblinsCampEntity*>(world.CreateEntity(type, site)), nullptr);
    ASSERT_NE(MonstersManager::Instance()->CreateCreature(HashStringBase<32>("goblin_shaman"), &site, 1), nullptr);
    GoblinShaman* shaman = Shaman();
    ASSERT_NE(shaman, nullptr);

    int farthest = 0;
    for (int second = 0; second < 20; ++second) {
        Step(60);
        ASSERT_FALSE(shaman->IsDeadOrDying());
        EXPECT_LE(std::abs(shaman->cell.x - site.x), 3) << "second " << second;
        EXPECT_EQ(shaman->cell.y, site.y) << "second " << second;
        farthest = std::max(farthest, std::abs(shaman->cell.x - site.x));
    }
    EXPECT_GE(farthest, 1) << "it paces";
    EXPECT_EQ(shaman->GetHomeCell(), site);

    GoblinsCampEntity* camp = CampObject();
    ASSERT_NE(camp, nullptr);
    camp->health = 31.0f;
    camp->campValue = 4;
    engMemoryFile out;
    ASSERT_TRUE(game->Save(out));
    engMemoryFile in(out.Bytes());
    ASSERT_TRUE(game->Load(in));
    GoblinsCampEntity* back = CampObject();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetCell(), site);
    EXPECT_FLOAT_EQ(back->health, 31.0f);
    EXPECT_FLOAT_EQ(back->maxHealth, 50.0f);
    EXPECT_EQ(back->campValue, 4);
    GoblinShaman* again = Shaman();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->homeCell, vec2<int>(0, 0)) << "the camp is not in the shaman's record";
    Step(60);
    EXPECT_EQ(again->GetHomeCell(), site) << "it finds its camp again";
}

TEST_F(GoblinCampInPlayTest, ADestroyedCampScattersItsWoodAndTheRaidLosesIt) {
    Load();
    Play();
    World& world = *game->world;
    const vec2<int> site = CampCell();
    ASSERT_FALSE(site.IsZero());
    // Held here: the World lets go of it once it is removed.
    Ref<GoblinsCampEntity> camp(
        dynamic_cast<GoblinsCampEntity*>(world.CreateEntity(world.FindItemWithProperty(PROPERTY_GOBLINS_CAMP), site)));
    ASSERT_TRUE(camp);
    const int wood = world.FindResourceIndex(HashStringBase<32>("wood"));
    ASSERT_GE(wood, 0);
    auto woodAtCamp = [&]() {
        int n = 0;
        for (const Ref<DynamicEntity>& object : world.dynamicObjects)
            if (object && object->resourceIndex == wood &&
                std::abs(static_cast<int>(object->position.x) / world.blockSize - site.x) <= 2)
                ++n;
        return n;
    };
    const int before = woodAtCamp();
    camp->TargetInterface()->OnDamage(nullptr, 1000.0f, 0);
    Step(2);
    EXPECT_TRUE(camp->removed);
    EXPECT_GE(woodAtCamp(), before + 1);
    // Set to five seconds by the break; the raid counts it down.
    EXPECT_NEAR(Goblin::campLostCountdown, GoblinsCampEntity::CAMP_LOST_DELAY, 0.1f);
}

}  // namespace
