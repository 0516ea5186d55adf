// The rail network on the objects' scene (ObjectsScene.h): the generated
// 500 × 500 level with its 2,000 world objects.
// - BM_RailRow500: a 500-cell rail row laid cell by cell (500
//   `RailManager::AddRail` calls, each rebuilding its segment) over a row
//   holding 20 trolleys and 10 switches among the scene's objects; printed:
//   the whole row (row_ms, budget 5 ms) beside the same 500 rebuilds done by
//   walking the World's whole object list (walk_ms), and the trolleys and
//   switches the row ends up listing.
// - BM_Trolleys20Frame: 20 trolleys, each on its own 40-cell segment,
//   rolling from end to end; printed: the mean frame of their updates
//   (frame_ms, budget 0.05 ms).
#include <benchmark/benchmark.h>

#include <vector>

#include "ObjectsScene.h"
#include "ThreadClock.h"
#include "data/PropertyKeywords.h"
#include "objects/RailManager.h"
#include "session/Effecter.h"

namespace {

constexpr int kRow = 100;
constexpr int kTrolleys = 20;
constexpr int kSwitches = 10;

// Places a shipped object of the type on the cell the way the factory does.
template <class T>
Ref<T> PlaceRailObject(World& world, const char* type, const vec2<int>& cell, benchmark::State& state) {
    const Item* kind = world.FindItem(HashStringBase<32>(type));
    if (!kind) {
        state.SkipWithError("no shipped trolley or trolley_switch item");
        return Ref<T>();
    }
    Ref<ItemEntity> object(world.ConstructEntity(kind));
    world.objects.push_back(object);
    object->SetCell(cell.x, cell.y);
    return Ref<T>(dynamic_cast<T*>(object.Get()));
}

// The segment's lists made by the literal walk over the World's list.
void RebuildByWalk(const World& world, Rails& segment) {
    segment.DetachAll();
    segment.trolleys.clear();
    segment.switches.clear();
    for (const Ref<ItemEntity>& object : world.objects) {
        if (!object || object->removed || object->GetCell().y != segment.row) continue;
        const int x = object->GetCell().x;
        if (x < segment.first || x > segment.last) continue;
        if (object->HasProperty(PROPERTY_TROLLEY)) {
            if (auto* trolley = dynamic_cast<TrolleyEntity*>(object.Get())) {
                segment.trolleys.push_back(trolley);
                trolley->segment = &segment;
            }
        } else if (object->HasProperty(PROPERTY_TROLLEY_SWITCH)) {
            if (auto* lever = dynamic_cast<TrolleySwitchEntity*>(object.Get())) {
                segment.switches.push_back(lever);
                lever->segment = &segment;
            }
        }
    }
}

void BM_RailRow500(benchmark::State& state) {
    benchlevel::GeneratedLevel level;
    const objectsscene::Scene scene = objectsscene::Make(level, state);
    if (!scene.error.empty()) return;
    World& world = *level.world;
    std::vector<Ref<ItemEntity>> railObjects;
    for (int i = 0; i < kTrolleys; ++i)
        railObjects.push_back(PlaceRailObject<TrolleyEntity>(world, "trolley", {5 + i * 24, kRow}, state));
    for (int i = 0; i < kSwitches; ++i)
        railObjects.push_back(
            PlaceRailObject<TrolleySwitchEntity>(world, "trolley_switch", {17 + i * 48, kRow}, state));
    for (const Ref<ItemEntity>& object : railObjects)
        if (!object) return;

    double rowSeconds = 0.0, walkSeconds = 0.0;
    int64_t rows = 0;
    size_t listed = 0, walkListed = 0;
    for (auto _ : state) {
        RailManager::ClearInstance();
        RailManager* network = new RailManager();
        const double start = ThreadSeconds();
        for (int x = 0; x < world.width; ++x) network->AddRail({x, kRow});
        const double middle = ThreadSeconds();
        const Rails* row = network->FindRail({0, kRow});
        listed = row ? row->trolleys.size() + row->switches.size() : 0;
        // The same growth, each step's lists made by walking the whole list.
        Rails walked(kRow, 0, 0);
        const double walkStart = ThreadSeconds();
        for (int x = 0; x < world.width; ++x) {
            walked.last = x;
            RebuildByWalk(world, walked);
        }
        const double end = ThreadSeconds();
        walkListed = walked.trolleys.size() + walked.switches.size();
        walked.DetachAll();
        rowSeconds += middle - start;
        walkSeconds += end - walkStart;
        ++rows;
    }
    const double rowMs = rows ? rowSeconds * 1000.0 / static_cast<double>(rows) : 0.0;
    state.counters["row_ms"] = rowMs;
    state.counters["budget_row_ms"] = 5.0;
    state.counters["walk_ms"] = rows ? walkSeconds * 1000.0 / static_cast<double>(rows) : 0.0;
    state.counters["listed"] = static_cast<double>(listed);
    state.counters["walk_listed"] = static_cast<double>(walkListed);
    if (listed != static_cast<size_t>(kTrolleys + kSwitches) || walkListed != listed)
        state.SkipWithError("the row does not list its 20 trolleys and 10 switches");
    RailManager::ClearInstance();
    objectsscene::Leave(world);
}

void BM_Trolleys20Frame(benchmark::State& state) {
    constexpr float kFrame = 1.0f / 60.0f;
    constexpr int kFrames = 600;
    constexpr int kLength = 40;
    benchlevel::GeneratedLevel level;
    const objectsscene::Scene scene = objectsscene::Make(level, state);
    if (!scene.error.empty()) return;
    World& world = *level.world;
    RailManager::ClearInstance();
    RailManager* network = new RailManager();
    std::vector<Ref<TrolleyEntity>> trolleys;
    for (int i = 0; i < kTrolleys; ++i) {
        const int row = 300 + i * 5;
        for (int x = 100; x < 100 + kLength; ++x) network->AddRail({x, row});
        trolleys.push_back(PlaceRailObject<TrolleyEntity>(world, "trolley", {100 + i, row}, state));
        if (!trolleys.back()) return;
        trolleys.back()->MoveTo({100 + kLength - 1, row}, 1.0f);
    }
    double seconds = 0.0;
    int64_t frames = 0;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        for (int frame = 0; frame < kFrames; ++frame)
            for (const Ref<TrolleyEntity>& trolley : trolleys) {
                trolley->Update(kFrame);
                // Back to the other end once it stands.
                if (trolley->state == 0 && trolley->segment) {
                    const Rails* s = trolley->segment;
                    trolley->MoveTo({trolley->GetCell().x == s->last ? s->first : s->last, s->row}, 1.0f);
                }
            }
        seconds += ThreadSeconds() - start;
        frames += kFrames;
    }
    state.counters["frame_ms"] = frames ? seconds * 1000.0 / static_cast<double>(frames) : 0.0;
    state.counters["budget_frame_ms"] = 0.05;
    trolleys.clear();
    RailManager::ClearInstance();
    Effecter::ClearInstance();
    objectsscene::Leave(world);
}

}  // namespace

BENCHMARK(BM_RailRow500)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Trolleys20Frame)->Unit(benchmark::kMillisecond)->Iterations(3);
