// Mites and scorpions: the draws that let them out of trees and sand and the
// countdown after them, the mite's drop onto a digging dwarf, its walk home
// inside its band of columns and its fade in the tree, the scorpion that
// never climbs straight up, the strike back at an attacker and both records.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "PlacedWorker.h"
#include "creatures/PathMaker.h"
#include "data/BlockType.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/Mite.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "monsters/Scorpion.h"
#include "session/GameSaveHeader.h"

namespace {

const char* kMiteTestCreatures =
    "<creatures>"
    "<creature name='mite'><params><ai value='mite'/><height value='16'/><width value='20'/>"
    "<healt value='15'/><walk_speed value='65'/><attack value='3'/><radius value='5'/></params></creature>"
    "<creature name='scorpion'><params><ai value='scorpion'/><height value='20'/><width value='30'/>"
    "<healt value='40'/><walk_speed value='55'/><attack value='11'/><radius value='6'/></params></creature>"
    "</creatures>";

class MiteTest : public agenttest::AgentTest {
protected:
    MiteTest() {
        PutFile("data/creatures.xml", kMiteTestCreatures);
        PutFile("data/templates.xml", "<templates><planets/></templates>");
        XmlLoader::ClearInstance();
        LoadFixtureBlocks(
            "<block name='tree' file='gfx/tree' through='true' properties='tree'/>"
            "<block name='sand' file='gfx/sand' properties='sand'/>");
        world->GetBlockType(TypeIndex("tree"))->containerKind = CONTAINER_COLUMN;
        legend['t'] = worldtest::MapSymbol{"tree", "", 0, 0};
        legend['S'] = worldtest::MapSymbol{"sand", "", 0, 0};
        SeedRandom(23);
        CreatureSpawners::ResetAll();
        MonstersManager::Instance();
        // Trees of 2, 3 and 6 rows, sand on and below the
        // surface row 5; the floor row is 6.
        Map({"..............t.......", "..............t.......", "..............t.......", "..........t...t.......",
             "......t...t...t.......", "......t...t...t..SSSS.", "#################SSSS#", "#################SSSS#",
             "######################"});
        world->horizonRow = 5;
    }
    ~MiteTest() override {
        CreatureSpawners::ResetAll();
        MonstersManager::ClearInstance();
        MonstersWaves::ClearInstance();
        AIManager::ClearInstance();
        SaveVersion = SAVE_FORMAT_VERSION;
    }

    testsupport::PlacedWorker* Dwarf(int x, int y) {
        auto* dwarf =
            new testsupport::PlacedWorker(60 + static_cast<uint32_t>(AIManager::Instance()->workers.size()), {x, y});
        AIManager::Instance()->workers.push_back(Ref<Worker>(dwarf));
        return dwarf;
    }
    static void Digging(Worker& dwarf) {
        dwarf.job = AIAction::Dig;
        dwarf.state = AIAction::Dig;
    }
    template <class T>
    T* Made(const char* type, int x, int y) {
        const vec2<int> at(x, y);
        auto* made = dynamic_cast<T*>(MonstersManager::Instance()->CreateCreature(HashStringBase<32>(type), &at, 0));
        EXPECT_NE(made, nullptr) << type;
        if (made) {
            made->landed = 1;
            made->PlaceBox();
        }
        return made;
    }
    size_t Count(int kind) const {
        size_t n = 0;
        for (const Ref<Creature>& c : MonstersManager::Instance()->creatures) n += c->GetKind() == kind;
        return n;
    }
    // The draw the next spawn check makes from the seed: 1 to 100.
    static int DrawOf(uint32_t seed) {
        SeedRandom(seed);
        return RandomRange(0, 99) + 1;
    }
    // Frames of the creature alone, each opening the searches' frame quota
    // as the session does.
    static void Step(AI& agent, int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            PathMaker::StartFrame();
            agent.Update(1.0f / 60.0f);
        }
    }
};

// A tree of the tree height lets a mite out for draws 1 to 19 of 100, each
// row more for ten draws more, a lower one never; the mite stands on the
// tree's top row. Only a passing draw starts the countdown.
TEST_F(MiteTest, TallEnoughTreesReleaseAMiteForTheirShareOfDraws) {
    const struct Case {
        const char* name;
        vec2<int> dug;
        int top;
        int below;  // draws below this pass
    } cases[] = {
        {"two rows: lower than the tree height", {6, 5}, 4, 0},
        {"three rows: the tree height", {10, 4}, 3, 20},
        {"six rows", {14, 5}, 0, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int released = 0;
        for (uint32_t seed = 1; seed <= 120; ++seed) {
            const int draw = DrawOf(seed);
            SeedRandom(seed);
            CreatureSpawners::miteCountdown = 0.0f;
            MonstersManager::Instance()->creatures.clear();
            Mite::TrySpawnFromTree(c.dug);
            const bool passes = draw < c.below;
            ASSERT_EQ(Count(Mite::KIND), passes ? 1u : 0u) << "draw " << draw;
            EXPECT_EQ(CreatureSpawners::miteCountdown, passes ? 60.0f : 0.0f);
            if (passes) {
                ++released;
                EXPECT_EQ(MonstersManager::Instance()->creatures[0]->GetCell(), vec2<int>(c.dug.x, c.top));
            }
        }
        if (c.below > 0) {
            EXPECT_GT(released, 0);
        }
    }
    // Not a tree, or no block at all.
    CreatureSpawners::miteCountdown = 0.0f;
    MonstersManager::Instance()->creatures.clear();
    for (const vec2<int> cell : {vec2<int>(3, 6), vec2<int>(3, 3)}) Mite::TrySpawnFromTree(cell);
    EXPECT_EQ(Count(Mite::KIND), 0u);
}

// After a passing draw nothing comes for 60 s of the spawner frame, even
// when the creation failed; the shipped "tree_height" sets the height.
TEST_F(MiteTest, APassingDrawHoldsTheNextMiteForSixtySecondsEvenWhenNoneCame) {
    uint32_t seed = 1;
    while (DrawOf(seed) >= 50) ++seed;
    // A disabled kind draws nothing.
    MonstersManager* monsters = MonstersManager::Instance();
    monsters->fauna = {{HashStringBase<32>("mite"), false}};
    SeedRandom(seed);
    Mite::TrySpawnFromTree({14, 5});
    EXPECT_EQ(CreatureSpawners::miteCountdown, 0.0f);
    monsters->fauna.clear();
    // A description without the mite: the draw passes, nothing is made.
    PutFile("data/creatures.xml", "<creatures/>");
    XmlLoader::ClearInstance();
    SeedRandom(seed);
    Mite::TrySpawnFromTree({14, 5});
    EXPECT_EQ(Count(Mite::KIND), 0u);
    EXPECT_EQ(CreatureSpawners::miteCountdown, 60.0f);
    PutFile("data/creatures.xml", kMiteTestCreatures);
    XmlLoader::ClearInstance();
    monsters->spawnerSwitch = true;
    for (int i = 0; i < 59; ++i) monsters->UpdateSpawners(1.0f);
    SeedRandom(seed);
    Mite::TrySpawnFromTree({14, 5});
    EXPECT_EQ(Count(Mite::KIND), 0u) << "the countdown still runs";
    monsters->UpdateSpawners(1.01f);
    SeedRandom(seed);
    Mite::TrySpawnFromTree({14, 5});
    EXPECT_EQ(Count(Mite::KIND), 1u);
    // The spawn element's height: a tree of six rows is now too low.
    engXml doc;
    ASSERT_TRUE(doc.Parse("<spawn name='mite'><params><tree_height value='8'/><distance value='5'/></params></spawn>"));
    CreatureSpawners::LoadMite(doc.root);
    EXPECT_EQ(CreatureSpawners::miteDistance, 5);
    CreatureSpawners::miteCountdown = 0.0f;
    SeedRandom(seed);
    Mite::TrySpawnFromTree({14, 5});
    EXPECT_EQ(Count(Mite::KIND), 1u);
    EXPECT_EQ(CreatureSpawners::miteCountdown, 0.0f);
}

// The dwarf it drops on digs in its column or the next, at any height.
TEST_F(MiteTest, AStandingMiteDropsOnADwarfDiggingInItsColumnOrTheNext) {
    const struct Case {
        const char* name;
        vec2<int> dwarf;
        bool digging;
        bool inactive;
        bool drops;
    } cases[] = {
        {"the same column, below", {3, 5}, true, false, true},
        {"the next column, far below", {4, 5}, true, false, true},
        {"the column before, above", {2, 0}, true, false, true},
        {"two columns away", {5, 5}, true, false, false},
        {"two columns before", {1, 5}, true, false, false},
        {"standing, not digging", {3, 5}, false, false, false},
        {"inactive", {3, 5}, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AIManager::ClearInstance();
        MonstersManager::Instance()->creatures.clear();
        testsupport::PlacedWorker* dwarf = Dwarf(c.dwarf.x, c.dwarf.y);
        if (c.digging) Digging(*dwarf);
        if (c.inactive) dwarf->active = 0;
        EXPECT_EQ(Mite::FindDiggingDwarf({3, 2}).Get(), c.drops ? static_cast<IEnemyBase*>(dwarf) : nullptr);
        Mite* mite = Made<Mite>("mite", 3, 2);
        ASSERT_NE(mite, nullptr);
        Step(*mite);
        EXPECT_EQ(mite->target.Get(), c.drops ? static_cast<IEnemyBase*>(dwarf) : nullptr);
        EXPECT_EQ(mite->job, c.drops ? AIAction::Attack : AIAction::None);
        if (c.drops) {
            EXPECT_EQ(mite->state, AIAction::Fall);
            EXPECT_EQ(mite->stateBeforeFall, AIAction::Walk);
        }
    }
}

// Falling onto its dwarf it slides at 60 px/s towards his x and snaps onto
// it once within 4 px.
TEST_F(MiteTest, AFallingMiteSlidesTowardsItsDwarfAndSnapsWhenNear) {
    testsupport::PlacedWorker* dwarf = Dwarf(12, 5);
    const float tx = dwarf->position.x;
    const struct Case {
        float dx;
        float expected;
    } cases[] = {
        {-30.0f, -30.0f + 60.0f / 60.0f}, {30.0f, 30.0f - 1.0f}, {-3.9f, 0.0f}, {3.5f, 0.0f}, {-4.0f, -3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        Mite* mite = Made<Mite>("mite", 12, 1);
        ASSERT_NE(mite, nullptr);
        mite->movesByVelocity = 0;
        mite->SetState(AIAction::Fall);
        mite->job = AIAction::Attack;
        mite->target = dwarf;
        mite->position.x = tx + c.dx;
        mite->Update(1.0f / 60.0f);
        EXPECT_NEAR(mite->position.x - tx, c.expected, 1e-3f);
    }
}

// Without a path home it dies at its next update, unrewarded; home in its
// tree it fades for 0.5 s and then dies.
TEST_F(MiteTest, AMiteWithoutAWayHomeDiesAndOneAtHomeFadesOut) {
    Dwarf(20, 5);
    Mite* lost = Made<Mite>("mite", 2, 5);
    ASSERT_NE(lost, nullptr);
    lost->OnHomePath(false, nullptr);
    EXPECT_EQ(lost->job, AIAction::Leave);
    Step(*lost);
    EXPECT_TRUE(lost->IsDeadOrDying());
    EXPECT_FALSE(lost->rewarded);

    Mite* home = Made<Mite>("mite", 10, 5);
    ASSERT_NE(home, nullptr);
    home->OnHomePath(true, nullptr);
    home->SetState(AIAction::Arrive);
    Step(*home);
    EXPECT_FALSE(home->IsDeadOrDying());
    EXPECT_EQ(home->animations.Size(), 1u) << "the fade-out runs";
    Step(*home, 25);
    EXPECT_FALSE(home->IsDeadOrDying()) << "still fading at 0.43 s";
    Step(*home, 10);
    EXPECT_TRUE(home->IsDeadOrDying());
    EXPECT_FALSE(home->rewarded);
}

// Standing a second with nothing to do it walks home, into its tree, fades
// and is gone.
TEST_F(MiteTest, AnIdleMiteWalksBackIntoItsTreeAndIsGone) {
    Dwarf(20, 5);
    Mite* mite = Made<Mite>("mite", 10, 5);
    ASSERT_NE(mite, nullptr);
    mite->SetCell(11, 5);
    mite->homeCell = {10, 5};
    mite->PlaceBox();
    int frames = 0;
    while (frames < 600 && !mite->IsDeadOrDying()) {
        Step(*mite);
        ++frames;
    }
    EXPECT_TRUE(mite->IsDeadOrDying());
    EXPECT_EQ(mite->job, AIAction::Leave);
    EXPECT_EQ(mite->GetCell().x, 10);
    EXPECT_GT(frames, 60) << "it stood a second first";
}

// The way home keeps within "params/distance" columns of the home column;
// a tree cell over solid ground costs 30 more.
TEST_F(MiteTest, TheWayHomeStaysWithinItsBandOfColumns) {
    Dwarf(20, 5);
    const struct Case {
        int limit;
        int from;
        bool found;
    } cases[] = {{3, 7, true}, {3, 2, false}, {5, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        CreatureSpawners::miteDistance = c.limit;
        Mite* mite = Made<Mite>("mite", c.from, 5);
        ASSERT_NE(mite, nullptr);
        mite->homeCell = {6, 5};
        mite->Expire();
        ASSERT_EQ(mite->requests.size(), 1u);
        auto* maker = dynamic_cast<PathMite*>(mite->requests[0]->maker.Get());
        ASSERT_NE(maker, nullptr);
        EXPECT_EQ(maker->columnLimit, c.limit);
        for (int i = 0; i < 30 && mite->job != AIAction::Leave; ++i) Step(*mite);
        EXPECT_EQ(mite->job, AIAction::Leave);
        EXPECT_EQ(mite->state, c.found ? AIAction::Walk : AIAction::None);
    }
    Mite* mite = Made<Mite>("mite", 10, 5);
    ASSERT_NE(mite, nullptr);
    Ref<PathMite> maker(new PathMite(mite, mite->path.Get(), 3, {10, 5}));
    PathPoint inTree(10, 5), inTreeHigh(10, 4), open(11, 5), beside(9, 5);
    EXPECT_EQ(maker->StepCost(&beside, &inTree) - PathMonster(mite, mite->path.Get()).StepCost(&beside, &inTree), 30);
    EXPECT_EQ(maker->StepCost(&beside, &open), PathMonster(mite, mite->path.Get()).StepCost(&beside, &open));
    EXPECT_EQ(maker->StepCost(&inTree, &inTreeHigh),
              PathMonster(mite, mite->path.Get()).StepCost(&inTree, &inTreeHigh));
    EXPECT_TRUE(Mite::IsTreeCell(10, 3));
    EXPECT_FALSE(Mite::IsTreeCell(10, 2));
}

// Sand at or above the surface row gives a scorpion for draws below the
// chance; below it, or another block, never.
TEST_F(MiteTest, SandNearTheSurfaceReleasesAScorpionForItsChance) {
    CreatureSpawners::scorpionChance = 10.0f;
    const struct Case {
        const char* name;
        vec2<int> dug;
        bool sand;
    } cases[] = {
        {"sand on the surface row", {17, 5}, true},
        {"sand below the surface row", {18, 6}, false},
        {"stone on the surface row", {3, 6}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int released = 0;
        for (uint32_t seed = 1; seed <= 200; ++seed) {
            const int draw = DrawOf(seed);
            SeedRandom(seed);
            CreatureSpawners::scorpionCountdown = 0.0f;
            MonstersManager::Instance()->creatures.clear();
            Scorpion::TrySpawnFromSand(c.dug);
            const bool passes = c.sand && draw < 10;
            ASSERT_EQ(Count(Scorpion::KIND), passes ? 1u : 0u) << "draw " << draw;
            EXPECT_EQ(CreatureSpawners::scorpionCountdown, passes ? 60.0f : 0.0f);
            if (passes) {
                ++released;
                EXPECT_EQ(MonstersManager::Instance()->creatures[0]->GetCell(), c.dug);
            }
        }
        if (c.sand) {
            EXPECT_GT(released, 0);
        }
    }
    // The countdown holds the next one.
    uint32_t seed = 1;
    while (DrawOf(seed) >= 10) ++seed;
    CreatureSpawners::scorpionCountdown = 0.5f;
    MonstersManager::Instance()->creatures.clear();
    SeedRandom(seed);
    Scorpion::TrySpawnFromSand({17, 5});
    EXPECT_EQ(Count(Scorpion::KIND), 0u);
}

// The path search never lets a scorpion climb straight up; sent home it
// walks there and stays, in job 28.
TEST_F(MiteTest, AScorpionNeverClimbsStraightUpAndStaysHome) {
    Dwarf(2, 5);
    Scorpion* scorpion = Made<Scorpion>("scorpion", 12, 5);
    ASSERT_NE(scorpion, nullptr);
    EXPECT_FALSE(scorpion->CanMoveTo({12, 4}, {12, 5}));
    EXPECT_EQ(scorpion->homeCell, vec2<int>(12, 5));
    scorpion->SetCell(13, 5);
    scorpion->homeCell = {11, 5};
    scorpion->PlaceBox();
    scorpion->Expire();
    for (int i = 0; i < 600 && scorpion->GetCell() != vec2<int>(11, 5); ++i) Step(*scorpion);
    EXPECT_EQ(scorpion->GetCell(), vec2<int>(11, 5));
    Step(*scorpion, 120);
    EXPECT_FALSE(scorpion->IsDeadOrDying());
    EXPECT_EQ(scorpion->job, AIAction::Leave);
    EXPECT_EQ(scorpion->GetCell(), vec2<int>(11, 5));
}

// Hit while attacking it keeps its target; hit by a new attacker otherwise
// it turns on him; hit by nothing it drops its target for the attack job.
TEST_F(MiteTest, AMiteOrScorpionStrikesBackAtWhoeverHurtsIt) {
    testsupport::PlacedWorker* first = Dwarf(10, 5);
    testsupport::PlacedWorker* second = Dwarf(13, 5);
    const struct Case {
        const char* name;
        int job;
        bool hasTarget;
        IEnemyBase* attacker;
        IEnemyBase* target;
    } cases[] = {
        {"attacking, hit by another", AIAction::Attack, true, second, first},
        {"walking, hit by another", AIAction::Walk, true, second, second},
        {"idle, hit by one", AIAction::None, false, second, second},
        {"walking, hit by nothing", AIAction::Walk, true, nullptr, nullptr},
    };
    for (const char* type : {"mite", "scorpion"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(type) + ": " + c.name);
            Creature* creature = Made<Creature>(type, 11, 5);
            ASSERT_NE(creature, nullptr);
            creature->job = c.job;
            if (c.hasTarget) creature->target = first;
            creature->OnDamage(c.attacker, 1.0f, 0);
            EXPECT_EQ(creature->target.Get(), c.target);
            EXPECT_EQ(creature->job, AIAction::Attack);
            EXPECT_LT(creature->health + creature->PendingValue(), creature->maxHealth);
        }
    }
}

// The mite's record carries the marker, the scorpion's not; loaded, each
// keeps the home cell of its record and walks home to it.
TEST_F(MiteTest, TheRecordsKeepTheHomeCellAndOnlyTheMitesHasTheMarker) {
    Dwarf(20, 5);
    for (const char* type : {"mite", "scorpion"}) {
        SCOPED_TRACE(type);
        const bool mite = std::string(type) == "mite";
        Creature* saved = Made<Creature>(type, 12, 5);
        ASSERT_NE(saved, nullptr);
        if (mite)
            static_cast<Mite*>(saved)->homeCell = {7, 4};
        else
            static_cast<Scorpion*>(saved)->homeCell = {7, 4};
        engMemoryFile out;
        saved->Save(out);
        const std::string& bytes = out.Bytes();
        ASSERT_GE(bytes.size(), 12u);
        const auto int32At = [&](size_t at) {
            const auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])); };
            return static_cast<int32_t>(b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24);
        };
        EXPECT_EQ(int32At(0), 7);
        EXPECT_EQ(int32At(4), 4);
        engMemoryFile body;
        saved->Creature::Save(body);
        EXPECT_EQ(bytes.size(), body.Bytes().size() + (mite ? 12u : 8u));
        if (mite) {
            EXPECT_EQ(int32At(8), 0x7FFFFFFF);
        }

        Creature* loaded = Made<Creature>(type, 15, 5);
        ASSERT_NE(loaded, nullptr);
        engMemoryFile in(bytes);
        ASSERT_TRUE(loaded->Load(in));
        const vec2<int> home = mite ? static_cast<Mite*>(loaded)->homeCell : static_cast<Scorpion*>(loaded)->homeCell;
        EXPECT_EQ(home, vec2<int>(7, 4));
        loaded->Expire();
        ASSERT_EQ(loaded->requests.size(), 1u);
        EXPECT_EQ(loaded->requests[0]->maker->container->goal, vec2<int>(7, 4));

        // A home far off the level leaves it without a way home, no more.
        Creature* lost = Made<Creature>(type, 15, 5);
        ASSERT_NE(lost, nullptr);
        std::string wild = bytes;
        for (size_t i = 0; i < 8; ++i) wild[i] = static_cast<char>(i < 4 ? 0x7F : 0x80);
        engMemoryFile wildIn(wild);
        ASSERT_TRUE(lost->Load(wildIn));
        lost->Expire();
        Step(*lost, 5);

        // Every truncation is refused.
        for (size_t cut : {size_t{0}, size_t{6}, size_t{10}, bytes.size() - 1}) {
            SCOPED_TRACE(cut);
            Creature* broken = Made<Creature>(type, 15, 5);
            ASSERT_NE(broken, nullptr);
            engMemoryFile part(bytes.substr(0, cut));
            EXPECT_FALSE(broken->Load(part));
        }
    }
}

// The cell tests no caller asks stay out of the path search: a mite's home
// cell in the air is still no place to stand for it.
TEST_F(MiteTest, TheUnusedCellTestsStayOutOfThePathSearch) {
    Mite* mite = Made<Mite>("mite", 8, 2);
    ASSERT_NE(mite, nullptr);
    EXPECT_TRUE(mite->IsHomeWalkable(8, 2, true));
    EXPECT_FALSE(mite->IsWalkableCell(8, 2, true, true));
    EXPECT_TRUE(mite->CanHoldInTree(10, 4, false));
    Scorpion* scorpion = Made<Scorpion>("scorpion", 8, 2);
    ASSERT_NE(scorpion, nullptr);
    EXPECT_TRUE(scorpion->IsHomeWalkable(8, 2, true));
    EXPECT_FALSE(scorpion->IsWalkableCell(8, 2, true, true));
}

}  // namespace
