// Magic portals in the objects' scene (ObjectsScene.h: the generated 500 ×
// 500 level with 2,000 world objects and 1,000 dynamic objects), with 10
// warehouses along the floor of the view and 50 shipped "magic_portal"s in
// linked pairs, one portal of each pair within reach of a warehouse.
//
// BM_PortalCast50Portals10Warehouses: one cast beside the first warehouse,
// which scans the world's objects for the portals near every warehouse and
// takes over the links of the portals standing there (the time column,
// budget_ms 0.5); after each cast the new portal goes and the links are put
// back, outside the time. Printed beside it: a cast far from every
// warehouse, which links to the portals near home (home_cast_ms).
//
// BM_Portals50UpdateAndCountdown: one frame of the 50 portals, each updated
// and its countdown drawn with the "mainText" font into the null device
// (the time column; printed, no budget).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ObjectsScene.h"
#include "ThreadClock.h"
#include "data/PropertyKeywords.h"
#include "world/WorldCell.h"
#include "framework/core/GlobalObjects.h"
#include "framework/media/FontRegistry.h"
#include "objects/MPortal.h"

namespace {

constexpr int kPortals = 50;
constexpr int kWarehouses = 10;
constexpr double kCastBudgetMs = 0.5;

struct PortalScene {
    std::vector<ItemEntity*> warehouses;
    std::vector<Ref<MPortal>> portals;
    const Item* type = nullptr;
    std::string error;
};

// The warehouses stand on the view's floor row, 12 columns apart; each pair
// of portals has one end beside a warehouse and the other 6 columns on.
PortalScene MakePortals(World& world) {
    PortalScene scene;
    scene.type = world.FindItem(HashStringBase<32>("magic_portal"));
    const Item* store = world.FindItem(HashStringBase<32>("chest"));
    if (!scene.type || !store) {
        scene.error = "no \"magic_portal\" or \"chest\" in the shipped items";
        return scene;
    }
    const int row = world.viewportSize.y / world.blockSize - 3;
    // Open, revealed rows for the portals over a solid floor, whatever the
    // generator put there.
    int solid = -1;
    for (size_t i = 0; i < world.blockTypes.size() && solid < 0; ++i)
        if (world.blockTypes[i] && !world.blockTypes[i]->through &&
            !world.blockTypes[i]->HasPropertyOrParent(PROPERTY_DOOR))
            solid = static_cast<int>(i);
    for (int x = 0; x < 160; ++x) {
        for (const int y : {row - 4, row}) {
            WorldCell* cell = world.CellAt(x, y);
            cell->fg = -1;
            cell->flags = static_cast<uint16_t>(cell->flags & ~CELL_UNREVEALED);
            world.CellAt(x, y + 1)->fg = static_cast<int16_t>(solid);
        }
    }
    world.warehouses.clear();
    for (int i = 0; i < kWarehouses; ++i) {
        Ref<ItemEntity> warehouse(World::ConstructEntity(store));
        warehouse->SetCell(4 + 12 * i, row);
        world.objects.push_back(warehouse);
        world.warehouses.push_back(warehouse.Get());
        scene.warehouses.push_back(warehouse.Get());
    }
    world.trackedCell = vec2<int>(2, row);
    for (int i = 0; i < kPortals / 2; ++i) {
        const int column = 4 + 12 * (i % kWarehouses) + (i / kWarehouses) - 1;
        Ref<MPortal> near(dynamic_cast<MPortal*>(World::ConstructEntity(scene.type)));
        Ref<MPortal> far(dynamic_cast<MPortal*>(World::ConstructEntity(scene.type)));
        if (!near || !far) {
            scene.error = "\"magic_portal\" makes no portal";
            return scene;
        }
        near->SetCell(column, row);
        far->SetCell(column + 6, row - 4);
        MPortal::Link(near.Get(), far.Get());
        for (MPortal* end : {near.Get(), far.Get()}) {
            end->lifetime = 1.0e6f;
            world.objects.push_back(Ref<ItemEntity>(end));
            scene.portals.push_back(Ref<MPortal>(end));
        }
    }
    return scene;
}

// The links and flags of the scene's portals, to put back after a cast.
struct Snapshot {
    explicit Snapshot(const PortalScene& scene) {
        for (const Ref<MPortal>& portal : scene.portals) state.push_back({portal->links, portal->expired});
    }
    void Restore(World& world, const PortalScene& scene, size_t objects) const {
        while (world.objects.size() > objects) world.objects.erase(world.objects.end() - 1);
        for (size_t i = 0; i < scene.portals.size(); ++i) {
            MPortal& portal = *scene.portals[i];
            portal.links = state[i].links;
            portal.expired = state[i].expired;
            portal.removed = 0;
        }
    }
    struct Entry {
        std::vector<MPortal*> links;
        uint8_t expired;
    };
    std::vector<Entry> state;
};

// The objects' scene with its portals and warehouses; false (the benchmark
// skipped, the scene left) when either cannot be made.
bool MakeScene(benchlevel::GeneratedLevel& level, benchmark::State& state, PortalScene& scene) {
    const objectsscene::Scene objects = objectsscene::Make(level, state);
    if (!objects.error.empty()) {
        if (level.world) objectsscene::Leave(*level.world);
        return false;
    }
    scene = MakePortals(*level.world);
    if (scene.error.empty()) return true;
    state.SkipWithError(scene.error.c_str());
    objectsscene::Leave(*level.world);
    return false;
}

void BM_PortalCast50Portals10Warehouses(benchmark::State& state) {
    benchlevel::GeneratedLevel level;
    PortalScene scene;
    if (!MakeScene(level, state, scene)) return;
    World& world = *level.world;
    const Snapshot snapshot(scene);
    const size_t before = world.objects.size();
    const vec2<int> besideWarehouse(scene.warehouses[0]->GetCell().x + 2, scene.warehouses[0]->GetCell().y);
    const vec2<int> farFromAll(scene.warehouses.back()->GetCell().x + 30, scene.warehouses[0]->GetCell().y);

    int failed = 0;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        const bool cast = MPortal::Cast(besideWarehouse, scene.type);
        state.SetIterationTime(ThreadSeconds() - start);
        failed += cast ? 0 : 1;
        snapshot.Restore(world, scene, before);
    }
    constexpr int kHomeRounds = 200;
    double homeSeconds = 0.0;
    for (int round = 0; round < kHomeRounds; ++round) {
        const double start = ThreadSeconds();
        failed += MPortal::Cast(farFromAll, scene.type) ? 0 : 1;
        homeSeconds += ThreadSeconds() - start;
        snapshot.Restore(world, scene, before);
    }
    state.counters["budget_ms"] = kCastBudgetMs;
    state.counters["home_cast_ms"] = homeSeconds * 1000.0 / kHomeRounds;
    state.counters["portals"] = static_cast<double>(scene.portals.size());
    state.counters["warehouses"] = static_cast<double>(world.warehouses.size());
    if (failed > 0) state.SkipWithError("a cast was refused");
    world.warehouses.clear();
    objectsscene::Leave(world);
}
BENCHMARK(BM_PortalCast50Portals10Warehouses)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Portals50UpdateAndCountdown(benchmark::State& state) {
    benchlevel::GeneratedLevel level;
    level.shipped.StartScreen();
    PortalScene scene;
    if (!MakeScene(level, state, scene)) return;
    World& world = *level.world;
    FontRegistry::Instance()->Load();
    const bool font = FontRegistry::Instance()->FindFont("mainText") != nullptr;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        for (const Ref<MPortal>& portal : scene.portals) portal->Update(1.0f / 60.0f);
        for (const Ref<MPortal>& portal : scene.portals) portal->Render(world.scroll);
        state.SetIterationTime(ThreadSeconds() - start);
    }
    state.counters["portals"] = static_cast<double>(scene.portals.size());
    state.counters["font_found"] = font ? 1.0 : 0.0;
    if (!font) state.SkipWithError("no \"mainText\" font in the shipped fonts");
    world.warehouses.clear();
    FontRegistry::ClearInstance();
    objectsscene::Leave(world);
}
BENCHMARK(BM_Portals50UpdateAndCountdown)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
