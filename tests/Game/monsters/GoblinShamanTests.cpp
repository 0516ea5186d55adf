// The goblin shaman: what its description gives, the attack pose while a
// dwarf is in sight, its pacing walks around the camp on its own row, where
// it takes the camp from, and how it runs when hurt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "PlacedWorker.h"
#include "creatures/PathMaker.h"
#include "data/PropertyKeywords.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "framework/core/Random.h"
#include "monsters/GoblinShaman.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "objects/ItemEntity.h"
#include "world/nature/BlocksManager.h"

namespace {

const char* kShamanTestCreatures =
    "<creatures>"
    "<creature name='goblin_shaman'><params><ai value='goblin_shaman'/><height value='28'/><width value='20'/>"
    "<healt value='100'/><walk_speed value='60'/><radius value='5'/><camp_radius value='7'/></params></creature>"
    "</creatures>";

class GoblinShamanTest : public agenttest::AgentTest {
protected:
    GoblinShamanTest() {
        PutFile("data/creatures.xml", kShamanTestCreatures);
        PutFile("data/templates.xml", "<templates><planets/></templates>");
        PutFile("data/items.xml", "<items><item name='goblins_camp' size='40' properties='goblins_camp'/></items>");
        XmlLoader::ClearInstance();
        SeedRandom(17);
        MonstersManager::Instance();
        // Forty open columns over a stone floor: the surface row is 5.
        std::vector<std::string> rows(8, std::string(40, '.'));
        for (int y = 6; y < 8; ++y) rows[static_cast<size_t>(y)] = std::string(40, '#');
        Map(rows);
        world->horizonRow = 5;
        world->LoadItems("data/items.xml");
        // A living dwarf out of sight: without one, monsters leave.
        Dwarf(2, 5);
    }
    ~GoblinShamanTest() override {
        MonstersManager::ClearInstance();
        MonstersWaves::ClearInstance();
        AIManager::ClearInstance();
        BlocksManager::ClearInstance();
    }

    GoblinShaman* Shaman(int x, int y) {
        const vec2<int> at(x, y);
        auto* shaman = dynamic_cast<GoblinShaman*>(
            MonstersManager::Instance()->CreateCreature(HashStringBase<32>("goblin_shaman"), &at, 0));
        EXPECT_NE(shaman, nullptr);
        if (shaman) {
            shaman->landed = 1;
            shaman->PlaceBox();
        }
        return shaman;
    }
    ItemEntity* Camp(int x, int y) {
        return world->CreateEntity(world->FindItem(HashStringBase<32>("goblins_camp")), vec2<int>(x, y));
    }
    testsupport::PlacedWorker* Dwarf(int x, int y) {
        auto* dwarf =
            new testsupport::PlacedWorker(90 + static_cast<uint32_t>(AIManager::Instance()->workers.size()), {x, y});
        AIManager::Instance()->workers.push_back(Ref<Worker>(dwarf));
        return dwarf;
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

TEST_F(GoblinShamanTest, TheDescriptionGivesItsKindSightAndCampRadius) {
    GoblinShaman* shaman = Shaman(20, 5);
    ASSERT_NE(shaman, nullptr);
    EXPECT_EQ(shaman->GetKind(), 0x8C12);
    EXPECT_EQ(shaman->radius, 5);
    EXPECT_EQ(shaman->campRadius, 7);
}

// The sight is strict: a dwarf at exactly the radius squared leaves it
// pacing, one cell closer stops it in its attack pose, without a target.
// Dwarves that are inactive or out of reach are not seen.
TEST_F(GoblinShamanTest, ADwarfInsideItsSightStopsItInItsAttackPose) {
    const struct Case {
        const char* name;
        vec2<int> offset;
        bool inactive;
        bool climbing;
        bool pose;
    } cases[] = {
        {"five columns: exactly the radius", {5, 0}, false, false, false},
        {"three and four: exactly the radius", {3, -4}, false, false, false},
        {"four columns", {-4, 0}, false, false, true},
        {"three and three", {3, -3}, false, false, true},
        {"an inactive dwarf", {2, 0}, true, false, false},
        {"a climbing dwarf", {2, 0}, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GoblinShaman* shaman = Shaman(20, 5);
        ASSERT_NE(shaman, nullptr);
        testsupport::PlacedWorker* dwarf = Dwarf(20 + c.offset.x, 5 + c.offset.y);
        if (c.inactive) dwarf->active = 0;
        if (c.climbing) dwarf->state = AIAction::Climb;
        Step(*shaman);
        EXPECT_EQ(shaman->GetJob() == AIAction::Attack, c.pose);
        EXPECT_EQ(shaman->GetState() == AIAction::Attack, c.pose);
        EXPECT_FALSE(shaman->target);
        AIManager::Instance()->workers.clear();
        Dwarf(2, 5);
        MonstersManager::Instance()->RemoveAllMonsters();
    }
}

// When the dwarf leaves, the shaman stands down and pauses before its next
// walk; in the pose it neither walks nor asks for a path.
TEST_F(GoblinShamanTest, ItStandsDownWhenTheDwarfLeaves) {
    Camp(20, 5);
    GoblinShaman* shaman = Shaman(20, 5);
    ASSERT_NE(shaman, nullptr);
    testsupport::PlacedWorker* dwarf = Dwarf(22, 5);
    Step(*shaman, 120);
    EXPECT_EQ(shaman->GetState(), AIAction::Attack);
    EXPECT_EQ(shaman->cell, vec2<int>(20, 5));
    EXPECT_FALSE(shaman->IsPathPending(shaman));
    dwarf->cell = dwarf->rawCell = vec2<int>(35, 5);
    Step(*shaman);
    EXPECT_EQ(shaman->GetJob(), AIAction::TimedAction);
    EXPECT_EQ(shaman->GetState(), AIAction::TimedAction);
    EXPECT_EQ(shaman->resumeState, AIAction::Pause);
    EXPECT_LE(shaman->timedActionTimer, GoblinShaman::MAX_PAUSE);
}

// Its walks go along its own row, two or three columns around the camp at
// most; a wall in the row ends them there. Over a while it paces.
TEST_F(GoblinShamanTest, ItsWalksStayOnItsRowAroundTheCamp) {
    const struct Case {
        const char* name;
        int wall;
        int lowest, highest;
    } cases[] = {
        {"open ground", -1, 17, 23},
        {"a wall two columns right", 22, 17, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.wall >= 0) world->CellAt(c.wall, 5)->fg = static_cast<int16_t>(TypeIndex("stone"));
        Camp(20, 5);
        GoblinShaman* shaman = Shaman(20, 5);
        ASSERT_NE(shaman, nullptr);
        int lowest = 20, highest = 20, walks = 0;
        for (int frame = 0; frame < 60 * 40; ++frame) {
            const int before = shaman->GetState();
            Step(*shaman);
            if (shaman->GetState() == AIAction::Walk && before != AIAction::Walk) ++walks;
            ASSERT_EQ(shaman->cell.y, 5) << "frame " << frame;
            lowest = std::min(lowest, shaman->cell.x);
            highest = std::max(highest, shaman->cell.x);
        }
        EXPECT_GE(walks, 3);
        EXPECT_GE(lowest, c.lowest);
        EXPECT_LE(highest, c.highest);
        // It did pace: two columns or more from the camp on some side.
        EXPECT_TRUE(lowest <= 18 || highest >= 22) << lowest << " " << highest;
        EXPECT_EQ(shaman->GetHomeCell(), vec2<int>(20, 5));
        MonstersManager::Instance()->RemoveAllMonsters();
        world->objects.clear();
    }
}

// Without a camp the centre is the zero cell: no cell of its row lies in
// range, so a walk ends where it starts. The first camp it sees stays its
// centre.
TEST_F(GoblinShamanTest, WithoutACampItPacesNowhereAndKeepsTheFirstCampItFinds) {
    GoblinShaman* shaman = Shaman(20, 5);
    ASSERT_NE(shaman, nullptr);
    EXPECT_EQ(shaman->GetHomeCell(), vec2<int>(0, 0));
    Step(*shaman, 60 * 10);
    EXPECT_EQ(shaman->cell, vec2<int>(20, 5));
    ItemEntity* camp = Camp(24, 5);
    ASSERT_NE(camp, nullptr);
    EXPECT_EQ(shaman->GetHomeCell(), vec2<int>(24, 5));
    camp->MoveToCell(30, 5);
    EXPECT_EQ(shaman->GetHomeCell(), vec2<int>(24, 5));
}

// Hit while standing it runs with 1.3 times its speed; hit while walking
// it walks on. It never turns on the attacker.
TEST_F(GoblinShamanTest, HitWhileStandingItRunsHitWhileWalkingItWalksOn) {
    Camp(20, 5);
    testsupport::PlacedWorker* attacker = Dwarf(35, 5);
    GoblinShaman* standing = Shaman(20, 5);
    ASSERT_NE(standing, nullptr);
    Step(*standing);
    ASSERT_EQ(standing->GetState(), AIAction::TimedAction) << "it pauses first";
    standing->OnDamage(attacker, 1.0f, 0);
    EXPECT_EQ(standing->GetJob(), AIAction::Escape);
    EXPECT_TRUE(standing->IsPathPending(standing));
    for (int frame = 0; frame < 60 && standing->GetState() != AIAction::Walk; ++frame) Step(*standing);
    ASSERT_EQ(standing->GetState(), AIAction::Walk);
    EXPECT_EQ(standing->GetJob(), AIAction::Escape);
    EXPECT_FLOAT_EQ(standing->GetSpeed(), GoblinShaman::ESCAPE_SPEED);
    Step(*standing, 10);
    EXPECT_FLOAT_EQ(std::abs(standing->velocity.x), GoblinShaman::ESCAPE_SPEED * 60.0f);
    EXPECT_FALSE(standing->target);
    // The run over, it paces again at its own speed.
    for (int frame = 0; frame < 60 * 10 && standing->GetJob() == AIAction::Escape; ++frame) Step(*standing);
    EXPECT_NE(standing->GetJob(), AIAction::Escape);
    EXPECT_FLOAT_EQ(standing->GetSpeed(), 1.0f);

    GoblinShaman* walking = Shaman(21, 5);
    ASSERT_NE(walking, nullptr);
    for (int frame = 0; frame < 60 * 10 && walking->GetState() != AIAction::Walk; ++frame) Step(*walking);
    ASSERT_EQ(walking->GetState(), AIAction::Walk);
    ASSERT_FALSE(walking->IsPathPending(walking));
    walking->OnDamage(attacker, 1.0f, 0);
    EXPECT_EQ(walking->GetJob(), AIAction::None);
    EXPECT_EQ(walking->GetState(), AIAction::Walk);
    EXPECT_FALSE(walking->IsPathPending(walking));
    Step(*walking);
    EXPECT_FLOAT_EQ(walking->GetSpeed(), 1.0f);
    EXPECT_FALSE(walking->target);
}

}  // namespace
