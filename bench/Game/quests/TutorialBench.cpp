// The tutorial's tick in a Game loaded onto campaign level 1 (null device,
// main.pak beside the program) with the shipped steps, no window showing and
// the storage never opened, so every frame looks at the club: once with its
// recipe lacking ingredients, once ready with "first_tool" already done (the
// step list is searched every frame). Printed beside the budget of 0.01 ms.
#include <benchmark/benchmark.h>

#include <map>

#include "data/Recipe.h"
#include "data/ResourceType.h"
#include "quests/TutorialDialog.h"
#include "quests/TutorialSteps.h"
#include "session/ShippedGame.h"
#include "world/World.h"

namespace {

void BM_UpdateTutorial(benchmark::State& state) {
    ShippedGame shipped("tolvane-tutorial-bench");
    if (!shipped.Load()) {
        state.SkipWithError("the level did not load (is main.pak beside the program?)");
        return;
    }
    Game& game = *shipped.game;
    ResourceType* club = FindResourceByName("club");
    Recipe* recipe = club ? club->producingRecipe : nullptr;
    if (!recipe) {
        state.SkipWithError("no club recipe in the shipped data");
        return;
    }
    Tutorial() = TutorialState();
    ResetTutorial();
    LoadTutorialSteps();
    game.tutorialDialog.Reset();
    Tutorial().showing = nullptr;
    game.storageOpenings = 0;
    recipe->enabled = true;
    const bool ready = state.range(0) != 0;
    std::map<int32_t, int> need;
    for (const RecipeIngredient& ingredient : recipe->ingredients) ++need[ingredient.resource];
    for (const auto& [resource, count] : need)
        game.world->ChangeResourceAmount(resource, (ready ? count : 0) - GetResourceStockCount(resource), false);
    if (ready) MarkTutorialStepDone("first_tool");
    for (auto _ : state) UpdateTutorial();
    if (game.tutorialDialog) state.SkipWithError("a step opened the window");
    state.SetLabel(ready ? "club ready, first_tool done" : "club lacking ingredients");
    state.counters["steps"] = static_cast<double>(Tutorial().steps.size());
    state.counters["budget_us"] = 10.0;
    Tutorial() = TutorialState();
}
BENCHMARK(BM_UpdateTutorial)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
