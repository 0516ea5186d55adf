// The imp in the running game: summoned beside the colony, it is handed a
// dropped object by the colony's task board and brings it into the stock.
#include <gtest/gtest.h>

#include <vector>

#include "PlayingGameFixture.h"
#include "fauna/Imp.h"
#include "monsters/MonstersManager.h"
#include "objects/DynamicEntity.h"
#include "world/GridAlgorithms.h"
#include "world/World.h"

namespace {

// Runs the whole game frame by frame, so what the imp does depends on the live task board and not
// on a pair built by the test.
class ImpInPlayTest : public gametest::PlayingGameTest {
protected:
    // The scroll is 512 and 384 less the cell's pixel corner, so a cell whose corner is at x 1000
    // gives -488. UpdateViewport has to follow, as it works from the new scroll.
    void ViewOn(const vec2<int>& cell) {
        World& w = *game->world;
        w.scroll = vec2<float>(static_cast<float>(-(cell.x * w.blockSize - 512)),
                               static_cast<float>(-(cell.y * w.blockSize - 384)));
        w.UpdateViewport();
    }
};

TEST_F(ImpInPlayTest, ASummonedImpIsHandedADroppedObjectByTheBoardAndBringsItIntoTheStock) {
    Load();
    Play();
    Step(10);
    World& w = *game->world;
    ASSERT_FALSE(w.warehouses.empty()) << "the colony starts with a warehouse";
    const int stone = ResourceNamed("stone");
    ASSERT_GE(stone, 0);
    const vec2<int> home = w.trackedCell;
    const vec2<int> ground = GridFloodFill(w, vec2<int>(home.x + 6, home.y));
    std::vector<DynamicEntity*> items;
    w.SpawnResourceAtCell(items, ground.x, ground.y, stone);
    ASSERT_EQ(items.size(), 1u);
    const vec2<int> above(ground.x - 2, ground.y - 3);
    Imp* imp = dynamic_cast<Imp*>(MonstersManager::Instance()->CreateCreature(Imp::KIND_NAME, &above, 1));
    ASSERT_NE(imp, nullptr) << "the shipped imp is made by the registry";
    // This reference keeps the imp alive for the checks after the loop, even if the game lets go
    // of it.
    Ref<Imp> held(imp);
    for (int index : {1, 2, 8, 16, 25}) EXPECT_NE(imp->AnimationAt(index), nullptr) << "animation " << index;
    ViewOn(ground);
    const int before = w.GetResourceAmount(stone);
    bool carried = false;
    // At most 3600 frames. The cargo is -1 at the start too, so only the carried flag tells a
    // delivery from an imp that has not begun.
    for (int frame = 0; frame < 60 * 60 && !(carried && imp->cargo == -1); ++frame) {
        Step(1);
        carried = carried || imp->cargo == stone;
    }
    EXPECT_TRUE(carried) << "the board handed the object to the imp";
    EXPECT_EQ(imp->cargo, -1) << "and it was delivered; imp at " << imp->GetCell().x << "," << imp->GetCell().y;
    EXPECT_GE(w.GetResourceAmount(stone), before + 1);
    // One delivery costs one catch: ten less one.
    EXPECT_EQ(imp->catchesLeft, 9);
}

}  // namespace
