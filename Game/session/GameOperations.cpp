// Small operations of the Game that other parts of the session call.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "Platform.h"
#include "data/BlockType.h"
#include "data/Item.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "dwarves/Worker.h"
#include "framework/core/Random.h"
#include "framework/ui/DialogManager.h"
#include "objects/LevelPortal.h"
#include "objects/MFireball.h"
#include "objects/MIceArrow.h"
#include "objects/ParcelEntity.h"
#include "session/EventsManager.h"
#include "session/Game.h"
#include "session/ProfileAccess.h"
#include "ui/FastPanelDialog.h"
#include "world/World.h"

namespace {

// Returns a pointer into the vector, so it is good only until the vector next grows; the callers
// use it at once. A resource without an entry gives null, which callers read as a count of zero or
// as a cue to add one.
std::pair<int32_t, int32_t>* FindCount(std::vector<std::pair<int32_t, int32_t>>& counts, int resource) {
    for (auto& pair : counts)
        if (pair.first == resource) return &pair;
    return nullptr;
}

// Divides a point in world units by the block size to get the cell that receives the spell. The
// result is false without a world, or when the created entity is not a Spell.
template <class Spell>
bool CastAt(World* world, const vec2<float>& point, const Item* type) {
    if (!world) return false;
    const float block = static_cast<float>(world->blockSize);
    // Rounding must go down, not toward zero: with a block of 32, x = -5 gives cell -1, while a
    // plain cast would give cell 0 inside the grid.
    const vec2<int> cell(static_cast<int>(std::floor(point.x / block)), static_cast<int>(std::floor(point.y / block)));
    auto* spell = dynamic_cast<Spell*>(world->CreateEntity(type, cell));
    if (!spell) return false;
    spell->power = 1.0f;
    spell->LaunchFromScreen();
    return true;
}

}  // namespace

void Game::OnChar(int character) { DialogManager::Instance()->OnChar(character); }

void Game::AddPurchaseCount(int resource, int count) {
    // The range test guards the index into the resource table below, so a negative or too large id
    // is ignored.
    if (!world || resource < 0 || resource >= static_cast<int>(world->resources.size())) return;
    if (!world->resources[static_cast<size_t>(resource)].properties.bits.Has(PROPERTY_SAVE_PROFILE)) return;
    if (auto* pair = FindCount(collectedCounts, resource))
        pair->second += count;
    else
        collectedCounts.emplace_back(resource, count);
}

// Picks a resource still below its limit, then looks for a place near the tracked cell and above
// the ground. A failure on the way returns before the event and the count, so a parcel that did
// not appear is not counted.
void Game::DropPackage() {
    if (!world || !g_ProfileAccess.packageTable) return;
    std::vector<std::pair<int32_t, int32_t>> table;
    g_ProfileAccess.packageTable(table);
    std::vector<int32_t> open;
    for (const auto& [resource, limit] : table) {
        const auto* pair = FindCount(collectedCounts, resource);
        // A resource with no entry yet counts as 0. With limit 3, a count of 2 is still open and a
        // count of 3 is not.
        if ((pair ? pair->second : 0) < limit) open.push_back(resource);
    }
    // An empty list would make the modulo below divide by zero.
    if (open.empty()) return;
    const int32_t resource = open[static_cast<size_t>(Platform::rand_int()) % open.size()];
    // A remainder of 0 to 5 plus 5 puts the parcel 5 to 10 columns away; the side below turns 0
    // into -1 and 1 into 1.
    const int reach = Platform::rand_int() % 6 + 5;
    const int side = RandomRange(0, 1) * 2 - 1;
    // A home near the border would put the column off the grid, where the
    // walk below reads another row: the other side is taken, or no parcel.
    int column = world->trackedCell.x + reach * side;
    if (column < 0 || column >= world->width) column = world->trackedCell.x - reach * side;
    if (column < 0 || column >= world->width) return;
    int row = 0;
    while (row < world->height && !world->IsCellCovered(world->CellIndex(column, row))) ++row;
    // The walk stops at the first covered cell from the top, or at the grid height if there is
    // none. The parcel starts 2 to 4 rows above it: ground at row 10 gives row 6 to 8, and ground
    // at row 1 is clamped to 0.
    row = std::max(0, row - Platform::rand_int() % 3 - 2);
    const Item* type = world->FindItemWithProperty(PROPERTY_PARCEL);
    ItemEntity* object = world->CreateEntity(type, vec2<int>(column, row));
    if (!object) return;
    auto* parcel = dynamic_cast<ParcelEntity*>(object);
    if (!parcel) {
        // The entity already exists in the world here, so one of the wrong class is marked as
        // removed instead of just being dropped.
        object->removed = 1;
        return;
    }
    parcel->content = resource;
    EventsManager::Instance()->AddEvent(new PackageEvent(parcel));
    if (auto* pair = FindCount(collectedCounts, resource)) ++pair->second;
}

// Keeps a sliding window: once it exceeds VELOCITY_SAMPLES, the oldest sample at the front goes,
// so the average follows the latest movement.
void Game::AddVelocitySample(float x, float y) {
    velocitySamples.emplace_back(x, y);
    if (velocitySamples.size() > VELOCITY_SAMPLES) velocitySamples.erase(velocitySamples.begin());
}

// Plain mean per axis, used as the fling speed: (100, 0) and (300, 60) give (200, 30). No samples
// give zero instead of a division by zero.
vec2<float> Game::AverageVelocity() const {
    if (velocitySamples.empty()) return vec2<float>(0.0f, 0.0f);
    vec2<float> sum(0.0f, 0.0f);
    for (const vec2<float>& sample : velocitySamples) {
        sum.x += sample.x;
        sum.y += sample.y;
    }
    const float n = static_cast<float>(velocitySamples.size());
    return vec2<float>(sum.x / n, sum.y / n);
}

// Removes from the back, so the dialog at the front stays. The loop relies on Remove shrinking the
// list at once.
void Game::CloseDialogsButFirst() {
    DialogManager* manager = DialogManager::PeekInstance();
    if (!manager) return;
    while (manager->dialogs.size() > 1) manager->Remove(manager->dialogs.back());
}

// Toggles the dig order of one cell: an empty cell gets an order, a dig order is taken away, and
// an order of another kind is left alone.
void Game::PaintOrderAt(const vec2<int>& cell, bool draggingMark) {
    if (mode != GameMode::Play || !world || !world->IsInGrid(cell.x, cell.y)) return;
    const WorldCell* at = world->CellAt(cell.x, cell.y);
    const BlockType* front = at->fg >= 0 ? world->GetBlockTypeAt(cell.x, cell.y) : nullptr;
    const bool frontLayer = front && front->drawLayer > 1;
    // A stroke keeps to the layer it was pressed on, so one begun on a front block does not mark
    // the blocks of other layers it crosses.
    if (frontLayer != orderPressOnFront) return;
    AIManager* board = aiManager ? aiManager : AIManager::Instance();
    CharTask* order = board->FindTaskAt(cell, 4095);
    if (!order) {
        CharTask* made = at->fg >= 0 ? board->AddDigFrontOrder(cell) : board->AddDigBackOrder(cell);
        // Orders made while dragging are held until OnPointer calls ReleaseHeldOrders at the
        // button's release; a click makes them unheld.
        if (made) made->hold = draggingMark ? 1 : 0;
    } else if (order->kind & CharTask::KIND_DIG) {
        board->RemoveTasksAt(cell, 1);
    }
}

void Game::FocusLevelPortal() {
    if (!world) return;
    ItemEntity* portal = world->FindEntityWithProperty(PROPERTY_LEVEL_PORTAL);
    if (!portal) return;
    const vec2<int> cell = portal->GetCell();
    world->RevealAround(cell, 7);
    const float block = static_cast<float>(world->blockSize);
    // Puts the cell's corner in the middle of the view, rounded to a whole unit. A view 801 wide
    // gives 401; cell 10 with blocks of 32 starts at 320, so the scroll is 81.
    world->SetScroll(std::floor(world->viewSizeWorld.x * 0.5f + 0.5f) - cell.x * block,
                     std::floor(world->viewSizeWorld.y * 0.5f + 0.5f) - cell.y * block);
    if (auto* level = dynamic_cast<LevelPortal*>(portal)) level->CompleteAllParts();
}

bool Game::CastFireballAt(const vec2<float>& point, const Item* type) {
    return CastAt<MFireball>(world.Get(), point, type);
}

bool Game::CastIceArrowAt(const vec2<float>& point, const Item* type) {
    return CastAt<MIceArrow>(world.Get(), point, type);
}

// Selects the first worker that has a job and whose current order targets the object. If there is
// none, the selection stays as it was.
void Game::SelectObjectUser(ItemEntity* object) {
    if (!object || !hud || !aiManager) return;
    for (const Ref<Worker>& worker : aiManager->workers) {
        if (!worker || worker->job == AIAction::None || !worker->currentOrder ||
            worker->currentOrder->object != object)
            continue;
        hud->SetSelectedCreature(worker.Get());
        return;
    }
}
