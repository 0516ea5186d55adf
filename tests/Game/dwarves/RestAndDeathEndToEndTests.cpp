// Rest and death through the real game frame (1/60 s) on the generated
// level: the portal's first dwarf fades in as it arrives; killed by the
// developer's Ctrl click it leaves a ghost bound to it and a notice, starts
// the countdown to a new dwarf and fades a minute later; wounded, it takes
// the free bed of a house, walks to it and heals lying there, and without a
// home wishes for one.
#include <gtest/gtest.h>

#include <string>

#include "PlayingGameFixture.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/ui/engInput.h"
#include "objects/DwarfGhost.h"
#include "objects/MainWarehouseEntity.h"
#include "creatures/Wish.h"
#include "world/houses/Houses.h"

namespace {

class RestEndToEndTest : public gametest::PlayingGameTest {
protected:
    ~RestEndToEndTest() override { engInput::Instance()->control = 0; }
    // The level from its start until the portal's dwarf stands on the ground.
    Worker* ArrivedDwarf() {
        Load();
        Play();
        AIManager* board = AIManager::Instance();
        for (int frames = 0; frames < 400 && board->workers.Size() == 0; ++frames) Step(1);
        EXPECT_EQ(board->workers.Size(), 1) << "the portal delivered no dwarf";
        if (board->workers.Size() != 1) return nullptr;
        Worker* dwarf = board->workers[0].Get();
        // It arrives standing still and transparent, and fades in.
        EXPECT_EQ(dwarf->job, AIAction::TimedAction);
        EXPECT_LT(dwarf->GetColor().a, 128);
        for (int frames = 0; frames < 300 && (dwarf->job == AIAction::TimedAction || !dwarf->landed); ++frames) Step(1);
        EXPECT_EQ(dwarf->job, AIAction::None);
        EXPECT_EQ(dwarf->GetColor().a, 255);
        return dwarf;
    }
    bool ClickOn(const Worker& dwarf) {
        const vec2<float> screen = game->world->WorldToScreen(dwarf.position - vec2<float>(0.0f, 10.0f));
        return game->OnWorldClick(static_cast<int>(screen.x), static_cast<int>(screen.y));
    }
    static bool Wishes(const Worker& dwarf, const std::string& name) {
        for (const Ref<WishEntity>& bubble : dwarf.wishBubbles)
            if (bubble && bubble->wish && bubble->wish->name == name) return true;
        return false;
    }
};

TEST_F(RestEndToEndTest, AKilledDwarfLeavesItsGhostAndANoticeAndFadesAMinuteLater) {
    Ref<Worker> dwarf(ArrivedDwarf());
    ASSERT_TRUE(dwarf);
    World& w = *game->world;
    AIManager* board = AIManager::Instance();
    board->respawnTimer = 0.0f;
    DeveloperMode = true;
    engInput::Instance()->control = 1;

    ASSERT_TRUE(ClickOn(*dwarf));
    engInput::Instance()->control = 0;

    EXPECT_EQ(dwarf->state, AIAction::Dead);
    EXPECT_EQ(dwarf->deathNumber, 1);
    EXPECT_EQ(board->respawnTimer, Config::Instance()->respawnworkertimeinterval);
    DwarfGhost* ghost = nullptr;
    for (const Ref<ItemEntity>& object : w.objects)
        if (auto* g = dynamic_cast<DwarfGhost*>(object.Get())) ghost = g;
    ASSERT_NE(ghost, nullptr) << "the shipped \"dwarf_spirit\" makes the ghost";
    EXPECT_EQ(ghost->targetId, static_cast<int32_t>(dwarf->id));
    bool noticed = false;
    for (const Ref<InfoEvent>& event : EventsManager::Instance()->events)
        noticed = noticed || (event->kind == INFO_EVENT_DWARF_DIE && event->cell == dwarf->GetCell());
    EXPECT_TRUE(noticed);

    // A second dwarf stays, so the clan is not gone: a gone clan's next
    // dwarf comes in 20 s and drops the body from the roster before it fades.
    ASSERT_TRUE(board->CreateWorker("worker", w.trackedCell));
    Step(59 * 60);
    EXPECT_EQ(dwarf->GetColor().a, 255) << "the body lies a minute";
    Step(3 * 60);
    EXPECT_EQ(dwarf->GetColor().a, 0);
}

TEST_F(RestEndToEndTest, AWoundedDwarfTakesTheFreeBedAndAsksTheWayToIt) {
    Worker* dwarf = ArrivedDwarf();
    ASSERT_NE(dwarf, nullptr);
    World& w = *game->world;
    const vec2<int> at = dwarf->GetCell();
    const vec2<int> bedCell(at.x + 2, at.y);
    ASSERT_LT(w.GetBlockIndexAt(bedCell.x, bedCell.y), 0) << "the generated level changed around home";
    ASSERT_GE(w.GetBlockIndexAt(bedCell.x, bedCell.y + 1), 0);
    ASSERT_GT(dwarf->restHealth, 0.0f);

    // Without a home it says so and wishes for one.
    dwarf->health = dwarf->restHealth - 1.0f;
    Step(2);
    EXPECT_EQ(dwarf->job, AIAction::None);
    EXPECT_TRUE(Wishes(*dwarf, "need_home"));

    Ref<House> house(new House());
    house->valid = 1;
    // Stands as made: the periodic re-check of its room is the houses' own.
    house->checkTimer = 1000.0f;
    house->bedItems.push_back(Ref<HouseItem>(new HouseItem(bedCell, house.Get())));
    w.houses->houses.push_back(house);
    dwarf->timers[0] = 0.0f;
    Step(2);
    ASSERT_TRUE(dwarf->bed);
    EXPECT_EQ(dwarf->bed->cell, bedCell);
    EXPECT_EQ(dwarf->job, AIAction::GoSleep);
    // It walks to its bed, lies down and heals there.
    for (int frames = 0; frames < 600 && dwarf->state != AIAction::Sleep; ++frames) Step(1);
    ASSERT_EQ(dwarf->state, AIAction::Sleep) << "the dwarf never lay down";
    EXPECT_EQ(dwarf->GetCell(), bedCell);
    const float lying = dwarf->health;
    Step(60);
    EXPECT_GT(dwarf->health, lying);
}

TEST_F(RestEndToEndTest, AWoundedDwarfInAHomeWithNoFreeBedSaysSoOverItsHead) {
    Worker* dwarf = ArrivedDwarf();
    ASSERT_NE(dwarf, nullptr);
    // The menu's backdrop left the view over a random column: it goes to the dwarf.
    game->world->CenterViewOn(dwarf->position);
    Ref<House> house(new House());
    house->valid = 1;
    house->checkTimer = 1000.0f;
    game->world->houses->houses.push_back(house);
    dwarf->health = dwarf->restHealth - 1.0f;
    Step(2);
    EXPECT_TRUE(Wishes(*dwarf, "nobed"));
    EXPECT_FALSE(Wishes(*dwarf, "need_home"));
    ASSERT_GE(dwarf->speechHint, 0) << "the dwarf stands on screen";
    const HelpItem* shown = nullptr;
    for (const Ref<HelpItem>& item : Helper::Instance()->items)
        if (item && item->id == dwarf->speechHint) shown = item.Get();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->anchor, HelpItem::ANCHOR_WORLD);
    EXPECT_EQ(shown->position, dwarf->position);
    ASSERT_NE(shown->textObject, nullptr);
    EXPECT_EQ(Helper::Instance()->items.size(), 1u);
}

TEST_F(RestEndToEndTest, OffScreenTheDwarfWithNoFreeBedShowsNoSpeechBubble) {
    Worker* dwarf = ArrivedDwarf();
    ASSERT_NE(dwarf, nullptr);
    World& w = *game->world;
    // The view goes 40 cells from the dwarf, towards the wider side of the
    // level, where it stays.
    const float far = static_cast<float>(w.blockSize) * 40.0f;
    w.CenterViewOn(vec2<float>(dwarf->position.x + (dwarf->GetCell().x > w.width / 2 ? -far : far), dwarf->position.y));
    Step(1);
    ASSERT_FALSE(Frustum::Instance()->IsCellVisible(dwarf->GetCell())) << "the view did not move away";
    Ref<House> house(new House());
    house->valid = 1;
    house->checkTimer = 1000.0f;
    w.houses->houses.push_back(house);
    dwarf->health = dwarf->restHealth - 1.0f;
    Step(2);
    EXPECT_TRUE(Wishes(*dwarf, "nobed"));
    EXPECT_EQ(dwarf->speechHint, -1);
    EXPECT_TRUE(Helper::Instance()->items.empty());
}

}  // namespace
