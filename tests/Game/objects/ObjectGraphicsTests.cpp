// How a world object draws its item type through the recording engine: the
// queued image entries and drawers, the drawn quads, and when nothing is
// queued.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "WorldFixtures.h"
#include "data/Scale.h"
#include "objects/ItemEntity.h"
#include "framework/media/engParticleEmitterRef.h"
#include "framework/media/engParticleManager.h"
#include "session/Render.h"

namespace {

// A layout whose anchor object has the size, with an "area" of 20 x 10 at
// its centre.
std::string ObjectGraphicsLayout(int w, int h) {
    const std::string size = std::to_string(w) + "|" + std::to_string(h);
    return "<root size=\"" + size + "\"><obj class=\"object\" name=\"anchor\" center=\"0|0\" size=\"" + size +
           "\" var=\"anchor\"><obj class=\"object\" name=\"area\" center=\"0|0\" size=\"20|10\" var=\"area\"/>"
           "</obj></root>";
}

class ObjectGraphicsTest : public worldtest::WorldTest {
protected:
    ObjectGraphicsTest() {
        for (const char* file : {"gfx/banner", "gfx/banner2", "gfx/sign"}) PutFile(std::string(file) + ".png", "png");
        PutFile("data/items.xml",
                "<items>"
                "<item name='banner' file='gfx/banner' size='24,32' align='down' draw_to_chunks='true'>"
                "<images><image file='gfx/banner2'/></images></item>"
                "<item name='sign' file='gfx/sign' size='24,32' align='down'/>"
                "<item name='lifted' file='gfx/sign' size='24,32' offsety='-6'/>"
                "<item name='wide' layout='wide' size='32,32'/>"
                "<item name='tall' layout='tall' size='32,32'/>"
                "<item name='wide_down' layout='wide' size='32,32' align='down' offsety='-3'/>"
                "<item name='smoker' size='32,32' effect='smoke'/>"
                "</items>");
        engine.engine.PutFile(L"layouts/wide.xml", ObjectGraphicsLayout(64, 32));
        engine.engine.PutFile(L"layouts/tall.xml", ObjectGraphicsLayout(32, 64));
        world->LoadItems("data/items.xml");
        LoadFixtureBlocks();
        world->blockSize = 32;
        Map({"....", "....", "####"});
        world->viewportSize = vec2<int>(800, 600);
        world->scroll = vec2<float>();
        Render::Instance()->Clear();
    }
    ~ObjectGraphicsTest() override {
        Render::Instance()->Clear();
        world->objects.clear();
    }

    Ref<ItemEntity> Place(const char* type, int x, int y) {
        Ref<ItemEntity> object(new ItemEntity(world->FindItem(HashStringBase<32>(type))));
        object->SetCell(x, y);
        object->lightTinted = false;
        world->objects.push_back(object);
        return object;
    }
    size_t Queued() const {
        size_t n = 0;
        for (const auto& layer : Render::Instance()->layers) n += layer.size();
        return n;
    }
    // The lowest y of the last textured quad the engine drew.
    double LastQuadBottom() const {
        const std::vector<testsupport::EngineCall> quads = engine.engine.CallsNamed("DrawQuadTextured");
        EXPECT_FALSE(quads.empty());
        if (quads.empty()) return 0.0;
        const std::vector<double>& n = quads.back().numbers;
        return *std::max_element(n.begin() + 4, n.begin() + 8);
    }
};

TEST_F(ObjectGraphicsTest, ABottomAlignedImageSitsOnTheBottomOfItsCell) {
    // Placed with SetCell on 32 px cells: centre y 48, cell bottom 64.
    Ref<ItemEntity> sign = Place("sign", 1, 1);
    struct Case {
        float y;
        double bottom;
    } cases[] = {{48.0f, 64.0}, {53.0f, 69.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        sign->SetPosition(sign->position.x, c.y);
        engine.engine.ClearCalls();
        sign->Render(world->scroll);
        EXPECT_DOUBLE_EQ(LastQuadBottom(), c.bottom);
        EXPECT_EQ(sign->extent, vec2<float>(24.0f, 32.0f));
    }
    // Not bottom aligned: centred on the position plus "offsety".
    Ref<ItemEntity> lifted = Place("lifted", 2, 1);
    engine.engine.ClearCalls();
    lifted->Render(world->scroll);
    EXPECT_DOUBLE_EQ(LastQuadBottom(), 48.0 - 6.0 + 16.0);
}

TEST_F(ObjectGraphicsTest, DrawToChunksQueuesTheFirstImageOnItsLayerAndTheOthersOn87) {
    Ref<ItemEntity> banner = Place("banner", 1, 1);
    banner->drawLayer = 40;
    banner->SetPosition(banner->position.x, 53.0f);
    banner->DrawImages(world->scroll);
    Render* render = Render::Instance();
    ASSERT_EQ(render->layers[40].size(), 1u);
    ASSERT_EQ(render->layers[87].size(), 1u);
    for (const RenderEntry* entry : {&render->layers[40][0], &render->layers[87][0]}) {
        EXPECT_EQ(entry->size, vec2<float>(24.0f, 32.0f));
        EXPECT_FLOAT_EQ(entry->position.x, 48.0f - 12.0f);
        // 5 px below the cell centre: the bottom edge 5 px below the cell's.
        EXPECT_FLOAT_EQ(entry->position.y + entry->size.y, 69.0f);
        EXPECT_EQ(entry->drawable, nullptr);
    }
    // Drawing the object itself adds nothing for such a type.
    engine.engine.ClearCalls();
    banner->Render(world->scroll);
    EXPECT_EQ(engine.engine.CountOf("DrawQuadTextured"), 0u);
}

TEST_F(ObjectGraphicsTest, OtherTypesQueueOneDrawerTintedByTheLightOfTheirCell) {
    Ref<ItemEntity> sign = Place("sign", 1, 1);
    sign->lightTinted = true;
    EXPECT_TRUE(sign->QueueImages(world->scroll));
    ASSERT_EQ(Render::Instance()->layers[sign->drawLayer].size(), 1u);
    const RenderEntry& entry = Render::Instance()->layers[sign->drawLayer][0];
    EXPECT_NE(entry.drawable, nullptr);
    const TBaseColor3<int> light = world->LightColorAtCell(sign->GetCell());
    EXPECT_EQ(entry.colors[0], PackColor(TBaseColor<int>(light.r, light.g, light.b, 255)));
    // The drawer draws the object when its layer comes.
    engine.engine.ClearCalls();
    Render::Instance()->DrawLayers();
    EXPECT_EQ(engine.engine.CountOf("DrawQuadTextured"), 1u);
}

TEST_F(ObjectGraphicsTest, UnrevealedCellsHideObjectsOnlyInAPlayedLevel) {
    struct Case {
        const char* what;
        uint8_t gameMode;
        bool hide;
        bool queued;
    } cases[] = {
        {"editor", 0, true, true},
        {"played", 1, true, false},
        {"played, shown over rock", 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Render::Instance()->Clear();
        world->gameMode = c.gameMode;
        world->CellAt(1, 1)->flags = CELL_UNREVEALED;
        Ref<ItemEntity> sign = Place("sign", 1, 1);
        sign->hiddenWhenUnrevealed = c.hide;
        EXPECT_EQ(sign->QueueImages(world->scroll), c.queued);
        EXPECT_EQ(Queued(), c.queued ? 1u : 0u);
    }
}

TEST_F(ObjectGraphicsTest, ObjectsOffTheViewQueueNothingAndQueueingBuildsNoGraphics) {
    Ref<ItemEntity> sign = Place("sign", 1, 1);
    world->scroll = vec2<float>(-5000.0f, 0.0f);
    EXPECT_FALSE(sign->QueueImages(world->scroll));
    EXPECT_EQ(Queued(), 0u);
    world->scroll = vec2<float>();
    EXPECT_TRUE(sign->QueueImages(world->scroll));
    EXPECT_FALSE(sign->precached);
}

TEST_F(ObjectGraphicsTest, ALayoutDrawsAtTypeWidthOverAnchorWidthAndHitTestsOverTheLargerSide) {
    struct Case {
        const char* type;
        float drawScale;
    } cases[] = {{"wide", 0.5f}, {"tall", 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Ref<ItemEntity> object = Place(c.type, 2, 1);
        object->SetPosition(100.0f, 60.0f);
        ASSERT_TRUE(object->Precache());
        ASSERT_TRUE(object->layout.Get());
        object->Render(world->scroll);
        EXPECT_FLOAT_EQ(object->layout.Get()->GetScale().x, c.drawScale);
        // Hit-tested at 32 / 64 = 0.5 either way: the area is 10 x 5 around
        // the position, edges included.
        EXPECT_TRUE(object->HitTest(vec2<float>(100.0f, 60.0f)));
        EXPECT_TRUE(object->HitTest(vec2<float>(105.0f, 62.5f)));
        EXPECT_FALSE(object->HitTest(vec2<float>(105.5f, 60.0f)));
        EXPECT_FALSE(object->HitTest(vec2<float>(100.0f, 63.0f)));
    }
    // A layout without an "area" object cannot be hit.
    Ref<ItemEntity> bare = Place("wide", 1, 1);
    ASSERT_TRUE(bare->Precache());
    bare->areaObject = nullptr;
    EXPECT_FALSE(bare->HitTest(bare->position));
}

TEST_F(ObjectGraphicsTest, WithALayoutTheViewTestUsesHalfTheAnchorWidthOnBothAxesStrictly) {
    Ref<ItemEntity> object = Place("wide", 2, 1);
    ASSERT_TRUE(object->Precache());
    // The view is 800 x 600 at zoom 1; half of the 64 px anchor is 32.
    struct Case {
        float x, y;
        bool on;
    } cases[] = {{-31.0f, 100.0f, true}, {-32.0f, 100.0f, false}, {831.0f, 100.0f, true}, {832.0f, 100.0f, false},
                 {100.0f, -31.0f, true}, {100.0f, -32.0f, false}, {100.0f, 631.0f, true}, {100.0f, 632.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        object->SetPosition(c.x, c.y);
        EXPECT_EQ(object->IsOnScreen(), c.on);
    }
}

TEST_F(ObjectGraphicsTest, TheDrawAnchorAndLayoutPointsFollowTheHitTestScale) {
    struct Case {
        const char* type;
        vec2<float> anchor;
    } cases[] = {
        {"wide", {100.0f, 60.0f}},
        // Bottom aligned on 32 px cells at scale 32 / 64: lowered by
        // 16 - 0.5 x 32 x 0.5 = 8, after "offsety" -3.
        {"wide_down", {100.0f, 65.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Ref<ItemEntity> object = Place(c.type, 2, 1);
        object->SetPosition(100.0f, 60.0f);
        EXPECT_EQ(object->GetDrawAnchor(), c.anchor);
        // A layout point (4, 2) is (2, 1) screen pixels from the layout's
        // placement at the offset, at zoom 1.
        EXPECT_EQ(object->LayoutToScreen(vec2<float>(10.0f, 0.0f), vec2<float>(4.0f, 2.0f)),
                  vec2<float>(c.anchor.x + 10.0f + 2.0f, c.anchor.y + 1.0f));
    }
    // Without a layout there is no layout point.
    EXPECT_EQ(Place("sign", 1, 1)->LayoutToScreen(vec2<float>(), vec2<float>(4.0f, 2.0f)), vec2<float>());
}

// The x of the first live particle of the emitter; NaN when none lives.
float ObjectGraphicsFirstParticleX(const engParticleEmitterRef& emitter) {
    for (const engParticleEmitterRef::EmitterState& state : emitter.GetStates())
        if (state.first) return state.first->x;
    return std::numeric_limits<float>::quiet_NaN();
}

TEST_F(ObjectGraphicsTest, WithEffectFollowsClearTheParticlesKeepTheirWorldPlaces) {
    PutEffect("smoke");
    struct Case {
        bool follows;
        float particleShiftOnMove;
    } cases[] = {{true, 30.0f}, {false, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.follows);
        world->scroll = vec2<float>();
        Ref<ItemEntity> smoker = Place("smoker", 2, 1);
        smoker->effectFollows = c.follows;
        ASSERT_TRUE(smoker->Precache());
        ASSERT_TRUE(smoker->effect);
        for (int frame = 0; frame < 10; ++frame) {
            smoker->Update(0.05f);
            smoker->Render(world->scroll);
        }
        const float before = ObjectGraphicsFirstParticleX(*smoker->effect);
        ASSERT_FALSE(std::isnan(before));
        // The object moves 30 px: the emitter goes with it either way.
        smoker->SetPosition(smoker->position.x + 30.0f, smoker->position.y);
        smoker->Render(world->scroll);
        EXPECT_FLOAT_EQ(smoker->effect->position.x, smoker->position.x);
        EXPECT_FLOAT_EQ(ObjectGraphicsFirstParticleX(*smoker->effect), before + c.particleShiftOnMove);
        // The view scrolls 20 px: on screen every particle moves with the world.
        const float placed = ObjectGraphicsFirstParticleX(*smoker->effect);
        world->scroll.x -= 20.0f;
        smoker->Render(world->scroll);
        EXPECT_FLOAT_EQ(ObjectGraphicsFirstParticleX(*smoker->effect), placed - 20.0f);
    }
}

}  // namespace
