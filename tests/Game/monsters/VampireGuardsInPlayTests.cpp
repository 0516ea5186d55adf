// The vampire guards in the running game: on the generated level with its
// level portal and a room below, the registry's frame places a guard on the
// portal's cell carrying the first portal recipe of the shipped data, and
// one in the room carrying the rest.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "PlayingGameFixture.h"
#include "creatures/Creature.h"
#include "data/PropertyKeywords.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "monsters/VampireGuard.h"
#include "objects/ItemEntity.h"
#include "world/World.h"
#include "world/WorldCell.h"

namespace {

class VampireGuardsInPlayTest : public gametest::PlayingGameTest {
protected:
    ~VampireGuardsInPlayTest() override { CreatureSpawners::ResetAll(); }
};

TEST_F(VampireGuardsInPlayTest, TheFramePlacesTheFirstGuardOnTheLevelPortal) {
    Load();
    Play();
    World& world = *game->world;
    MonstersManager* monsters = MonstersManager::PeekInstance();
    ASSERT_NE(monsters, nullptr);
    monsters->RemoveAllMonsters();
    monsters->creatures.clear();
    monsters->spawnerSwitch = true;

    const ItemEntity* portal = world.FindEntityWithProperty(PROPERTY_LEVEL_PORTAL);
    ASSERT_NE(portal, nullptr) << "the generated level has its way out";
    const vec2<int> room = HollowRoom(7, 6);
    ASSERT_GE(room.x, 0);
    for (int dy = -3; dy <= 0; ++dy)
        for (int dx = -2; dx <= 2; ++dx) world.SetCellFlags(room.x + dx, room.y + dy, CELL_GEN_MARK);
    world.spawnCells = {room};
    CreatureSpawners::vampireGuardEnabled = true;
    Step(2);

    EXPECT_FALSE(CreatureSpawners::vampireGuardEnabled);
    std::vector<VampireGuard*> guards;
    for (const Ref<Creature>& c : monsters->creatures)
        if (auto* guard = dynamic_cast<VampireGuard*>(c.Get())) guards.push_back(guard);
    ASSERT_EQ(guards.size(), 2u);
    // The registry's removals may have changed their order.
    if (guards[0]->GetCell() != portal->GetCell()) std::swap(guards[0], guards[1]);
    EXPECT_EQ(guards[0]->GetCell(), portal->GetCell());
    EXPECT_EQ(guards[0]->carriedRecipes,
              (std::vector<int32_t>{static_cast<int32_t>(HashStringBase<32>("portal_shard_left").hash)}));
    EXPECT_EQ(guards[1]->GetCell(), room);
    EXPECT_EQ(guards[1]->carriedRecipes,
              (std::vector<int32_t>{static_cast<int32_t>(HashStringBase<32>("portal_shard_right").hash),
                                    static_cast<int32_t>(HashStringBase<32>("portal_keystone").hash)}));
}

}  // namespace
