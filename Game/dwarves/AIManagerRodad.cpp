// Craft requests: one per item ordered in the crafting panel, turned into
// craft orders at the stations; cancelled and paid back when the last
// station of their kind is destroyed.
#include <algorithm>
#include <map>

#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "data/Recipe.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "framework/core/BaseIdentifierItem.h"
#include "world/World.h"

namespace {

// Null stands alike for no world, an unknown resource and a resource that no recipe produces, so
// callers test one pointer.
const Recipe* RecipeOf(const World* w, int product) {
    const ResourceType* type = w ? w->GetResource(product) : nullptr;
    return type ? type->producingRecipe : nullptr;
}

bool IsValidResource(const World* w, int resource) { return w && w->GetResource(resource); }

}  // namespace

// Queues one request per item, each with its own identifier. A product without a recipe, or whose
// recipe has a rodadNeed of 0, queues nothing, and so does a count of zero or less.
void AIManager::AddRodadRequests(int product, int count) {
    const World* w = world ? world : CurrentWorld;
    const Recipe* recipe = RecipeOf(w, product);
    if (!recipe || recipe->rodadNeed == 0) return;
    int ingredients = 0;
    for (const RecipeIngredient& entry : recipe->ingredients)
        if (IsValidResource(w, entry.resource)) ++ingredients;
    for (int i = 0; i < count; ++i) {
        RodadRequest request;
        request.stationProperty = recipe->rodadNeed;
        request.product = product;
        // Work time follows the number of ingredient entries with a known resource: three entries
        // give 15.0, and an ingredient listed twice counts twice.
        request.workTime = static_cast<float>(ingredients) * 5.0f;
        request.id = static_cast<int32_t>(BaseIdentifierItem::GenerateId());
        rodadRequests.push_back(request);
    }
}

void AIManager::RemoveRodadRequestAt(int index) {
    if (index < 0 || index >= static_cast<int>(rodadRequests.size())) return;
    // The last request fills the gap, so the order changes: removing index 1 from A, B, C, D
    // leaves A, D, C. A loop that removes by index must look at the same index again.
    rodadRequests[static_cast<size_t>(index)] = rodadRequests.back();
    rodadRequests.pop_back();
}

int AIManager::CountRodadRequests(int product) const {
    int count = 0;
    for (const RodadRequest& request : rodadRequests)
        if (request.product == product) ++count;
    return count;
}

void AIManager::OnBlockDestroyed(const vec2<int>& cell, int typeIndex) {
    const World* w = world ? world : CurrentWorld;
    const BlockType* type = w ? w->GetBlockType(typeIndex) : nullptr;
    if (!type || !type->properties.bits.Has(PROPERTY_DEVICE)) return;
    // Craft orders at this cell go even when other stations of the kind remain; the requests are
    // cancelled only if none does.
    RemoveTasksAt(cell, CharTaskKind::Craft);

    // Only the first queued station kind the block served is looked at.
    int station = -1;
    for (const RodadRequest& request : rodadRequests)
        if (request.stationProperty >= 0 && request.stationProperty < PROPERTY_ID_COUNT &&
            type->properties.bits.Has(request.stationProperty)) {
            station = request.stationProperty;
            break;
        }
    if (station < 0) return;

    std::vector<vec2<int>> stations;
    CellsOfObjectsWithProperty(station, stations);
    // The destroyed cell may still be listed, and would then pass for a surviving station.
    stations.erase(std::remove(stations.begin(), stations.end(), cell), stations.end());
    if (!stations.empty()) return;

    // Cancelled requests are summed per product because the refund divides by the recipe's output.
    // With an output of 2 and one unit of an ingredient, two requests refunded singly would give 1
    // / 2 = 0 each; together they give 2 / 2 = 1.
    std::map<int, int> cancelled;
    std::vector<RodadRequest> kept;
    kept.reserve(rodadRequests.size());
    for (const RodadRequest& request : rodadRequests) {
        if (request.stationProperty == station)
            ++cancelled[request.product];
        else
            kept.push_back(request);
    }
    rodadRequests.swap(kept);
    for (const auto& [product, count] : cancelled) RefundRodad(product, count);
}

void AIManager::RefundRodad(int resource, int count) {
    World* w = world ? world : CurrentWorld;
    const Recipe* recipe = RecipeOf(w, resource);
    if (!recipe) return;
    // An output below 1 counts as 1, which keeps the division at the end from dividing by zero.
    const int output = recipe->productCount < 1 ? 1 : recipe->productCount;
    // Each entry is one unit; an ingredient listed twice is needed twice.
    std::vector<std::pair<int, int>> units;
    for (const RecipeIngredient& entry : recipe->ingredients) {
        if (!IsValidResource(w, entry.resource)) continue;
        auto found = std::find_if(units.begin(), units.end(),
                                  [&](const std::pair<int, int>& u) { return u.first == entry.resource; });
        if (found == units.end())
            units.emplace_back(entry.resource, 1);
        else
            ++found->second;
    }
    // Multiplying before the integer division loses the least: 3 units for 3 cancelled items at an
    // output of 2 give 9 / 2 = 4, with the remainder dropped.
    for (const auto& [ingredient, n] : units) w->ChangeResourceAmount(ingredient, n * count / output, false);
}
