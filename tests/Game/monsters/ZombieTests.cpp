// The zombie: its kinds and description values, the walk it draws, burning
// at dawn and what spares it, the one fire on a cell, its grudges, the kick
// that frees a trapped zombie, the pit test of a saver, where it heads and
// its record.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "FoeCreature.h"
#include "LogLines.h"
#include "creatures/CanDigs.h"
#include "creatures/PathMan.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "monsters/Zombie.h"
#include "session/Effecter.h"
#include "session/GameSaveHeader.h"

namespace {

using testsupport::FoeCreature;

const char* kZombieCreatures =
    "<creatures>"
    "<creature name='zombie'><params><ai value='zombie'/><height value='28'/><width value='20'/>"
    "<healt value='200'/><walk_speed value='40'/><attack value='4'/><radius value='6'/>"
    "<healt_restore value='5%'/><tour_distance value='2.5-4.4'/></params></creature>"
    "<creature name='zombie_boss'><params><ai value='zombie'/><height value='28'/><width value='20'/>"
    "<healt value='100'/><attack value='4'/><boost_guard value='true'/><can_save_others value='true'/>"
    "<can_sweem value='true'/><hold_position value='true'/></params></creature>"
    "<creature name='zombie_day'><params><ai value='zombie'/><height value='28'/><width value='20'/>"
    "<healt value='100'/><day_not_kill value='true'/></params></creature>"
    "</creatures>";

class ZombieTest : public agenttest::AgentTest {
protected:
    ZombieTest() {
        PutFile("data/creatures.xml", kZombieCreatures);
        PutFile("data/templates.xml", "<templates><planets/></templates>");
        PutEffect("fire_death");
        XmlLoader::ClearInstance();
        SeedRandom(11);
        world->dayPhase = 3;
        MonstersManager::Instance();
    }
    ~ZombieTest() override {
        MonstersManager::ClearInstance();
        MonstersWaves::ClearInstance();
        AIManager::ClearInstance();
        Effecter::ClearInstance();
        SaveVersion = SAVE_FORMAT_VERSION;
    }
    // A zombie of the type standing in the cell, listed by the registry.
    Ref<Zombie> MakeZombie(const char* type, int x, int y, bool listed = true) {
        Ref<Zombie> zombie = Standing<Zombie>(type, x, y);
        if (listed) MonstersManager::Instance()->creatures.push_back(Ref<Creature>(zombie.Get()));
        return zombie;
    }
    static float Taken(Creature& c) { return c.maxHealth - (c.health + c.PendingValue()); }
};

TEST_F(ZombieTest, TheDescriptionGivesTheKindAndItsValues) {
    Ground();
    Ref<Zombie> zombie = MakeZombie("zombie", 4, 5);
    EXPECT_EQ(zombie->GetKind(), 0x8C03);
    EXPECT_FLOAT_EQ(zombie->healthRegen, 10.0f);
    EXPECT_FLOAT_EQ(zombie->tourDistanceRange.low, 2.5f);
    EXPECT_FALSE(zombie->savesOthers);
    EXPECT_FALSE(zombie->inUse);
    EXPECT_EQ(zombie->swimCapable, 0);
    Ref<Zombie> boss = MakeZombie("zombie_boss", 4, 5);
    EXPECT_EQ(boss->GetKind(), 0x8C2B);
    EXPECT_TRUE(boss->savesOthers);
    EXPECT_TRUE(boss->holdsPosition);
    EXPECT_EQ(boss->swimCapable, 1);
    EXPECT_EQ(boss->drowningExempt, 1);
    // The registry makes both from "params/ai"; a boss is never counted
    // among the plain zombies.
    const vec2<int> cell(8, 5);
    for (const char* type : {"zombie", "zombie_boss"}) {
        Creature* made = MonstersManager::Instance()->CreateCreature(HashStringBase<32>(type), &cell, 0);
        EXPECT_NE(dynamic_cast<Zombie*>(made), nullptr) << type;
    }
    std::vector<Ref<Creature>> plain;
    MonstersManager::Instance()->CollectZombiesAt(cell, plain);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0]->GetKind(), 0x8C03);
}

// The walk is drawn from those the description has; with none of them it
// walks with the plain walk instead of drawing from nothing.
TEST_F(ZombieTest, TheWalkIsDrawnFromTheWalksTheDescriptionHas) {
    Ground();
    struct Case {
        std::vector<int> given;
        int walk;
    } cases[] = {
        {{}, 1},
        {{Zombie::SLOT_MOVE1}, Zombie::SLOT_MOVE1},
        {{Zombie::SLOT_MOVE3}, Zombie::SLOT_MOVE3},
        {{1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.walk);
        Ref<Zombie> zombie(new Zombie(HashStringBase<32>("zombie"), {4, 5}));
        for (int slot : c.given) agenttest::GiveAnimation(*zombie, slot);
        engXmlNode description;
        zombie->LoadParams(description);
        EXPECT_EQ(zombie->walkAnimation, c.walk);
    }
    // Its own names sit at its own slots, apart from the shared table.
    EXPECT_EQ(Zombie::AnimationNames().size(), 6u);
    EXPECT_EQ(Zombie::AnimationNames()[3].first, HashStringBase<32>("kick"));
    EXPECT_EQ(Zombie::AnimationNames()[3].second, 43);
    EXPECT_EQ(AI::FindAnimationIndex(HashStringBase<32>("kick")), -1);
}

// At dawn it burns unless the day spares it, it stands deeper than two
// rows below the surface, or its life timer still runs.
TEST_F(ZombieTest, AtDawnItBurnsUnlessSparedDeepOrStillTimed) {
    Map({"....................", "....................", "....................", "....................",
         "....................", "....................", "....................", "....................",
         "....................", "####################"});
    world->horizonRow = 5;
    world->phaseTimer = 10.0f;
    struct Case {
        const char* type;
        int row;
        float lifeTime;
        int phase;
        bool burns;
    } cases[] = {
        {"zombie", 7, -1.0f, 0, true},  {"zombie", 8, -1.0f, 5, false},     {"zombie", 7, 20.0f, 0, false},
        {"zombie", 7, -1.0f, 3, false}, {"zombie_day", 7, -1.0f, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " row " << c.row << " life " << c.lifeTime << " phase "
                                        << c.phase);
        world->dayPhase = c.phase;
        Ref<Zombie> zombie = MakeZombie(c.type, 4, c.row);
        zombie->speciesFlag = 1;
        zombie->lifeTime = c.lifeTime;
        Step(*zombie);
        EXPECT_EQ(zombie->GetJob() == AIAction::Leave, c.burns);
        // The dawn ends its wave either way.
        if (c.phase != 3) {
            EXPECT_EQ(zombie->speciesFlag, 0);
        }
    }
}

// The burn: its colour falls from 255 to 0 over 3.5 s, it fades out over
// 0.5 s from 2.5 s, then waits 2 s from 3 s, and is dead at 5 s.
TEST_F(ZombieTest, ABurningZombieDarkensFadesAndIsDeadAfterFiveSeconds) {
    Ground();
    world->dayPhase = 0;
    world->phaseTimer = 10.0f;
    Ref<Zombie> zombie = MakeZombie("zombie", 4, 5);
    Step(*zombie);
    ASSERT_EQ(zombie->GetJob(), AIAction::Leave);
    EXPECT_EQ(zombie->animations.size(), 3u);
    EXPECT_FLOAT_EQ(zombie->lifeTime, -1.0f);
    const struct Sample {
        float at;
        int colour;
        int alpha;
        bool dead;
    } samples[] = {
        {1.75f, 128, 255, false}, {2.4f, 80, 255, false}, {2.75f, 55, 128, false},
        {3.4f, 7, 0, false},      {4.9f, 0, 0, false},    {5.1f, 0, 0, true},
    };
    float t = 1.0f / 60.0f;
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.at);
        while (t + 1.0f / 120.0f < s.at) {
            Step(*zombie);
            t += 1.0f / 60.0f;
        }
        EXPECT_NEAR(zombie->tint.r, s.colour, 3);
        EXPECT_EQ(zombie->tint.g, zombie->tint.r);
        EXPECT_EQ(zombie->tint.b, zombie->tint.r);
        EXPECT_NEAR(zombie->tint.a, s.alpha, 5);
        EXPECT_EQ(zombie->dead != 0, s.dead);
        EXPECT_EQ(zombie->state == AIAction::Dead, s.dead);
    }
}

// Two burning on one cell start one fire; one on the next cell its own.
TEST_F(ZombieTest, TwoBurningOnOneCellStartOneFire) {
    Ground();
    world->dayPhase = 0;
    world->phaseTimer = 10.0f;
    Ref<Zombie> first = MakeZombie("zombie", 4, 5);
    Ref<Zombie> second = MakeZombie("zombie", 4, 5);
    Ref<Zombie> beside = MakeZombie("zombie", 5, 5);
    for (Zombie* z : {first.Get(), second.Get(), beside.Get()}) Step(*z);
    ASSERT_EQ(second->GetJob(), AIAction::Leave);
    ASSERT_GE(first->deathEffect, 0);
    const EffectSlot& fire = Effecter::Instance()->slots[static_cast<size_t>(first->deathEffect)];
    EXPECT_EQ(fire.layer, 93);
    EXPECT_FLOAT_EQ(fire.stopTime, 3.0f);
    EXPECT_NEAR(fire.position.y, first->position.y + 28.0f / 3.0f, 0.5f);
    EXPECT_EQ(second->deathEffect, -1);
    EXPECT_GE(beside->deathEffect, 0);
}

// Hit by a zombie it bears no grudge; anyone else becomes its target and
// restarts its choice of a place.
TEST_F(ZombieTest, HitByAZombieItNeverTurnsOnIt) {
    Ground();
    Ref<FoeCreature> zombieFoe = FoeCreature::Listed(7, {6, 5}, 0x8C03);
    Ref<FoeCreature> dwarf = FoeCreature::Listed(8, {2, 5}, 1);
    dwarf->side = SIDE_PLAYER;
    struct Case {
        const char* name;
        IEnemyBase* attacker;
        bool turns;
    } cases[] = {{"a zombie", zombieFoe.Get(), false}, {"a dwarf", dwarf.Get(), true}, {"nobody", nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Zombie> zombie = MakeZombie("zombie", 4, 5);
        zombie->orderCooldown = 5.0f;
        zombie->OnDamage(c.attacker, 3.0f, 0);
        EXPECT_FLOAT_EQ(Taken(*zombie), 3.0f);
        EXPECT_EQ(zombie->target.Get() != nullptr, c.turns);
        EXPECT_EQ(zombie->GetJob() == AIAction::Attack, c.turns);
        EXPECT_FLOAT_EQ(zombie->orderCooldown, c.attacker == zombieFoe.Get() ? 5.0f : 0.0f);
    }
}

// The kick throws a still zombie up and away, and kills it three times in
// ten; one already moving, or a boss, is not kicked.
TEST_F(ZombieTest, TheKickThrowsOnlyAStillZombieAndSometimesKillsIt) {
    Ground();
    Ref<Zombie> kicker = MakeZombie("zombie_boss", 4, 5);
    kicker->facing = 1;
    struct Case {
        const char* name;
        int kind;
        vec2<float> push;
        bool kicked;
    } cases[] = {
        {"still", 0x8C03, {0.0f, 0.0f}, true},
        {"already thrown", 0x8C03, {20.0f, 0.0f}, false},
        {"a boss", 0x8C2B, {0.0f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<FoeCreature> victim = FoeCreature::Listed(20, {4, 5}, c.kind);
        victim->health = victim->maxHealth = 100000.0f;
        victim->jumpVelocity = c.push;
        victim->job = victim->state = AIAction::Walk;
        kicker->target = victim.Get();
        kicker->AttackBuilding();
        if (c.kicked) {
            EXPECT_EQ(victim->jumpVelocity, vec2<float>(150.0f, -500.0f));
            EXPECT_EQ(victim->GetJob(), AIAction::None);
            EXPECT_EQ(victim->GetState(), AIAction::None);
            EXPECT_GT(Taken(*victim), 0.0f);
        } else if (c.kind == 0x8C03) {
            EXPECT_EQ(victim->jumpVelocity, c.push);
            EXPECT_FLOAT_EQ(Taken(*victim), 0.0f);
            EXPECT_EQ(victim->GetJob(), AIAction::Walk);
        } else {
            EXPECT_NE(victim->jumpVelocity, vec2<float>(150.0f, -500.0f));
        }
    }
    // Over many kicks about three in ten are deadly; the rest deal the
    // kicker's blow.
    int deadly = 0;
    const int kicks = 400;
    for (int i = 0; i < kicks; ++i) {
        Ref<FoeCreature> victim = FoeCreature::Listed(30, {4, 5}, 0x8C03);
        victim->health = victim->maxHealth = 100000.0f;
        kicker->target = victim.Get();
        kicker->AttackBuilding();
        const float taken = Taken(*victim);
        EXPECT_TRUE(taken == 9999.0f || taken == 4.0f) << taken;
        deadly += taken == 9999.0f;
    }
    EXPECT_GT(deadly, kicks * 22 / 100);
    EXPECT_LT(deadly, kicks * 38 / 100);
}

// A saver acts only with more than two zombies on its cell and a pit that
// lets it reach no more than five cells; it picks one not yet attacking.
TEST_F(ZombieTest, ASaverKicksOnlyInAPitWithMoreThanTwoZombies) {
    struct Case {
        const char* name;
        bool pit;
        int zombies;
        bool acts;
    } cases[] = {
        {"pit, three", true, 3, true},
        {"pit, two", true, 2, false},
        {"open shaft beside, three", false, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.pit)
            Map({"..........", "....#.#...", "....#.#...", "##########"});
        else
            Map({"..........", "..........", "###.......", "###.......", "###.......", "###.......", "###.......",
                 "##########"});
        MonstersManager::Instance()->creatures.clear();
        const vec2<int> at = c.pit ? vec2<int>(5, 2) : vec2<int>(2, 1);
        Ref<Zombie> saver = MakeZombie("zombie_boss", at.x, at.y);
        std::vector<Ref<Zombie>> trapped;
        for (int i = 0; i < c.zombies; ++i) trapped.push_back(MakeZombie("zombie", at.x, at.y));
        trapped[0]->state = AIAction::Attack;
        EXPECT_EQ(saver->IsTrapped(at), c.pit);
        saver->saveOthersTimer = 0.0f;
        Step(*saver);
        EXPECT_EQ(saver->GetJob() == AIAction::Attack, c.acts);
        if (c.acts) {
            EXPECT_NE(saver->target.Get(), nullptr);
            EXPECT_NE(saver->target.Get(), static_cast<IEnemyBase*>(trapped[0].Get()));
            EXPECT_EQ(saver->target->GetKind(), 0x8C03);
        }
        EXPECT_GE(saver->saveOthersTimer, 1.0f);
        EXPECT_LT(saver->saveOthersTimer, 2.0f);
    }
}

// Where it heads: a holder stays, a wave zombie goes to its wave target,
// others to the nearest warehouse, or about when there is none.
TEST_F(ZombieTest, ItHeadsForItsWaveTargetOrTheColonyOrToursAbout) {
    Ground();
    {
        Ref<Zombie> holder = MakeZombie("zombie_boss", 4, 5);
        holder->job = AIAction::Walk;
        holder->ChooseTourTarget();
        EXPECT_EQ(holder->GetJob(), AIAction::None);
        EXPECT_EQ(holder->GetState(), AIAction::None);
    }
    {
        Ref<Zombie> wave = MakeZombie("zombie", 4, 5);
        wave->speciesFlag = 1;
        wave->cellPair = vec2<int>(15, 5);
        wave->ChooseTourTarget();
        EXPECT_EQ(wave->GetJob(), AIAction::Roam);
        ASSERT_TRUE(wave->pathMan);
        EXPECT_EQ(wave->pathMan->requests.size(), 1u);
    }
    {
        Ref<Zombie> idle = MakeZombie("zombie", 4, 5);
        idle->ChooseTourTarget();
        EXPECT_EQ(idle->GetJob(), AIAction::Wander);
    }
    {
        // The cooldown holds it back.
        Ref<Zombie> waiting = MakeZombie("zombie", 4, 5);
        waiting->orderCooldown = 1.0f;
        waiting->ChooseTourTarget();
        EXPECT_EQ(waiting->GetJob(), AIAction::None);
    }
}

// Its path rules: a door the colony built is open to it unless it attacks
// (it digs through), a path_permeable block always; anything else is the
// World's to say. Walking into such a door, it starts digging it.
TEST_F(ZombieTest, ItPlansThroughBuiltDoorsAndDigsThemOnItsWay) {
    LoadFixtureBlocks(std::string(agenttest::kAgentBlocks) +
                      "<block name='door' file='gfx/door' properties='door'/>"
                      "<block name='hedge' file='gfx/hedge' properties='path_permeable'/>");
    legend['D'] = worldtest::MapSymbol{"door", "", CELL_BUILT, 0};
    legend['d'] = worldtest::MapSymbol{"door", "", 0, 0};
    legend['P'] = worldtest::MapSymbol{"hedge", "", 0, 0};
    legend['W'] = worldtest::MapSymbol{"stone", "", CELL_BUILT, 0};
    Map({"..........", "..D.d.P.W.", "##########"});
    Ref<Zombie> zombie = MakeZombie("zombie", 0, 1);
    const struct Case {
        const char* name;
        int x;
        int job;
        bool blocked;
    } cases[] = {
        {"built door", 2, AIAction::None, false}, {"built door, attacking", 2, AIAction::Attack, true},
        {"wild door", 4, AIAction::None, true},   {"path_permeable", 6, AIAction::Attack, false},
        {"built stone", 8, AIAction::None, true}, {"open air", 1, AIAction::None, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zombie->job = c.job;
        EXPECT_EQ(zombie->IsCellBlocked(c.x, 1, true, vec2<int>(c.x - 1, 1)), c.blocked);
    }
    // The built door is the next waypoint of its walk: it digs it.
    zombie->job = AIAction::GoHome;
    zombie->SetCell(1, 1);
    zombie->PlaceBox();
    agenttest::GivePath(*zombie, {{1, 1}, {2, 1}, {3, 1}});
    zombie->state = AIAction::Walk;
    zombie->nextWaypoint = vec2<int>(2, 1);
    zombie->UpdateMovement();
    EXPECT_EQ(zombie->canDigs->digCell, vec2<int>(2, 1));
    // Leaving the dig drops the cell from its queue.
    zombie->SetState(AIAction::Dig);
    zombie->SetState(AIAction::None);
    EXPECT_EQ(zombie->canDigs->digCell, vec2<int>(0, 0));
}

// Roaming to the surface: a holder looks around its own column, others
// around home; either heads for the open cell over the first covered one.
TEST_F(ZombieTest, RoamingToTheSurfaceHeadsForTheCellOverTheGround) {
    // Ground with its back wall: covered cells.
    legend['G'] = worldtest::MapSymbol{"stone", "stone", 0, 0};
    std::vector<std::string> rows(6, std::string(100, '.'));
    rows[3].replace(10, 4, "GGGG");
    rows.push_back(std::string(100, 'G'));
    rows.push_back(std::string(100, 'G'));
    Map(rows);
    world->horizonRow = 5;
    world->trackedCell = vec2<int>(80, 5);
    for (const char* type : {"zombie_boss", "zombie"}) {
        SCOPED_TRACE(type);
        for (int i = 0; i < 20; ++i) {
            Ref<Zombie> zombie = MakeZombie(type, 4, 5);
            zombie->RoamToSurface();
            EXPECT_EQ(zombie->GetJob(), AIAction::Roam);
            ASSERT_TRUE(zombie->pathMan);
            ASSERT_EQ(zombie->pathMan->requests.size(), 1u);
            const vec2<int> goal = zombie->pathMan->requests.front()->goal;
            // Over the ledge on row 3, or the ground on row 6.
            const bool overLedge = goal.x >= 10 && goal.x < 14;
            EXPECT_EQ(goal.y, overLedge ? 2 : 5) << goal.x;
            if (std::string(type) == "zombie_boss") {
                EXPECT_LE(goal.x, 4 + Zombie::ROAM_COLUMNS);
            } else {
                EXPECT_GE(goal.x, 80 - Zombie::ROAM_COLUMNS);
            }
        }
    }
}

// The record: the two colours and a marker before the creature record,
// read from version 88; before that the colours stay black.
TEST_F(ZombieTest, TheRecordKeepsItsColoursFromVersion88) {
    Ground();
    Ref<Zombie> saved = MakeZombie("zombie", 4, 5);
    saved->firstColour = TBaseColor3<int>(10, 20, 30);
    saved->secondColour = TBaseColor3<int>(200, 100, 50);
    const std::string bytes = Written([&](engFile& f) { saved->Save(f); });
    const std::string head("\x32\x64\xc8\xff\x1e\x14\x0a\xff\xff\xff\xff\x7f", 12);
    ASSERT_GT(bytes.size(), head.size());
    EXPECT_EQ(bytes.substr(0, head.size()), head);
    {
        Ref<Zombie> loaded = MakeZombie("zombie", 4, 5, false);
        auto stream = Reading(bytes);
        ASSERT_TRUE(loaded->Load(*stream));
        EXPECT_EQ(loaded->firstColour, saved->firstColour);
        EXPECT_EQ(loaded->secondColour, saved->secondColour);
    }
    // Old files hold the digging state first (value, starting flag, block
    // type); version 87 has no colours.
    const std::string dig("\x00\x00\x00\x00\x00\xff\xff\xff\xff", 9);
    struct Case {
        int version;
        std::string record;
        TBaseColor3<int> first;
    } cases[] = {
        {87, dig + bytes.substr(head.size()), TBaseColor3<int>(0, 0, 0)},
        {88, dig + bytes, TBaseColor3<int>(10, 20, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        SaveVersion = c.version;
        Ref<Zombie> loaded = MakeZombie("zombie", 4, 5, false);
        auto stream = Reading(c.record);
        loaded->Load(*stream);
        EXPECT_EQ(loaded->firstColour, c.first);
    }
    SaveVersion = SAVE_FORMAT_VERSION;
    // Cut inside the colours: refused with a line.
    Ref<Zombie> cut = MakeZombie("zombie", 4, 5, false);
    auto stream = Reading(bytes.substr(0, 6));
    EXPECT_FALSE(cut->Load(*stream));
    EXPECT_EQ(log->CountContaining(L"Zombie: short record"), 1u);
}

}  // namespace
