// The agent's per-frame animation choice, its view test and its drawing
// helpers, over animations the test drives by hand.
#include <gtest/gtest.h>

#include <vector>

#include "AgentFixtures.h"
#include "ScriptedAnimation.h"
#include "dwarves/AIManager.h"
#include "net/NetworkHelper.h"
#include "session/Sounds.h"

namespace {

using testsupport::ScriptedAnimation;

// Animation slots, passed to the agent as plain ints. They must equal the numbers the agent itself
// uses, or the tests would fill and expect the wrong slots.
enum : int {
    MOVE = 1, STOP = 2, JUMP = 11, DIES = 13, DIES_END = 14, IDLE = 16, IDLE1 = 17, IDLE2 = 18, RUN = 25, SWIM = 30
};

class AgentAnimationTest : public agenttest::AgentTest {
protected:
    AgentAnimationTest() {
        Map({"..........",
             "..........",
             "##########"});
        // An 800 x 600 view centred on (400, 300).
        world->viewSizeWorld = vec2<float>(800.0f, 600.0f);
        world->scroll = vec2<float>(0.0f, 0.0f);
    }

    // Fills one slot and returns the animation so the test can finish it by hand. A slot left
    // unfilled makes the agent fall back to another choice, which several cases rely on.
    static ScriptedAnimation* Give(AI& agent, int index) { return agenttest::GiveAnimation(agent, index); }

    // Puts the agent at the centre of the view, so its animations are not frozen for being out of
    // sight unless a test moves it.
    Ref<agenttest::TestAgent> Centred() {
        Ref<agenttest::TestAgent> agent = Agent(5, 1);
        agent->position = vec2<float>(400.0f, 300.0f);
        return agent;
    }
};

TEST_F(AgentAnimationTest, DeathIsRemovalReadyOnceItsAnimationsEnd) {
    struct Case {
        bool dies;
        bool diesEnd;
        int framesToReady;  // frames whose animations then finish
    };
    // With neither animation the agent is ready on the first event. With one it waits for that one
    // to finish, and with both it plays DIES, then DIES_END, so two finishes are needed.
    const Case cases[] = {{false, false, 0}, {true, false, 1}, {false, true, 1}, {true, true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dies << c.diesEnd);
        Ref<agenttest::TestAgent> agent = Centred();
        Give(*agent, STOP);
        ScriptedAnimation* dies = c.dies ? Give(*agent, DIES) : nullptr;
        ScriptedAnimation* diesEnd = c.diesEnd ? Give(*agent, DIES_END) : nullptr;
        agent->SetState(AIAction::Dead);
        agent->OnAnimationEvent(0.1f);
        for (int frame = 0; frame < c.framesToReady; ++frame) {
            EXPECT_EQ(agent->removalReady, 0) << "frame " << frame;
            if (dies) dies->finished = true;
            // DIES_END is finished only once it is the current animation. Finishing it earlier
            // would hide an agent that skips it or becomes ready too soon.
            if (diesEnd && agent->animationIndex == DIES_END) diesEnd->finished = true;
            agent->OnAnimationEvent(0.1f);
        }
        EXPECT_EQ(agent->removalReady, 1);
    }
}

TEST_F(AgentAnimationTest, IdleStopsThenIdlesAndPlaysOneVariantPerCycle) {
    Ref<agenttest::TestAgent> agent = Centred();
    Give(*agent, STOP);
    Give(*agent, IDLE);
    ScriptedAnimation* variants[] = {Give(*agent, IDLE1), Give(*agent, IDLE2)};
    const float dt = 0.1f;
    // Time the running variant has played. It grows only while a variant is playing and
    // unfinished, and goes back to zero at each start, so both variants can share it.
    float variantTime = 0.0f;
    std::vector<int> variantStarts;
    for (int frame = 0; frame < 300; ++frame) {
        // The test sets the idle clock itself; 300 frames of 0.1 s make 30 s, two full cycles.
        agent->idleTime = static_cast<float>(frame) * dt;
        // Which variant is chosen is left open: a rise in the sum of both play counts marks a
        // start, whichever of the two it was.
        const int before = variants[0]->plays + variants[1]->plays;
        agent->OnAnimationEvent(dt);
        if (variants[0]->plays + variants[1]->plays > before) {
            variantStarts.push_back(frame);
            variantTime = 0.0f;
        }
        // A variant lasts 1.5 s.
        for (ScriptedAnimation* v : variants)
            if (v->playing && !v->finished && (variantTime += dt) >= 1.5f) v->finished = true;
        const float t = agent->idleTime;
        // The half second after 5 s is left unchecked to give the change from STOP to IDLE some
        // room. From 14 s on, only the starts of variants are checked.
        if (t < 5.0f) {
            EXPECT_EQ(agent->animationIndex, STOP) << t;
        } else if (t >= 5.5f && t < 14.0f) {
            EXPECT_EQ(agent->animationIndex, IDLE) << t;
        }
    }
    // Once in each 15 s cycle, at second 14.
    EXPECT_EQ(variantStarts, (std::vector<int>{140, 290}));
}

TEST_F(AgentAnimationTest, WalkingPicksRunAboveTheSpeedLimit) {
    struct Case {
        float speed;
        bool haveRun;
        int expected;
    };
    // The limit lies between 1.1, which still walks, and 1.2, which runs. Without a RUN animation
    // the fast agent keeps MOVE.
    const Case cases[] = {{1.2f, true, RUN}, {1.1f, true, MOVE}, {1.2f, false, MOVE}, {1.0f, true, MOVE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " run " << c.haveRun);
        Ref<agenttest::TestAgent> agent = Centred();
        Give(*agent, STOP);
        Give(*agent, MOVE);
        ScriptedAnimation* run = c.haveRun ? Give(*agent, RUN) : nullptr;
        agent->SetState(AIAction::Walk);
        // The velocity is the same in each case, so only the speed factor and the presence of RUN
        // decide the outcome.
        agent->velocity.x = 40.0f;
        agent->speedFactor = c.speed;
        agent->OnAnimationEvent(0.1f);
        EXPECT_EQ(agent->animationIndex, c.expected);
        if (run) {
            EXPECT_EQ(run->playing, c.expected == RUN);
        }
    }
}

TEST_F(AgentAnimationTest, OutsideTheViewEveryAnimationIsFrozen) {
    struct Case {
        vec2<float> position;
        bool visible;
    };
    // The view is 800 x 600 around (400, 300); 0.55 of it is 440 x 330.
    const Case cases[] = {{{400.0f, 300.0f}, true},  {{839.0f, 300.0f}, true},  {{841.0f, 300.0f}, false},
                          {{-41.0f, 300.0f}, false}, {{400.0f, 629.0f}, true},  {{400.0f, 631.0f}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position.x << "," << c.position.y);
        Ref<agenttest::TestAgent> agent = Centred();
        ScriptedAnimation* stop = Give(*agent, STOP);
        ScriptedAnimation* move = Give(*agent, MOVE);
        agent->position = c.position;
        agent->RefreshAnimations();
        // Freezing is separate from playing: out of view the current animation is frozen yet still
        // counts as playing, and the others are frozen along with it.
        EXPECT_EQ(stop->frozen, !c.visible);
        EXPECT_EQ(move->frozen, !c.visible);
        // Only the current one plays.
        EXPECT_TRUE(stop->playing);
        EXPECT_FALSE(move->playing);
    }
}

// A peer reports its full view size: a point half a view away from its
// centre is still in view at the 0.55 margin.
TEST_F(AgentAnimationTest, PeerViewsHoldTheirFullSize) {
    StartNetworkGame();
    NetworkHelper* helper = NetworkHelper::Instance();
    // The entry holds the centre of the peer's view, then its size. With the 0.55 margin it
    // reaches 440 to each side and 330 up and down.
    helper->peerViews.push_back({vec2<float>(1000.0f, 1000.0f), vec2<float>(800.0f, 600.0f)});
    Ref<agenttest::TestAgent> agent = Centred();
    struct Case {
        vec2<float> position;
        bool visible;
    };
    // The right edge is at 1440 and the upper one at 670. Were the size halved once more, the edge
    // would be at 1220 and the first two cases would fail. The last point is the centre of the
    // local view as the fixture sets it, which does not count in this call.
    const Case cases[] = {{{1400.0f, 1300.0f}, true}, {{1439.0f, 1000.0f}, true}, {{1441.0f, 1000.0f}, false},
                          {{1000.0f, 669.0f}, false}, {{400.0f, 300.0f}, false}};
    for (const Case& c : cases) {
        agent->position = c.position;
        EXPECT_EQ(agent->IsInView(0.55f, true), c.visible) << c.position.x << "," << c.position.y;
    }
}

TEST_F(AgentAnimationTest, SwimmingLaysTheBoxOnItsSide) {
    Ref<agenttest::TestAgent> agent = Centred();
    // The height is 0.65 * 46 = 29.9 and a 32 unit cell less 5 is 27, so the smaller, 27, becomes
    // the width and the old width of 20 the height.
    agent->box.SetSize(20.0f, 0.65f * 46.0f);
    agent->SetAnimationIndex(SWIM);
    // The smaller of the height and cell size - 5, by the width.
    EXPECT_FLOAT_EQ(agent->box.size.x, 27.0f);
    EXPECT_FLOAT_EQ(agent->box.size.y, 20.0f);
    // Leaving SWIM must bring back the full 29.9. That cannot be worked out from the 27 of the
    // lying box, so the upright size has to be kept somewhere.
    agent->SetAnimationIndex(MOVE);
    EXPECT_FLOAT_EQ(agent->box.size.x, 20.0f);
    EXPECT_FLOAT_EQ(agent->box.size.y, 0.65f * 46.0f);
}

TEST_F(AgentAnimationTest, NamesComeFromTheBoardWhenNoneIsPersonal) {
    AIManager::Instance()->names = {"Ada", "Bror", "Cil"};
    Ref<agenttest::TestAgent> agent = Centred();
    EXPECT_EQ(agent->GetName(), "");
    // The index wraps around the list: 4 modulo 3 names is 1, the second name. Before an index is
    // set the name is empty, and a personal name takes precedence over both.
    agent->nameIndex = 4;
    EXPECT_EQ(agent->GetName(), "Bror");
    agent->personalName = "Dag";
    EXPECT_EQ(agent->GetName(), "Dag");
}

TEST_F(AgentAnimationTest, ShadowOnlyNearAStaticLight) {
    Map({"..........",
         "..........",
         "..........",
         "..........",
         "##########"});
    world->staticLightRecords.push_back(world->MakeStaticLight(2, 2, 0, 3, TBaseColor3<int>(255, 255, 255), 1.0f));
    // The record is added first, then the rebuild takes it up, and only then is the light queried
    // at (80, 80), the centre of cell (2, 2): 2 * 32 + 16.
    world->RebuildStaticLights();
    // A light counts once the lighting has seen it.
    const float lightCentre[2] = {80.0f, 80.0f};
    world->staticLights.LightAt(lightCentre);
    struct Case {
        float cellsAway;
        bool shadow;
    };
    const Case cases[] = {{0.5f, true}, {1.5f, true}, {2.5f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cellsAway);
        Ref<agenttest::TestAgent> agent = Agent(2, 2);
        agent->position.x += c.cellsAway * 32.0f;
        // Assigning the position leaves rawCell at the old cell, so it is worked out again before
        // the shadow is asked for.
        agent->rawCell = agent->CellOfPoint(agent->position);
        vec2<float> at;
        int alpha = -1;
        const bool shown = agent->ShadowPlacement(vec2<float>(), at, alpha);
        EXPECT_EQ(shown, c.shadow);
        if (shown) {
            // The shadow fades linearly to nothing at two cells: 0.5 cells away gives 191 and 1.5
            // gives 63, both cut down to whole numbers. At 2.5 the formula would be negative, and
            // no shadow is shown.
            EXPECT_EQ(alpha, static_cast<int>((1.0f - c.cellsAway / 2.0f) * 255.0f));
        }
    }
}

// The death cry plays on; every other voice fades out over 2 s; the agent
// lets go of all eight.
TEST_F(AgentAnimationTest, DeathLetsTheDieSoundPlayOnAndFadesTheOthers) {
    PutFile("data/sounds.xml", "<sounds><sound name='bones' file='sfx/bones.ogg'/></sounds>");
    PutFile("sfx/bones.ogg", "ogg");
    Sounds* bank = Sounds::Instance();
    bank->startupSilence = 0.0f;
    Ref<agenttest::TestAgent> agent = Centred();
    for (Ref<SoundInstance>& sound : agent->sounds) sound = bank->CreateInstance(bank->GetSound("bones"));
    // These references are taken before Die because it empties the agent's slots; they keep the
    // two instances alive so their states can still be read.
    Ref<SoundInstance> die = agent->sounds[AI::SOUND_DIE];
    Ref<SoundInstance> step = agent->sounds[AI::SOUND_STEP];
    // Only the step sound is started here, so there is a voice to fade. That the die sound is
    // playing afterwards is the work of Die.
    step->Start(0.0f, false);
    agent->Die();
    EXPECT_EQ(die->state, SoundInstance::PLAYING);
    EXPECT_EQ(step->state, SoundInstance::FADING_OUT);
    EXPECT_FLOAT_EQ(step->fadeOutTime, 2.0f);
    for (const Ref<SoundInstance>& sound : agent->sounds) EXPECT_FALSE(sound);
}

}  // namespace

namespace {

// A description may name an animation that no species has registered yet
// (its species registers it when it first loads): loading it hands out no
// slot, so the species that registers the name later still gets the slot
// it asks for.
TEST_F(AgentAnimationTest, ANameNobodyRegisteredTakesNoSlotFromTheSpeciesThatRegistersItLater) {
    engXml xml;
    // One name is shared and known, the other is registered by nobody, so a single load covers
    // both paths.
    ASSERT_TRUE(xml.Parse("<creature name='early_namer'><animations>"
                          "<ani name='stop' ani='early_namer\\idle'/>"
                          "<ani name='late_species_pose' ani='early_namer\\pose'/>"
                          "</animations></creature>"));
    // The shared names have to be in the table before the load, while the pose must still be
    // absent, or the checks after it would prove nothing. The table is reached through static
    // calls and belongs to no single agent, so the pose needs a name no other test registers.
    AI::FillAnimationNames();
    const HashStringBase<32> pose("late_species_pose");
    ASSERT_EQ(AI::FindAnimationIndex(pose), -1);
    Ref<agenttest::TestAgent> agent = Centred();
    agent->LoadAnimations(xml.root);
    EXPECT_EQ(AI::FindAnimationIndex(pose), -1);
    // Registration must return the very slot asked for. A slot handed out during the load would
    // already have tied the name to another number.
    EXPECT_EQ(AI::RegisterAnimationName(pose, 97), 97);
    EXPECT_EQ(AI::FindAnimationIndex(HashStringBase<32>("stop")), STOP) << "the shared names keep theirs";
}

}  // namespace
