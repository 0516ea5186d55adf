// The jobs on creatures in the running game on its generated level: a sheep
// marked for the shears and a captive dwarf marked for release put their
// orders on the board, a dwarf of the colony takes each, walks there and does
// the work through its own update: wool on the ground and the sheep shorn;
// the captive freed and counted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlayingGameFixture.h"
#include "creatures/Creature.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "fauna/Sheep.h"
#include "net/OnlineAchievements.h"
#include "AchievementsKit.h"
#include "objects/DynamicEntity.h"
#include "session/Game.h"
#include "world/World.h"

namespace {

// A captive that keeps the messages it is sent.
class AnimalJobsPlayCaptive : public Creature {
public:
    explicit AnimalJobsPlayCaptive(const vec2<int>& at) : Creature(HashStringBase<32>("captive"), at, 1062) {
        health = maxHealth = 10.0f;
    }
    void HandleMessage(const std::string& key, const EntityMessage& value) override {
        (void)value;
        messages.push_back(key);
    }
    std::vector<std::string> messages;
};

class AnimalJobsEndToEndTest : public gametest::PlayingGameTest {
protected:
    testsupport::StatsService stats;
    ~AnimalJobsEndToEndTest() override {
        stats.Clear();
        if (AIManager* board = AIManager::PeekInstance()) {
            board->orders.clear();
            board->workers.clear();
        }
    }
    // Open flat ground from home to three columns right of it, and a dwarf
    // of the colony at home.
    Ref<Worker> Ground() {
        World& w = *game->world;
        const vec2<int> home = w.trackedCell;
        const int ground = w.GetBlockIndexAt(home.x, home.y + 1);
        EXPECT_GE(ground, 0) << "the generated level changed around home";
        for (int c = home.x; c <= home.x + 3; ++c) {
            for (int r = home.y - 2; r <= home.y; ++r) w.SetBlock(c, r, -1, false);
            if (w.GetBlockIndexAt(c, home.y + 1) < 0) w.SetBlock(c, home.y + 1, ground, false);
        }
        AIManager* board = AIManager::Instance();
        board->orders.clear();
        for (const Ref<Worker>& other : board->workers) other->SetJob(AIAction::None);
        board->workers.clear();
        return Ref<Worker>(board->CreateWorker("worker", home));
    }
    int LyingOf(int resource) const {
        int n = 0;
        for (const Ref<DynamicEntity>& item : game->world->dynamicObjects) n += item && item->resourceIndex == resource;
        return n;
    }
};

TEST_F(AnimalJobsEndToEndTest, ADwarfShearsAMarkedSheep) {
    Load();
    Play();
    Ref<Worker> dwarf = Ground();
    ASSERT_TRUE(dwarf);
    World& w = *game->world;
    const int wool = ResourceNamed("wool");
    ASSERT_GE(wool, 0);
    const vec2<int> at(w.trackedCell.x + 3, w.trackedCell.y);
    Ref<Sheep> sheep(new Sheep(HashStringBase<32>("sheep"), at));
    sheep->health = sheep->maxHealth = 25.0f;
    sheep->canCut = 1;
    sheep->farmAnimal = 1;
    sheep->cutDrops.push_back(ResourceDrop{wool, 2, 100});
    EnemyManager::Instance()->SortTargets();
    const int before = LyingOf(wool);
    AIManager::Instance()->ToggleShearMark(sheep->id);
    ASSERT_NE(AIManager::Instance()->FindTaskAt(at, CharTaskKind::Shear), nullptr);
    bool sheared = false;
    for (int frame = 0; frame < 60 * 60 && sheep->stage != 0; ++frame) {
        Step(1);
        sheared = sheared || dwarf->job == AIAction::Haircut;
    }
    EXPECT_TRUE(sheared) << "no dwarf took the order";
    EXPECT_EQ(sheep->stage, 0);
    EXPECT_FALSE(sheep->marked);
    EXPECT_EQ(LyingOf(wool), before + 2);
    EXPECT_EQ(AIManager::Instance()->FindTaskAt(at, CharTaskKind::Shear), nullptr);
}

TEST_F(AnimalJobsEndToEndTest, ADwarfFreesAMarkedCaptiveDwarf) {
    Load();
    Play();
    Ref<Worker> dwarf = Ground();
    ASSERT_TRUE(dwarf);
    World& w = *game->world;
    const vec2<int> at(w.trackedCell.x + 3, w.trackedCell.y);
    Ref<AnimalJobsPlayCaptive> captive(new AnimalJobsPlayCaptive(at));
    EnemyManager::Instance()->SortTargets();
    AIManager::Instance()->ToggleFreeMark(captive->id);
    ASSERT_TRUE(captive->marked);
    for (int frame = 0; frame < 60 * 60 && captive->messages.empty(); ++frame) Step(1);
    EXPECT_EQ(captive->messages, std::vector<std::string>{"you_free"});
    EXPECT_FALSE(captive->marked);
    EXPECT_EQ(stats.Stat("stat_ach_liberator"), 1);
    EXPECT_EQ(dwarf->job, AIAction::None);
}

}  // namespace
