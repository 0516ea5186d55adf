// Coming down by parachute (when it arms, opens, sinks, drifts and lands, and
// the peer's copy following its state), the wall-climbing scans, and the
// imps' flight that never heads for a cell another one already flees to.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "LogLines.h"
#include "PlacedWorker.h"
#include "ParachuteSkeleton.h"
#include "SpineFixtures.h"
#include "creatures/PathContainer.h"
#include "creatures/PathMakers.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "framework/core/Random.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "monsters/ParachuteImpl.h"
#include "monsters/PathImpEscapeCell.h"
#include "monsters/WallClimbingCreature.h"
#include "monsters/Zombie.h"
#include "net/NetworkParamsManager.h"
#include "world/water/Water.h"

namespace {

const char* kParachuteCreatures =
    "<creatures>"
    "<creature name='zombie'><params><ai value='zombie'/><height value='28'/><width value='20'/>"
    "<healt value='100'/><walk_speed value='40'/><fall_height value='50'/><use_parachut value='true'/>"
    "</params></creature>"
    "<creature name='walker'><params><ai value='zombie'/><height value='28'/><width value='20'/>"
    "<healt value='100'/><walk_speed value='40'/><fall_height value='50'/></params></creature>"
    "<creature name='climber'><params><height value='28'/></params><animations>"
    "<ani name='move' ani='parashute\\main'/><ani name='rock_climb' ani='parashute\\main'/>"
    "<ani name='bclimb_down1' ani='parashute\\landing'/></animations></creature>"
    "</creatures>";

class ParachuteTest : public agenttest::AgentTest {
protected:
    ParachuteTest() {
        PutFile("data/creatures.xml", kParachuteCreatures);
        PutFile("data/templates.xml", "<templates><planets/></templates>");
        XmlLoader::ClearInstance();
        SeedRandom(5);
        world->dayPhase = 3;
        MonstersManager::Instance();
    }
    ~ParachuteTest() override {
        MonstersManager::ClearInstance();
        MonstersWaves::ClearInstance();
        AIManager::ClearInstance();
        SpineAnimator::ClearInstance();
    }
    void WithParachuteSkeleton() {
        spinetest::PutParachute(engine.engine);
        SpineAnimator::ClearInstance();
    }
    // Open sky over a floor on row 24, the surface row 23.
    void Sky() {
        std::vector<std::string> rows(24, std::string(20, '.'));
        rows.push_back(std::string(20, '#'));
        rows.push_back(std::string(20, '#'));
        Map(rows);
        world->horizonRow = 23;
        // A living colony: monsters give up on an empty one.
        AIManager::Instance()->workers.push_back(Ref<Worker>(new testsupport::PlacedWorker(90, {1, 23})));
    }
    Ref<Zombie> MakeZombie(const char* type, int x, int y) {
        Ref<Zombie> zombie(new Zombie(HashStringBase<32>(type), {x, y}));
        engXmlNode description;
        zombie->LoadParams(description);
        zombie->PlaceBox();
        return zombie;
    }

    // What a drop from the row shows, frame by frame, until it stands.
    struct Drop {
        bool armed = false;
        bool opened = false;
        bool landedByChute = false;
        float fastestSink = 0.0f;
        float floatSink = 0.0f;
        float sideways = 0.0f;
        std::string lastAnimation;
    };
    Drop DropFrom(Zombie& zombie) {
        Drop d;
        for (int frame = 0; frame < 60 * 30; ++frame) {
            const vec2<float> before = zombie.position;
            Step(zombie);
            const float sink = (zombie.position.y - before.y) * 60.0f;
            if (!zombie.grounded) d.armed = true;
            if (zombie.chuteState == ParachuteImpl::STATE_FLOATING) {
                d.opened = true;
                d.floatSink = std::max(d.floatSink, sink);
                d.sideways += std::fabs(zombie.position.x - before.x);
            }
            d.fastestSink = std::max(d.fastestSink, sink);
            if (zombie.chuteState == ParachuteImpl::STATE_LANDING) {
                d.landedByChute = true;
                if (zombie.skeleton) d.lastAnimation = zombie.skeleton->GetCurrentAnimationName();
            }
            if (zombie.landed && zombie.state != AIAction::Fall && zombie.grounded) break;
        }
        return d;
    }
};

// Six free cells below never open it; seven arm it, and it opens once five
// are left, sinking at 100 pixels a second with a sideways drift, then lands
// with its landing animation.
TEST_F(ParachuteTest, ItArmsHighUpOpensLowAndSinksSlowlyToALanding) {
    WithParachuteSkeleton();
    Sky();
    const struct Case {
        int freeBelow;
        bool opens;
    } cases[] = {{6, false}, {7, true}, {15, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.freeBelow);
        Ref<Zombie> zombie = MakeZombie("zombie", 8, 23 - c.freeBelow);
        ASSERT_TRUE(zombie->inUse);
        const Drop d = DropFrom(*zombie);
        EXPECT_EQ(d.armed, c.opens);
        EXPECT_EQ(d.opened, c.opens);
        EXPECT_EQ(d.landedByChute, c.opens);
        EXPECT_TRUE(zombie->landed);
        if (c.opens) {
            EXPECT_NEAR(d.floatSink, ParachuteImpl::SINK_SPEED, 1.0f);
            EXPECT_GT(d.sideways, 0.0f);
            EXPECT_LE(std::fabs(zombie->driftSpeed), ParachuteImpl::DRIFT_SPEED + 1.0f);
            EXPECT_TRUE(zombie->landedOnce);
            EXPECT_EQ(d.lastAnimation, "landing");
        } else {
            // A plain fall: gravity, faster than the parachute ever sinks.
            EXPECT_GT(d.fastestSink, ParachuteImpl::SINK_SPEED * 1.5f);
            EXPECT_EQ(zombie->chuteState, ParachuteImpl::STATE_NONE);
        }
    }
}

// Floating, it lands at once when it stands, is in water, dies or is
// knocked back: the body drops from where it hung (the "end" bone) and the
// landing plays; the state goes out to the peer.
TEST_F(ParachuteTest, StandingWaterDeathOrAKnockBackLandItAtOnce) {
    WithParachuteSkeleton();
    Sky();
    const struct Case {
        const char* name;
        void (*apply)(Zombie&);
    } cases[] = {
        {"standing", [](Zombie& z) { z.landed = 1; }},
        {"in water", [](Zombie& z) { z.inWater = 1; }},
        {"dead", [](Zombie& z) { z.dead = 1; }},
        {"knocked back", [](Zombie& z) { z.jumpVelocity = vec2<float>(150.0f, -500.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Zombie> zombie = MakeZombie("zombie", 8, 5);
        for (int i = 0; i < 600 && zombie->chuteState != ParachuteImpl::STATE_FLOATING; ++i) Step(*zombie);
        ASSERT_EQ(zombie->chuteState, ParachuteImpl::STATE_FLOATING);
        Step(*zombie, 3);
        ASSERT_FALSE(zombie->grounded);
        c.apply(*zombie);
        const float x = zombie->position.x;
        zombie->ParachuteImpl::Update(1.0f / 60.0f);
        EXPECT_TRUE(zombie->grounded);
        EXPECT_TRUE(zombie->landedOnce);
        EXPECT_EQ(zombie->falls, 1);
        EXPECT_EQ(zombie->chuteState, ParachuteImpl::STATE_LANDING);
        EXPECT_EQ(zombie->skeleton->GetCurrentAnimationName(), "landing");
        EXPECT_NEAR(zombie->position.x - x, 3.0f, 0.01f);
        ASSERT_FALSE(zombie->params.empty());
        EXPECT_EQ(zombie->params.back().key, static_cast<int32_t>(ParachuteImpl::KEY_STATE));
        EXPECT_EQ(zombie->params.back().value.IntAt(0), ParachuteImpl::STATE_LANDING);
    }
}

// Without the skeleton the part stays off and the creature falls as any.
TEST_F(ParachuteTest, WithoutItsSkeletonThePartStaysOff) {
    Sky();
    Ref<Zombie> zombie = MakeZombie("zombie", 8, 5);
    ASSERT_TRUE(zombie->inUse);
    const Drop d = DropFrom(*zombie);
    EXPECT_FALSE(zombie->inUse);
    EXPECT_FALSE(d.opened);
    EXPECT_GT(d.fastestSink, ParachuteImpl::SINK_SPEED * 1.5f);
    EXPECT_TRUE(zombie->AvoidsFalls());

    // A walker without "use_parachut" never takes it up.
    Ref<Zombie> walker = MakeZombie("walker", 8, 5);
    EXPECT_FALSE(walker->inUse);
}

// The copy of another player's zombie follows the state its owner sends,
// only from that owner and only 0, 1 or 2.
TEST_F(ParachuteTest, APeersCopyFollowsTheSentStateFromItsOwnerOnly) {
    WithParachuteSkeleton();
    Sky();
    Ref<Zombie> copy = MakeZombie("walker", 8, 10);
    copy->remote = true;
    copy->ownerKey = 4;
    const auto send = [&](int sender, const EntityMessage& value) {
        NetMsgParam m;
        m.key = static_cast<int32_t>(ParachuteImpl::KEY_STATE);
        m.value = value;
        const std::vector<uint8_t> bytes = m.Write();
        const NetMessage message{bytes.data(), bytes.size(), sender};
        copy->OnMessage(MSG_PARAM, &message);
        copy->UpdateCombat(1.0f / 60.0f);
    };
    testsupport::LogLines log;
    const struct Case {
        const char* name;
        int sender;
        EntityMessage value;
        int32_t state;
        bool grounded;
        const char* animation;
        bool refused;
    } cases[] = {
        {"floating from the owner", 4, EntityMessage::FromInt(1), 1, false, "main", false},
        {"landing from a stranger", 9, EntityMessage::FromInt(2), 1, false, "main", false},
        {"a state beyond any", 4, EntityMessage::FromInt(7), 1, false, "main", true},
        {"a negative state", 4, EntityMessage::FromFloat(-1.0f), 1, false, "main", true},
        {"landing as a float", 4, EntityMessage::FromFloat(2.0f), 2, true, "landing", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = log.CountContaining(L"ParachuteImpl");
        send(c.sender, c.value);
        EXPECT_TRUE(copy->inUse);
        EXPECT_EQ(copy->chuteState, c.state);
        EXPECT_EQ(copy->grounded, c.grounded);
        EXPECT_EQ(copy->skeleton->GetCurrentAnimationName(), c.animation);
        EXPECT_EQ(log.CountContaining(L"ParachuteImpl") > before, c.refused);
    }
    // The landing plays out and the copy packs it away.
    for (int i = 0; i < 60; ++i) copy->UpdateCombat(1.0f / 60.0f);
    EXPECT_EQ(copy->chuteState, ParachuteImpl::STATE_NONE);
}

// --- wall climbing ---

class Climber : public agenttest::TestAgent, public WallClimbingCreature {
public:
    explicit Climber(World* w) : agenttest::TestAgent(w), WallClimbingCreature(this) {}
};

// A climb up a wall needs the wall all along and a step off to its side;
// up a ladder there is no climb while the ladder check holds, and every run
// is one without it.
TEST_F(ParachuteTest, TheClimbTopNeedsAWallAllAlongAndNoLadder) {
    Map({"..........", "..........", "...#......", "...#......", "...#......", "..H#......", "..H#......",
         "##########"});
    const struct Case {
        const char* name;
        int column;
        bool ladderCheck;
        std::vector<vec2<int>> path;
        int8_t side;
        bool climbs;
        vec2<int> top;
    } cases[] = {
        {"up the wall, off to its side",
         4,
         true,
         {{4, 6}, {4, 5}, {4, 4}, {4, 3}, {4, 2}, {4, 1}, {3, 1}},
         -1,
         true,
         {4, 1}},
        {"off to the other side", 4, true, {{4, 6}, {4, 5}, {4, 4}, {4, 3}, {4, 2}, {4, 1}, {5, 1}}, -1, false, {4, 1}},
        {"no point after the run", 4, true, {{4, 6}, {4, 5}, {4, 4}}, -1, false, {4, 4}},
        {"the wall ends half-way",
         4,
         true,
         {{4, 6}, {4, 5}, {4, 4}, {4, 3}, {4, 2}, {4, 1}, {4, 0}, {3, 0}},
         -1,
         false,
         {4, 0}},
        {"up a ladder", 2, true, {{2, 6}, {2, 5}, {2, 4}, {1, 4}}, 1, false, {2, 4}},
        {"up a ladder, no ladder check", 2, false, {{2, 6}, {2, 5}, {2, 4}, {1, 4}}, -1, false, {2, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Climber> climber = Agent<Climber>(c.column, 6);
        climber->ladderCheck = c.ladderCheck;
        GivePath(*climber, c.path);
        vec2<int> top;
        EXPECT_EQ(climber->FindClimbTop(c.side, top), c.climbs);
        EXPECT_EQ(top, c.top);
    }
    // Without the ladder check the ladder beside the wall on its right is
    // no foothold: the run up it is a climb.
    Ref<Climber> bare = Agent<Climber>(2, 6);
    bare->ladderCheck = false;
    GivePath(*bare, {{2, 6}, {2, 5}, {2, 4}, {2, 3}, {2, 2}, {3, 1}});
    vec2<int> top;
    EXPECT_TRUE(bare->FindClimbTop(1, top));
    EXPECT_EQ(top, vec2<int>(2, 2));
}

// The climbing names take slots 40 to 51, never the shared table's.
TEST_F(ParachuteTest, TheClimbingAnimationsTakeTheirOwnSlots) {
    const AI::AnimationNameTable& names = WallClimbingCreature::ClimbAnimationNames();
    ASSERT_EQ(names.size(), 12u);
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i].second, static_cast<int32_t>(40 + i));
    EXPECT_EQ(names[0].first, HashStringBase<32>("rock_climb"));
    EXPECT_EQ(names[11].first, HashStringBase<32>("bclimb_down1"));
    EXPECT_EQ(AI::FindAnimationIndex(HashStringBase<32>("bclimb_down1")), -1);

    Ref<Climber> climber = Agent<Climber>(2, 2);
    engXmlNode none;
    climber->LoadClimbAnimations(none);
    EXPECT_LT(climber->animationTable.size(), 52u);

    // A description with two of them: each in its slot, the table grown to
    // hold all twelve, the rest empty.
    WithParachuteSkeleton();
    const engXmlNode description = XmlLoader::Instance()->GetCreatureNode(HashStringBase<32>("climber"));
    ASSERT_TRUE(description.IsValid());
    climber->LoadClimbAnimations(description);
    ASSERT_EQ(climber->animationTable.size(), 52u);
    EXPECT_NE(climber->AnimationAt(40), nullptr);
    EXPECT_NE(climber->AnimationAt(51), nullptr);
    for (int slot = 41; slot < 51; ++slot) EXPECT_EQ(climber->AnimationAt(slot), nullptr) << slot;
    EXPECT_EQ(AI::FindAnimationIndex(HashStringBase<32>("rock_climb")), -1);
}

// --- the imps' flight ---

// Two imps fleeing at once never pick one goal: the second sees where the
// first one's path ends; a cell another stands on is no goal either, nor
// the imp's own.
TEST_F(ParachuteTest, TwoFleeingImpsNeverChooseTheSameGoal) {
    Map({"..........", "..........", "##########"});
    const int imp = 0x8C40;
    Ref<Creature> first(new Creature(HashStringBase<32>("imp"), {2, 1}, imp));
    Ref<Creature> second(new Creature(HashStringBase<32>("imp"), {2, 1}, imp));
    Ref<Creature> standing(new Creature(HashStringBase<32>("imp"), {6, 1}, imp));
    for (Creature* c : {first.Get(), second.Get(), standing.Get()}) {
        c->SetCell(c->GetCell().x, c->GetCell().y);
        MonstersManager::Instance()->creatures.push_back(Ref<Creature>(c));
    }
    first->job = AIAction::EscapeFromCell;
    first->path = new PathContainer;
    agenttest::GivePath(*first, {{2, 1}, {3, 1}});

    Ref<PathContainer> container(new PathContainer);
    Ref<PathImpEscapeCell> maker(new PathImpEscapeCell(second.Get(), container.Get(), imp));
    const struct Case {
        vec2<int> cell;
        bool goal;
    } cases[] = {{{2, 1}, false}, {{3, 1}, false}, {{6, 1}, false}, {{4, 1}, true}, {{1, 1}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cell.x);
        Ref<PathPoint> node(new PathPoint(c.cell.x, c.cell.y));
        EXPECT_EQ(maker->CheckGoal(node.Get(), nullptr) != nullptr, c.goal);
    }
    // The other one gives up its flight: its end is free again.
    first->job = AIAction::None;
    Ref<PathPoint> freed(new PathPoint(3, 1));
    EXPECT_NE(maker->CheckGoal(freed.Get(), nullptr), nullptr);
}

// The flight's estimate is the water in the cell, the same as the dwarves'
// escape search: drier cells first.
TEST_F(ParachuteTest, TheFlightPrefersDrierCellsAsTheEscapeSearchDoes) {
    Map({"..........", "...3......", "##########"});
    Ref<Creature> imp(new Creature(HashStringBase<32>("imp"), {1, 1}, 0x8C40));
    Ref<PathContainer> container(new PathContainer);
    Ref<PathImpEscapeCell> flight(new PathImpEscapeCell(imp.Get(), container.Get(), 0x8C40));
    Ref<PathEscapeFromCell> escape(new PathEscapeFromCell(imp.Get(), container.Get()));
    Ref<PathPoint> wet(new PathPoint(3, 1));
    Ref<PathPoint> dry(new PathPoint(4, 1));
    EXPECT_GT(flight->Heuristic(wet.Get(), nullptr), flight->Heuristic(dry.Get(), nullptr));
    for (PathPoint* node : {wet.Get(), dry.Get(), static_cast<PathPoint*>(nullptr)})
        EXPECT_EQ(flight->Heuristic(node, nullptr), escape->Heuristic(node, nullptr));
    EXPECT_EQ(flight->Heuristic(wet.Get(), nullptr), Water::Instance()->StateAt(vec2<int>(3, 1)));
}

}  // namespace
