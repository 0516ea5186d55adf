// The character sheet over the shipped "ui_char_info" in a Game loaded onto
// campaign level 1 (null device, main.pak beside the program), its dwarves
// listed and every tab filled with stocked items: a full Refresh, printed
// beside its budget of 0.3 ms.
#include <benchmark/benchmark.h>

#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "session/ShippedGame.h"
#include "ui/CharInvDialog.h"

namespace {

void BM_CharInvRefresh(benchmark::State& state) {
    ShippedGame shipped("tolvane-charinv-bench");
    if (!shipped.Load()) {
        state.SkipWithError("the level did not load (is main.pak beside the program?)");
        return;
    }
    Game& game = *shipped.game;
    World& world = *game.world;
    if (AIManager::Instance()->workers.Size() == 0)
        for (int i = 0; i < 5; ++i) AIManager::Instance()->CreateWorker("worker", world.trackedCell);
    int listed = 0;
    for (ResourceType& resource : world.resources)
        if (resource.application == APPLICATION_CREATURE) {
            resource.available = true;
            resource.stock = 1500 + resource.index;
            ++listed;
        }
    game.ToggleCharacterDialog();
    CharInvDialog* sheet = game.characterDialog.Get();
    if (!sheet || !sheet->GetLayout() || sheet->dwarves.empty()) {
        state.SkipWithError("the sheet did not open with its dwarves");
        return;
    }
    // The first page selected, an equipment cell filled.
    sheet->selectedResource = sheet->tabs->GetItemAt(0);
    for (auto _ : state) sheet->Refresh();
    state.counters["dwarves"] = static_cast<double>(sheet->dwarves.size());
    state.counters["items"] = listed;
    state.counters["budget_ms"] = 0.3;
    game.characterDialog.Reset();
    AIManager::Instance()->workers.clear();
}
BENCHMARK(BM_CharInvRefresh)->Unit(benchmark::kMillisecond);

}  // namespace
