// The yeti in the running game: on the level its loading steps made, a
// yeti penned behind an elven fence next to the colony. A click on it
// offers "free it"; the entry marks it and puts the order on the board; a
// dwarf walks over, releases it and the yeti goes free, counted once. A
// click on the freed yeti offers nothing of the kind. A yeti whose fence is
// dug away goes free by itself and counts too.
#include <gtest/gtest.h>

#include <algorithm>

#include "PlayingGameFixture.h"
#include "creatures/Creature.h"
#include "data/LevelConfig.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "dwarves/Worker.h"
#include "monsters/MonstersManager.h"
#include "monsters/YetiNew.h"
#include "net/OnlineAchievements.h"
#include "AchievementsKit.h"
#include "session/ActionMenu.h"
#include "world/World.h"

namespace {

// The level's fauna table lets the yeti in, as the snow biome's does.
void EnableInPlayYetis() {
    MonstersManager* monsters = MonstersManager::Instance();
    for (FaunaRecord& record : monsters->fauna)
        if (record.name == HashStringBase<32>("yeti_biome")) record.enabled = true;
}

class YetiInPlayTest : public gametest::PlayingGameTest {
protected:
    testsupport::StatsService stats;
    ~YetiInPlayTest() override {}

    bool ClickYetiCell(const vec2<int>& cell) {
        World& w = *game->world;
        const float b = static_cast<float>(w.blockSize);
        const vec2<float> screen = w.WorldToScreen(
            vec2<float>((static_cast<float>(cell.x) + 0.5f) * b, (static_cast<float>(cell.y) + 0.5f) * b));
        return game->OnWorldClick(static_cast<int>(screen.x), static_cast<int>(screen.y));
    }
    std::vector<int> YetiMenuKinds() const {
        std::vector<int> out;
        if (game->actionMenu)
            for (const ActionMenuEntry& entry : game->actionMenu->entries) out.push_back(entry.kind);
        return out;
    }
    template <class Test>
    bool StepYetiUntil(int frames, Test test) {
        for (int i = 0; i < frames; ++i) {
            if (test()) return true;
            Step(1);
        }
        return test();
    }
    // The first dwarf, standing on the ground.
    Worker* FirstYetiDwarf() {
        AIManager* board = AIManager::Instance();
        StepYetiUntil(600, [&] { return board->workers.Size() > 0; });
        if (board->workers.Size() < 1) return nullptr;
        Worker* dwarf = board->workers[0].Get();
        StepYetiUntil(300, [&] { return dwarf->job != AIAction::TimedAction && dwarf->landed; });
        return dwarf;
    }
    // A pen cell beside the dwarf on its own floor: open, on ground, a few
    // columns away.
    vec2<int> PenCellNear(const vec2<int>& at) {
        World& w = *game->world;
        for (int d = 2; d < 8; ++d)
            for (int side : {1, -1}) {
                const vec2<int> c(at.x + side * d, at.y);
                bool flat = true;
                for (int x = std::min(at.x, c.x); x <= std::max(at.x, c.x) && flat; ++x)
                    flat = !w.IsBlocked(x, at.y, false, false, vec2<int>()) &&
                           w.IsBlocked(x, at.y + 1, false, false, vec2<int>());
                if (flat) return c;
            }
        return vec2<int>(-1, -1);
    }
    Ref<YetiNew> PenYeti(const vec2<int>& pen) {
        World& w = *game->world;
        EnableInPlayYetis();
        w.SetBlock(pen.x, pen.y, w.FindBlockTypeIndex(HashStringBase<32>("elf_fence")), false);
        Creature* made = MonstersManager::Instance()->CreateCreature(HashStringBase<32>("yeti_biome"), &pen, 0);
        Ref<YetiNew> yeti(dynamic_cast<YetiNew*>(made));
        if (yeti) yeti->captive = true;
        EnemyManager::Instance()->SortTargets();
        return yeti;
    }
};

TEST_F(YetiInPlayTest, ADwarfFreesAPennedYetiThroughTheFreeMark) {
    Load();
    Play();
    // Pens and the yetis' menu belong to the snow biome.
    LevelConfig::Instance()->isBiome = true;
    stats.Clear();
    Worker* dwarf = FirstYetiDwarf();
    ASSERT_NE(dwarf, nullptr) << "the portal delivered no first dwarf";
    AIManager* board = AIManager::Instance();
    board->orders.clear();
    const vec2<int> pen = PenCellNear(dwarf->GetCell());
    ASSERT_GE(pen.x, 0) << "no flat ground beside the dwarf";
    Ref<YetiNew> yeti = PenYeti(pen);
    ASSERT_TRUE(yeti);
    // Its cargo animations keep to its own slots.
    EXPECT_EQ(AI::FindAnimationIndex(HashStringBase<32>("stop_cargo")), -1);
    Step(5);
    ASSERT_TRUE(yeti->captive) << "the fence holds it";
    EXPECT_EQ(yeti->GetKind(), 0x0426);

    ASSERT_TRUE(ClickYetiCell(yeti->GetCell()));
    const std::vector<int> kinds = YetiMenuKinds();
    auto entry = std::find(kinds.begin(), kinds.end(), ActionMenuEntry::TO_FREE);
    ASSERT_NE(entry, kinds.end()) << "a captive offers \"free it\"";
    const ActionMenuEntry chosen = game->actionMenu->entries[static_cast<size_t>(entry - kinds.begin())];
    EXPECT_EQ(chosen.creature.Get(), static_cast<IEnemyBase*>(yeti.Get()));
    game->actionMenu->OnCommand(chosen);
    EXPECT_TRUE(yeti->marked);
    EXPECT_EQ(yeti->markKind, MARK_RELEASE);
    CharTask* order = board->FindTaskAt(yeti->GetCell(), CharTaskKind::Free);
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->requestId, static_cast<int32_t>(yeti->id));

    // A dwarf takes the order, walks over and releases it: the yeti waits
    // for it and goes free with the message its job sends.
    bool waited = false;
    ASSERT_TRUE(StepYetiUntil(60 * 90, [&] {
        if (yeti->job == AIAction::TimedAction && yeti->IsBeingReleased()) waited = true;
        return yeti->freed == 1;
    })) << "no dwarf released the yeti";
    EXPECT_TRUE(waited);
    EXPECT_FALSE(yeti->captive);
    EXPECT_FALSE(yeti->marked);
    Step(30);
    EXPECT_EQ(stats.Stat("stat_ach_liberator"), 1) << "counted once, by the release";

    // The freed yeti offers no "free it".
    game->actionMenu = nullptr;
    ClickYetiCell(yeti->GetCell());
    const std::vector<int> after = YetiMenuKinds();
    EXPECT_EQ(std::find(after.begin(), after.end(), ActionMenuEntry::TO_FREE), after.end());
}

TEST_F(YetiInPlayTest, AYetiWhoseFenceIsDugAwayFreesItselfAndCountsOnce) {
    Load();
    Play();
    stats.Clear();
    Worker* dwarf = FirstYetiDwarf();
    ASSERT_NE(dwarf, nullptr);
    const vec2<int> pen = PenCellNear(dwarf->GetCell());
    ASSERT_GE(pen.x, 0);
    Ref<YetiNew> yeti = PenYeti(pen);
    ASSERT_TRUE(yeti);
    Step(5);
    ASSERT_TRUE(yeti->captive);
    game->world->SetBlock(pen.x, pen.y, -1, false);
    Step(5);
    EXPECT_EQ(yeti->freed, 1);
    EXPECT_FALSE(yeti->captive);
    Step(60);
    EXPECT_EQ(stats.Stat("stat_ach_liberator"), 1);
}

}  // namespace
