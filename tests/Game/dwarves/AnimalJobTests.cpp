// The jobs on creatures that asked for them: shearing a sheep, picking an
// animal up and putting it down, releasing a captive; the drop roll of the
// shearing and the liberator statistic.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DwarfWorkFixtures.h"
#include "fauna/Sheep.h"
#include "framework/core/Random.h"
#include "monsters/MonstersManager.h"
#include "net/OnlineAchievements.h"
#include "AchievementsKit.h"
#include "objects/DynamicEntity.h"
#include "session/Game.h"

namespace {

// A captive that keeps the messages it is sent.
class AnimalJobsCaptive : public Creature {
public:
    AnimalJobsCaptive(uint32_t identifier, const vec2<int>& at, int kind_)
        : Creature(HashStringBase<32>("captive"), at, kind_) {
        id = identifier;
        health = maxHealth = 10.0f;
        EnemyManager::Instance()->SortTargets();
    }
    void HandleMessage(const std::string& key, const EntityMessage& value) override {
        messages.push_back(key);
        values.push_back(value.GetInt(-1));
    }
    std::vector<std::string> messages;
    std::vector<int> values;
};

class AnimalJobTest : public dwarftest::DwarfWorkTest {
protected:
    testsupport::StatsService stats;
    AnimalJobTest() {
        LoadFixtureBlocks();
        LoadTables("<resource name='wool'/><resource name='milk'/><resource name='release_process'/>");
        Map({"..........", "..........", "##########"});
        OnlineAchievements::ClearState();
        stats.Clear();
    }
    ~AnimalJobTest() override {
        world->dynamicObjects.clear();
        OnlineAchievements::ClearState();
        stats.Clear();
        GameClock = 0.0f;
    }

    // A fenced sheep of full wool at the cell, asking for the shears.
    Ref<Sheep> ReadySheep(const vec2<int>& at, uint32_t identifier = 300) {
        Ref<Sheep> sheep(new Sheep(HashStringBase<32>("sheep"), at));
        sheep->id = identifier;
        EnemyManager::Instance()->SortTargets();
        sheep->health = sheep->maxHealth = 10.0f;
        sheep->canCut = 1;
        sheep->farmAnimal = 1;
        sheep->stage = sheep->stageMax = 2;
        sheep->cutDrops.push_back(ResourceDrop{Resource("wool"), 2, 100});
        sheep->requestTimerStart = 30.0f;
        sheep->requestTimer = 4.0f;
        sheep->PlaceMark(MARK_SHEAR);
        return sheep;
    }

    // A dwarf arrived at the cell on an order of the kind for the creature.
    Worker& Arrived(const vec2<int>& at, int kind, int job, uint32_t creature) {
        dwarf = Dwarf(at);
        order = Order(at, kind);
        order->requestId = static_cast<int32_t>(creature);
        dwarf->currentOrder = order;
        order->worker = dwarf.Get();
        dwarf->job = job;
        dwarf->state = AIAction::Stopped;
        GivePath(*dwarf, {at});
        animation = Animation(*dwarf);
        return *dwarf;
    }

    bool OrderListed() const {
        for (const Ref<CharTask>& listed : AIManager::Instance()->orders)
            if (listed.Get() == order.Get()) return true;
        return false;
    }

    int LyingOf(int resource) const {
        int n = 0;
        for (const Ref<DynamicEntity>& item : world->dynamicObjects) n += item && item->resourceIndex == resource;
        return n;
    }

    void ClearBoard() {
        AIManager::Instance()->workers.clear();
        AIManager::Instance()->orders.clear();
        dwarf.Reset();
    }

    Ref<Worker> dwarf;
    Ref<CharTask> order;
    testsupport::ScriptedAnimation* animation = nullptr;
};

// The shearing's roll: a 32-bit draw scaled to [0, 100) against the chance.
TEST_F(AnimalJobTest, ADropOfChanceHundredAlwaysDropsZeroOnlyOnADrawOfZero) {
    const struct {
        int chance;
        uint32_t draw;
        bool drops;
    } cases[] = {
        {100, 0u, true},          {100, 0xFFFFFFFFu, true}, {0, 0u, true},           {0, 1u, false},
        {0, 0xFFFFFFFFu, false},  {50, 0x7FFFFFFFu, true},  {50, 0x80000000u, true},  // exactly 50
        {50, 0x80000001u, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.chance) + " / " + std::to_string(c.draw));
        EXPECT_EQ((ResourceDrop{0, 1, c.chance}.Passes(c.draw)), c.drops);
    }
}

// A ready sheep on the dwarf's cell: 20 s of work, then the wool on the
// ground, the sheep shorn and its request answered.
TEST_F(AnimalJobTest, ShearingTakesTwentySecondsAndLeavesTheWool) {
    Ref<Sheep> sheep = ReadySheep({4, 1});
    sheep->cutDrops.push_back(ResourceDrop{Resource("milk"), 1, 0});
    Worker& w = Arrived({4, 1}, CharTaskKind::Shear, AIAction::Haircut, 300);
    GameClock = 500.0f;
    w.DoHaircutTask(0.1f);
    ASSERT_EQ(w.state, AIAction::Rodad);
    EXPECT_EQ(w.workTotal, 20.0f);
    EXPECT_EQ(order->param1, Resource("wool"));
    SeedRandom(7);
    float worked = 0.0f;
    while (w.state == AIAction::Rodad && worked < 30.0f) {
        w.DoHaircutTask(0.5f);
        worked += 0.5f;
    }
    EXPECT_FLOAT_EQ(worked, 20.0f);
    EXPECT_EQ(w.job, AIAction::None);
    EXPECT_FALSE(OrderListed());
    EXPECT_EQ(sheep->stage, 0);
    EXPECT_EQ(sheep->growthClock, 500.0f);
    EXPECT_FALSE(sheep->marked);
    EXPECT_EQ(sheep->requestTimer, 30.0f);
    EXPECT_EQ(LyingOf(Resource("wool")), 2);
    EXPECT_EQ(LyingOf(Resource("milk")), 0);
    EXPECT_EQ(w.animalWorkValue, 0);
}

// The work starts only for a ready sheep that asks for the shears on the
// dwarf's cell; otherwise the request is reset (or left when the sheep has
// nothing to shear) and the dwarf gives the order up at once.
TEST_F(AnimalJobTest, ASheepNotReadyResetsItsRequestAndTheDwarfCancels) {
    const struct {
        const char* what;
        int stage;
        vec2<int> at;
        int mark;  // -1 none
        bool drops;
        bool starts;
        bool requestKept;
    } cases[] = {
        {"ready", 2, {4, 1}, MARK_SHEAR, true, true, true},
        {"no wool yet", 1, {4, 1}, MARK_SHEAR, true, false, false},
        {"walked off", 2, {5, 1}, MARK_SHEAR, true, false, false},
        {"asks for another service", 2, {4, 1}, MARK_CATCH, true, false, false},
        {"nothing to shear", 2, {4, 1}, MARK_SHEAR, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<Sheep> sheep = ReadySheep(c.at);
        sheep->stage = c.stage;
        if (c.mark != MARK_SHEAR) sheep->PlaceMark(c.mark);
        if (!c.drops) sheep->cutDrops.clear();
        Worker& w = Arrived({4, 1}, CharTaskKind::Shear, AIAction::Haircut, 300);
        w.DoHaircutTask(0.1f);
        EXPECT_EQ(w.state == AIAction::Rodad, c.starts);
        EXPECT_EQ(w.job, c.starts ? AIAction::Haircut : AIAction::None);
        EXPECT_EQ(OrderListed(), c.starts);
        EXPECT_EQ(sheep->marked, c.requestKept);
        if (!c.requestKept) {
            EXPECT_EQ(sheep->requestTimer, 30.0f);
        }
        ClearBoard();
    }
}

// The dwarf bags an animal that asks to be carried, the order goes once the
// pick-up pose ends, and the animal comes down where the dwarf stands when
// it starts another job or lies down to sleep.
TEST_F(AnimalJobTest, ACarriedAnimalIsHiddenAndPutDownWhereTheDwarfStands) {
    for (const bool bySleep : {false, true}) {
        SCOPED_TRACE(bySleep ? "lying down" : "dropping");
        Ref<AnimalJobsCaptive> hen(new AnimalJobsCaptive(400, {2, 1}, 0x4C06));
        hen->PlaceMark(MARK_CATCH);
        Worker& w = Arrived({2, 1}, CharTaskKind::Catch, AIAction::Catch, 400);
        w.carried = {Resource("milk")};
        w.DoCarryAnimalTask(0.1f);
        ASSERT_EQ(w.state, AIAction::Catch);
        EXPECT_EQ(w.carriedAnimal, 400);
        EXPECT_TRUE(hen->carriedOff);
        EXPECT_EQ(hen->GetColor().a, 0);
        w.DoCarryAnimalTask(0.1f);
        EXPECT_TRUE(OrderListed());
        animation->finished = true;
        w.DoCarryAnimalTask(0.1f);
        EXPECT_FALSE(OrderListed());
        EXPECT_EQ(w.carriedAnimal, 400);
        // The dwarf walked on meanwhile.
        w.SetCell(6, 1);
        if (bySleep)
            w.SetState(AIAction::Sleep);
        else
            w.DropCarried();
        EXPECT_EQ(w.carriedAnimal, 0);
        EXPECT_FALSE(hen->carriedOff);
        EXPECT_EQ(hen->GetColor().a, 255);
        EXPECT_EQ(hen->GetCell(), vec2<int>(6, 1));
        EXPECT_TRUE(w.carried.empty());
        EXPECT_EQ(LyingOf(Resource("milk")), 1);
        world->dynamicObjects.clear();
        ClearBoard();
    }
}

// A captive that moved while the dwarf walked drags the order after it and
// the dwarf plans again; on one cell the release takes 10 s, frees the
// captive with the dwarf's owner and counts a freed dwarf.
TEST_F(AnimalJobTest, AMovingCaptiveDragsTheOrderAndReleaseStartsOnOneCell) {
    Ref<AnimalJobsCaptive> captive(new AnimalJobsCaptive(500, {6, 1}, 1062));
    captive->PlaceMark(MARK_RELEASE);
    Worker& w = Arrived({4, 1}, CharTaskKind::Free, AIAction::ReleaseCaptive, 500);
    w.ownerKey = 3;
    Pair pair;
    pair.order = order;
    pair.target = vec2<int>(4, 1);
    w.taken = new ExPair(pair, &w);
    w.DoReleaseTask(0.1f);
    EXPECT_NE(w.state, AIAction::Rodad);
    EXPECT_EQ(order->cell, vec2<int>(6, 1));
    EXPECT_EQ(w.taken->target, vec2<int>(6, 1));
    EXPECT_TRUE(OrderListed());
    EXPECT_TRUE(captive->marked);

    // Arrived beside it now.
    w.SetCell(6, 1);
    w.job = AIAction::ReleaseCaptive;
    w.state = AIAction::Stopped;
    w.currentOrder = order;
    GivePath(w, {{6, 1}});
    w.DoReleaseTask(0.1f);
    ASSERT_EQ(w.state, AIAction::Rodad);
    EXPECT_EQ(w.workTotal, 10.0f);
    EXPECT_EQ(order->param1, Resource("release_process"));
    float worked = 0.0f;
    while (w.state == AIAction::Rodad && worked < 20.0f) {
        w.DoReleaseTask(0.5f);
        worked += 0.5f;
    }
    EXPECT_FLOAT_EQ(worked, 10.0f);
    EXPECT_EQ(captive->messages, std::vector<std::string>{"you_free"});
    EXPECT_EQ(captive->values, std::vector<int>{3});
    EXPECT_FALSE(captive->marked);
    EXPECT_FALSE(OrderListed());
    EXPECT_EQ(w.job, AIAction::None);
    EXPECT_EQ(stats.Stat("stat_ach_liberator"), 1);
}

// Only freed captive dwarves count; the twentieth unlocks the liberator.
TEST_F(AnimalJobTest, TheTwentiethFreedCaptiveDwarfUnlocksTheLiberator) {
    for (int n = 1; n <= 21; ++n) {
        SCOPED_TRACE(n);
        const int kind = n == 21 ? 0x4C06 : 1062;
        Ref<AnimalJobsCaptive> captive(new AnimalJobsCaptive(600 + n, {3, 1}, kind));
        captive->PlaceMark(MARK_RELEASE);
        Worker& w = Arrived({3, 1}, CharTaskKind::Free, AIAction::ReleaseCaptive, 600 + n);
        w.DoReleaseTask(0.1f);
        ASSERT_EQ(w.state, AIAction::Rodad);
        w.DoReleaseTask(10.0f);
        EXPECT_EQ(stats.Stat("stat_ach_liberator"), std::min(n, 20));
        EXPECT_EQ(OnlineAchievements::unlocked[47] == 1, n >= 20);
        ClearBoard();
    }
}

}  // namespace
