// The colony's first dwarf arrives through the real Game: after a new map on
// the generated level the home portal stays hidden until the new-dwarf timer
// runs out at 0.2 s, then fades in with its arrival, and its "p" delivers
// one dwarf with a "new" notice.
#include <gtest/gtest.h>

#include "PlayingGameFixture.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "objects/MainWarehouseEntity.h"
#include "quests/TaskManager.h"

namespace {

using gametest::PlayingGameTest;

MainWarehouseEntity* FindPortal(World& world) {
    for (const Ref<ItemEntity>& object : world.objects)
        if (auto* portal = dynamic_cast<MainWarehouseEntity*>(object.Get())) return portal;
    return nullptr;
}

TEST_F(PlayingGameTest, TheHomePortalDeliversTheFirstDwarfAfterTheStart) {
    Load();
    Play();
    ASSERT_NE(game->world.Get(), nullptr);
    MainWarehouseEntity* portal = FindPortal(*game->world);
    ASSERT_NE(portal, nullptr) << "the generated level's home is the warehouse";
    ASSERT_NE(portal->Spine(), nullptr) << "its skeleton is shipped";
    AIManager* board = AIManager::Instance();
    EXPECT_EQ(board->newWorkerCount, 1);
    EXPECT_EQ(TaskManager::Instance()->tasks.size(), 1u);
    const int before = board->workers.Size();

    // 0.2 s: 12 frames. The timer runs out in the twelfth or thirteenth.
    Step(11);
    EXPECT_EQ(portal->state, 0);
    EXPECT_EQ(portal->shown, 0);
    Step(2);
    EXPECT_EQ(portal->state, 1);
    EXPECT_EQ(portal->shown, 1);
    EXPECT_LT(portal->AnimationContainer::color.a, 255) << "fading in";
    EXPECT_TRUE(TaskManager::Instance()->tasks.empty());

    int frames = 0;
    while (board->workers.Size() == before && frames < 180) {
        Step(1);
        ++frames;
    }
    ASSERT_EQ(board->workers.Size(), before + 1) << "\"p\" delivered one dwarf";
    EXPECT_EQ(portal->portalUsed, 1);
    EXPECT_EQ(portal->AnimationContainer::color.a, 255);
    EXPECT_EQ(board->newWorkerCount, 0);
    int notices = 0;
    for (const Ref<InfoEvent>& event : EventsManager::Instance()->events)
        notices += event && event->kind == INFO_EVENT_NEW;
    EXPECT_EQ(notices, 1);
    Worker* dwarf = board->workers[board->workers.Size() - 1].Get();
    EXPECT_EQ(dwarf->GetCell(), portal->GetCell());

    // The arrival plays out into idle and delivers no second dwarf.
    Step(180);
    EXPECT_EQ(portal->state, 3);
    EXPECT_EQ(board->workers.Size(), before + 1);
}

}  // namespace
