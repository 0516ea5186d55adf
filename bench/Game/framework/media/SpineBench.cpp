// 100 live skeletons of 30 slots (half regions, half meshes), every bone
// turning, each updated and drawn once per frame through the recording
// engine with world lighting on. Update and draw are measured apart, as
// entities per millisecond.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "RecordingEngine.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/engLog.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "framework/media/SpineWorldView.h"

namespace {

constexpr int kSlots = 30;
constexpr int kEntities = 100;
constexpr float kFrame = 1.0f / 60.0f;

// Bones in a fan of short chains, one slot each; even slots show a region,
// odd ones an eight-vertex mesh.
std::string ThirtySlotSkeleton() {
    std::string bones = "{ \"name\": \"root\" }", slots, skin, timelines;
    for (int i = 0; i < kSlots; ++i) {
        const std::string name = "b" + std::to_string(i);
        const std::string parent = i % 3 == 0 ? "root" : "b" + std::to_string(i - 1);
        bones += ", { \"name\": \"" + name + "\", \"parent\": \"" + parent + "\", \"x\": 4, \"y\": " +
                 std::to_string(i % 3 == 0 ? i : 2) + ", \"rotation\": " + std::to_string(i * 12) + " }";
        const std::string attachment = (i % 2 ? "mesh" : "part") + std::to_string(i);
        slots += std::string(i ? ", " : "") + "{ \"name\": \"s" + std::to_string(i) + "\", \"bone\": \"" + name +
                 "\", \"attachment\": \"" + attachment + "\" }";
        std::string body;
        if (i % 2) {
            body = "{ \"type\": \"mesh\", \"uvs\": [0,0, 0.5,0, 1,0, 1,0.5, 1,1, 0.5,1, 0,1, 0,0.5], "
                   "\"vertices\": [-6,-6, 1,-7, 6,-6, 7,1, 6,6, -1,7, -6,6, -7,-1], "
                   "\"triangles\": [0,1,7, 1,2,3, 1,3,7, 3,4,5, 3,5,7, 5,6,7] }";
        } else {
            body = "{ \"width\": 12, \"height\": 8 }";
        }
        skin += std::string(i ? ", " : "") + "\"s" + std::to_string(i) + "\": { \"" + attachment + "\": " + body + " }";
        timelines += std::string(i ? ", " : "") + "\"" + name +
                     "\": { \"rotate\": [ { \"time\": 0, \"angle\": 0 }, { \"time\": 0.5, \"angle\": 30 }, "
                     "{ \"time\": 1, \"angle\": 0 } ] }";
    }
    return "{ \"bones\": [" + bones + "], \"slots\": [" + slots + "], \"skins\": { \"default\": { " + skin +
           " } }, \"animations\": { \"wave\": { \"bones\": { " + timelines + " } } } }";
}

TBaseColor3<int> Light(const vec2<float>&) { return TBaseColor3<int>(200, 190, 170); }

// The engine, the registry and the entities, made once per benchmark.
struct Crowd {
    Crowd() {
        previous = SetEngineInterface(&engine);
        engine.recording = false;
        engine.PutFile(L"anim/bench/bench.json", ThirtySlotSkeleton());
        for (int i = 0; i < kSlots; ++i)
            engine.PutFile(L"anim/bench/" + std::wstring(i % 2 ? L"mesh" : L"part") + std::to_wstring(i) + L".png",
                           "png");
        engine.PutFile(L"data/spineanimations.xml",
                       "<spine><animations><bench path='anim/bench' json='bench.json'/></animations></spine>");
        g_SpineWorldView.lightColorAt = Light;
        // A registry left by an earlier benchmark read other files.
        SpineAnimator::ClearInstance();
        SpineAnimator* animator = SpineAnimator::Instance();
        SpineAnimation* entry = animator->FindAnimation("bench");
        for (int i = 0; i < kEntities; ++i) {
            Ref<SpineAnimationEntity> entity(animator->CreateEntity(entry));
            entity->lit = true;
            entity->SetAnimationByName("wave", true);
            // Spread over the cycle, so the poses differ.
            entity->Update(true, 0.01f * static_cast<float>(i));
            entities.push_back(entity);
        }
    }
    ~Crowd() {
        entities.clear();
        SpineAnimator::ClearInstance();
        engLog::ClearInstance();
        g_SpineWorldView = SpineWorldView();
        SetEngineInterface(previous);
    }

    testsupport::RecordingEngine engine;
    IEngine* previous = nullptr;
    std::vector<Ref<SpineAnimationEntity>> entities;
};

// Entities per millisecond of the timed part of each iteration, as a plain
// number (a rate counter would print it per second).
class PerMs {
public:
    void Start() { start_ = std::chrono::steady_clock::now(); }
    void Stop() {
        elapsed_ += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
        entities_ += kEntities;
    }
    void Report(benchmark::State& state) const {
        state.counters["entities_per_ms"] = elapsed_ > 0 ? entities_ / elapsed_ : 0;
    }

private:
    std::chrono::steady_clock::time_point start_;
    double elapsed_ = 0;
    double entities_ = 0;
};

void BM_SpineUpdate100(benchmark::State& state) {
    Crowd crowd;
    PerMs rate;
    for (auto _ : state) {
        rate.Start();
        for (auto& entity : crowd.entities) entity->Update(true, kFrame);
        rate.Stop();
    }
    rate.Report(state);
}
BENCHMARK(BM_SpineUpdate100)->Unit(benchmark::kMicrosecond);

void BM_SpineDraw100(benchmark::State& state) {
    Crowd crowd;
    PerMs rate;
    for (auto _ : state) {
        state.PauseTiming();
        for (auto& entity : crowd.entities) entity->Update(true, kFrame);
        state.ResumeTiming();
        rate.Start();
        for (size_t i = 0; i < crowd.entities.size(); ++i)
            crowd.entities[i]->Draw(vec2<float>(static_cast<float>(i % 10) * 80, static_cast<float>(i / 10) * 60), i % 2,
                                    0);
        rate.Stop();
    }
    rate.Report(state);
}
BENCHMARK(BM_SpineDraw100)->Unit(benchmark::kMicrosecond);

}  // namespace
