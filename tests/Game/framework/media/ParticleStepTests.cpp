// The engine's particle step against the step in its plain form: every
// shipped effect and a table of made-up ones with the cases the fast paths
// turn on, each stepped 600 times while it is moved, turned, scaled,
// retinted and stopped, leaves the same particles, quads and colours to the
// bit. Flat curves give their value for every age.
#include <gtest/gtest.h>

#include <zip.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "CoreFixtures.h"
#include "LogLines.h"
#include "MediaFixtures.h"
#include "ParticleFixtures.h"
#include "ParticleStepReference.h"
#include "TestSupport.h"
#include "framework/app/engGameApp.h"
#include "framework/core/engLog.h"
#include "framework/media/engParticleManager.h"

namespace {

// Runs two emitters of one effect in lockstep, one through the engine's step and one through
// ParticleStepReference, and expects StepSideBySide to return an empty string. One fixture takes
// its effects from the packed game archives, the other from XML written into a fake engine. Both
// clear the particle manager before and after each test, so no test starts with effects loaded
// under another engine. The last test checks IsFlat alone, since a curve called flat may have its
// one value used in place of Evaluate. The step count runs past the last key (500) and the life
// time (400) of the made-up effects.
constexpr int kSteps = 600;

using particletest::Effect;
using particletest::Emitter;
using particletest::Points;

// Effect names under gfx/particles/ in an archive.
std::vector<std::string> ShippedEffects(const std::string& archivePath) {
    const std::string folder = "gfx/particles/";
    const std::string extension = ".xml";
    std::vector<std::string> names;
    int error = 0;
    // An archive that cannot be opened gives an empty list rather than a failure; the caller's
    // check on the number of effects turns that into one.
    zip_t* archive = zip_open(archivePath.c_str(), ZIP_RDONLY, &error);
    if (!archive) return names;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        // zip_get_name may return null, and building a std::string from null is undefined, so null
        // becomes an empty name that the length test below drops. The text belongs to the archive
        // and is copied before zip_close.
        const char* entry = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
        const std::string name = entry ? entry : "";
        // The length test comes first: it keeps the subtraction in the extension test from
        // wrapping and demands at least one character of name. "gfx/particles/fire.xml" has 22
        // characters, 14 of folder and 4 of extension, so the 4 from position 14 remain: "fire". A
        // further slash after the folder means a subfolder, which is left out.
        if (name.size() > folder.size() + extension.size() && name.compare(0, folder.size(), folder) == 0 &&
            name.compare(name.size() - extension.size(), extension.size(), extension) == 0 &&
            name.find('/', folder.size()) == std::string::npos)
            names.push_back(name.substr(folder.size(), name.size() - folder.size() - extension.size()));
    }
    zip_close(archive);
    return names;
}

// Holds a real engine over the main and language archives, with the application, a record of the
// log and a new particle manager on top.
class ShippedParticleStep : public ::testing::Test {
protected:
    ShippedParticleStep()
        : engine(testsupport::MakeEngineOverArchives(dir, TOLVANE_MAIN_PAK, TOLVANE_LANG_PAK)), bound(engine.get()) {
        // The log singleton is cleared before the application and the log record are made, so
        // neither starts on a log left by an earlier test.
        engLog::ClearInstance();
        app = std::make_unique<engGameApp>(L"1.2.3");
        errors = std::make_unique<testsupport::LogLines>();
        engParticleManager::ClearInstance();
    }
    // Undoes the constructor body in reverse order. The engine is a member and goes only after
    // this body ends, so the manager, the record and the application are all torn down while it
    // still exists.
    ~ShippedParticleStep() override {
        engParticleManager::ClearInstance();
        errors.reset();
        app.reset();
        engLog::ClearInstance();
    }

    // Must stay the first member: the engine is built from it in the initialiser list, and members
    // are built in the order declared and destroyed in reverse, so the directory also outlives the
    // engine.
    testsupport::TempDir dir;
    std::unique_ptr<testsupport::TestEngine> engine;
    coretest::BoundEngine bound;
    std::unique_ptr<engGameApp> app;
    std::unique_ptr<testsupport::LogLines> errors;
};

// Both emitters of a pair come from the same name and share a seed, so only the step itself can
// make them differ. A null emitter ends the whole test, while a difference is reported and the
// next effect still runs.
TEST_F(ShippedParticleStep, EveryShippedEffectStepsAsThePlainStepDoes) {
    testsupport::StartHeadless(*engine);
    const std::vector<std::string> effects = ShippedEffects(TOLVANE_MAIN_PAK);
    // Without a lower limit an unreadable archive would give no effects, and the loop would pass
    // having compared nothing.
    ASSERT_GE(effects.size(), 20u) << "the archive holds too few effects";
    unsigned seed = 1;
    for (const std::string& name : effects) {
        SCOPED_TRACE(name);
        std::unique_ptr<engParticleEmitterRef> fast(engParticleManager::Instance()->CreateEmitter(name.c_str()));
        std::unique_ptr<engParticleEmitterRef> plain(engParticleManager::Instance()->CreateEmitter(name.c_str()));
        ASSERT_NE(fast, nullptr);
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(ParticleStepReference::StepSideBySide(*fast, *plain, kSteps, seed++), "");
        // Two emitters without particles agree trivially, so the effect must have had at least one
        // live particle at some step.
        EXPECT_GT(fast->GetPeakLiveCount(), 0) << "the effect shows nothing";
    }
    // Checked once after the loop: problems logged by any of the effects gather here, and the
    // trace no longer names the effect.
    EXPECT_EQ(errors->Problems(), std::vector<std::string>());
}

// Needs no archives: each effect is a text put into the recording engine's files. The one texture,
// "dot", is set up here, before any emitter asks for it.
class MadeUpParticleStep : public ::testing::Test {
protected:
    MadeUpParticleStep() {
        engParticleManager::ClearInstance();
        engine.textureDefaultSize = {16, 16};
        engine.PutFile(L"gfx/particles/dot.png", "png");
    }
    ~MadeUpParticleStep() override { engParticleManager::ClearInstance(); }

    coretest::FakeEngineWorld world;
    // Refers into world, so world must be declared above it.
    testsupport::RecordingEngine& engine = world.engine;
    mediatest::LogLines log;
};

// Each case's name serves as file name, effect name and trace label, so the names must differ from
// one another.
TEST_F(MadeUpParticleStep, EffectsOnEveryFastPathStepAsThePlainStepDoes) {
    const std::string jittery = "Texture=\"dot\" maxnum=\"300\"";
    // -0.0f == 0.0f is true, so an ordinary comparison would not notice a lost sign; Difference
    // compares bits and does.
    const Points flatNegativeZero{{0, -0.0f}, {1, -0.0f}};
    const struct {
        const char* name;
        std::string xml;
    } cases[] = {
        // Random motion turns the direction every step; the speed fades
        // over the life, so the cosine is worked out anew.
        {"jitter", Effect("Type=\"point\"",
                          Emitter(jittery, {{"Number", {{0, 300}}},
                                            {"Velocity", {{0, 120}}},
                                            {"VelocityVariation", {{0, 60}}},
                                            {"VelocityOverLife", {{0, 100}, {1, 30}}},
                                            {"MotionRand", {{0, 40}}},
                                            {"MotionRandVariation", {{0, 30}}},
                                            {"Spin", {{0, 60}}},
                                            {"SpinVariation", {{0, 60}}}}),
                          {{"EmissionRange", {{0, 360}}}})},
        // A steady speed: the direction and the picture's turn stay put.
        {"steady",
         Effect("Type=\"circle\"", Emitter("Texture=\"dot\"", {{"Velocity", {{0, 80}}}, {"Weight", {{0, 0}}}}),
                {{"EmissionRange", {{0, 90}}}})},
        // Falling particles turn their picture along their way.
        {"aligned", Effect("Type=\"line\"",
                           Emitter("Texture=\"dot\" KeepAlign=\"1\"", {{"Velocity", {{0, 90}}}, {"Weight", {{0, 40}}}},
                                   "<ParticleAngle Type=\"align\" Specify=\"15\"/>"),
                           {{"EmissionRange", {{0, 200}}}})},
        // Repeated gradients under a tint that grows and a visibility that
        // fades over the effect's steps.
        {"tinted", Effect("Type=\"area\"",
                          Emitter("Texture=\"dot\"", {{"Velocity", {{0, 50}}}, {"Visibility", {{0, 100}, {400, 20}}}},
                                  "<Colors Repeat=\"3\" AlphaRepeat=\"1\"><Color Time=\"0\" color=\"255|0|0\"/>"
                                  "<Color Time=\"0.5\" color=\"0|255|0\"/><Color Time=\"1\" color=\"0|0|255\"/>"
                                  "<Alpha Time=\"0\" a=\"255\"/><Alpha Time=\"1\" a=\"10\"/></Colors>"),
                          {{"TintStrength", {{0, 0}, {300, 80}}}, {"Visibility", {{0, 100}, {500, 60}}}})},
        // Colours picked among the keys at birth are left alone afterwards.
        {"picked", Effect("Type=\"ellipse\"",
                          Emitter("Texture=\"dot\"", {{"Velocity", {{0, 30}}}},
                                  "<Colors ColorType=\"2\"><Color Time=\"0\" color=\"10|20|30\"/>"
                                  "<Color Time=\"1\" color=\"200|100|50\"/></Colors>"),
                          {{"TintStrength", {{0, 50}}}})},
        // Over-life curves flat at -0 must not come back as +0.
        {"negativeZero", Effect("Type=\"point\"",
                                Emitter("Texture=\"dot\"", {{"Velocity", {{0, 70}}},
                                                            {"VelocityOverLife", flatNegativeZero},
                                                            {"WeightOverLife", flatNegativeZero},
                                                            {"SpinOverLife", flatNegativeZero},
                                                            {"SizeOverLife", flatNegativeZero},
                                                            {"Spin", {{0, 30}}}}),
                                {{"EmissionRange", {{0, 360}}}})},
        // One particle that follows the emitter and renews itself.
        {"single", Effect("Type=\"point\"",
                          Emitter("Texture=\"dot\" SingleParticle=\"1\"",
                                  {{"Life", {{0, 20}}}, {"Spin", {{0, 10}}}, {"SizeOverLife", {{0, 50}, {1, 150}}}}))},
        // Two emitters, the second sized apart in x and y, with a
        // life time that stops the effect by itself.
        {"twoEmitters", Effect("Type=\"areahollow\"",
                               Emitter("Texture=\"dot\"", {{"Velocity", {{0, 40}}}, {"MotionRand", {{0, 2}}}}) +
                                   Emitter("Texture=\"dot\"", {{"Velocity", {{0, 20}}}, {"Weight", {{0, -30}}}}),
                               {{"EmissionRange", {{0, 120}}}}, "LifeTime=\"400\"")},
    };
    // Each case gets its own seed, from 100 for "jitter" to 107 for "twoEmitters". A case inserted
    // in the middle shifts the random numbers of those after it.
    unsigned seed = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file has to exist before CreateEmitter looks the effect up by its bare name:
        // "steady" is read from gfx/particles/steady.xml.
        engine.PutFile(L"gfx/particles/" + testsupport::Wide(c.name) + L".xml", c.xml);
        std::unique_ptr<engParticleEmitterRef> fast(engParticleManager::Instance()->CreateEmitter(c.name));
        std::unique_ptr<engParticleEmitterRef> plain(engParticleManager::Instance()->CreateEmitter(c.name));
        ASSERT_NE(fast, nullptr);
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(ParticleStepReference::StepSideBySide(*fast, *plain, kSteps, seed++), "");
        EXPECT_GT(fast->GetPeakLiveCount(), 0);
    }
}

// True from IsFlat is a promise that the value it hands out equals Evaluate to the bit at every
// age, even infinite or not a number. False promises nothing: a level curve at -20 is refused too,
// and merely has to be evaluated.
TEST(ParticleCurve, AFlatCurveGivesItsValueForEveryAge) {
    using Curve = engParticleSystem::Curve;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        std::vector<Curve::Point> points;
        bool flat;
    } cases[] = {
        {"no points", {}, true},
        {"one point", {{0.0f, 70.0f}}, true},
        {"level", {{0.0f, 100.0f}, {0.5f, 100.0f}, {1.0f, 100.0f}}, true},
        {"level at zero", {{0.0f, 0.0f}, {1.0f, 0.0f}}, true},
        {"two points at one x", {{0.0f, 5.0f}, {0.0f, 5.0f}, {1.0f, 5.0f}}, true},
        {"sloped", {{0.0f, 100.0f}, {1.0f, 50.0f}}, false},
        {"level at -0", {{0.0f, -0.0f}, {1.0f, -0.0f}}, false},
        {"-0 beside 0", {{0.0f, 0.0f}, {1.0f, -0.0f}}, false},
        {"negative", {{0.0f, -20.0f}, {1.0f, -20.0f}}, false},
        {"not a number", {{0.0f, nan}, {1.0f, nan}}, false},
        {"infinite", {{0.0f, inf}, {1.0f, inf}}, false},
        // The slope between these overflows: Evaluate gives no number.
        {"far apart", {{-3.0e38f, 10.0f}, {3.0e38f, 10.0f}}, false},
    };
    // Covers ages before, inside and past the usual 0 to 1, both zeros and the values that
    // overflow or fail every comparison, so each way through Evaluate has to agree with the flat
    // value.
    const float ages[] = {-1.0f, -0.0f, 0.0f, 0.25f, 0.5f, 0.999f, 1.0f, 1.5f, 1.0e38f, -1.0e38f, inf, -inf, nan};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Curve curve;
        // Set directly and not through AddPoint, which can replace the y of a point from the third
        // on.
        curve.points = c.points;
        // None of the flat cases has the value -1, so an IsFlat that answered true without setting
        // it would fail the comparison below.
        float value = -1.0f;
        ASSERT_EQ(curve.IsFlat(&value), c.flat);
        if (!c.flat) continue;
        // Compared as bits because float equality would take -0 for 0.
        for (float age : ages)
            EXPECT_EQ(ParticleStepReference::Bits(curve.Evaluate(age)), ParticleStepReference::Bits(value)) << age;
    }
}

}  // namespace
