// The transformation spell: the creatures its budget takes near the point,
// nearest first and passing over the too strong; their replacement two
// seconds later with a small throw; the achievement; and a saved task that
// keeps only its finished flag, so a save within the two seconds loses the
// cast's pending replacements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "PlayingGameFixture.h"
#include "EnemyStub.h"
#include "creatures/Creature.h"
#include "data/LevelConfig.h"
#include "data/XmlLoader.h"
#include "framework/core/Random.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/MonstersManager.h"
#include "monsters/Zombie.h"
#include "net/OnlineAchievements.h"
#include "objects/TransformSpell.h"
#include "quests/TaskManager.h"
#include "session/GameSaveHeader.h"
#include "session/Effecter.h"
#include "world/World.h"

namespace {

// Counts the kills it is given.
class SlugVictim : public Creature {
public:
    using Creature::Creature;
    // Counts first and then really kills, so the creature behaves as usual. DieNow does not come
    // through here, which lets a test tell a death by the spell from any other.
    void Kill() override {
        ++kills;
        Creature::Kill();
    }
    int kills = 0;
};

class SlugBuilding : public EnemyStub {};

// Gives the spell an open map, a slug to turn creatures into, a beast to be turned and two spell
// types. Victims are placed by hand, the cast is called directly, and the replacement tasks are
// read from or stepped through the TaskManager.
class TransformSpellTest : public agenttest::AgentTest {
protected:
    TransformSpellTest() {
        CurrentWorld = world.Get();
        Map({"..........", "..........", "..........", "..........", ".........."});
        PutEffect("slugs");
        PutEffect("hollow");
        PutFile("data/creatures.xml",
                "<creatures><creature name='slug'><params><ai value='slug'/></params></creature><creature "
                "name='beast'><params><ai value='goblin'/></params></creature></creatures>");
        PutFile("data/templates.xml", "<templates><planets/></templates>");
        XmlLoader::ClearInstance();
        // For the first type healt=10 is the budget at full power, and its radius of 4.5 takes a
        // victim 4 cells off but not one at 5. The second type names neither the creatures it
        // takes nor what they become.
        PutFile("data/items.xml",
                "<items><item name='slugs' properties='magic_transform,creature=monster,radius=4.5,healt=10'>"
                "<params><param name='dest_creature' value='slug'/></params></item>"
                "<item name='hollow' properties='magic_transform,healt=10'/></items>");
        world->LoadItems("data/items.xml");
        OnlineAchievements::ClearState();
        OnlineAchievements::ClearState();
    }
    // The tasks go first because a pending one holds a Ref to its victim. CurrentWorld is emptied
    // after the managers, before the base fixture is torn down.
    ~TransformSpellTest() override {
        TaskManager::ClearInstance();
        MonstersManager::ClearInstance();
        EnemyManager::ClearInstance();
        OnlineAchievements::ClearState();
        OnlineAchievements::ClearState();
        CurrentWorld = nullptr;
    }

    const Item* Type(const char* name) { return world->FindItem(HashStringBase<32>(name)); }
    // The middle of a cell in world units: with blocks of 40, cell 1,2 gives 60,100.
    vec2<float> Centre(int x, int y) const {
        const float b = static_cast<float>(world->blockSize);
        return vec2<float>((static_cast<float>(x) + 0.5f) * b, (static_cast<float>(y) + 0.5f) * b);
    }
    // The energy display, the job and the state all start away from what the spell leaves behind,
    // so that Taken can see the change. The default kind is one the spell takes.
    Ref<SlugVictim> Victim(int x, int y, float health, int kind = 0x8C03) {
        Ref<SlugVictim> creature(new SlugVictim(HashStringBase<32>("beast"), {x, y}, kind));
        creature->health = creature->maxHealth = health;
        creature->EnergyUI::enabled = true;
        creature->SetJob(25);
        creature->SetState(4);
        return creature;
    }
    // The replacement tasks waiting, in order.
    std::vector<AddSlugTask*> Pending() {
        // The pointers are borrowed from the TaskManager and hold only until it drops the tasks,
        // so the list is fetched anew after each update.
        std::vector<AddSlugTask*> out;
        for (const Ref<ITask>& task : TaskManager::Instance()->tasks)
            if (auto* slug = dynamic_cast<AddSlugTask*>(task.Get())) out.push_back(slug);
        return out;
    }
    // Being taken shows at the cast, well before the replacement: state and job are back at 0 and
    // the energy display is off.
    static bool Taken(Creature& creature) {
        return creature.GetState() == 0 && creature.GetJob() == 0 && !creature.EnergyUI::enabled;
    }
};

// Each victim costs its health. From 10 the first 6 leaves 4, the next 6 is too much, 3 leaves 1,
// 2 is too much and the last 1 uses up the rest. At half power the budget is 5: the 6 is passed
// over, the first 3 leaves 2 and the second no longer fits.
TEST_F(TransformSpellTest, TheBudgetTakesTheNearestThatFitAndPassesOverTheStrong) {
    struct Case {
        const char* name;
        float power;
        // By distance from the point: 0, 1, 2, 3 and 4 cells, the last
        // exactly at the reach of 4 cells.
        std::vector<float> health;
        std::vector<bool> taken;
    };
    const Case cases[] = {
        {"6, 6, 3 take the first and third and leave 1", 1.0f, {6, 6, 3, 2, 1}, {true, false, true, false, true}},
        {"the power scales the budget", 0.5f, {6, 3, 3}, {false, true, false}},
        {"nothing fits", 1.0f, {11, 12}, {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Ref<SlugVictim>> victims;
        for (size_t i = 0; i < c.health.size(); ++i) victims.push_back(Victim(1 + static_cast<int>(i), 2, c.health[i]));
        // Beyond the reach, and of a kind the spell does not take.
        Ref<SlugVictim> far = Victim(6, 2, 1.0f);
        Ref<SlugVictim> animal = Victim(1, 3, 1.0f, 0x4002);
        // Needed once the victims stand in place and before the cast, which finds its targets
        // through the EnemyManager.
        EnemyManager::Instance()->SortTargets();
        ASSERT_TRUE(CastTransform(Centre(1, 2), Type("slugs"), c.power));
        // Filled in the order of distance, so comparing it with the tasks one by one also proves
        // that the nearest were taken first.
        std::vector<Creature*> expected;
        for (size_t i = 0; i < victims.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(Taken(*victims[i]), c.taken[i]);
            if (c.taken[i]) expected.push_back(victims[i].Get());
            // The fade waits 1.5 s.
            ASSERT_EQ(victims[i]->animations.Size(), c.taken[i] ? 1 : 0);
            if (c.taken[i]) {
                EXPECT_FLOAT_EQ(victims[i]->animations[0]->delay, 1.5f);
            }
        }
        EXPECT_FALSE(Taken(*far));
        EXPECT_FALSE(Taken(*animal));
        const std::vector<AddSlugTask*> pending = Pending();
        ASSERT_EQ(pending.size(), expected.size());
        for (size_t i = 0; i < pending.size(); ++i) {
            // The task keeps its source as an IEnemyBase, so the creature is converted to that
            // type before the two pointers are compared.
            EXPECT_EQ(pending[i]->source.Get(), static_cast<IEnemyBase*>(expected[i]));
            EXPECT_EQ(pending[i]->destKind, "slug");
            EXPECT_FLOAT_EQ(pending[i]->delay, 2.0f);
        }
        // The tasks hold this row's victims; dropping them frees the victims and leaves the next
        // row an empty list.
        TaskManager::ClearInstance();
    }
}

// The building stands at the point itself and is therefore reckoned first. Its health comes off
// the budget although no task is made for it.
TEST_F(TransformSpellTest, AnotherTargetUsesItsShareWithoutChange) {
    Ref<SlugBuilding> building(new SlugBuilding());
    building->position = Centre(1, 2);
    building->health = 8.0f;
    Ref<SlugVictim> near = Victim(2, 2, 3.0f);
    Ref<SlugVictim> next = Victim(3, 2, 2.0f);
    EnemyManager::Instance()->SortTargets();
    ASSERT_TRUE(CastTransform(Centre(1, 2), Type("slugs"), 1.0f));
    // 10 - 8 leaves 2: the 3 is passed over, the 2 is taken.
    EXPECT_FALSE(Taken(*near));
    EXPECT_TRUE(Taken(*next));
    EXPECT_EQ(Pending().size(), 1u);
}

TEST_F(TransformSpellTest, WithoutCreatureKindsNothingIsTakenButTheEffectShows) {
    Ref<SlugVictim> victim = Victim(2, 2, 1.0f);
    // Without a type the cast reports failure. A type that takes no creatures still succeeds,
    // although the victim stands on the point and is weak enough.
    EXPECT_FALSE(CastTransform(Centre(2, 2), nullptr, 1.0f));
    ASSERT_TRUE(CastTransform(Centre(2, 2), Type("hollow"), 1.0f));
    EXPECT_FALSE(Taken(*victim));
    EXPECT_TRUE(Pending().empty());
    int shown = 0;
    for (const EffectSlot& slot : Effecter::Instance()->slots)
        if (slot.active && slot.position == Centre(2, 2) && slot.layer == 93) ++shown;
    EXPECT_EQ(shown, 1);
}

TEST_F(TransformSpellTest, AfterTwoSecondsEachTakenCreatureIsReplacedWithAThrow) {
    struct Case {
        const char* name;
        bool diesOnItsOwn;
    };
    const Case cases[] = {{"alive: killed and replaced", false}, {"dead by itself: replaced only", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<SlugVictim> victim = Victim(3, 2, 2.0f);
        // Five units off the middle of the cell, to show that the replacement appears where the
        // victim stood and not at the centre of its cell.
        const vec2<float> at(Centre(3, 2).x + 5.0f, Centre(3, 2).y);
        victim->SetPosition(at);
        EnemyManager::Instance()->SortTargets();
        ASSERT_TRUE(CastTransform(at, Type("slugs"), 1.0f));
        if (c.diesOnItsOwn) victim->DieNow();
        // What the replacement's making and its throw draw, seen once ahead.
        SeedRandom(99);
        const vec2<int> cell = victim->GetCell();
        // A rehearsal with the same kind, cell and last argument as the real replacement, so that
        // both draw equally often from the random numbers. The two draws after it are then the
        // ones the throw will use.
        Creature* probe = MonstersManager::Instance()->CreateCreature(HashStringBase<32>("slug"), &cell, 1);
        ASSERT_NE(probe, nullptr);
        const vec2<float> rest = probe->velocity;
        const float u = RandomUnit();
        const float v = RandomUnit();
        // Counts the probe as well, so the real slug has to be one more than this.
        const size_t before = MonstersManager::Instance()->creatures.size();
        // The same seed again, so the task repeats the rehearsed numbers. Any further draw between
        // here and the replacement would shift them.
        SeedRandom(99);

        // The two steps add up to exactly the delay of 2 s; after the first the task still waits
        // and nothing has been made.
        TaskManager::Instance()->Update(1.5f);
        EXPECT_EQ(Pending().size(), 1u);
        EXPECT_EQ(MonstersManager::Instance()->creatures.size(), before);
        TaskManager::Instance()->Update(0.5f);
        EXPECT_TRUE(Pending().empty());
        // A victim that died in the meantime is not killed again, yet its replacement still comes.
        EXPECT_EQ(victim->kills, c.diesOnItsOwn ? 0 : 1);
        ASSERT_EQ(MonstersManager::Instance()->creatures.size(), before + 1);
        Creature* slug = MonstersManager::Instance()->creatures.back().Get();
        EXPECT_EQ(slug->name, HashStringBase<32>("slug"));
        EXPECT_EQ(slug->AI::position, at);
        // The first draw sets the upward throw and the second the sideways one, from -250 to 250.
        // Draws of 0.5 and 0.25 would add 125 upwards, which is negative y, and 125 to the right.
        EXPECT_FLOAT_EQ(slug->velocity.x, rest.x + 250.0f * (1.0f - 2.0f * v));
        EXPECT_FLOAT_EQ(slug->velocity.y, rest.y - 250.0f * u);
        MonstersManager::ClearInstance();
    }
}

TEST_F(TransformSpellTest, TheFiftiethTransformedCreatureUnlocksTheAchievementOnce) {
    OnlineAchievements::progress[18] = 47;
    std::vector<Ref<SlugVictim>> victims;
    for (int i = 0; i < 2; ++i) victims.push_back(Victim(2 + i, 2, 1.0f));
    EnemyManager::Instance()->SortTargets();
    ASSERT_TRUE(CastTransform(Centre(2, 2), Type("slugs"), 1.0f));
    // No task has been updated, so the progress counts at the cast and not at the replacement: 47
    // and two make 49, one short of the fifty.
    EXPECT_EQ(OnlineAchievements::progress[18], 49);
    EXPECT_EQ(OnlineAchievements::unlocked[18], 0u);
    // Out of the first cast's reach, so those two are not taken twice.
    victims.push_back(Victim(8, 4, 1.0f));
    victims.push_back(Victim(9, 4, 1.0f));
    EnemyManager::Instance()->SortTargets();
    ASSERT_TRUE(CastTransform(Centre(8, 4), Type("slugs"), 1.0f));
    // The second cast goes past fifty, from 49 to 51, and the count of 1 below shows that the
    // creature after the fiftieth unlocks nothing more.
    EXPECT_EQ(OnlineAchievements::progress[18], 51);
    EXPECT_EQ(OnlineAchievements::unlocked[18], 1u);
}

TEST_F(TransformSpellTest, ASavedTaskKeepsOnlyItsFlagSoTheReplacementIsLost) {
    Ref<SlugVictim> victim = Victim(3, 2, 2.0f);
    EnemyManager::Instance()->SortTargets();
    ASSERT_TRUE(CastTransform(Centre(3, 2), Type("slugs"), 1.0f));
    ASSERT_EQ(Pending().size(), 1u);
    AddSlugTask* task = Pending()[0];
    EXPECT_EQ(task->GetTypeName(), "AddSlugTask");
    engMemoryFile out;
    task->Save(out);
    // One zero byte, the flag of an unfinished task; the source, the kind and the delay are not
    // written.
    EXPECT_EQ(out.Bytes(), std::string(1, '\0'));

    engMemoryFile in(out.Bytes());
    Ref<AddSlugTask> restored(new AddSlugTask());
    ASSERT_TRUE(restored->Load(in));
    EXPECT_FALSE(restored->IsFinished());
    const size_t before = MonstersManager::Instance()->creatures.size();
    // A hundredth of a second is enough, because the 2 s were not in the record.
    restored->Update(0.01f);
    // No source and no kind: finished, with nothing killed or made.
    EXPECT_TRUE(restored->IsFinished());
    EXPECT_EQ(victim->kills, 0);
    EXPECT_TRUE(victim->IsAlive());
    EXPECT_EQ(MonstersManager::Instance()->creatures.size(), before);

    engMemoryFile empty;
    // Even the single byte of the flag is required.
    EXPECT_FALSE(Ref<AddSlugTask>(new AddSlugTask())->Load(empty));
}

// The shipped spell in the running game, as a staff casts it.
class TransformInGame : public gametest::PlayingGameTest {
protected:
    // A monster of the colony's level beside home, weak enough to be taken.
    Creature* Monster(int dx) {
        World& w = *game->world;
        const vec2<int> at(w.trackedCell.x + dx, w.trackedCell.y);
        Creature* creature = MonstersManager::Instance()->CreateCreature(HashStringBase<32>("zombie"), &at, 1);
        // A helper that returns a value cannot use ASSERT, which returns nothing. It notes the
        // failure, hands back null and leaves it to the caller to stop.
        EXPECT_NE(creature, nullptr);
        if (!creature) return nullptr;
        // Kind and health are set by hand so that the spell takes the creature whatever the
        // level's data give a zombie.
        creature->kind = 0x8C03;
        creature->health = creature->maxHealth = 5.0f;
        // Zombies burn by day; this one must live until it is taken.
        if (auto* zombie = dynamic_cast<Zombie*>(creature)) zombie->notKilledByDay = true;
        EnemyManager::Instance()->SortTargets();
        return creature;
    }
    // Counts the living only, so a dead slug still in the list does not matter.
    int Slugs() const {
        int count = 0;
        for (const Ref<Creature>& creature : MonstersManager::Instance()->creatures)
            if (creature && creature->name == HashStringBase<32>("slug") && creature->IsAlive()) ++count;
        return count;
    }
    bool SlugTaskPending() const {
        for (const Ref<ITask>& task : TaskManager::Instance()->tasks)
            if (dynamic_cast<AddSlugTask*>(task.Get())) return true;
        return false;
    }
};

TEST_F(TransformInGame, TheGameReplacesATakenMonsterAfterTwoSecondsButASaveBeforeLosesIt) {
    Load();
    Play();
    // Keeps the game's own save from coming in between; it is set again after the later load.
    game->autoSaveTimer = 1000.0f;
    const Item* spell = game->world->FindItem(HashStringBase<32>("slug_spell"));
    ASSERT_NE(spell, nullptr);

    // The Ref keeps the creature readable after the game has killed it and may have dropped it
    // from its lists.
    Ref<Creature> taken(Monster(3));
    ASSERT_TRUE(taken);
    ASSERT_TRUE(CastTransform(taken->AI::position, spell, 1.0f));
    EXPECT_TRUE(SlugTaskPending());
    // Sixty frames are about a second, half the delay; the seventy after them carry it past two
    // seconds.
    Step(60);
    EXPECT_TRUE(taken->IsAlive());
    EXPECT_EQ(Slugs(), 0);
    Step(70);
    EXPECT_FALSE(taken->IsAlive());
    EXPECT_EQ(Slugs(), 1);
    EXPECT_FALSE(SlugTaskPending());

    // Cast, saved a second later and read back: the replacement never comes.
    Ref<Creature> second(Monster(-3));
    ASSERT_TRUE(second);
    ASSERT_TRUE(CastTransform(second->AI::position, spell, 1.0f));
    Step(60);
    LevelConfig::Instance()->header->techMode = TechTree;
    profileSlot = 1;
    ASSERT_TRUE(game->SaveGameFile());
    // Dropped so that the load below works from the saved file and not from the instance that
    // wrote it.
    GameSaves::ClearInstance();
    Load();
    Play();
    game->autoSaveTimer = 1000.0f;
    // The task comes back without its creature: it ends at its first update.
    EXPECT_TRUE(SlugTaskPending());
    // The slug of the first cast may be in the save too, so the count after loading is the one to
    // compare with.
    const int slugsLoaded = Slugs();
    Step(1);
    EXPECT_FALSE(SlugTaskPending());
    // About three seconds, longer than the whole delay, so a replacement that was merely late
    // would show.
    Step(180);
    EXPECT_EQ(Slugs(), slugsLoaded);
}

}  // namespace
