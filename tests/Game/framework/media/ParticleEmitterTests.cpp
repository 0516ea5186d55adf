// Running particle effects over the recording engine: the 30-per-second
// steps, emission, single particles and their renewal, the stop fade, shapes,
// movement, colours and alpha from the tables, frame sheets, quads and
// drawing, and the manager's loading of effect files.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CoreFixtures.h"
#include "MediaFixtures.h"
#include "ParticleFixtures.h"
#include "framework/media/engParticleEmitterRef.h"
#include "framework/media/engParticleManager.h"

namespace {

// A seeded stand-in for the engine's generators.
std::minstd_rand g_random;
// Gives 0 up to 0.999999, never 1, in steps of a millionth. minstd_rand is fixed by the C++
// standard, so a seed yields the same numbers with each library.
float EmitterRandomFloat() { return static_cast<float>(g_random() % 1000000) / 1000000.0f; }
int EmitterRandomInt() { return static_cast<int>(g_random() % 32768); }

using particletest::Effect;
using particletest::Emitter;
using particletest::Points;

// Each test starts with no loaded effects, a fixed seed and a 16 x 16 texture named dot. An effect
// is written as XML into the recording engine, built by the manager under a name, and then driven
// by Update with seconds or by Step directly, which skips the clock and makes step counts exact.
class ParticleEmitterTest : public ::testing::Test {
protected:
    ParticleEmitterTest() {
        engParticleManager::ClearInstance();
        Seed(1234);
        engine.textureDefaultSize = {16, 16};
        engine.PutFile(L"gfx/particles/dot.png", "png");
    }
    ~ParticleEmitterTest() override {
        // The emitter goes first, while the manager it came from still exists; left to member
        // destruction it would outlive the manager. The random hooks are global, so the defaults
        // are put back for other tests.
        emitter.reset();
        engParticleManager::ClearInstance();
        g_ParticleRandom = ParticleRandom();
    }

    static void Seed(unsigned seed) {
        g_random.seed(seed);
        g_ParticleRandom.Float = EmitterRandomFloat;
        g_ParticleRandom.Int = EmitterRandomInt;
    }

    // Replaces the emitter held so far, so a reference from an earlier call is dead afterwards.
    // The manager keeps descriptions by name: a second effect with other content in one test needs
    // another name, or the first would be used again.
    engParticleEmitterRef& Make(const std::string& xml, const char* name = "test") {
        engine.PutFile(L"gfx/particles/" + testsupport::Wide(name) + L".xml", xml);
        emitter.reset(engParticleManager::Instance()->CreateEmitter(name));
        EXPECT_NE(emitter, nullptr);
        return *emitter;
    }
    // Walks the linked list of one emitter's state. The pointers are good until a step or a clear
    // takes the particle away.
    std::vector<engParticle*> Particles(size_t state = 0) const {
        std::vector<engParticle*> out;
        for (engParticle* p = emitter->GetStates()[state].first; p; p = p->next) out.push_back(p);
        return out;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) emitter->Step();
    }

    coretest::FakeEngineWorld world;
    testsupport::RecordingEngine& engine = world.engine;
    mediatest::LogLines log;
    std::unique_ptr<engParticleEmitterRef> emitter;
};

const char* const kPoint = "Type=\"point\"";

TEST_F(ParticleEmitterTest, UpdateStepsOnlyAfterMoreThanAThirtiethAndAtMostOnce) {
    engParticleEmitterRef& e = Make(Effect(kPoint, Emitter("Texture=\"dot\"")));
    e.Update(1.0f);
    EXPECT_EQ(e.GetStepCounter(), 0);  // idle
    e.Start(vec2<float>(10, 10));
    // Exactly a thirtieth isn't enough; the next millisecond brings the step. The 5 seconds give
    // one step and the rest of the time is dropped, otherwise each of the two updates of 0.02
    // would step. Together they make 0.04 and so one step.
    e.Update(1.0f / 30.0f);
    EXPECT_EQ(e.GetStepCounter(), 0);
    e.Update(0.001f);
    EXPECT_EQ(e.GetStepCounter(), 1);
    e.Update(5.0f);
    EXPECT_EQ(e.GetStepCounter(), 2);
    e.Update(0.02f);
    e.Update(0.02f);
    EXPECT_EQ(e.GetStepCounter(), 3);
}

TEST_F(ParticleEmitterTest, EmissionWaitsUntilTheAccumulatorPassesOne) {
    // Number 1 at a system Number of 100: 0.10333 a step, first at step 10.
    engParticleEmitterRef& e = Make(Effect(kPoint, Emitter("Texture=\"dot\"", {{"Number", {{0, 1}}}})));
    e.Start(vec2<float>());
    std::vector<int> counts;
    // Nine steps add up to 0.93, the tenth to 1.0333, which emits one and leaves 0.0333. Step 11
    // is at 0.1367, far from the next.
    for (int i = 0; i < 11; ++i) {
        e.Step();
        counts.push_back(e.GetLiveCount());
    }
    EXPECT_EQ(counts, (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}));
}

TEST_F(ParticleEmitterTest, AMaximumHoldsEmissionUntilAParticleDies) {
    // 31 a step, each living 2 steps, at most 5.
    engParticleEmitterRef& e = Make(Effect(
        kPoint, Emitter("Texture=\"dot\" maxnum=\"5\"", {{"Number", {{0, 300}}}, {"Life", {{0, 1}}}})));
    e.Start(vec2<float>());
    e.Step();
    EXPECT_EQ(e.GetLiveCount(), 5);
    e.Step();
    EXPECT_EQ(e.GetLiveCount(), 5);  // none died yet: none emitted
    // Dead particles are removed before the step emits, so the room they leave is filled at once
    // and the count doesn't dip.
    e.Step();
    EXPECT_EQ(e.GetLiveCount(), 5);  // all five died, five new
    EXPECT_EQ(e.GetPeakLiveCount(), 5);
}

TEST_F(ParticleEmitterTest, ASingleParticleLivesLongWithoutALife) {
    // Life 0: 100000 steps at birth.
    engParticleEmitterRef& e = Make(
        Effect(kPoint, Emitter("Texture=\"dot\" SingleParticle=\"1\"", {{"Life", {{0, 0}}}})));
    e.Start(vec2<float>(5, 6));
    ASSERT_EQ(Particles().size(), 1u);
    EXPECT_EQ(Particles()[0]->life, 100000);

    // A life of 2 at birth, 0 afterwards: the renewal gives 1000000.
    Make(Effect(kPoint, Emitter("Texture=\"dot\" SingleParticle=\"1\"", {{"Life", {{0, 1}, {1, 0}}}})),
         "renewed");
    emitter->Start(vec2<float>(5, 6));
    EXPECT_EQ(Particles()[0]->life, 2);
    emitter->position = vec2<float>(50, 60);
    // After its two steps the particle isn't removed but renewed in place: it gets a new life, age
    // 0 and the emitter's current position.
    Steps(2);
    ASSERT_EQ(Particles().size(), 1u);
    EXPECT_EQ(Particles()[0]->life, 1000000);
    EXPECT_EQ(Particles()[0]->x, 50.0f);  // it follows the emitter
    EXPECT_EQ(Particles()[0]->age, 0.0f);
}

TEST_F(ParticleEmitterTest, StopFadesASingleParticleOverOneStepMoreThanAsked) {
    engParticleEmitterRef& e = Make(
        Effect(kPoint, Emitter("Texture=\"dot\" SingleParticle=\"1\"", {{"Life", {{0, 0}}}})));
    e.Start(vec2<float>());
    e.Step();
    EXPECT_EQ(Particles()[0]->alpha, 255);
    // The remaining life becomes the 3 asked plus 30, so the particle outlasts its fade. Each step
    // scales the alpha by what is left of 3 + 1 parts: 255 x 3/4 = 191, then 127, 63 and 0.
    e.Stop(3);
    EXPECT_EQ(Particles()[0]->life, 33);
    std::vector<int> alphas;
    for (int i = 0; i < 5; ++i) {
        e.Step();
        alphas.push_back(Particles()[0]->alpha);
    }
    EXPECT_EQ(alphas, (std::vector<int>{191, 127, 63, 0, 0}));
    // 5 + 28 steps use up the 33 of life. The step that removes the last particle leaves the state
    // at STOPPING; the next one finds the emitter empty and sets IDLE.
    Steps(28);
    EXPECT_EQ(e.GetLiveCount(), 0);
    EXPECT_EQ(e.GetState(), engParticleEmitterRef::STOPPING);
    e.Step();
    EXPECT_EQ(e.GetState(), engParticleEmitterRef::IDLE);

    // Stop(0): the next step has nothing to fade and clears an empty emitter.
    Make(Effect(kPoint, Emitter("Texture=\"dot\"")), "plain");
    emitter->Start(vec2<float>());
    emitter->Stop(0);
    emitter->Step();
    EXPECT_EQ(emitter->GetState(), engParticleEmitterRef::IDLE);
}

TEST_F(ParticleEmitterTest, ALifeTimeStopsTheEffectItself) {
    engParticleEmitterRef& e = Make(Effect(
        kPoint, Emitter("Texture=\"dot\" SingleParticle=\"1\"", {{"Life", {{0, 0}}}}), {}, "LifeTime=\"90\""));
    e.Start(vec2<float>());
    Steps(89);
    EXPECT_EQ(e.GetState(), engParticleEmitterRef::PLAYING);
    // Step 90 reaches the life time, and the stop it causes already fades in that same step. The
    // fade takes 20 steps, so alpha goes down in parts of 21: 255 x 20/21 gives 242 here, 12 after
    // 19 more, then 0.
    e.Step();
    EXPECT_EQ(e.GetState(), engParticleEmitterRef::STOPPING);
    EXPECT_EQ(Particles()[0]->alpha, static_cast<int>(255.0f * (20.0f / 21.0f)));
    Steps(19);
    EXPECT_EQ(Particles()[0]->alpha, static_cast<int>(255.0f * (1.0f / 21.0f)));
    e.Step();
    EXPECT_EQ(Particles()[0]->alpha, 0);
}

TEST_F(ParticleEmitterTest, ADeterministicEffectMovesColoursAndFadesAsComputed) {
    // Emitted at step 1 (10 a step), flying right at 60 units: one pixel a
    // step; 60 steps of life; white to red, opaque to clear over the life.
    const std::string colors =
        "<Colors><Color Time=\"0\" color=\"255|255|255\"/><Color Time=\"1\" color=\"255|0|0\"/>"
        "<Alpha Time=\"0\" a=\"255\"/><Alpha Time=\"1\" a=\"0\"/></Colors>";
    engParticleEmitterRef& e =
        Make(Effect(kPoint, Emitter("Texture=\"dot\"", {{"Velocity", {{0, 60}}}}, colors)));
    e.Start(vec2<float>(100, 100));
    e.Step();
    ASSERT_EQ(Particles().size(), 1u);
    // Kept over the loop: it lives 60 steps, and later particles join the list behind it, so it
    // stays the first entry. The birth step doesn't move it, hence step - 1 pixels below.
    engParticle* p = Particles()[0];
    EXPECT_EQ(p->life, 60);
    EXPECT_FLOAT_EQ(p->x, 100);
    const engParticleSystem::Emitter& E = *e.GetDescription()->emitters[0];
    for (int step = 2; step <= 11; ++step) {
        e.Step();
        ASSERT_EQ(Particles()[0], p);
        SCOPED_TRACE(step);
        EXPECT_NEAR(p->x, 100.0f + (step - 1), 1e-3f);
        EXPECT_NEAR(p->y, 100.0f, 1e-3f);
        // The tables have entries 0 to 499, and the age runs from 0 to 1. At step 11 the age is
        // 10/60, which gives floor(83.17) = 83.
        const int index = static_cast<int>(std::floor(p->age * 499.0f));
        EXPECT_EQ(p->r, 255);
        EXPECT_EQ(p->g, E.colorGradient.Get(index).g);
        EXPECT_EQ(p->alpha, E.alphaGradient.Get(index));
    }
    EXPECT_NEAR(p->age, 10.0f / 60.0f, 1e-5f);
    EXPECT_LT(p->g, 255);
    EXPECT_GT(p->g, 200);
    EXPECT_NEAR(p->scaleX, 50.0f * 0.0073333336f, 1e-6f);

    // A second particle came at step 11 (accumulator 1.0333 + 10 x 0.0333).
    e.BuildQuads();
    const QuadVertices& q = p->quad;
    // Half of the 16-pixel texture times the scale of 0.36667 is 2.93, so the left edge is near
    // 107.07 and the bottom near 102.93.
    EXPECT_NEAR(q.vertices[0].x, 110.0f - 8 * p->scaleX, 1e-3f);
    EXPECT_NEAR(q.vertices[2].y, 100.0f + 8 * p->scaleY, 1e-3f);
    EXPECT_EQ(q.vertices[2].u, 1.0f);
}

TEST_F(ParticleEmitterTest, TheSameSeedGivesTheSameEffect) {
    auto sample = [&](unsigned seed) {
        Seed(seed);
        Make(Effect("Type=\"circle\"",
                    Emitter("Texture=\"dot\"", {{"Velocity", {{0, 50}}}, {"VelocityVariation", {{0, 40}}},
                                               {"MotionRand", {{0, 30}}}, {"Weight", {{0, 20}}}}),
                    {{"EmissionRange", {{0, 90}}}}));
        emitter->Start(vec2<float>(200, 200));
        std::vector<float> values;
        for (int step = 1; step <= 20; ++step) {
            emitter->Step();
            if (step % 5) continue;
            for (engParticle* p : Particles()) values.insert(values.end(), {p->x, p->y, float(p->alpha)});
        }
        return values;
    };
    const std::vector<float> first = sample(99);
    // Three values a particle, so more than 30 means over ten samples; two empty lists would also
    // be equal.
    EXPECT_GT(first.size(), 30u);
    EXPECT_EQ(sample(99), first);
    EXPECT_NE(sample(100), first);
}

TEST_F(ParticleEmitterTest, TheColourIndexRunsRepeatPlusOneTimesAndStaysInTheTable) {
    const std::string colors = "<Colors Repeat=\"%1\"><Color Time=\"0\" color=\"0|0|0\"/>"
                               "<Color Time=\"1\" color=\"250|250|250\"/></Colors>";
    struct Case {
        const char* repeat;
        float age;
        int index;
    };
    // floor(0.6 x 499) = 299: (299 x 2) mod 499 = 99; a repeat of -3 would
    // give -99, held at entry 0.
    const Case cases[] = {{"0", 0.6f, 299}, {"1", 0.6f, 99}, {"-3", 0.6f, 0}, {"0", 7.0f, 499}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.repeat);
        std::string xml = colors;
        xml.replace(xml.find("%1"), 2, c.repeat);
        Make(Effect(kPoint, Emitter("Texture=\"dot\"", {}, xml)), c.repeat);
        const engParticleSystem::Emitter& E = *emitter->GetDescription()->emitters[0];
        TBaseColor<int> colour;
        // Called directly with a chosen age, which needs no running particle. Age 7 would give
        // 3493, past the end, and is held at the last entry, 499.
        emitter->GetParticleColor(colour, c.age, E);
        EXPECT_EQ(colour.r, E.colorGradient.Get(c.index).r);
        EXPECT_EQ(colour.a, 255);
    }
}

TEST_F(ParticleEmitterTest, ColourTypesWithoutKeysActAsTypeZero) {
    for (const char* type : {"1", "2"}) {
        SCOPED_TRACE(type);
        // Number 100 emits about ten in the first step, so there is a particle to look at. With no
        // colour keys it comes out with full red, while the alpha key still applies.
        Make(Effect(kPoint, Emitter("Texture=\"dot\"", {{"Number", {{0, 100}}}},
                                    std::string("<Colors ColorType=\"") + type +
                                        "\"><Alpha Time=\"0\" a=\"100\"/></Colors>")),
             type);
        emitter->Start(vec2<float>());
        emitter->Step();
        ASSERT_FALSE(Particles().empty());
        EXPECT_EQ(Particles()[0]->r, 255);
        EXPECT_EQ(Particles()[0]->alpha, 100);
    }
}

TEST_F(ParticleEmitterTest, AParticleThatDoesNotMoveKeepsItsDirection) {
    engParticleEmitterRef& e = Make(Effect(
        kPoint, Emitter("Texture=\"dot\"", {{"Velocity", {{0, 0}}}}), {{"EmissionAngle", {{0, 30}}}}));
    e.Start(vec2<float>(7, 8));
    Steps(3);
    for (engParticle* p : Particles()) {
        // An emission angle of 30 is stored as 360 - 30. With no movement there is no path to take
        // a direction from, so the first one has to last.
        EXPECT_FLOAT_EQ(p->direction, 330.0f);
        EXPECT_EQ(p->x, 7.0f);
        EXPECT_EQ(p->y, 8.0f);
    }
}

TEST_F(ParticleEmitterTest, ShapesEmitTheirPointsAndDirections) {
    struct Case {
        const char* shape;
        float angle;
        std::vector<float> directions;  // offsets from 360, in emission order
    };
    // An angle turns directions the negative way: 30 at a point gives -30. The circle's two points
    // face -90 and 90, and 30 less is -120 and 60. Each of the line's two points emits to both
    // sides, the area has 2 x 2 points, and the hollow area one on each of its four sides. The
    // image shape, and the circle with In and Out both off, emit nothing.
    const Case cases[] = {
        {"Type=\"point\"", 30, {-30}},
        {"Type=\"circle\" EmitAtPoints=\"1\" Points=\"2\" Out=\"0\"", 30, {-120, 60}},
        {"Type=\"line\" EmitAtPoints=\"1\" Points=\"2\"", 0, {0, -180, 0, -180}},
        {"Type=\"area\" EmitAtPoints=\"1\" Points=\"2\" PointsBy=\"2\" In=\"0\" Out=\"0\"", 10,
         {-10, -10, -10, -10}},
        {"Type=\"areahollow\" EmitAtPoints=\"1\" Points=\"1\" PointsBy=\"1\" Out=\"0\"", 0,
         {-180, 0, -90, -270}},
        {"Type=\"image\"", 0, {}},
        {"Type=\"circle\" In=\"0\" Out=\"0\"", 0, {}},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        Make(Effect(c.shape, Emitter("Texture=\"dot\"")), ("shape" + std::to_string(made++)).c_str());
        emitter->SetAngle(c.angle);
        emitter->Start(vec2<float>());
        emitter->Step();
        std::vector<float> directions;
        for (engParticle* p : Particles()) directions.push_back(std::round(p->direction - 360.0f));
        EXPECT_EQ(directions, c.directions);
    }
}

TEST_F(ParticleEmitterTest, RandomCirclePointsIgnoreTheEmitterAngle) {
    auto directions = [&](const char* name, const char* shape, float angle) {
        Seed(5);
        Make(Effect(shape, Emitter("Texture=\"dot\"")), name);
        emitter->SetAngle(angle);
        emitter->Start(vec2<float>());
        emitter->Step();
        std::vector<float> out;
        for (engParticle* p : Particles()) out.push_back(p->direction);
        return out;
    };
    const char* random = "Type=\"circle\" Out=\"0\"";
    const char* fixed = "Type=\"circle\" Out=\"0\" EmitAtPoints=\"1\" Points=\"3\"";
    EXPECT_EQ(directions("random", random, 0), directions("random", random, 40));
    const std::vector<float> straight = directions("fixed", fixed, 0);
    const std::vector<float> turned = directions("fixed", fixed, 40);
    ASSERT_EQ(straight.size(), 3u);
    // Fixed points turn with the emitter: 40 degrees more take 40 off each direction. The random
    // points above came out the same for 0 and 40.
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(turned[i], straight[i] - 40, 1e-3f);

    // A random area of less than one square unit emits nothing.
    Make(Effect("Type=\"area\"", Emitter("Texture=\"dot\"")), "thin");
    // Makes the size set by hand on the next line count; 0.5 x 1.5 is 0.75, under one square unit.
    emitter->shapeFromChannels = 0;
    emitter->shapeSize = vec2<float>(0.5f, 1.5f);
    emitter->Start(vec2<float>());
    emitter->Step();
    EXPECT_EQ(emitter->GetLiveCount(), 0);
}

TEST_F(ParticleEmitterTest, MovingLeavesNoTrailWhileANewPositionSpreadsTheStepsEmissions) {
    // Three a step, standing still.
    engParticleEmitterRef& e =
        Make(Effect(kPoint, Emitter("Texture=\"dot\"", {{"Number", {{0, 29.1f}}}})));
    e.Start(vec2<float>(0, 0));
    // Writing position counts as movement during the step: its three particles are placed along
    // the way from 0 to 30, at 0, 10 and 20, not at the end point.
    e.position = vec2<float>(30, 0);
    e.Step();
    std::vector<float> xs;
    for (engParticle* p : Particles()) xs.push_back(p->x);
    EXPECT_EQ(xs, (std::vector<float>{0, 10, 20}));

    // Move shifts the emitter by the given amount and takes the living particles along: 0, 10, 20
    // become 30, 40, 50. The three new ones all start at 60, as no path is left to spread them on.
    e.Move(vec2<float>(30, 5));
    e.Step();
    xs.clear();
    for (engParticle* p : Particles()) xs.push_back(p->x);
    EXPECT_EQ(xs, (std::vector<float>{30, 40, 50, 60, 60, 60}));
    EXPECT_EQ(Particles()[0]->y, 5.0f);
}

TEST_F(ParticleEmitterTest, ScalingTheEmitterScalesDistancesFromIt) {
    engParticleEmitterRef& e = Make(Effect(kPoint, Emitter("Texture=\"dot\"", {{"Number", {{0, 29.1f}}}})));
    e.Start(vec2<float>(0, 0));
    e.position = vec2<float>(30, 0);
    e.Step();  // particles at 0, 10, 20; the emitter at 30
    // Offsets from the emitter at 30 are -30, -20, -10; doubled they give -30, -10 and 10. The
    // change to 3 doubles them once more, from -60, -40, -20 to -120, -80, -40.
    e.SetScale(2.0f);
    std::vector<float> xs;
    for (engParticle* p : Particles()) xs.push_back(p->x);
    EXPECT_EQ(xs, (std::vector<float>{-30, -10, 10}));
    e.SetScale(3.0f);
    xs.clear();
    for (engParticle* p : Particles()) xs.push_back(p->x);
    EXPECT_EQ(xs, (std::vector<float>{-90, -50, -10}));
}

TEST_F(ParticleEmitterTest, FrameSheetsCutFramesInsideThePicture) {
    struct Case {
        const char* line;
        std::pair<int, int> picture;
        std::vector<std::pair<int, int>> origins;
        const wchar_t* warning;  // the line logged, if any
    };
    // The text file gives frame width, height and count. In 64 x 96 there are two columns and
    // three rows, filled row by row. Asking for 50 in 64 x 64 keeps the 4 that fit and warns; a
    // missing count warns and gives none; a count of 0 gives none without a warning.
    const Case cases[] = {
        {"32 32 6", {64, 96}, {{0, 0}, {32, 0}, {0, 32}, {32, 32}, {0, 64}, {32, 64}}, nullptr},
        {"32 32 50", {64, 64}, {{0, 0}, {32, 0}, {0, 32}, {32, 32}},
         L"engParticleEmitterRef::LoadEmitterTexture() 'gfx/particles/sheet.txt' asks for 50 "
         L"frames, 4 lie inside the picture"},
        {"32 32", {64, 64}, {},
         L"engParticleEmitterRef::LoadEmitterTexture() Can't read frame width, height and count "
         L"from 'gfx/particles/sheet.txt'"},
        {"32 32 0", {64, 64}, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        engine.PutFile(L"gfx/particles/sheet.png", "png");
        engine.PutFile(L"gfx/particles/sheet.txt", c.line);
        engine.textureDefaultSize = c.picture;
        log.lines.clear();
        Make(Effect(kPoint, Emitter("Texture=\"sheet\" Animated=\"1\" RandomStartFrame=\"1\"")), "sheet");
        ASSERT_TRUE(emitter->Load());
        EXPECT_EQ(log.Count(engLog::LEVEL_WARNING), c.warning ? 1u : 0u);
        if (c.warning) {
            EXPECT_TRUE(log.Has(c.warning, engLog::LEVEL_WARNING));
        }
        const auto& frames = emitter->GetStates()[0].frames;
        ASSERT_EQ(frames.size(), c.origins.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].x, c.origins[i].first);
            EXPECT_EQ(frames[i].y, c.origins[i].second);
        }
        emitter->Start(vec2<float>());
        Steps(25);
        emitter->BuildQuads();
        for (engParticle* p : Particles()) {
            // A frame of 32 in a picture 64 wide covers 0.5 of the texture. Without frames the
            // whole texture is used, and the frame number must stay below 1.
            EXPECT_LT(p->frame, std::max<int>(1, static_cast<int>(frames.size())));
            const float width = frames.empty() ? 1.0f : 32.0f / c.picture.first;
            EXPECT_NEAR(p->quad.vertices[1].u - p->quad.vertices[0].u, width, 1e-6f);
        }
    }
}

TEST_F(ParticleEmitterTest, DrawingSetsColourAndBlendingPerEmitter) {
    engParticleEmitterRef& e = Make(Effect(
        kPoint, Emitter("Texture=\"dot\" Intense=\"1\" drawOffset=\"5|0\"", {{"Number", {{0, 9.7f}}}}) +
                    Emitter("Texture=\"dot\"", {{"Number", {{0, 9.7f}}}})));
    e.Start(vec2<float>(40, 40));
    e.Step();
    e.SetAlpha(0.5f);
    // More than a thirtieth, so this runs a second step: each emitter then has two particles,
    // hence the pairs of quads below.
    e.Update(0.04f);
    engine.ClearCalls();
    e.Draw();
    EXPECT_EQ(engine.CallNames({"SetMaterial", "DrawQuadTextured"}),
              (std::vector<std::string>{"SetMaterial", "DrawQuadTextured", "DrawQuadTextured",
                                        "SetMaterial", "DrawQuadTextured", "DrawQuadTextured",
                                        "SetMaterial"}));
    const auto materials = engine.CallsNamed("SetMaterial");
    // The emitter marked Intense draws with material 2, the plain one with 1. Alpha 0.5 gives 255
    // x 0.5, cut to 127.
    EXPECT_EQ(materials[0].numbers[0], 2);
    EXPECT_EQ(materials[1].numbers[0], 1);
    EXPECT_EQ(engine.CallsNamed("SetColor")[0].numbers, (std::vector<double>{255, 255, 255, 127}));
    const auto quads = engine.CallsNamed("DrawQuadTextured");
    // The first emitter draws five pixels to the right of the second.
    EXPECT_NEAR(quads[0].numbers[0] - quads[2].numbers[0], 5.0, 1e-4);

    engine.ClearCalls();
    e.DrawTransformed(Matrix3::Translation(vec2<float>(100, 0)));
    EXPECT_NEAR(engine.CallsNamed("DrawQuadTextured")[0].numbers[0], quads[0].numbers[0] + 100, 1e-4);
}

TEST_F(ParticleEmitterTest, EffectsLoadOnceUnderTheirNameWithOrWithoutXml) {
    engine.PutFile(L"gfx/particles/fire.xml", Effect(kPoint, Emitter("Texture=\"dot\"")));
    engParticleManager* manager = engParticleManager::Instance();
    const int byName = manager->LoadEmitter("fire");
    EXPECT_EQ(manager->LoadEmitter("fire.xml"), byName);
    EXPECT_EQ(manager->FindEmitter("FIRE"), byName);
    EXPECT_EQ(manager->GetDescription(byName)->Name, "fire");
    // Cutting .xml and ignoring case lead all three names to one entry, so the file is opened
    // once.
    EXPECT_EQ(engine.CountOf("OpenFile"), 1u);

    EXPECT_EQ(manager->CreateEmitter("smoke"), nullptr);
    EXPECT_TRUE(log.Has(L"engParticleManager::LoadEmitter() Can't load emitter 'gfx/particles/smoke.xml'",
                        engLog::LEVEL_WARNING));
    // A failed load isn't remembered: once the file exists the name loads, and it takes the next
    // index, so the failure used none up.
    engine.PutFile(L"gfx/particles/smoke.xml", Effect(kPoint, ""));
    EXPECT_EQ(manager->LoadEmitter("smoke"), byName + 1);

    std::string cut = "a.json.json";
    EXPECT_TRUE(StripSuffix(cut, ".json"));
    EXPECT_EQ(cut, "a.json");
    EXPECT_FALSE(StripSuffix(cut, ".atlas"));
}

TEST_F(ParticleEmitterTest, ParticlesComeFromPooledBlocksAndGoBack) {
    engParticleEmitterRef& e = Make(Effect(kPoint, Emitter("Texture=\"dot\"", {{"Number", {{0, 2000}}}})));
    engParticleManager* manager = engParticleManager::Instance();
    e.Start(vec2<float>());
    // About 206.67 a step makes some 620 after three, more than one block of 512, so a second
    // block has to be taken.
    Steps(3);
    const int live = e.GetLiveCount();
    EXPECT_GT(live, 512);
    EXPECT_EQ(manager->totalParticles % 512, 0);
    EXPECT_EQ(manager->totalParticles - manager->freeParticles, live);
    e.Clear();
    EXPECT_EQ(manager->freeParticles, manager->totalParticles);
    // A description going away unbinds its emitters.
    engParticleManager::ClearInstance();
    // The manager pointer above is dead by now and mustn't be used. The emitter survives without a
    // description, and Step then returns without counting.
    EXPECT_EQ(e.GetDescription(), nullptr);
    e.Step();
    EXPECT_EQ(e.GetStepCounter(), 3);
}

}  // namespace
