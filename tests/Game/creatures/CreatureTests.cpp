/*
 * Drives creatures by direct calls and checks the state they are left in. One fixture lays out a
 * floor and follows walk, go-to and attack requests into the creature's path queue, which is
 * polled frame by frame, and back into its path. The other covers the rest of a creature's life:
 * parameters from data files, blows and death, deadly cells, traps, the saved section and a
 * network parameter. Both point CurrentWorld at their own world and reset it afterwards. Data
 * files are put in place and XmlLoader cleared before LoadParams, so that the load sees them.
 */
#include <gtest/gtest.h>

#include <memory>

#include "QuestEventLog.h"
#include "AgentFixtures.h"
#include "SaveTestKit.h"
#include "creatures/CanDigs.h"
#include "creatures/Creature.h"
#include "creatures/PathMaker.h"
#include "creatures/PathMakers.h"
#include "creatures/PathMan.h"
#include "data/XmlLoader.h"
#include "framework/core/engMemoryFile.h"
#include "framework/core/engXml.h"
#include "monsters/MonstersManager.h"
#include "net/OnlineAchievements.h"
#include "net/NetworkParamsManager.h"
#include "objects/AnimalTrapEntity.h"
#include "quests/QuestsManager.h"
#include "session/Effecter.h"
#include "session/GameSaveHeader.h"
#include "world/LevelPrism.h"
#include "world/water/Water.h"

namespace {

// A walled hall 14 cells wide with two open rows. Row 2 lies on the floor and can be walked; row 1
// is in the air, which the attack test uses for a target that can't be walked to.
class CreatureWalkTest : public agenttest::AgentTest {
protected:
    CreatureWalkTest() {
        CurrentWorld = world.Get();
        Config::Instance()->doagaintime = 4.0f;
        // The search counters are static and would carry over from an earlier test.
        PathMaker::searchesThisFrame = PathMaker::searchesLastFrame = 0;
        Map({"##############", "#............#", "#............#", "##############"});
    }
    ~CreatureWalkTest() override { CurrentWorld = nullptr; }

    Ref<Creature> Sheep(int x, int y) {
        Ref<Creature> creature(new Creature(HashStringBase<32>("sheep"), {x, y}));
        creature->width = 20;
        creature->height = 46;
        // A cell is 32 wide, since 64 counts as two cells in the attack test, so a body of 20 by
        // 0.65 * 46 = 29.9 fits in one.
        creature->box.SetSize(20.0f, 0.65f * 46.0f);
        return creature;
    }

    // Polls the creature's queue frame by frame until it hands over a path.
    static std::unique_ptr<PathStruct> Poll(Creature& creature) {
        std::unique_ptr<PathStruct> result;
        bool done = false;
        for (int frame = 0; frame < 50 && !done; ++frame) {
            PathMaker::StartFrame();
            result = creature.pathMan->PollFront(done);
        }
        return result;
    }
};

// The first side may be either, so the test reads it and expects it to flip from walk to walk:
// with 1 first, the goals from column 6 are 9, 3 and 9. No update runs between the walks, so the
// sheep stays at its origin.
TEST_F(CreatureWalkTest, ForcedWalksAlternateSides) {
    Ref<Creature> sheep = Sheep(6, 2);
    const int first = sheep->walkDirection;
    ASSERT_TRUE(first == 1 || first == -1);
    for (int walk = 0; walk < 3; ++walk) {
        SCOPED_TRACE(walk);
        const int side = walk % 2 == 0 ? first : -first;
        ASSERT_TRUE(sheep->WalkAround(3, 3, true));
        EXPECT_EQ(sheep->GetJob(), AIAction::Wander);
        EXPECT_EQ(sheep->GetState(), AIAction::WaitForPath);
        EXPECT_EQ(sheep->walkOrigin, vec2<int>(6, 2));
        ASSERT_EQ(sheep->pathMan->requests.size(), 1u);
        // The front of the queue is typed by its base; the cast is right because WalkAround queues
        // a walk search.
        auto* request = static_cast<PathStructTyped<PathWalk>*>(sheep->pathMan->Front());
        EXPECT_EQ(request->maker->walkRange, 3 * side);
        // The returned path isn't needed here, since polling also fills the creature's own path.
        Poll(*sheep);
        ASSERT_FALSE(sheep->path->points.empty());
        EXPECT_EQ(sheep->path->points.back()->Cell(), vec2<int>(6 + 3 * side, 2));
    }
}

// The two kinds of request have delays of their own. GoToCell sets goToDelay to doagaintime, 4 s,
// and refuses unforced calls while it runs; WalkAround goes by walkDelay. No update runs here, so
// the delays stand still until the test zeroes one.
TEST_F(CreatureWalkTest, DelaysRefuseUnforcedRequests) {
    Ref<Creature> sheep = Sheep(3, 2);
    ASSERT_TRUE(sheep->GoToCell({9, 2}, false));
    EXPECT_EQ(sheep->GetJob(), AIAction::Roam);
    EXPECT_EQ(sheep->GetState(), AIAction::WaitForPath);
    EXPECT_FLOAT_EQ(sheep->goToDelay, 4.0f);
    PathMan* queue = sheep->pathMan.Get();
    EXPECT_EQ(queue->Front()->goal, vec2<int>(9, 2));
    // Refused while the delay runs: nothing changes.
    EXPECT_FALSE(sheep->GoToCell({4, 2}, false));
    EXPECT_EQ(sheep->pathMan.Get(), queue);
    std::unique_ptr<PathStruct> found = Poll(*sheep);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(sheep->path->points.back()->Cell(), vec2<int>(9, 2));
    // Forced, a fresh queue replaces the old one.
    ASSERT_TRUE(sheep->GoToCell({4, 2}, true));
    EXPECT_EQ(sheep->pathMan->Front()->goal, vec2<int>(4, 2));

    // Accepted although the delay of GoToCell is still running, because walks don't look at it.
    ASSERT_TRUE(sheep->WalkAround(1, 2, false));
    EXPECT_FALSE(sheep->WalkAround(1, 2, false));
    sheep->walkDelay = 0.0f;
    EXPECT_TRUE(sheep->WalkAround(1, 2, false));
}

// The attack starts with a path search to the target's cell, limited to 2 s;
// a target standing where nothing can walk, or one the search cannot reach
// and not within a cell, is given up and remembered.
TEST_F(CreatureWalkTest, TheAttackSearchesTwoSecondsForAWayToTheTarget) {
    const struct {
        const char* name;
        vec2<int> targetCell;
        bool searches;
    } cases[] = {{"standing on the floor", {9, 2}, true}, {"in the air", {9, 1}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Creature> wolf = Sheep(3, 2);
        Ref<Creature> prey = Sheep(c.targetCell.x, c.targetCell.y);
        wolf->target = prey.Get();
        // With a target set, ReturnToIdle goes on to the attack. The path's goal becomes the
        // target's cell in both cases, even when no search is queued.
        wolf->ReturnToIdle();
        EXPECT_EQ(wolf->path->goal, c.targetCell);
        EXPECT_EQ(wolf->requests.size(), c.searches ? 1u : 0u);
        if (c.searches) {
            EXPECT_EQ(wolf->GetJob(), AIAction::Attack);
            EXPECT_EQ(wolf->GetState(), AIAction::WaitForPath);
            EXPECT_FLOAT_EQ(wolf->requests[0]->maker->timeLimit, 2.0f);
            EXPECT_EQ(wolf->target.Get(), prey.Get());
        } else {
            EXPECT_EQ(wolf->GetJob(), AIAction::None);
            EXPECT_EQ(wolf->target.Get(), nullptr);
            EXPECT_TRUE(wolf->IsTargetRemembered(prey.Get()));
        }
    }
    // A failed search keeps a target within a cell and gives up a farther one.
    const struct {
        const char* name;
        float dx;
        bool kept;
    } results[] = {{"within a cell", 20.0f, true}, {"two cells away", 64.0f, false}};
    for (const auto& r : results) {
        SCOPED_TRACE(r.name);
        Ref<Creature> wolf = Sheep(3, 2);
        Ref<Creature> prey = Sheep(3, 2);
        // Both start in the same cell, so the offset is the whole distance: 20 is under a cell of
        // 32, 64 is two.
        prey->position.x += r.dx;
        wolf->target = prey.Get();
        // Called directly with the result of a search that found nothing. A near target is kept,
        // with the attack stopped on the spot; a far one ends the job, clears the target and is
        // remembered.
        wolf->OnAttackPath(false, nullptr);
        EXPECT_EQ(wolf->GetJob(), r.kept ? AIAction::Attack : AIAction::None);
        EXPECT_EQ(wolf->GetState(), r.kept ? AIAction::Stopped : AIAction::None);
        EXPECT_EQ(wolf->target.Get(), r.kept ? prey.Get() : nullptr);
        EXPECT_EQ(wolf->IsTargetRemembered(prey.Get()), !r.kept);
    }
}

}  // namespace

namespace {

using savetest::Bytes;

// A creature that records what its blows do.
class Striker : public Creature {
public:
    Striker(const vec2<int>& at, int kind_) : Creature(HashStringBase<32>("striker"), at, kind_) {}
    void OnDamageDealt(IEnemyBase*, float, int) override { ++dealt; }
    void OnKill(IEnemyBase*, int) override { ++kills; }
    int dealt = 0;
    int kills = 0;
};

class CreatureBaseTest : public agenttest::AgentTest {
protected:
    CreatureBaseTest() {
        CurrentWorld = world.Get();
        Map({"############", "#..........#", "#..........#", "############"});
        OnlineAchievements::ClearState();
        OnlineAchievements::ClearState();
    }
    // Managers, achievement counts and SaveVersion live outside the fixture and would leak into
    // the next test.
    ~CreatureBaseTest() override {
        MonstersManager::ClearInstance();
        EnemyManager::ClearInstance();
        CurrentWorld = nullptr;
        SaveVersion = SAVE_FORMAT_VERSION;
        OnlineAchievements::ClearState();
        OnlineAchievements::ClearState();
    }
    // A health of 10 is the base of the blow tests: a blow of 4 leaves it alive, 4 + 7 or a single
    // 20 kills it.
    Ref<Creature> Beast(int x = 4, int y = 2) {
        Ref<Creature> creature(new Creature(HashStringBase<32>("beast"), {x, y}, 0x8C03));
        creature->width = 20;
        creature->height = 46;
        creature->health = creature->maxHealth = 10.0f;
        return creature;
    }
};

// An empty life_time is read as 0, which the first update takes as run out; without the element
// lifeTime is -1 and the creature outlives the update.
TEST_F(CreatureBaseTest, ALifeTimeWithoutValueEndsInTheFirstUpdate) {
    PutFile("data/creatures.xml",
            "<creatures><creature name='mayfly'><params><life_time/></params></creature>"
            "<creature name='tortoise'><params/></creature></creatures>");
    PutFile("data/templates.xml", "<templates><planets/></templates>");
    XmlLoader::ClearInstance();
    const struct {
        const char* name;
        float lifeTime;
    } cases[] = {{"mayfly", 0.0f}, {"tortoise", -1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Creature> creature(new Creature(HashStringBase<32>(c.name), {4, 2}, 0x8C03));
        engXmlNode description;
        creature->LoadParams(description);
        EXPECT_EQ(creature->lifeTime, c.lifeTime);
        creature->health = creature->maxHealth = 10.0f;
        creature->Update(1.0f / 60.0f);
        EXPECT_EQ(creature->IsDead(), c.lifeTime == 0.0f);
    }
    // The last three seconds of life are inactive: no target, no fight.
    Ref<Creature> old = Beast();
    // The edge lies at 3 s: 3.5 still counts as alive, while at 2.9 the creature is inactive and
    // IsAlive turns false.
    old->lifeTime = 3.5f;
    EXPECT_TRUE(old->IsAlive());
    old->lifeTime = 2.9f;
    EXPECT_TRUE(old->IsInactive());
    EXPECT_FALSE(old->IsAlive());
}

// An item is name-count-chance, with blanks trimmed around its parts: the last one, spread out
// with spaces, a tab and a line break, gives bone, 1 and 50, and plain moss gives 1 and 100. The
// item -3 and the blank one give nothing.
TEST_F(CreatureBaseTest, DropListsAndSkinsAreReadItemByItemWithoutTheirBlanks) {
    LoadTables("<resource name='bone'/><resource name='moss'/>");
    PutFile("data/creatures.xml",
            "<creatures><creature name='ghoul'><params>"
            "<resources value=' bone-2-100 ,moss, -3, ,bone - 1 -\t50\n'/><can_cut value='true'/>"
            "<cut_resources value='moss-4-25, bone ,moss-1'/><skins value='pale , dark,,'/>"
            "</params></creature></creatures>");
    XmlLoader::ClearInstance();
    Ref<Creature> ghoul(new Creature(HashStringBase<32>("ghoul"), {4, 2}, 0x8C03));
    engXmlNode description;
    ghoul->LoadParams(description);
    const int bone = Resource("bone");
    const int moss = Resource("moss");
    ASSERT_GE(bone, 0);
    ASSERT_GE(moss, 0);
    struct Drop {
        int type, count, chance;
    };
    // A failed ASSERT leaves just this lambda, which keeps the loop from reading past a shorter
    // list; the test itself goes on.
    const auto expect = [](const std::vector<ResourceDrop>& got, const std::vector<Drop>& wanted) {
        ASSERT_EQ(got.size(), wanted.size());
        for (size_t i = 0; i < wanted.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i].type, wanted[i].type);
            EXPECT_EQ(got[i].count, wanted[i].count);
            EXPECT_EQ(got[i].chance, wanted[i].chance);
        }
    };
    // Items without a name are skipped; a missing count or chance stays 1 and 100.
    expect(ghoul->drops, {{bone, 2, 100}, {moss, 1, 100}, {bone, 1, 50}});
    // Cut drops need a count.
    expect(ghoul->cutDrops, {{moss, 4, 25}, {moss, 1, 100}});
    // Skins keep their empty items, unlike drops: three commas make four entries, two of them
    // empty.
    EXPECT_EQ(ghoul->skins, (std::vector<std::string>{"pale", "dark", "", ""}));
}

// The picture named by ico is stored with a .png ending, the one found by the creature's own name
// without an ending. A creature whose picture isn't there gets no marker and loads all the same.
TEST_F(CreatureBaseTest, TheMapIconIsTheNamedPictureOrTheCreaturesOwnAndNoneWhenMissing) {
    PutFile("gfx/level_tiles/map_obj/mini/bone_pile.png", "png");
    PutFile("gfx/level_tiles/map_obj/mini/ghoul", "png");
    PutFile("data/creatures.xml",
            "<creatures><creature name='lich'><params><ico value='bone_pile'/></params></creature>"
            "<creature name='ghoul'><params/></creature>"
            "<creature name='wraith'><params><ico value='nothing_here'/></params></creature>"
            "<creature name='imp'><params/></creature></creatures>");
    XmlLoader::ClearInstance();
    const struct {
        const char* name;
        bool marked;
    } cases[] = {{"lich", true}, {"ghoul", true}, {"wraith", false}, {"imp", false}};
    // Twice: the second creature of a kind takes what the first looked up.
    for (int round = 0; round < 2; ++round)
        for (const auto& c : cases) {
            Ref<Creature> creature(new Creature(HashStringBase<32>(c.name), {4, 2}, 0x8C03));
            engXmlNode description;
            creature->LoadParams(description);
            EXPECT_EQ(creature->Marker() != nullptr, c.marked) << c.name << " round " << round;
        }
}

// Of 10 health the blow of 4 leaves 6 and decides nothing; the blow of 7 is fatal and settles
// killedByPlayer. The towers and the dwarf count as the player, the other monster doesn't, and a
// death without attacker does. The gods' penalty goes up just in the case without attacker whose
// damage kind isn't 0.
TEST_F(CreatureBaseTest, FatalBlowsTellWhoKilled) {
    LoadTables("<resource name='bone'/>");
    const int bone = Resource("bone");
    const struct {
        const char* name;
        int attackerKind;  // 0: no attacker
        int damageKind;
        uint8_t byPlayer;
        int32_t godsPenalty;
    } cases[] = {
        {"arrow tower", 0x101B, 182, 1, 0},   {"tesla tower", 0x1019, 230, 1, 0},  {"a dwarf", 1, 0, 1, 0},
        {"another monster", 0x8C03, 0, 0, 0}, {"no attacker, kind 0", 0, 0, 1, 0}, {"no attacker, kind 5", 0, 5, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnlineAchievements::ClearState();
        Ref<Creature> victim = Beast();
        victim->drops.push_back(ResourceDrop{bone, 2, 100});
        Ref<Striker> attacker = new Striker({6, 2}, c.attackerKind);
        Striker* by = c.attackerKind ? attacker.Get() : nullptr;
        victim->OnDamage(by, 4.0f, c.damageKind);
        EXPECT_EQ(victim->killedByPlayer, 0);
        victim->OnDamage(by, 7.0f, c.damageKind);
        EXPECT_EQ(victim->killedByPlayer, c.byPlayer);
        EXPECT_EQ(OnlineAchievements::progress[39], c.godsPenalty);
        if (by) {
            EXPECT_EQ(attacker->kills, 1);
        }
        // Already doomed: only the flag and the notification.
        const float health = victim->health;
        // Cleared by hand so that the third blow can be seen to set it. Health stays as the fatal
        // blow left it, and the attacker is told of the blow but not of a second kill.
        victim->smallFlag1 = 0;
        victim->OnDamage(by, 3.0f, c.damageKind);
        EXPECT_EQ(victim->health, health);
        EXPECT_EQ(victim->smallFlag1, 1);
        if (by) {
            EXPECT_EQ(attacker->dealt, 3);
        }
        if (by) {
            EXPECT_EQ(attacker->kills, 1);
        }
        // The drops are rolled once, by the player's kills only.
        const size_t before = world->dynamicObjects.size();
        // Die is called twice to show that the drops come once. The entry of 2 at 100 percent puts
        // two objects in the world, and taking the difference in size leaves out those of earlier
        // cases.
        victim->Die();
        victim->Die();
        EXPECT_EQ(world->dynamicObjects.size() - before, c.byPlayer ? 2u : 0u);
    }
}

// Starting at 98, the two deaths bring the count to 99 and 100. A blow of 20 kills at once, and
// its kind 7 with no attacker is what counts toward the penalty.
TEST_F(CreatureBaseTest, KillsWithoutAttackerUnlockTheGodsPenaltyAfter99) {
    OnlineAchievements::progress[39] = 98;
    for (int i = 0; i < 2; ++i) {
        Ref<Creature> victim = Beast();
        victim->OnDamage(nullptr, 20.0f, 7);
    }
    EXPECT_EQ(OnlineAchievements::progress[39], 100);
    EXPECT_EQ(OnlineAchievements::unlocked[39], 1u);
}

// Steps of 0.1 s add up: at 4.9 s the body is opaque, at 6.0 s partly faded, at 6.9 s still
// animating and at 7.1 s clear and finished. Checks close to a limit keep a step away from it,
// since the sums are inexact.
TEST_F(CreatureBaseTest, DeathFadesAfterFiveSecondsAndWaitsSeven) {
    Ref<Creature> creature = Beast();
    creature->Die();
    EXPECT_EQ(creature->GetState(), AIAction::Dead);
    const auto run = [&](int steps) {
        for (int i = 0; i < steps; ++i) creature->UpdateAnimations(0.1f);
    };
    run(49);
    EXPECT_EQ(creature->GetColor().a, 255);
    run(11);
    EXPECT_LT(creature->GetColor().a, 255);
    EXPECT_GT(creature->GetColor().a, 0);
    run(9);
    EXPECT_TRUE(creature->IsAnimating());
    run(2);
    EXPECT_EQ(creature->GetColor().a, 0);
    EXPECT_FALSE(creature->IsAnimating());
}

TEST_F(CreatureBaseTest, LavaAndSeaWaterKillAtOnce) {
    LoadFixtureBlocks(std::string(agenttest::kAgentBlocks) + "<block name='lava' file='gfx/lava' through='true'/>");
    legend['L'] = worldtest::MapSymbol{"lava", "", 0, 0};
    Map({"############", "#.L..s..s..#", "#.L..s.....#", "############"});
    world->lavaType = Block("lava")->index;
    // The sea lies below the horizon outside the level's prism (row 2, left
    // of column 6); elsewhere water stands at its own level.
    world->horizonRow = 2;
    // In row 2 the prism begins at column 6, so {5, 2} is outside it and deadly with no level set,
    // while {5, 1} is inside and dry.
    LevelPrism::Instance()->firstColumn = {0, 0, 6, 0};
    LevelPrism::Instance()->lastColumn = {11, 11, 11, 11};
    Water* water = new Water();
    // {8, 1} holds an 's' block and {10, 1} doesn't, so a single sub-level kills in the first and
    // five do no harm in the second.
    water->SetLevel({8, 1}, 1);
    water->SetLevel({10, 1}, 5);
    const struct {
        const char* name;
        vec2<int> cell;
        bool dies;
    } cases[] = {
        {"lava", {2, 1}, true},
        {"dry", {4, 2}, false},
        {"sea water block below the horizon", {5, 2}, true},
        {"sea water block without water", {5, 1}, false},
        {"sea water block with one sub-level", {8, 1}, true},
        {"fresh water", {10, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Creature> creature = Beast(c.cell.x, c.cell.y);
        creature->Update(1.0f / 60.0f);
        EXPECT_EQ(creature->IsDead(), c.dies);
    }
}

TEST_F(CreatureBaseTest, APlayersKillRaisesTheKillEventAndEveryDeathLeavesItsEffect) {
    PutEffect("dead_eff");
    new Effecter();
    QuestsManager* quests = new QuestsManager();
    Ref<QuestInstance> quest(quests->CreateQuest("hunt"));
    // Events reach the recorder as a requirement of an active quest.
    quest->active = true;
    Ref<QuestEventLog> recorder = new QuestEventLog();
    quest->requirements.push_back(recorder.Get());
    const struct {
        const char* name;
        int attackerKind;
        size_t events;
    } cases[] = {{"arrow tower", 0x101B, 1}, {"another monster", 0x8C03, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder->events.clear();
        Ref<Creature> victim = Beast(5, 2);
        Ref<Striker> attacker = new Striker({7, 2}, c.attackerKind);
        victim->OnDamage(attacker.Get(), 20.0f, 182);
        victim->Die();
        victim->Die();
        ASSERT_EQ(recorder->events.size(), c.events);
        if (c.events) {
            // The second value is the kind of the victim, not of the attacker, which is 0x101B
            // here.
            EXPECT_EQ(recorder->events[0], std::make_pair(6, 0x8C03));
        }
        // deathEffect is an index into the slots; a negative one would turn into a huge size_t in
        // the next line.
        ASSERT_GE(victim->deathEffect, 0);
        const EffectSlot& effect = Effecter::Instance()->slots[static_cast<size_t>(victim->deathEffect)];
        EXPECT_EQ(effect.position, victim->position);
        EXPECT_EQ(effect.stopTime, 4.0f);
        EXPECT_EQ(effect.removalTime, 8.0f);
        EXPECT_EQ(effect.layer, 93);
        EXPECT_FALSE(effect.looping);
    }
    // The fixture's destructor doesn't clear these two, so the test does it.
    QuestsManager::ClearInstance();
    Effecter::ClearInstance();
}

// The unnumbered image may be missing, as 'only1' shows, but the numbered ones stop at the first
// gap: 'gap' has no 1, so its 2 isn't read and one piece is left.
TEST_F(CreatureBaseTest, BodyPiecesLoadUntilANumberedImageIsMissing) {
    // Images present, by suffix after the case's own name.
    const struct {
        const char* name;
        std::vector<std::string> suffixes;
        size_t pieces;
    } cases[] = {
        {"three", {"", "1", "2"}, 3},
        {"only1", {"1"}, 1},
        {"gap", {"", "2"}, 1},
        {"none", {}, 0},
    };
    std::string creatures;
    for (const auto& c : cases)
        creatures += std::string("<creature name='") + c.name + "'><params><pieces value='gfx/" + c.name +
                     "'/></params></creature>";
    PutFile("data/creatures.xml", "<creatures>" + creatures + "</creatures>");
    PutFile("data/templates.xml", "<templates><planets/></templates>");
    XmlLoader::ClearInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& suffix : c.suffixes) PutFile(std::string("gfx/") + c.name + suffix + ".png", "png");
        Ref<Creature> creature(new Creature(HashStringBase<32>(c.name), {4, 2}, 0x8C03));
        engXmlNode description;
        creature->LoadParams(description);
        EXPECT_EQ(creature->pieces.size(), c.pieces);
    }
}

// A creature standing in a live trap that caught it waits there, as a
// marked farm animal does for the shears.
TEST_F(CreatureBaseTest, ACreatureCaughtInATrapWaits) {
    const struct {
        const char* name;
        vec2<int> trapCell;
        bool ownTrap;
        bool removed;
        bool waits;
    } cases[] = {
        {"its own trap", {4, 2}, true, false, true},
        {"a trap holding another", {4, 2}, false, false, false},
        {"a removed trap", {4, 2}, true, true, false},
        {"its trap elsewhere", {6, 2}, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Creature> creature = Beast(4, 2);
        Ref<AnimalTrapEntity> trap = new AnimalTrapEntity(nullptr);
        trap->MoveToCell(c.trapCell.x, c.trapCell.y);
        trap->ownerIdentifier = c.ownTrap ? creature->id : creature->id + 1;
        trap->removed = c.removed ? 1 : 0;
        // Waiting takes all three: the trap in the creature's cell, the creature's id in the trap
        // and the trap not removed. The wait is a timed action of 5 s.
        creature->UpdateMarks();
        EXPECT_EQ(creature->GetJob() == AIAction::TimedAction, c.waits);
        if (c.waits) {
            EXPECT_EQ(creature->GetState(), AIAction::TimedAction);
            EXPECT_EQ(creature->timedActionTimer, 5.0f);
        }
    }
}

TEST_F(CreatureBaseTest, TheSectionKeepsItsVersionGates) {
    Ref<Creature> saved = Beast();
    saved->canDigs = new CanDigs(saved.Get());
    saved->canDigs->digCell = {3, 4};
    // These values differ from those left by a record that lacks the field, such as -1 for
    // lifeTime and 1 for firstUpdate, so a skipped field shows.
    saved->bornInPortal = 1;
    saved->goToGoal = {5, 6};
    saved->lifeTime = 40.0f;
    saved->farmAnimal = 1;
    saved->cellPair = {7, 8};
    saved->firstUpdate = 0;
    engMemoryFile out;
    saved->SaveCreature(out);
    const std::string digging = Bytes().I32(0).U8(0).I32(-1).U8(0).I32(3).I32(4).data;
    const std::string head =
        Bytes().U8(1).I32(5).I32(6).I32(0).I32(0).F32(0.0f).F32(-1.0f).U8(0).F32(0.0f).I32(0x7FFFFFFF).U8(0).data;
    // The leading 1 says that a digging record follows. Then comes the head, which opens with
    // bornInPortal and goToGoal, and after it lifeTime, farmAnimal, cellPair and firstUpdate in
    // that order.
    EXPECT_EQ(out.Bytes(), Bytes().U8(1).Raw(digging).Raw(head).F32(40.0f).U8(1).I32(7).I32(8).U8(0).data);

    // An older record holds what its version knew: 144 has just the head, 188 adds lifeTime, 256
    // opens with the digging byte and ends with farmAnimal, and 266 has the cell pair and the flag
    // too.
    const struct {
        const char* name;
        int version;
        std::string bytes;
        bool digs;
        float lifeTime;
        uint8_t farm;
        vec2<int> pair;
        uint8_t first;
    } cases[] = {
        {"current", SAVE_FORMAT_VERSION, out.Bytes(), true, 40.0f, 1, {7, 8}, 0},
        {"188: no digging record", 188, Bytes().Raw(head).F32(40.0f).data, false, 40.0f, 0, {0, 0}, 1},
        {"256: no cell pair", 256, Bytes().U8(0).Raw(head).F32(40.0f).U8(1).data, false, 40.0f, 1, {0, 0}, 1},
        {"266: the first-update flag",
         266,
         Bytes().U8(0).Raw(head).F32(40.0f).U8(1).I32(7).I32(8).U8(0).data,
         false,
         40.0f,
         1,
         {7, 8},
         0},
        {"144: no life time", 144, Bytes().Raw(head).data, false, -1.0f, 0, {0, 0}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SaveVersion = c.version;
        Ref<Creature> loaded = Beast();
        engMemoryFile in(c.bytes);
        ASSERT_TRUE(loaded->LoadCreature(in));
        EXPECT_EQ(loaded->canDigs.IsValid(), c.digs);
        EXPECT_EQ(loaded->bornInPortal, 1);
        EXPECT_EQ(loaded->goToGoal, vec2<int>(5, 6));
        EXPECT_EQ(loaded->lifeTime, c.lifeTime);
        EXPECT_EQ(loaded->farmAnimal, c.farm);
        EXPECT_EQ(loaded->cellPair, c.pair);
        EXPECT_EQ(loaded->firstUpdate, c.first);
        // Bytes left over would mean that a version gate had skipped a field which the record
        // holds.
        EXPECT_TRUE(in.IsEof());
    }
    // A short record fails the load.
    SaveVersion = SAVE_FORMAT_VERSION;
    Ref<Creature> loaded = Beast();
    std::string cut = out.Bytes();
    // The three bytes taken off are the firstUpdate byte and half of the last coordinate.
    cut.resize(cut.size() - 3);
    engMemoryFile in(cut);
    EXPECT_FALSE(loaded->LoadCreature(in));
}

TEST_F(CreatureBaseTest, TheBornInPortalParameterTakesOnlyABoolTrue) {
    Ref<Creature> copy = Beast();
    copy->remote = true;
    // The copy belongs to owner 3, which matches the 3 in the message below.
    copy->ownerKey = 3;
    const int key = static_cast<int>(HashStringBase<32>("BornInPortal").hash);
    // The cases run on one creature in this order. The int 1 clears the flag that the first case
    // set, so a wrong type is taken as false and not ignored; the flag is then raised again for
    // bool false to clear.
    const struct {
        const char* name;
        EntityMessage value;
        uint8_t flag;
    } cases[] = {
        {"bool true", EntityMessage::FromBool(true), 1},
        {"int 1", EntityMessage::FromInt(1), 0},
        {"bool true again", EntityMessage::FromBool(true), 1},
        {"bool false", EntityMessage::FromBool(false), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NetMsgParam m;
        m.key = key;
        m.value = c.value;
        const std::vector<uint8_t> bytes = m.Write();
        // The message points into bytes, which has to outlive the OnMessage call.
        const NetMessage message{bytes.data(), bytes.size(), 3};
        copy->OnMessage(MSG_PARAM, &message);
        EXPECT_EQ(copy->bornInPortal, c.flag);
    }
}

}  // namespace
