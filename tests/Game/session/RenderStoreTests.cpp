// The render layers' entry store against the store as first written: frames
// of every kind of entry (pictures by texture and by image, corner colours,
// texture regions, emitters, drawables), rotated, mirrored, clipped, lit and
// unzoomed, on refused, disabled and hooked layers, give the engine the same
// calls, draw and destroy the drawables in the same order, and refuse the
// same layers.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>

#include "ParticleFixtures.h"
#include "RenderStoreReference.h"
#include "WorldFixtures.h"
#include "framework/media/engParticleEmitterRef.h"
#include "framework/media/engParticleManager.h"
#include "framework/media/iqMPImage.h"

namespace {

using testsupport::EngineCall;

// Notes when it draws (after how many engine calls) and when it dies.
class TracingDrawer : public Drawer {
public:
    TracingDrawer(int id_, std::vector<std::string>* trace_, const testsupport::RecordingEngine* engine_)
        : id(id_), trace(trace_), engine(engine_) {}
    ~TracingDrawer() override { trace->push_back("dies " + std::to_string(id)); }
    void Draw() override {
        trace->push_back("draws " + std::to_string(id) + " after " + std::to_string(engine->Calls().size()));
    }
    int id;
    std::vector<std::string>* trace;
    const testsupport::RecordingEngine* engine;
};

// One queueing call and what its caller then writes into the entry.
struct Op {
    int kind = 0;
    int layer = 0;
    float x = 0, y = 0, w = 0, h = 0, angle = 0;
    int texture = -1;
    int picture = -1;  // index into the test's images, -1 for none
    TBaseColor<int> color;
    TBaseColor3<int> corners[4];
    float uv[4] = {};
    bool mirror = false;
    float scale = 1.0f;
    // Written afterwards: 0 nothing, 1 a clip, 2 lit, 3 unzoomed, 4 turned
    // and mirrored, 5 lit and clipped.
    int after = 0;
    int clip[4] = {};
};

class RenderStoreTest : public worldtest::WorldTest {
protected:
    RenderStoreTest() {
        world->InitGrid(30, 30);
        for (WorldCell& cell : world->cells) cell.flags = 0;
        world->viewportSize = vec2<int>(800, 600);
        world->UpdateViewport();
        world->dayLight = 120;
        world->darkLevel = 10;
        for (int i = 0; i < 3; ++i) {
            StaticLight lamp;
            lamp.x = 3 + 7 * i;
            lamp.y = 4 + 5 * i;
            lamp.radius = 4;
            lamp.color = TBaseColor3<int>(250, 180 - 40 * i, 90 + 50 * i);
            lamp.seen = 1;
            lamp.centreX = static_cast<float>(lamp.x * 40 + 20);
            lamp.centreY = static_cast<float>(lamp.y * 40 + 20);
            world->staticLightRecords.push_back(lamp);
        }
        world->RebuildStaticLights();
        for (const char* name : {"gfx/a", "gfx/b", "gfx/c"}) {
            PutFile(std::string(name) + ".png", "png");
            images.push_back(new iqMPImage(name));
        }
        PutFile("gfx/particles/dot.png", "png");
        PutEffect("spark");
        for (int i = 0; i < 2; ++i) {
            emitters.emplace_back(engParticleManager::Instance()->CreateEmitter("spark"));
            if (!emitters.back()) continue;
            emitters.back()->Start(vec2<float>(30.0f * static_cast<float>(i), 10));
            for (int step = 0; step < 4; ++step) emitters.back()->Step();
        }
        // The hooks' first frame makes the singletons they draw from; after
        // it they draw nothing here.
        Render::Instance()->DrawLayers();
    }
    ~RenderStoreTest() override {
        Render::Instance()->Clear();
        emitters.clear();
    }

    std::vector<Op> Frame(std::mt19937& random, int count) {
        auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        auto real = [&](float lo, float hi) {
            return lo + (hi - lo) * static_cast<float>(random() % 10001) / 10000.0f;
        };
        // Hook-only, hook-then-entries, refused and plain layers alike.
        const int layers[] = {-3, -1, 0, 5, 7, 8, 9, 13, 40, 75, 76, 80, 81, 87, 88, 91, 93, 95, 120};
        std::vector<Op> ops(static_cast<size_t>(count));
        for (Op& op : ops) {
            op.kind = below(9);
            op.layer = layers[below(static_cast<int>(std::size(layers)))];
            op.x = real(-60, 900);
            op.y = real(-60, 700);
            op.w = real(0, 90);
            op.h = real(0, 90);
            op.angle = below(3) == 0 ? real(-360, 360) : 0.0f;
            op.texture = below(4) - 1;
            op.picture = below(4) - 1;
            // Out of range components too: packing keeps the low byte.
            op.color = TBaseColor<int>(below(300), below(256), below(256), below(3) == 0 ? 300 : below(256));
            for (TBaseColor3<int>& c : op.corners) c = TBaseColor3<int>(below(256), below(256), below(260));
            for (float& u : op.uv) u = below(4) == 0 ? 0.0f : real(0, 1);
            op.mirror = below(2) == 0;
            op.scale = below(2) == 0 ? 1.0f : real(0.2f, 3.0f);
            op.after = below(6);
            for (int& c : op.clip) c = below(5) == 0 ? 0 : below(800);
        }
        return ops;
    }

    template <typename Entry>
    void After(const Op& op, Entry* entry) {
        if (!entry) return;
        if (op.after == 1 || op.after == 5)
            for (int k = 0; k < 4; ++k) entry->clip[k] = op.clip[k];
        if (op.after == 2 || op.after == 5) entry->lit = true;
        if (op.after == 3) entry->zoomed = false;
        if (op.after == 4) {
            entry->angle = op.angle + 90.0f;
            entry->mirror = !entry->mirror;
        }
    }

    template <typename Store>
    void Queue(Store& store, const std::vector<Op>& ops, std::vector<std::string>& trace, int& drawerId) {
        for (const Op& op : ops) {
            engImage* image = op.picture >= 0 ? images[static_cast<size_t>(op.picture)].Get() : nullptr;
            const vec2<float> at(op.x, op.y), size(op.w, op.h);
            const float at2[2] = {op.x, op.y}, size2[2] = {op.w, op.h};
            switch (op.kind) {
                case 0:
                    After(op, store.AddImage(op.layer, at, size, op.texture, op.angle, op.color));
                    break;
                case 1:
                    After(op, store.AddImage(op.layer, at, op.w, op.texture, op.color));
                    break;
                case 2:
                    After(op, store.AddImage(op.layer, at, op.w, image, op.color));
                    break;
                case 3:
                    After(op, store.AddImage(op.layer, at, size, image, op.color));
                    break;
                case 4:
                    After(op, store.AddImageCornerColors(op.layer, at, op.w, image, op.corners));
                    break;
                case 5:
                    After(op, store.AddImageCornerColors(op.layer, at2, size2, op.mirror, image, op.angle, op.corners));
                    break;
                case 6:
                    After(op, store.AddImageUV(at, size, op.texture, op.color, vec2<float>(op.uv[0], op.uv[1]),
                                               vec2<float>(op.uv[2], op.uv[3])));
                    break;
                case 7: {
                    engParticleEmitterRef* emitter = emitters[static_cast<size_t>(drawerId) % emitters.size()].get();
                    auto* entry = store.AddEmitter(op.layer, at, op.w, emitter, op.color, op.mirror);
                    if (entry) entry->emitterScale = op.scale;
                    After(op, entry);
                    ++drawerId;
                    break;
                }
                default:
                    store.AddDrawCallback(op.layer, new TracingDrawer(drawerId++, &trace, &engine.engine), op.color);
                    break;
            }
        }
    }

    // The engine calls of drawing, then the drawables' deaths at the clear.
    struct Drawn {
        std::vector<EngineCall> calls;
        std::vector<std::string> trace;
        size_t problems = 0;
    };

    template <typename Store>
    Drawn Run(Store& store, const std::vector<Op>& ops, const bool disabled[Render::LAYER_COUNT]) {
        Drawn drawn;
        int drawerId = 0;
        const size_t problemsBefore = log->Problems().size();
        Queue(store, ops, drawn.trace, drawerId);
        drawn.problems = log->Problems().size() - problemsBefore;
        for (int layer = 0; layer < Render::LAYER_COUNT; ++layer) store.disabled[layer] = disabled[layer];
        engine.engine.ClearCalls();
        store.DrawLayers();
        drawn.calls = engine.engine.Calls();
        store.Clear();
        return drawn;
    }

    std::vector<Ref<iqMPImage>> images;
    std::vector<std::unique_ptr<engParticleEmitterRef>> emitters;
};

void ExpectSame(const std::vector<EngineCall>& a, const std::vector<EngineCall>& b) {
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        ASSERT_EQ(a[i].name, b[i].name) << i;
        ASSERT_EQ(a[i].numbers, b[i].numbers) << i << " " << a[i].name;
        ASSERT_EQ(a[i].texts, b[i].texts) << i << " " << a[i].name;
    }
    ASSERT_EQ(a.size(), b.size());
}

TEST_F(RenderStoreTest, FramesDrawAsTheFirstStoreDid) {
    ASSERT_EQ(emitters.size(), 2u);
    ASSERT_TRUE(emitters[0] && emitters[1]);
    Render& render = *Render::Instance();
    RenderStoreReference reference;
    std::mt19937 random(2024);
    size_t quads = 0, drawers = 0, emitterDraws = 0;
    // Fine detail lights each corner, coarser zooms a cell centre.
    for (const float zoom : {1.0f, 0.59f, 0.3f}) {
        Scale::Instance()->factors[0] = zoom;
        Scale::Instance()->index = 0;
        for (int frame = 0; frame < 3; ++frame) {
            SCOPED_TRACE(testing::Message() << "zoom " << zoom << " frame " << frame);
            const std::vector<Op> ops = Frame(random, 400);
            bool disabled[Render::LAYER_COUNT] = {};
            if (frame == 1) disabled[8] = disabled[76] = disabled[88] = true;
            // Drawing an emitter leaves it tinted: each side starts from the
            // state the other side's frame leaves.
            Run(reference, ops, disabled);
            const Drawn fast = Run(render, ops, disabled);
            const Drawn first = Run(reference, ops, disabled);
            ExpectSame(fast.calls, first.calls);
            EXPECT_EQ(fast.trace, first.trace);
            EXPECT_EQ(fast.problems, first.problems);
            for (const EngineCall& call : fast.calls) {
                quads += call.name.rfind("DrawQuad", 0) == 0 ? 1 : 0;
                // Each emitter's particles end in the plain material.
                emitterDraws += call.name == "SetMaterial" ? 1 : 0;
            }
            for (const std::string& line : fast.trace) drawers += line.rfind("draws", 0) == 0 ? 1 : 0;
        }
    }
    // The frames drew pictures, emitters and drawables, not only refusals.
    EXPECT_GT(quads, 1000u);
    EXPECT_GT(drawers, 100u);
    EXPECT_GT(emitterDraws, 100u);
}

// A Render that goes with entries still queued deletes their drawables, the
// last layer first, each layer in queue order, as the entries' own members did.
TEST_F(RenderStoreTest, DrawablesStillQueuedGoWithTheRender) {
    std::vector<std::string> trace;
    Render* render = Render::Instance();
    render->AddDrawCallback(3, new TracingDrawer(0, &trace, &engine.engine), TBaseColor<int>());
    render->AddDrawCallback(60, new TracingDrawer(1, &trace, &engine.engine), TBaseColor<int>());
    render->AddDrawCallback(3, new TracingDrawer(2, &trace, &engine.engine), TBaseColor<int>());
    Render::ClearInstance();
    EXPECT_EQ(trace, (std::vector<std::string>{"dies 1", "dies 0", "dies 2"}));
}

}  // namespace
