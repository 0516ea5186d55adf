// Backgrounds: layers read from the templates, and the quads of full-screen,
// repeating and cloud layers on a 1920 x 1080 screen.
#include <gtest/gtest.h>

#include "DataFixtures.h"
#include "SpineFixtures.h"
#include "data/Backgrounds.h"
#include "skeleton/AnimationState.h"

namespace {

// Checks how background layers are read from XML and which quads or skeleton tiles they draw for a
// given view. A test builds a single layer through the fixture's Layer helper, or a Backgrounds
// object from a small document, draws it, and reads the recorded engine calls back through Quads
// as screen rectangles with texture coordinates. The expected numbers rest on the fixture's 1920 x
// 1080 screen and 512 x 256 default texture, so changing either means working them out again.
// Recorded calls add up until ClearCalls, so a test that checks quads in several steps has to
// clear between them.
struct Quad {
    float x0, y0, x1, y1, u0, v0, u1, v1;
};

class BackgroundsTest : public datatest::DataTest {
protected:
    BackgroundsTest() {
        engine.engine.videoWidth = 1920;
        engine.engine.videoHeight = 1080;
        engine.app->SetVideoMode(1920, 1080);
        // The files put below hold just the text "png", so the pictures get their size from here:
        // tiles are 512 wide and 256 high.
        engine.engine.textureDefaultSize = {512, 256};
        world->viewportSize = vec2<int>(1920, 1080);
        for (const char* file : {"gfx/bg/hills.png", "gfx/bg/sky.png", "gfx/bg/cloud.png"}) PutFile(file, "png");
    }
    // Parses the attributes and children into a fresh layer that the fixture owns. The next call
    // replaces both the document and the layer, so a reference returned earlier must not be used
    // after it.
    BackgroundLayer& Layer(const std::string& attributes, const std::string& children = "<day file='gfx/bg/hills'/>") {
        document = std::make_unique<engXml>();
        EXPECT_TRUE(document->Parse("<layer " + attributes + ">" + children + "</layer>"));
        layer = std::make_unique<BackgroundLayer>();
        layer->LoadFromXml(document->root);
        return *layer;
    }
    // Turns each recorded textured quad into two opposite corners. The numbers come in groups of
    // four, x from index 0, y from 4, u from 9 and v from 13, and the first and third of a group
    // are taken.
    std::vector<Quad> Quads() {
        std::vector<Quad> quads;
        for (const testsupport::EngineCall& call : engine.engine.CallsNamed("DrawQuadTextured")) {
            const auto& n = call.numbers;
            quads.push_back({float(n[0]), float(n[4]), float(n[2]), float(n[6]), float(n[9]), float(n[13]),
                             float(n[11]), float(n[15])});
        }
        return quads;
    }

    std::unique_ptr<engXml> document;
    std::unique_ptr<BackgroundLayer> layer;
    // A band of {0, 0} sets no limit: strips drawn with it reach the bottom of the screen at 1080.
    const int fullBand[2] = {0, 0};
};

TEST_F(BackgroundsTest, LayerAttributesAndSkeletonSettings) {
    // Mixed case is deliberate here: TRUE must read as true and Night_Day must be found under the
    // hash of night_day. The second day element must not replace the first picture.
    BackgroundLayer& read = Layer(
        "fullscreen='TRUE' repeat='true' scale='2' offset='5,40' velocity='10,20' color='1|2|3' parallax_ratio='0.2'"
        " type='cloud' spine='Hills' spine_size='99.5,20.4'",
        "<day file='gfx/bg/hills'/><night file='gfx/bg/sky'/><day file='ignored'/>"
        "<anims><day anim='sway'/><Night_Day anim='wake'/></anims>");
    EXPECT_TRUE(read.fullscreen);
    EXPECT_TRUE(read.repeat);
    EXPECT_FLOAT_EQ(read.scale, 2.0f);
    EXPECT_EQ(read.offset, vec2<float>(5.0f, 40.0f));
    EXPECT_EQ(read.velocity, vec2<float>(10.0f, 20.0f));
    // A single number in the attribute fills both axes.
    EXPECT_EQ(read.parallaxRatio, vec2<float>(0.2f, 0.2f));
    EXPECT_EQ(read.color.r, 1);
    // The colour text has three parts, so alpha takes its default of 255.
    EXPECT_EQ(read.color.a, 255);
    EXPECT_EQ(read.cloud, 1);
    ASSERT_TRUE(read.pictures[0]);
    EXPECT_EQ(testsupport::Narrow(read.pictures[0]->GetFileName()), "gfx/bg/hills");
    // Slot 1 has no element in the XML and stays empty, while the night picture lands in slot 2.
    EXPECT_FALSE(read.pictures[1]);
    EXPECT_TRUE(read.pictures[2]);
    EXPECT_EQ(read.skeletonName, "Hills");
    // Sizes are rounded to the nearest integer: 99.5 becomes 100 and 20.4 becomes 20.
    EXPECT_EQ(read.skeletonWidth, 100);
    EXPECT_EQ(read.skeletonHeight, 20);
    EXPECT_EQ(read.animations.Get(HashStringBase<32>("night_day")), "wake");
    EXPECT_EQ(read.animations.Get(HashStringBase<32>("day")), "sway");

    // Sizes beyond the int range are held at its limit instead of wrapping.
    BackgroundLayer& huge = Layer("spine='hills' spine_size='1e30,-1e30'");
    EXPECT_EQ(huge.skeletonWidth, INT32_MAX);
    EXPECT_EQ(huge.skeletonHeight, INT32_MIN);

    // The layer type is matched with its case, so Cloud with a capital does not make a cloud
    // layer, unlike the boolean TRUE above. It also shows the default parallax ratio of 0.1.
    BackgroundLayer& plain = Layer("type='Cloud'", "<anims><day anim='x'/></anims>");
    EXPECT_EQ(plain.parallaxRatio, vec2<float>(0.1f, 0.1f));
    EXPECT_EQ(plain.cloud, 0);
    EXPECT_FALSE(plain.pictures[0]);
    EXPECT_TRUE(plain.animations.values.empty());  // read only with a skeleton
}

// A planet is found by name without regard to case. Its use attribute names the folder of layers,
// green for usual_medium; without one, as for desert, the planet's own name is the folder.
TEST_F(BackgroundsTest, LoadFindsTheFolderOfThePlanet) {
    PutFile("data/creatures.xml", "<creatures/>");
    PutFile("data/templates.xml",
            "<templates><planets><planet id='0' name='usual_medium' use='green'/><planet id='1' name='desert'/>"
            "</planets><backgrounds><green><layers><layer repeat='true'/><layer fullscreen='true'/><other/></layers>"
            "</green><desert><layers><layer/></layers></desert></backgrounds></templates>");
    Backgrounds* backgrounds = new Backgrounds();
    // The constructor alone makes the object the current instance; no further call registers it.
    EXPECT_EQ(Backgrounds::PeekInstance(), backgrounds);
    backgrounds->Load("USUAL_MEDIUM");
    // The element named other is passed over, which leaves two layers.
    ASSERT_EQ(backgrounds->layers.size(), 2u);
    EXPECT_TRUE(backgrounds->layers[0]->repeat);
    backgrounds->Load("desert");
    EXPECT_EQ(backgrounds->layers.size(), 1u);
    // A name that matches no planet still drops the layers of the previous load.
    backgrounds->Load("mars");
    EXPECT_TRUE(backgrounds->layers.empty());
}

TEST_F(BackgroundsTest, ARepeatingStripStartsWithAPartialTile) {
    BackgroundLayer& strip = Layer("repeat='true'");
    // The default ratio 0.1 turns the view of 1000 into a phase of 100. The last 100 columns of a
    // tile therefore fill x 0 to 100, starting at u = 412/512, and whole tiles follow from x =
    // 100.
    strip.Draw(vec2<float>(1000.0f, 0.0f), BackgroundLayer::PHASE_DAY, 200, fullBand);
    // Half a texel, by which u is drawn in at both ends of a tile.
    const float e = 0.5f / 512.0f;
    // The strip stands on the bottom edge of the screen, so its top is 824.
    const float top = 1080.0f - 256.0f;
    const std::vector<Quad> expected = {
        {0, top, 100, 1080, 412.0f / 512.0f + e, 0, 1 - e, 1},
        {100, top, 612, 1080, e, 0, 1 - e, 1},
        {612, top, 1124, 1080, e, 0, 1 - e, 1},
        {1124, top, 1636, 1080, e, 0, 1 - e, 1},
        {1636, top, 1920, 1080, e, 0, 284.0f / 512.0f - e, 1},
    };
    const std::vector<Quad> quads = Quads();
    ASSERT_EQ(quads.size(), expected.size());
    for (size_t i = 0; i < quads.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(quads[i].x0, expected[i].x0);
        EXPECT_FLOAT_EQ(quads[i].x1, expected[i].x1);
        EXPECT_FLOAT_EQ(quads[i].y0, expected[i].y0);
        EXPECT_FLOAT_EQ(quads[i].y1, expected[i].y1);
        EXPECT_FLOAT_EQ(quads[i].u0, expected[i].u0);
        EXPECT_FLOAT_EQ(quads[i].u1, expected[i].u1);
        EXPECT_FLOAT_EQ(quads[i].v1, expected[i].v1);
    }
    // The alpha passed to Draw arrives as the fourth colour component.
    EXPECT_EQ(engine.engine.colour[3], 200);
}

TEST_F(BackgroundsTest, StripsBelowTheScreenOrPastTheBandAreCutOrSkipped) {
    // A negative view of -1000 gives a phase of -100, moved to 412.
    Layer("repeat='true'").Draw(vec2<float>(-1000.0f, 0.0f), 0, 255, fullBand);
    std::vector<Quad> quads = Quads();
    ASSERT_FALSE(quads.empty());
    EXPECT_FLOAT_EQ(quads[0].x1, 412.0f);
    // A partial tile 412 wide leaves out the first 100 of its 512 columns, hence u starts at
    // 100/512 plus the half texel.
    EXPECT_FLOAT_EQ(quads[0].u0, 100.0f / 512.0f + 0.5f / 512.0f);

    // Lifted to a top of 500, a band ending at 600 keeps 100 of 256 rows.
    engine.engine.ClearCalls();
    const int band[2] = {0, 600};
    // The offset raises the strip: 1080 - 256 - 324 = 500.
    Layer("repeat='true' offset='0,324'").Draw(vec2<float>(0.0f, 0.0f), 0, 255, band);
    quads = Quads();
    // Four tiles of 512 make 2048, the first multiple to cover 1920.
    ASSERT_EQ(quads.size(), 4u);  // no partial tile at phase 0
    EXPECT_FLOAT_EQ(quads[0].y0, 500.0f);
    EXPECT_FLOAT_EQ(quads[0].y1, 600.0f);
    EXPECT_FLOAT_EQ(quads[0].v1, 100.0f / 256.0f);

    // Pushed below the screen by the view, or drawn at alpha 0: nothing.
    engine.engine.ClearCalls();
    // With a ratio of 1 the view moves the top from 824 to 824 + 900 = 1724, past the screen
    // height of 1080.
    Layer("repeat='true' parallax_ratio='1'").Draw(vec2<float>(0.0f, 900.0f), 0, 255, fullBand);
    Layer("repeat='true'").Draw(vec2<float>(0.0f, 0.0f), 0, 0, fullBand);
    // The default children hold just a day picture, so the night phase has nothing to draw.
    Layer("repeat='true'").Draw(vec2<float>(0.0f, 0.0f), BackgroundLayer::PHASE_NIGHT, 255, fullBand);
    EXPECT_TRUE(Quads().empty());
}

// Fullscreen wins over repeat: one quad spans the width, and neither the view nor a tile phase
// shifts it. The texture is stretched over the whole screen and the band cuts a slice from it, so
// v runs from 108/1080 = 0.1 to 540/1080 = 0.5.
TEST_F(BackgroundsTest, AFullScreenLayerCoversTheBand) {
    const int band[2] = {108, 540};
    Layer("fullscreen='true' repeat='true'").Draw(vec2<float>(50.0f, 50.0f), 0, 255, band);
    const std::vector<Quad> quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ(quads[0].x0, 0.0f);
    EXPECT_FLOAT_EQ(quads[0].x1, 1920.0f);
    EXPECT_FLOAT_EQ(quads[0].y0, 108.0f);
    EXPECT_FLOAT_EQ(quads[0].y1, 540.0f);
    EXPECT_FLOAT_EQ(quads[0].v0, 0.1f);
    EXPECT_FLOAT_EQ(quads[0].v1, 0.5f);
}

TEST_F(BackgroundsTest, CloudsAreMadeFromTheSeededGeneratorAndWrapAround) {
    Backgrounds& backgrounds = *new Backgrounds();
    document = std::make_unique<engXml>();
    // For a cloud layer the velocity is a range of speeds, from 10 to 20, and not an x and y pair.
    ASSERT_TRUE(document->Parse("<layers><layer type='cloud' velocity='10,20'><day file='gfx/bg/cloud'/></layer></layers>"));
    backgrounds.LoadLayers(document->root);
    BackgroundLayer& clouds = *backgrounds.layers[0];
    const vec2<float> view(70.0f, 14.0f);

    // Copies the generator so the test can predict the clouds. The draws below advance the global
    // one, and the second swap puts the untouched state back, so Draw gets the same numbers again.
    // Without that swap the layer would make different clouds.
    MT19937 expected = GlobalRandom;
    std::swap(expected, GlobalRandom);
    const int count = 1 + RandomRange(0, 1);
    std::vector<BackgroundCloud> made;
    for (int i = 0; i < count; ++i) {
        // The order of draws, speed, then x, then y, has to match the layer's, because each call
        // advances the generator. The speed is negated so that clouds move left.
        const float speed = -static_cast<float>(RandomRange(10, 20));
        const float x = static_cast<float>(RandomRange(-512, 1920));
        // Clouds start in the top third of the screen: y runs from -256, just hidden, to 360 - 256
        // = 104, where the bottom edge reaches 360.
        const float y = static_cast<float>(RandomRange(-256, 1080 / 3 - 256));
        // The stored position leaves out the view's share, which for clouds is a seventh: 70 / 7 =
        // 10 and 14 / 7 = 2. The default ratio of 0.1 would give 7 and 1.4.
        made.push_back({x - 10.0f, y - 2.0f, speed});
    }
    std::swap(expected, GlobalRandom);

    clouds.Draw(view, 0, 128, fullBand);
    ASSERT_EQ(clouds.clouds.size(), made.size());
    for (size_t i = 0; i < made.size(); ++i) {
        EXPECT_FLOAT_EQ(clouds.clouds[i].x, made[i].x);
        EXPECT_FLOAT_EQ(clouds.clouds[i].y, made[i].y);
        EXPECT_FLOAT_EQ(clouds.clouds[i].speed, made[i].speed);
        EXPECT_LE(made[i].speed, -10.0f);
        EXPECT_GE(made[i].speed, -20.0f);
    }
    EXPECT_EQ(engine.engine.colour[3], 128);

    // The update moves them left; past the left edge one comes back right.
    backgrounds.Update(2.0f);
    EXPECT_FLOAT_EQ(clouds.clouds[0].x, made[0].x + 2.0f * made[0].speed);
    // Wrapping happens in Draw and is judged on screen: -600 + 10 = -590 lies left of -512, a full
    // cloud width. The cloud is put at screen x 1920, which is stored as 1910.
    clouds.clouds[0].x = -600.0f;
    clouds.Draw(view, 0, 128, fullBand);
    EXPECT_FLOAT_EQ(clouds.clouds[0].x, 1920.0f - 10.0f);
    // The same the other way: 1950 + 10 = 1960 is past the right edge, so the cloud reappears at
    // screen x -512, stored as -522.
    clouds.clouds[0].x = 1950.0f;
    clouds.Draw(view, 0, 128, fullBand);
    EXPECT_FLOAT_EQ(clouds.clouds[0].x, -512.0f - 10.0f);
}

}  // namespace

namespace {

// Records where it is drawn instead of drawing.
class TileProbe : public SpineAnimationEntity {
public:
    TileProbe() : SpineAnimationEntity(nullptr) {}
    void Draw(const vec2<float>& pos, bool, float) override { drawn.push_back(pos); }
    std::vector<vec2<float>> drawn;
};

TEST_F(BackgroundsTest, SkeletalSceneryIsDrawnTileByTileWithOnePixelOverlap) {
    Backgrounds& backgrounds = *new Backgrounds();
    document = std::make_unique<engXml>();
    // One layer for each outcome: trees is tiled, thin and none have widths whose step of width
    // minus one is 0 or -1, and still lacks repeat.
    ASSERT_TRUE(document->Parse("<layers><layer repeat='true' spine='trees' spine_size='100,50'/>"
                                "<layer repeat='true' spine='thin' spine_size='1,50'/>"
                                "<layer repeat='true' spine='none' spine_size='0,0'/>"
                                "<layer spine='still' spine_size='100,50'/></layers>"));
    backgrounds.LoadLayers(document->root);
    std::vector<Ref<TileProbe>> probes;
    for (BackgroundLayer* layer : backgrounds.layers) {
        probes.push_back(new TileProbe());
        // Replaces the layer's skeleton with a probe. The test keeps its own reference in probes
        // so that it can read the recorded positions afterwards.
        layer->skeleton = probes.back().Get();
    }
    const struct {
        float view;
        size_t count;
        float first, second, last;
    } cases[] = {
        {1000.0f, 20, 49.0f, 148.0f, 1930.0f},  // phase 0: no partial tile
        {1050.0f, 21, -45.0f, 54.0f, 1935.0f},  // phase 5: a partial tile first
        {-1050.0f, 20, 45.0f, 144.0f, 1926.0f},  // phase -5 moved to 95
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view);
        // The same probe serves the three cases, so positions from the previous one must go first.
        probes[0]->drawn.clear();
        backgrounds.DrawSpine(vec2<float>(c.view, 0.0f));
        const auto& drawn = probes[0]->drawn;
        ASSERT_EQ(drawn.size(), c.count);
        EXPECT_FLOAT_EQ(drawn[0].x, c.first);
        EXPECT_FLOAT_EQ(drawn[1].x, c.second);
        EXPECT_FLOAT_EQ(drawn.back().x, c.last);
        EXPECT_FLOAT_EQ(drawn[0].y, 1080.0f);
    }
    // Tiles narrower than 2 pixels would never advance; layers that do not
    // repeat are not skeletal scenery.
    for (size_t i = 1; i < probes.size(); ++i) EXPECT_TRUE(probes[i]->drawn.empty()) << i;
}

TEST_F(BackgroundsTest, APhaseSetsTheLayersAnimationPartWayIn) {
    // Sway lasts 4 seconds and wake 2; these lengths decide the track times expected below.
    engine.engine.PutFile(L"anim/gate/gate.json", R"({ "bones": [ { "name": "root" } ], "animations": {
        "sway": { "bones": { "root": { "rotate": [ { "time": 0, "angle": 0 }, { "time": 4, "angle": 10 } ] } } },
        "wake": { "bones": { "root": { "rotate": [ { "time": 0, "angle": 0 }, { "time": 2, "angle": 10 } ] } } } } })");
    spinetest::PutRegistry(engine.engine, "<gate path='anim/gate/' json='gate.json'/>");
    Backgrounds& backgrounds = *new Backgrounds();
    document = std::make_unique<engXml>();
    ASSERT_TRUE(document->Parse("<layers><layer repeat='true' spine='GATE' spine_size='64,64'>"
                                "<anims><day anim='sway'/><night_day anim='wake'/></anims></layer>"
                                "<layer repeat='true' spine='unknown'/><layer/></layers>"));
    backgrounds.LoadLayers(document->root);
    // The last argument is a fraction of the animation's length: 0.25 of sway's 4 seconds puts the
    // track at 1 second.
    backgrounds.SetPhase("day", true, 0.25f);
    SpineAnimationEntity* entity = backgrounds.layers[0]->skeleton.Get();
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->GetCurrentAnimationName(), "sway");
    EXPECT_TRUE(entity->IsLooping());
    EXPECT_FLOAT_EQ(entity->GetTrack()->time, 1.0f);
    // A skeleton name that the registry does not hold leaves the layer without an entity, and
    // SetPhase passes over it.
    EXPECT_FALSE(backgrounds.layers[1]->skeleton);
    backgrounds.SetPhase("night_day", false, 0.0f);
    // A phase change reuses the entity and just switches its animation, so pointers to it stay
    // valid.
    EXPECT_EQ(backgrounds.layers[0]->skeleton.Get(), entity);
    EXPECT_EQ(entity->GetCurrentAnimationName(), "wake");
    EXPECT_FLOAT_EQ(entity->GetTrack()->time, 0.0f);
    backgrounds.Update(0.5f);
    EXPECT_FLOAT_EQ(entity->GetTrack()->time, 0.5f);
}

}  // namespace
