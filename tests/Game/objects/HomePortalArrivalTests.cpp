// The colony's first dwarf arrives through the real Game: after a new map on
// the generated level the home portal stays hidden until the new-dwarf timer
// runs out at 0.2 s, then fades in with its arrival, and its "p" delivers
// one dwarf with a "new" notice. Each arrival brings back a fallen dwarf
// whose soul reached the keeper, or else drops the earliest death.
#include <gtest/gtest.h>

#include "PlayingGameFixture.h"
#include "dwarves/AIManager.h"
#include "dwarves/Skills.h"
#include "dwarves/Worker.h"
#include "data/LevelConfig.h"
#include "net/OnlineAchievements.h"
#include "session/ProfileAccess.h"
#include "objects/MainWarehouseEntity.h"
#include "quests/TaskManager.h"

namespace {

using gametest::PlayingGameTest;

// Returns the first object in list order that casts to MainWarehouseEntity, or null when there is
// none, so callers assert on the result. The pointer is borrowed: the Ref in world.objects holds
// the portal.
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
    // Read before any stepping, so the delivery is measured as a difference and does not depend on
    // how many dwarves the level starts with.
    const int before = board->workers.Size();

    // 0.2 s: 12 frames. The timer runs out in the twelfth or thirteenth.
    Step(11);
    // Eleven frames of 1/60 s make about 0.183 s, still short of the timer; the two frames after
    // this bring it to about 0.217 s, past it in either case.
    EXPECT_EQ(portal->state, 0);
    EXPECT_EQ(portal->shown, 0);
    Step(2);
    EXPECT_EQ(portal->state, 1);
    EXPECT_EQ(portal->shown, 1);
    EXPECT_LT(portal->AnimationContainer::color.a, 255) << "fading in";
    EXPECT_TRUE(TaskManager::Instance()->tasks.empty());

    int frames = 0;
    // The cap of 180 frames, three seconds, makes a delivery that never comes fail at the
    // assertion below instead of hanging the test.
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
    // Relies on a new dwarf being appended at the end of the list. The size assertion above
    // guarantees that the list is not empty here.
    Worker* dwarf = board->workers[board->workers.Size() - 1].Get();
    EXPECT_EQ(dwarf->GetCell(), portal->GetCell());

    // The arrival plays out into idle and delivers no second dwarf.
    Step(180);
    EXPECT_EQ(portal->state, 3);
    EXPECT_EQ(board->workers.Size(), before + 1);
}

// An item entity that only records the signals sent to it, in order. The override does not call
// the base, so a signal has no other effect.
struct SoulKeeper : ItemEntity {
    using ItemEntity::ItemEntity;
    void OnSignal(const std::string& key) override { signals.push_back(key); }
    std::vector<std::string> signals;
};

// Makes a living dwarf through the board and then sets the death fields directly, so the test
// chooses the soul phase and the death number itself. Returns null if the board made no dwarf;
// callers assert on that.
Worker* Fallen(AIManager& board, const vec2<int>& cell, int soulPhase, int deathNumber) {
    Worker* dwarf = board.CreateWorker("worker", cell);
    if (dwarf) {
        dwarf->dead = true;
        dwarf->soulPhase = soulPhase;
        dwarf->deathNumber = deathNumber;
    }
    return dwarf;
}

TEST_F(PlayingGameTest, AnArrivalBringsBackTheFallenDwarfWhoseSoulReachedTheKeeper) {
    Load();
    Play();
    World& world = *game->world;
    MainWarehouseEntity* portal = FindPortal(world);
    ASSERT_NE(portal, nullptr);
    AIManager* board = AIManager::Instance();

    // The level's own keepers (the crypt's) go, so that the test's come first.
    for (auto it = world.objects.begin(); it != world.objects.end();)
        it = (*it)->HasProperty(PROPERTY_SOUL_KEEP) ? world.objects.erase(it) : std::next(it);
    // The two types differ only in the PROPERTY_SOUL_KEEP bit. The plain object goes into the list
    // ahead of both keepers, so a search that ignored the bit would signal it first.
    Ref<Item> keeperType(new Item());
    keeperType->bits.Set(PROPERTY_SOUL_KEEP);
    Ref<Item> plainType(new Item());
    SoulKeeper* plain = new SoulKeeper(plainType.Get());
    SoulKeeper* keeper = new SoulKeeper(keeperType.Get());
    SoulKeeper* second = new SoulKeeper(keeperType.Get());
    world.objects.push_back(Ref<ItemEntity>(plain));
    world.objects.push_back(Ref<ItemEntity>(keeper));
    world.objects.push_back(Ref<ItemEntity>(second));

    const vec2<int> cell = portal->GetCell();
    // The soul phases are 0, 2, 4, 4 and the death numbers 1 to 4. Death number 3 is the one
    // revived, so phase 4 outranks an earlier death, and the first of the two in phase 4 is taken.
    // These Refs also keep the dwarves alive once the board lets go of them: the soul's skills are
    // still read after the delivery.
    Ref<Worker> early(Fallen(*board, cell, 0, 1));
    Ref<Worker> leaving(Fallen(*board, cell, 2, 2));
    Ref<Worker> soul(Fallen(*board, cell, 4, 3));
    Ref<Worker> laterSoul(Fallen(*board, cell, 4, 4));
    ASSERT_TRUE(early && leaving && soul && laterSoul);
    ASSERT_FALSE(SkillTypes().empty()) << "the first dwarf made loads the shipped skills";
    soul->skinColor = TBaseColor3<int>(10, 20, 30);
    soul->hairColor = TBaseColor3<int>(40, 50, 60);
    // Emptied so that the one skill added next is the only one the newcomer can take over.
    soul->skills.entries.clear();
    ASSERT_TRUE(soul->skills.Add(SkillTypes()[0].name.hash, nullptr, 2.5f));
    // This is static state, so an unlock left by an earlier test must not count.
    OnlineAchievements::unlocked[46] = 0;
    // Counts the four fallen too: the delivery adds one dwarf and removes the revived one, so the
    // size ends where it began.
    const int before = board->workers.Size();

    Worker* dwarf = portal->DeliverWorker();
    ASSERT_NE(dwarf, nullptr);
    EXPECT_EQ(dwarf->skinColor.r, 10);
    EXPECT_EQ(dwarf->hairColor.b, 60);
    ASSERT_EQ(dwarf->skills.entries.size(), 1u);
    EXPECT_EQ(dwarf->skills.entries[0].type, &SkillTypes()[0]);
    EXPECT_FLOAT_EQ(dwarf->skills.entries[0].value, soul->skills.entries[0].value);
    EXPECT_EQ(keeper->signals, std::vector<std::string>{"alive"}) << "the first keeper only";
    EXPECT_TRUE(second->signals.empty());
    EXPECT_TRUE(plain->signals.empty());
    EXPECT_EQ(OnlineAchievements::unlocked[46], 1u);

    // The revived one left, the others kept their order; nothing else went.
    ASSERT_EQ(board->workers.Size(), before);
    std::vector<Worker*> fallen;
    for (const Ref<Worker>& w : board->workers)
        if (w && w->dead) fallen.push_back(w.Get());
    EXPECT_EQ(fallen, (std::vector<Worker*>{early.Get(), leaving.Get(), laterSoul.Get()}));
}

TEST_F(PlayingGameTest, WithoutASoulToBringBackEachArrivalDropsTheEarliestDeath) {
    Load();
    Play();
    MainWarehouseEntity* portal = FindPortal(*game->world);
    ASSERT_NE(portal, nullptr);
    AIManager* board = AIManager::Instance();
    const vec2<int> cell = portal->GetCell();
    // None is in phase 4, so the death number decides. In list order the numbers are 7, 3, 3: the
    // arrivals drop the first 3, then the other 3, then the 7.
    Ref<Worker> third(Fallen(*board, cell, 0, 7));
    Ref<Worker> first(Fallen(*board, cell, 2, 3));
    Ref<Worker> tie(Fallen(*board, cell, 0, 3));
    ASSERT_TRUE(third && first && tie);
    // Reads the board anew on each call, so the same lambda shows what is left after every
    // delivery.
    const auto fallen = [&] {
        std::vector<Worker*> out;
        for (const Ref<Worker>& w : board->workers)
            if (w && w->dead) out.push_back(w.Get());
        return out;
    };

    ASSERT_NE(portal->DeliverWorker(), nullptr);
    EXPECT_EQ(fallen(), (std::vector<Worker*>{third.Get(), tie.Get()})) << "the first of the tie went";
    ASSERT_NE(portal->DeliverWorker(), nullptr);
    EXPECT_EQ(fallen(), std::vector<Worker*>{third.Get()});
    // The third arrival drops the last fallen dwarf; the fourth finds none and must still deliver.
    ASSERT_NE(portal->DeliverWorker(), nullptr);
    ASSERT_NE(portal->DeliverWorker(), nullptr);
    EXPECT_TRUE(fallen().empty()) << "nothing more to drop";
    for (const Ref<Worker>& w : board->workers) EXPECT_FALSE(w && w->dead);
}

// At namespace scope, so that the lambda put into g_ProfileAccess can count without capturing
// anything.
int arrivalProfileSaves = 0;

TEST_F(PlayingGameTest, OnABiomeLevelTheFifthLivingDwarfSavesTheMultiplayerHintInTheProfile) {
    Load();
    Play();
    MainWarehouseEntity* portal = FindPortal(*game->world);
    ASSERT_NE(portal, nullptr);
    AIManager* board = AIManager::Instance();
    // The profile hooks and the level configuration outlive this test, so both are remembered here
    // and put back at its end.
    const ProfileAccess saved = g_ProfileAccess;
    const bool wasBiome = LevelConfig::Instance()->isBiome;
    // Counts the call and returns true, as the incremented count is above zero; nothing is written
    // to a real profile.
    g_ProfileAccess.save = [] { return ++arrivalProfileSaves > 0; };
    arrivalProfileSaves = 0;

    // Set before the dwarves are brought up to four, so the zero below shows that the count of
    // living dwarves, not the level kind, held the save back.
    LevelConfig::Instance()->isBiome = true;
    while (board->CountLivingWorkers() < 4) ASSERT_NE(portal->DeliverWorker(), nullptr);
    EXPECT_EQ(arrivalProfileSaves, 0) << "four dwarves or fewer";
    ASSERT_NE(portal->DeliverWorker(), nullptr);
    EXPECT_EQ(arrivalProfileSaves, 1) << "the fifth";
    // The sixth dwarf arrives with the flag off, and the count of saves must stay at one.
    LevelConfig::Instance()->isBiome = false;
    ASSERT_NE(portal->DeliverWorker(), nullptr);
    EXPECT_EQ(arrivalProfileSaves, 1) << "not a biome level";

    LevelConfig::Instance()->isBiome = wasBiome;
    g_ProfileAccess = saved;
}

}  // namespace
