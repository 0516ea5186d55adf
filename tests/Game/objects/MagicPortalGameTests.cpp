// The magic portal in the real game over the shipped archives: the portal
// scroll cast through the game's spell casting in a room of the generated
// level opens a portal linked to a far end near home, and a dwarf passing it
// comes out at that end while both ends pay for the passage.
#include <gtest/gtest.h>

#include "PlayingGameFixture.h"
#include "objects/MPortal.h"
#include "world/WorldCell.h"

namespace {

class MagicPortalInPlay : public gametest::PlayingGameTest {};

TEST_F(MagicPortalInPlay, TheCastPortalTakesADwarfToItsFarEndNearHome) {
    Load();
    Play();
    World& w = *game->world;
    const vec2<int> room = HollowRoom(14, 4);
    ASSERT_GE(room.x, 0) << "no rock for the room";
    for (int y = room.y - 3; y <= room.y + 1; ++y)
        for (int x = room.x - 4; x <= room.x + 11; ++x) w.ClearCellFlags(x, y, CELL_UNREVEALED);
    // The colony's home in the room, the cast beyond the portal's reach of it.
    w.trackedCell = room;
    game->maxMana = game->mana = 1000.0f;
    const vec2<int> cast(room.x + 8, room.y);
    ASSERT_TRUE(MPortal::IsStandableCell(cast));
    game->CastSpell(cast, w.FindResourceIndex(HashStringBase<32>("mportal")));

    MPortal* portal = MPortal::FindAt(cast);
    ASSERT_NE(portal, nullptr) << "the scroll cast the portal";
    EXPECT_LT(game->mana, 1000.0f) << "the cast was paid";
    ASSERT_EQ(portal->links.size(), 1u);
    MPortal* far = portal->links[0];
    const vec2<int> exit = far->GetCell();
    EXPECT_LE((exit.x - room.x) * (exit.x - room.x) + (exit.y - room.y) * (exit.y - room.y), 9);
    EXPECT_TRUE(MPortal::IsStandableCell(exit));
    Step(5);
    EXPECT_TRUE(portal->IsUsable()) << "the network holds through the frames";

    Worker* dwarf = AIManager::Instance()->CreateWorker("worker", vec2<int>(cast.x - 1, cast.y));
    ASSERT_NE(dwarf, nullptr);
    Step(1);
    dwarf->PassPortal(portal, portal->GetExitCell());
    EXPECT_LT(portal->drainTotal, 0.0f);
    EXPECT_FLOAT_EQ(far->drainTotal, portal->drainTotal) << "both ends pay once";
    for (int i = 0; i < 400 && dwarf->timedActionKind == TimedActionKind::kPortal; ++i) Step(1);
    EXPECT_EQ(dwarf->GetCell(), exit) << "out at the far end";
}

}  // namespace
