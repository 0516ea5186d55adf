// Particle effect descriptions: point curves and their loading rules,
// channels and their ranges, the 500-entry gradients, the effect and emitter
// elements, and channels written back and read again.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "CoreFixtures.h"
#include "Platform.h"
#include "ParticleFixtures.h"
#include "framework/core/engXml.h"
#include "framework/media/engParticleSystem.h"

namespace {

using Curve = engParticleSystem::Curve;
using particletest::Points;

// Fills curves, channels and gradients by hand or from small XML texts and compares what they then
// hold and answer with numbers worked out beforehand. LoadFromXml turns elements into curve points
// and gradient keys, which Evaluate, GetValue, GetSpread and Get read. A gradient's keys show in
// Get only after Build has written them into its table. PointsOf makes plain pairs of a curve's
// points, so one comparison covers their number, order, duplicates and values. Tests that parse
// XML or draw random numbers run inside a fake engine world; those on bare curves and gradients do
// without.
Points PointsOf(const Curve& c) {
    Points out;
    for (const Curve::Point& p : c.points) out.emplace_back(p.x, p.y);
    return out;
}

// Gives each test its own fake world, built before the test body and destroyed after it.
class ParticleSystemTest : public ::testing::Test {
protected:
    coretest::FakeEngineWorld world;
};

// AddPoint keeps points sorted by x. The first two keep their y; from the third on, a point within
// the present span gets the curve's own value there. In "inside", (5, 20) lands halfway between
// (0, 0) and (10, 100) and is stored as (5, 50). The ends count as inside, so (10, 3) becomes (10,
// 100), while (20, 7) lies beyond and keeps its 7.
TEST(ParticleCurve, FromTheThirdPointOnAPointInsideTheSpanTakesTheCurvesValue) {
    struct Case {
        const char* what;
        // In the order they are added, which matters: the same points in another order can end
        // with other y values.
        Points added;
        Points kept;
    };
    const Case cases[] = {
        {"inside", {{0, 0}, {10, 100}, {5, 20}}, {{0, 0}, {5, 50}, {10, 100}}},
        {"first two sorted", {{10, 5}, {0, 3}}, {{0, 3}, {10, 5}}},
        {"outside keeps its y", {{0, 0}, {10, 100}, {20, 7}, {-5, 1}},
         {{-5, 1}, {0, 0}, {10, 100}, {20, 7}}},
        {"on an end", {{0, 0}, {10, 100}, {10, 3}}, {{0, 0}, {10, 100}, {10, 100}}},
        {"equal x keep their order", {{0, 1}, {0, 2}, {0, 9}}, {{0, 1}, {0, 2}, {0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Curve curve;
        for (const auto& p : c.added) curve.AddPoint(p.first, p.second);
        EXPECT_EQ(PointsOf(curve), c.kept);
    }
}

// Past either end the answer is the last point's value, also on the left: with points at 10 and
// 20, Evaluate(0) gives 7, not 5. An empty curve gives 0 and a single point its own value
// everywhere.
TEST(ParticleCurve, EvaluationInterpolatesAndAnswersTheLastValueOutside) {
    Curve curve;
    EXPECT_EQ(curve.Evaluate(3), 0.0f);
    curve.AddPoint(10, 5);
    EXPECT_EQ(curve.Evaluate(-100), 5.0f);
    curve.AddPoint(20, 7);
    EXPECT_EQ(curve.Evaluate(0), 7.0f);
    // Halfway from 10 to 20: 5 + (7 - 5) * 5 / 10 = 6.
    EXPECT_EQ(curve.Evaluate(15), 6.0f);
    EXPECT_EQ(curve.Evaluate(25), 7.0f);
    // Two points at one x: that point's value, not a division by zero.
    Curve step;
    // Set directly, since AddPoint would store the third point as (5, 2) and the jump would be
    // gone. At x = 5 the first of the two points answers; beyond it the span runs from (5, 8) to
    // (9, 8).
    step.points = {{0, 1}, {5, 2}, {5, 8}, {9, 8}};
    EXPECT_EQ(step.Evaluate(5), 2.0f);
    EXPECT_EQ(step.Evaluate(7), 8.0f);
}

// One name loads a whole channel: "Spin" also reads "SpinVariation" and "SpinOverLife".
TEST_F(ParticleSystemTest, ChannelsClampWhatTheyReadAndEmptyAMissingCurve) {
    engXml xml;
    ASSERT_TRUE(xml.Parse(
        "<p>" + particletest::Curve("Spin", {{0, 999}, {10, -900}}) +
        particletest::Curve("SpinVariation", {{0, 5}}) +
        particletest::Curve("SpinOverLife", {{0, 10}, {0.5f, 20}, {1.5f, 30}, {2, 40}}) + "</p>"));
    // The second and third arguments bound the base curve: 999 comes back as 400 and -900 as -200.
    engParticleSystem::Channel3 spin(0, -200, 400, 2000, -100, 200);
    EXPECT_TRUE(spin.LoadFromXml(xml.root, "Spin"));
    EXPECT_EQ(PointsOf(spin.base), (Points{{0, 400}, {10, -200}}));
    // A life ends at 1: the first point beyond moves there, the rest goes.
    EXPECT_EQ(PointsOf(spin.overLife), (Points{{0, 10}, {0.5f, 20}, {1, 30}}));

    // Built with the value 10, yet it reads 0 after the failed load: a channel whose element is
    // absent is emptied and does not keep its starting value.
    engParticleSystem::Channel2 life(10, 0, 2000, 0, 0, 2000);
    EXPECT_FALSE(life.LoadFromXml(xml.root, "Life"));
    EXPECT_TRUE(life.base.points.empty());
    EXPECT_EQ(life.GetValue(0), 0.0f);
    engParticleSystem::Channel1 alone(100, 0, 100);
    EXPECT_FALSE(alone.LoadFromXml(engXmlNode(), "Spin"));
}

// Pins how base and variation make a range. One curve of 10 spreads by half to either side, from
// -5 up to 5. With a variation of 4, GetValue only adds, from 10 up to 14, while GetSpread goes
// both ways, from 6 up to 14. The upper end is left out each time.
TEST_F(ParticleSystemTest, SpreadsStayWithinTheirRanges) {
    // A fixed seed makes the 200 draws the same on every run.
    Platform::rand_seed(7);
    engParticleSystem::Channel1 one(10, 0, 100);
    engParticleSystem::Channel2 two(10, 0, 100, 4, 0, 100);
    for (int i = 0; i < 200; ++i) {
        const float a = one.GetSpread(0);
        EXPECT_TRUE(a >= -5.0f && a < 5.0f) << a;
        const float b = two.GetValue(0);
        EXPECT_TRUE(b >= 10.0f && b < 14.0f) << b;
        const float c = two.GetSpread(0);
        EXPECT_TRUE(c >= 6.0f && c < 14.0f) << c;
    }
}

// Build stretches the key times over 500 table entries so that the last key's time falls at the
// end. With keys at 0, 50 and 100 an entry covers a fifth of a time unit: entry 125 is time 25,
// halfway to 100, so 50. Entry 249 is time 49.8 and gives 99.6, cut to 99. A last key at time 0
// allows no such scale, so its value fills the table, as a single key's does.
TEST(ParticleGradient, KeysFillTheTableOverTheLastKeysTime) {
    using Gradient = engParticleSystem::Gradient<unsigned char>;
    struct Case {
        const char* what;
        // Value first, then time, the other way round from a curve's points.
        std::vector<std::pair<unsigned char, float>> keys;
        std::vector<std::pair<int, int>> entries;  // index, value
    };
    const Case cases[] = {
        {"three keys, k = 5", {{0, 0}, {100, 50}, {200, 100}},
         {{0, 0}, {125, 50}, {249, 99}, {250, 100}, {499, 200}}},
        {"relative times", {{0, 0}, {100, 1}, {200, 2}}, {{250, 100}, {499, 200}}},
        {"one key", {{77, 0.3f}}, {{0, 77}, {499, 77}}},
        {"last key at time 0", {{10, 0.5f}, {90, 0}}, {{0, 90}, {250, 90}, {499, 90}}},
        {"a key before 0 writes from entry 0", {{0, -1}, {200, 1}}, {{0, 100}, {499, 199}}},
        {"entries before the first key stay", {{50, 0.5f}, {150, 1}}, {{0, 0}, {249, 0}, {250, 50}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Gradient g;
        g.keys = c.keys;
        g.Build();
        for (const auto& e : c.entries) EXPECT_EQ(g.Get(e.first), e.second) << "entry " << e.first;
    }
    // Build without keys leaves the table as it was, so the 9 written by hand survives. Get takes
    // an index off either end as the nearest entry.
    Gradient kept;
    kept.table[3] = 9;
    kept.Build();
    EXPECT_EQ(kept.Get(3), 9);
    EXPECT_EQ(kept.Get(-5), kept.Get(0));
    EXPECT_EQ(kept.Get(600), kept.Get(499));
}

// Colour keys of a file may hold any int: the table keeps the low 8 bits of
// each component, also where an int no longer fits a float exactly.
TEST(ParticleGradient, ColourKeysAtTheEndsOfTheIntRangeKeepTheirLowBits) {
    engParticleSystem::Gradient<TBaseColor3<int>> g;
    g.keys = {{TBaseColor3<int>(INT_MAX, INT_MIN, -1), 0.0f}, {TBaseColor3<int>(300, 0, 0), 1.0f}};
    g.Build();
    // INT_MAX becomes 2147483648 as a float, whose low 8 bits are 0 and not 255. INT_MIN also ends
    // in 0, and -1 ends in 255.
    EXPECT_EQ(g.Get(0), TBaseColor3<int>(0, 0, 255));
    // Checks the blended entries between the two keys as well, where the huge components are on
    // their way down or up to the second key.
    for (int i = 0; i < engParticleSystem::GRADIENT_SIZE; ++i) {
        const TBaseColor3<int> c = g.Get(i);
        for (int component : {c.r, c.g, c.b}) ASSERT_TRUE(component >= 0 && component <= 255) << i;
    }
}

// Loads one effect with two emitters: the first gives unusual, odd or out-of-range attributes, the
// second leaves most of them out, so the values that stand in for them show.
TEST_F(ParticleSystemTest, AnEffectFileFillsTheDescription) {
    const std::string emitter = particletest::Emitter(
        "Name=\"sparks\" Texture=\"Fx/Spark.PNG\" drawOffset=\"3|-4\" maxnum=\"9\" Intense=\"1\" "
        "RandomStartFrmae=\"1\" ref=\"1|2|3\"",
        {}, "<RefPoint x=\"5\" y=\"6\"/><ParticleAngle Type=\"RANDOM\" Range=\"30\" Offset=\"4\"/>"
            "<Colors Repeat=\"2\" ColorType=\"-1\" AlphaRepeat=\"3\"><Color Time=\"0\" color=\"10|20|30\"/>"
            "<Color Time=\"1\" g=\"200\"/><Alpha Time=\"0\"/><Alpha Time=\"1\" a=\"300\"/></Colors>");
    // Sizes by axis: no "Size" element.
    std::string second = "<ParticleSystem Texture=\"b\" RandomStartFrame=\"0\" RandomStartFrmae=\"1\">";
    // X and Y get different sizes, 20 and 30, so a mix-up of the two axes would be noticed below.
    for (const char* axis : {"SizeX", "SizeY"}) {
        const std::string name = axis;
        second += particletest::Curve(name, {{0, name == "SizeX" ? 20.0f : 30.0f}}) +
                  particletest::Curve(name + "Variation", {{0, 0}}) +
                  particletest::Curve(name + "OverLife", {{0, 100}});
    }
    second += "</ParticleSystem>";
    engXml xml;
    ASSERT_TRUE(xml.Parse(particletest::Effect("In=\"0\" Points=\"4\"", emitter + second,
                                            {{"Number", {{0, 5000}}}},
                                            "Name=\"fire\" LifeTime=\"90\" color=\"1|2\"")));
    engParticleSystem d;
    ASSERT_TRUE(d.LoadFromXml(xml.root));
    EXPECT_EQ(d.Name, "fire");
    EXPECT_EQ(d.LifeTime, 90);
    EXPECT_EQ(d.shape, engParticleSystem::SHAPE_POINT);  // no "Type"
    EXPECT_EQ(d.In, 0);
    // The Shape element gives In but no Out; each is read alone, and the absent one is 1.
    EXPECT_EQ(d.Out, 1);
    EXPECT_EQ(d.Points, 4);
    EXPECT_EQ(d.tint, TBaseColor3<int>(255, 255, 255));  // two parts set nothing
    // The file says 5000; the channel's upper bound makes it 2000.
    EXPECT_EQ(d.GetChannel(engParticleSystem::NUMBER).GetValue(0), 2000.0f);
    // An index outside the channels answers with the Y channel. Comparing addresses shows it is
    // the very same object, not one with equal values.
    EXPECT_EQ(&d.GetChannel(99), &d.GetChannel(engParticleSystem::Y));
    ASSERT_EQ(d.emitters.size(), 2u);

    const engParticleSystem::Emitter& a = *d.emitters[0];
    EXPECT_EQ(a.Name, "sparks");
    // Stored in lower case and without its extension, so differently written names of one picture
    // come out alike.
    EXPECT_EQ(a.Texture, "fx/spark");
    EXPECT_EQ(a.drawOffset, vec2<int>(3, -4));
    EXPECT_EQ(a.maxnum, 9);
    EXPECT_EQ(a.Intense, 1);
    // This emitter has only the misspelt RandomStartFrmae, which is read all the same.
    EXPECT_EQ(a.RandomStartFrame, 1);
    EXPECT_EQ(a.referencePoint, vec2<int>(5, 6));  // "ref" of three parts is not read
    // The type was written "RANDOM": case does not matter here.
    EXPECT_EQ(a.angleType, engParticleSystem::Emitter::ANGLE_RANDOM);
    EXPECT_EQ(a.Range, 30);
    // A ColorType of -1 is out of range and becomes 0.
    EXPECT_EQ(a.colorGradient.colorType, 0);
    EXPECT_EQ(a.colorGradient.repeat, 2);
    EXPECT_EQ(a.alphaGradient.repeat, 3);
    EXPECT_EQ(a.alphaGradientMode, 0);
    ASSERT_EQ(a.colorGradient.keys.size(), 2u);
    // A component a key does not give keeps the previous key's value.
    EXPECT_EQ(a.colorGradient.keys[1].first, TBaseColor3<int>(10, 200, 30));
    // An alpha key without an "a" counts as opaque.
    EXPECT_EQ(a.alphaGradient.keys[0].first, 255);
    // Cut to its low 8 bits and not clamped: 300 becomes 44, not 255.
    EXPECT_EQ(a.alphaGradient.keys[1].first, 300 & 0xFF);
    EXPECT_EQ(a.uniformSize, 1);

    const engParticleSystem::Emitter& b = *d.emitters[1];
    // With both spellings present the correct one wins: 0 against the misspelt 1.
    EXPECT_EQ(b.RandomStartFrame, 0);
    EXPECT_EQ(b.uniformSize, 0);
    EXPECT_EQ(b.Size.GetValue(0), 20.0f);
    EXPECT_EQ(b.SizeY.GetValue(0), 30.0f);
    // Without a ParticleAngle element the angle type is the specified one.
    EXPECT_EQ(b.angleType, engParticleSystem::Emitter::ANGLE_SPECIFY);
    // Without a Colors element the particles stay white and opaque.
    EXPECT_EQ(b.colorGradient.Get(250), TBaseColor3<int>(255, 255, 255));
    EXPECT_EQ(b.alphaGradient.Get(499), 255);
    EXPECT_EQ(b.alphaGradientMode, 1);
}

// Sets two gaps against each other: a file without channels loads and empties them, while a file
// without a Shape is refused and leaves the channels at their starting values.
TEST_F(ParticleSystemTest, AFileWithoutZoomOrShapeKeepsWhatItLacks) {
    engXml noZoom;
    ASSERT_TRUE(noZoom.Parse("<e><Shape Type=\"Circle\"/></e>"));
    engParticleSystem d;
    ASSERT_TRUE(d.LoadFromXml(noZoom.root));
    EXPECT_EQ(d.shape, engParticleSystem::SHAPE_CIRCLE);
    // Every channel the file lacks reads 0: Zoom too, so particles are
    // invisible (no size) and still.
    EXPECT_EQ(d.GetChannel(engParticleSystem::ZOOM).GetValue(5), 0.0f);
    EXPECT_EQ(d.GetChannel(engParticleSystem::LIFE).GetValue(5), 0.0f);

    engXml noShape;
    ASSERT_TRUE(noShape.Parse("<e LifeTime=\"7\"/>"));
    engParticleSystem kept;
    // The load fails at the absent Shape, but the effect's own attributes were read before that,
    // so a refused description may already be changed: LifeTime is 7. Zoom keeps its 100 and the
    // emission range its 360.
    EXPECT_FALSE(kept.LoadFromXml(noShape.root));
    EXPECT_EQ(kept.LifeTime, 7);
    EXPECT_EQ(kept.GetChannel(engParticleSystem::ZOOM).GetValue(5), 100.0f);
    EXPECT_EQ(kept.GetChannel(engParticleSystem::EMISSION_RANGE).GetValue(0), 360.0f);
    EXPECT_TRUE(kept.emitters.empty());
    EXPECT_FALSE(kept.LoadFromXml(engXmlNode()));
}

// Loading changes some points, so the saved text need not match the source; what must hold is that
// a second load and save change nothing more.
TEST_F(ParticleSystemTest, ChannelsWrittenBackReadAgainEqualButNormalised) {
    const std::string source = particletest::Effect(
        "Type=\"area\"",
        particletest::Emitter("Texture=\"t\"", {{"Spin", {{0, 500}, {10, 20}, {5, 0}}},
                                                {"SizeOverLife", {{0, 50}, {2, 70}}}}),
        {{"Zoom", {{0, 3000}, {4, 50}}}});
    engXml xml;
    ASSERT_TRUE(xml.Parse(source));
    engParticleSystem first;
    ASSERT_TRUE(first.LoadFromXml(xml.root));

    // Builds a new tree from a description. The shape and texture are written as fixed text
    // matching the source, and the element names must be those LoadFromXml looks for, or the
    // channel would come back empty.
    auto write = [](const engParticleSystem& d) {
        engXml out;
        engXmlNode root = out.CreateRoot("Effect");
        root.AddChildElement("Shape").SetAttribute("Type", "area");
        for (int i = 0; i < engParticleSystem::SYSTEM_CHANNEL_COUNT; ++i)
            d.GetChannel(i).SaveToXml(root, engParticleSystem::ChannelName(i));
        engXmlNode e = root.AddChildElement("ParticleSystem");
        e.SetAttribute("Texture", "t");
        const engParticleSystem::Emitter& E = *d.emitters[0];
        // Only the channels listed here take part in the comparison of the texts; one left out
        // would go unchecked.
        E.Visibility.SaveToXml(e, "Visibility");
        E.Life.SaveToXml(e, "Life");
        E.Number.SaveToXml(e, "Number");
        E.Size.SaveToXml(e, "Size");
        E.Velocity.SaveToXml(e, "Velocity");
        E.Weight.SaveToXml(e, "Weight");
        E.Spin.SaveToXml(e, "Spin");
        E.MotionRand.SaveToXml(e, "MotionRand");
        TiXmlPrinter printer;
        out.document.Accept(&printer);
        return std::string(printer.CStr());
    };
    const std::string saved = write(first);
    engXml again;
    ASSERT_TRUE(again.Parse(saved));
    engParticleSystem second;
    ASSERT_TRUE(second.LoadFromXml(again.root));
    // Equal texts cover all the curves written, including those of variation and life, not just
    // the base curves compared next.
    EXPECT_EQ(write(second), saved);
    for (int i = 0; i < engParticleSystem::SYSTEM_CHANNEL_COUNT; ++i)
        EXPECT_EQ(PointsOf(second.GetChannel(i).base), PointsOf(first.GetChannel(i).base)) << i;
    // Clamping comes before the third point is placed: 500 becomes 400, and at x = 5, halfway to
    // 20, the curve gives 210. Unclamped it would have been 260.
    const auto& spin = second.emitters[0]->Spin;
    EXPECT_EQ(PointsOf(spin.base), PointsOf(first.emitters[0]->Spin.base));
    // Not the source's points: y clamped, the third point put on the curve,
    // the life curve cut at 1.
    EXPECT_EQ(PointsOf(spin.base), (Points{{0, 400}, {5, 210}, {10, 20}}));
    EXPECT_EQ(PointsOf(second.GetChannel(engParticleSystem::ZOOM).base), (Points{{0, 2000}, {4, 50}}));
    EXPECT_EQ(PointsOf(second.emitters[0]->Size.overLife), (Points{{0, 50}, {1, 70}}));
}

}  // namespace
