// The portal-block recipes and the vampire guards that carry them: where the
// guards are placed when a level starts (the level portal first, then rooms
// not joined to it, farthest from home first), who carries the recipes left
// without a place, the re-handing after a load, and the unlocking and drop
// of the recipes at a guard's death.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "creatures/Creature.h"
#include "data/XmlLoader.h"
#include "framework/core/Random.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "monsters/VampireGuard.h"
#include "objects/DynamicEntity.h"
#include "world/WorldCell.h"

namespace {

const char* kGuardOnly =
    "<creatures><creature name='vampire_guard'><params><ai value='vampire_guard'/><height value='28'/>"
    "<width value='20'/><healt value='100'/><radius value='6'/></params></creature></creatures>";

std::string PortalRecipes(int count) {
    std::string xml = "<recipe name='plain' produce='stone'/>";
    for (int i = 1; i <= count; ++i)
        xml += "<recipe name='gate" + std::to_string(i) + "' produce='crystal' search_group='portal_block'/>";
    return xml;
}

class PortalRecipeTest : public agenttest::AgentTest {
protected:
    PortalRecipeTest() {
        legend['r'] = worldtest::MapSymbol{"", "", CELL_GEN_MARK, 0};
        SeedRandom(9);
    }
    ~PortalRecipeTest() override {
        world->objects.clear();
        MonstersManager::ClearInstance();
        MonstersWaves::ClearInstance();
        XmlLoader::ClearInstance();
        CreatureSpawners::ResetAll();
    }

    // Two walled rooms above the floor and an open room on it beside the
    // portal; home in column 15. Level points: one in each walled room and
    // one in the portal's room.
    void Level(int recipes, bool portal) {
        LoadTables("<resource name='stone'/><resource name='crystal'/><resource name='recipe'/>",
                   PortalRecipes(recipes));
        PutFile("data/creatures.xml", kGuardOnly);
        PutFile("data/templates.xml", "<templates><planets/></templates>");
        PutFile("data/items.xml",
                "<items><item name='gate' file='gfx/stone' size='40' properties='level_portal'/></items>");
        world->LoadItems("data/items.xml");
        XmlLoader::ClearInstance();
        MonstersManager::ClearInstance();
        MonstersManager::Instance();
        Map({"..............................", "..............................", ".....######.......######......",
             ".....#rrrr#.......#rrrr#......", ".....#rrrr#.......#rrrr#......", ".....######.......######......",
             "..............................", "..............................", "..rrrrrr......................",
             "##############################"});
        world->trackedCell = vec2<int>(15, 8);
        world->spawnCells = {{7, 4}, {3, 8}, {20, 4}};
        world->objects.clear();
        if (portal) world->CreateEntity(world->FindItem(HashStringBase<32>("gate")), vec2<int>(4, 8));
    }
    std::vector<VampireGuard*> Guards() const {
        std::vector<VampireGuard*> guards;
        for (const Ref<Creature>& c : MonstersManager::Instance()->creatures)
            if (auto* guard = dynamic_cast<VampireGuard*>(c.Get())) guards.push_back(guard);
        return guards;
    }
    int32_t Hash(const char* name) const { return static_cast<int32_t>(HashStringBase<32>(name).hash); }
};

TEST_F(PortalRecipeTest, GuardsArePlacedOnThePortalThenInRoomsNotJoinedToItFarthestFirst) {
    struct Case {
        const char* name;
        int recipes;
        bool portal;
        std::vector<std::string> levelPoints;
        std::vector<vec2<int>> cells;
        std::vector<std::vector<const char*>> carried;
    } cases[] = {
        {"no portal recipe", 0, true, {}, {}, {}},
        {"three recipes and a portal", 3, true, {}, {{4, 8}, {7, 4}, {20, 4}}, {{"gate1"}, {"gate2"}, {"gate3"}}},
        // The point in the portal's own room is no place: the fourth recipe
        // goes to the last guard.
        {"four recipes, three places",
         4,
         true,
         {},
         {{4, 8}, {7, 4}, {20, 4}},
         {{"gate1"}, {"gate2"}, {"gate3", "gate4"}}},
        {"three recipes without a portal", 3, false, {}, {{3, 8}, {7, 4}, {20, 4}}, {{"gate1"}, {"gate2"}, {"gate3"}}},
        {"one room point only", 3, false, {"room"}, {{7, 4}}, {{"gate1", "gate2", "gate3"}}},
        {"no place at all", 2, false, {"none"}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level(c.recipes, c.portal);
        if (!c.levelPoints.empty())
            world->spawnCells =
                c.levelPoints[0] == "room" ? std::vector<vec2<int>>{{7, 4}, {13, 7}} : std::vector<vec2<int>>{{13, 7}};
        CreatureSpawners::vampireGuardEnabled = true;
        log->lines.clear();
        CreatureSpawners::PlaceVampireGuards();
        EXPECT_FALSE(CreatureSpawners::vampireGuardEnabled);
        const std::vector<VampireGuard*> guards = Guards();
        ASSERT_EQ(guards.size(), c.cells.size());
        for (size_t i = 0; i < guards.size(); ++i) {
            EXPECT_EQ(guards[i]->GetCell(), c.cells[i]) << i;
            std::vector<int32_t> expected;
            for (const char* name : c.carried[i]) expected.push_back(Hash(name));
            EXPECT_EQ(guards[i]->carriedRecipes, expected) << i;
            EXPECT_TRUE(guards[i]->sleeping);
        }
        // Recipes without any place stay with nobody, and a line says which.
        EXPECT_EQ(log->CountContaining(L"carried by nobody"), c.recipes > 0 && c.cells.empty() ? 1u : 0u);
        if (c.recipes > 0 && c.cells.empty()) {
            EXPECT_EQ(log->CountContaining(L"gate1, gate2"), 1u);
        }
    }
}

// The registry's frame places them once a level.
TEST_F(PortalRecipeTest, TheSpawnerFramePlacesTheGuardsOnce) {
    Level(3, true);
    CreatureSpawners::vampireGuardEnabled = true;
    MonstersManager::Instance()->UpdateSpawners(1.0f / 60.0f);
    MonstersManager::Instance()->UpdateSpawners(1.0f / 60.0f);
    EXPECT_EQ(Guards().size(), 3u);
}

// After a load, guards carrying nothing take the portal recipes still
// locked, never crafted and carried by no one, in turn.
TEST_F(PortalRecipeTest, GuardsLoadedEmptyHandedTakeTheLockedNeverCraftedRecipes) {
    Level(6, false);
    world->FindRecipe(HashStringBase<32>("gate2"))->enabled = true;
    world->FindRecipe(HashStringBase<32>("gate3"))->rodadCount = 1;
    const vec2<int> cells[] = {{7, 4}, {20, 4}, {13, 8}};
    std::vector<VampireGuard*> guards;
    for (const vec2<int>& at : cells)
        guards.push_back(dynamic_cast<VampireGuard*>(
            MonstersManager::Instance()->CreateCreature(HashStringBase<32>("vampire_guard"), &at, 0)));
    ASSERT_NE(guards[2], nullptr);
    guards[1]->carriedRecipes = {Hash("gate4")};
    CreatureSpawners::RedistributePortalRecipes();
    EXPECT_EQ(guards[0]->carriedRecipes, (std::vector<int32_t>{Hash("gate1"), Hash("gate6")}));
    EXPECT_EQ(guards[1]->carriedRecipes, (std::vector<int32_t>{Hash("gate4")}));
    EXPECT_EQ(guards[2]->carriedRecipes, (std::vector<int32_t>{Hash("gate5")}));
    // Everyone carries something now: a second pass changes nothing.
    CreatureSpawners::RedistributePortalRecipes();
    EXPECT_EQ(guards[0]->carriedRecipes.size(), 2u);
}

// Death unlocks each carried recipe that is still locked and drops it as a
// glowing recipe item; one already enabled drops nothing.
TEST_F(PortalRecipeTest, ADyingGuardUnlocksAndDropsTheRecipesStillLocked) {
    Level(3, false);
    Recipe* gate1 = world->FindRecipe(HashStringBase<32>("gate1"));
    Recipe* gate2 = world->FindRecipe(HashStringBase<32>("gate2"));
    gate1->allowed = false;
    gate2->enabled = true;
    const vec2<int> at(13, 8);
    auto* guard = dynamic_cast<VampireGuard*>(
        MonstersManager::Instance()->CreateCreature(HashStringBase<32>("vampire_guard"), &at, 0));
    ASSERT_NE(guard, nullptr);
    guard->carriedRecipes = {Hash("gate1"), Hash("gate2"), Hash("no_such_recipe")};
    world->dynamicObjects.clear();
    guard->sleeping = 0;
    guard->Die();
    EXPECT_TRUE(gate1->enabled);
    EXPECT_TRUE(gate1->allowed);
    EXPECT_TRUE(gate1->crafted);
    ASSERT_EQ(world->dynamicObjects.size(), 1u);
    EXPECT_TRUE(world->dynamicObjects[0]->scrollGlow);
    EXPECT_EQ(world->dynamicObjects[0]->resourceIndex, world->FindResourceIndex(HashStringBase<32>("recipe")));
    EXPECT_EQ(world->dynamicObjects[0]->recipeIndex, gate1->index);
}

}  // namespace
