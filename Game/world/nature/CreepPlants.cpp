/*
 * Implements plants that occupy one cell each, report which neighbouring cells they could spread
 * to, and vanish when their back wall is gone. A plant enters the CreepPlantsManager's list of new
 * plants on construction and leaves the manager on destruction, while BlocksManager drives its
 * updates, drawing and hits. The predator kind adds a skeleton animation that switches between
 * idle and attack, and it hurts dwarves that strike it. Most methods look up CurrentWorld again
 * and do nothing without one.
 */
#include "world/nature/CreepPlants.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "data/BlockType.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "data/Scale.h"
#include "dwarves/Worker.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/Random.h"
#include "framework/core/StringHelpers.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "session/DrawFunctions.h"
#include "world/World.h"
#include "world/nature/BlocksManager.h"
#include "world/nature/CreepPlantsManager.h"
#include "world/water/Water.h"

const vec2<int> PlantNeighbourOffsets[4] = {vec2<int>(-1, 0), vec2<int>(1, 0), vec2<int>(0, -1), vec2<int>(0, 1)};

namespace {

// Empty of foreground, on a back wall, dry and not kept free by generation.
bool IsOpenGrowCell(const World& world, const vec2<int>& n) {
    // Must come first, because cells is indexed directly below. A negative fg means no foreground
    // block and a negative bg no back wall; without a Water instance the cell counts as dry.
    if (!world.IsInGrid(n.x, n.y)) return false;
    const WorldCell& c = world.cells[static_cast<size_t>(world.CellIndex(n.x, n.y))];
    if (c.fg >= 0 || c.bg < 0 || (c.flags & CELL_GEN_MARK)) return false;
    const Water* water = Water::PeekInstance();
    return !water || water->StateAt(n) == 0;
}

std::vector<std::string> Names(const BlockType* type, int property) {
    std::vector<std::string> names;
    if (type) SplitStringSkipEmpty(type->properties.FindValue(property).value.text, '|', names, 0);
    return names;
}

bool CellCentreVisible(const World& world, const vec2<int>& cell) {
    const vec2<float> centre = world.CellCenter(cell);
    const float point[2] = {centre.x, centre.y};
    return Frustum::Instance()->IsPointVisible(point);
}

}  // namespace

BasePlant::BasePlant(const vec2<int>& cell, int typeIndex_) : BlockInstance(cell, typeIndex_) {
    // The list does not keep the plant alive, so the destructor has to take it out again.
    CreepPlantsManager::Instance()->newPlants.push_back(this);
}

BasePlant::~BasePlant() {
    CreepPlantsManager* manager = CreepPlantsManager::PeekInstance();
    if (!manager) return;
    if (colony >= 0 && static_cast<size_t>(colony) < manager->colonies.size()) {
        PlantColony& own = manager->colonies[static_cast<size_t>(colony)];
        // A plant of an earlier level's manager finds no colony of its own here.
        if (std::find(own.plants.begin(), own.plants.end(), this) != own.plants.end())
            own.growTimer = Config::Instance()->pausegrownplant;
    }
    manager->RemovePlant(this);
}

void BasePlant::Process(float) {
    World* world = CurrentWorld;
    if (!world) return;
    const WorldCell* cell = world->CellAt(cellX, cellY);
    // A plant stays only while its cell is in the grid and has a back wall; otherwise the
    // foreground block is cleared too.
    if (world->IsInGrid(cellX, cellY) && cell && cell->bg >= 0) return;
    finished = true;
    world->SetBlock(cellX, cellY, -1, true);
}

void BasePlant::CollectGrowCells(std::vector<vec2<int>>& out) { out.clear(); }

void CreepPlant::CollectGrowCells(std::vector<vec2<int>>& out) {
    out.clear();
    const World* world = CurrentWorld;
    if (!world) return;
    // The last row allowed, since y grows downwards: a horizonRow of 50 and a plantHarmlessDeep of
    // 30 allow growth down to row 80.
    const int deepest = world->horizonRow + LevelConfig::Instance()->plantHarmlessDeep;
    // With trackedCell at (40, 50), the cells (39, 50) to (41, 50) are refused below, while (42,
    // 50) and (40, 51) remain possible.
    const vec2<int> home = world->trackedCell;
    for (const vec2<int>& offset : PlantNeighbourOffsets) {
        const vec2<int> n(cellX + offset.x, cellY + offset.y);
        if (n.y > deepest || !IsOpenGrowCell(*world, n)) continue;
        // The colony's doorstep stays clear.
        if (n.y == home.y && std::abs(n.x - home.x) <= 1) continue;
        out.push_back(n);
    }
}

// PROPERTY_PARAM1 lists skeleton names separated by '|', and one is picked at random. If none is
// found, entity stays null: Update then does nothing and Draw falls back to the type's still
// image.
PredatorPlant::PredatorPlant(const vec2<int>& cell, int typeIndex_) : BasePlant(cell, typeIndex_) {
    drawsItself = 1;
    const World* world = CurrentWorld;
    const BlockType* type = world ? world->GetBlockType(typeIndex) : nullptr;
    std::vector<std::string> skeletons = Names(type, PROPERTY_PARAM1);
    if (!skeletons.empty()) {
        const std::string& name = *RandomItemPlatform(skeletons);
        SpineAnimator* animator = SpineAnimator::Instance();
        if (SpineAnimation* animation = animator->FindAnimation(HashStringBase<32>(name.c_str())))
            entity = animator->CreateEntity(animation);
    }
    if (entity) {
        SetState(0);
        // Neighbouring plants move out of step.
        entity->Update(true, RandomUnit() * 3.0f);
    }
    // A random value of 0 gives 30, 0.5 gives 0 and 1 gives -30.
    angle = 30.0f - 60.0f * RandomUnit();
    flip = RandomRange(0, 1) == 1;
}

PredatorPlant::~PredatorPlant() = default;

// State 1 takes its animation from PROPERTY_PARAM3, any other state from PROPERTY_PARAM2. With no
// names listed, the state changes but the running animation stays.
void PredatorPlant::SetState(int s) {
    state = s;
    if (!entity) return;
    const World* world = CurrentWorld;
    std::vector<std::string> names = Names(world ? world->GetBlockType(typeIndex) : nullptr,
                                           s == 1 ? PROPERTY_PARAM3 : PROPERTY_PARAM2);
    if (names.empty()) return;
    entity->SetAnimationByName(PickRandomString(names)->c_str(), false);
}

void PredatorPlant::Update(float dt) {
    if (!entity) return;
    World* world = CurrentWorld;
    // Out of view or without fine detail the animation stands still, so an attack begun there ends
    // only after the plant is shown again.
    if (world && Scale::Instance()->ShowFineDetail() && CellCentreVisible(*world, Cell())) entity->Update(true, dt);
    // An attack returns to idle by itself; idle animations follow one
    // another. An entity without any track is left as it is.
    if (entity->IsFinished()) SetState(0);
}

void PredatorPlant::Draw(vec2<float> viewOffset, int pass) {
    World* world = CurrentWorld;
    if (pass != 1 || !world || !CellCentreVisible(*world, Cell())) return;
    const float b = static_cast<float>(world->blockSize);
    const float zoom = Scale::Instance()->GetZoom();
    const TBaseColor3<int> light = world->LightColorAtCell(Cell());
    g_Engine->SetColor(light.r, light.g, light.b, 255);
    if (entity && Scale::Instance()->ShowFineDetail()) {
        entity->SetScale(zoom);
        // The entity takes the zoomed cell centre: cell 10, block size 32, offset -100 and zoom 2
        // give (336 - 100) * 2 = 472. The image below is given the unzoomed corner, 320 - 100 =
        // 220.
        const vec2<float> at(((static_cast<float>(cellX) + 0.5f) * b + viewOffset.x) * zoom,
                             ((static_cast<float>(cellY) + 0.5f) * b + viewOffset.y) * zoom);
        entity->Draw(at, flip, angle);
        return;
    }
    const BlockType* type = world->GetBlockType(typeIndex);
    const WorldCell* cell = world->CellAt(cellX, cellY);
    if (!type || type->images.empty() || !cell) return;
    // The cell's variant wraps round the image list: 5 with three images picks image 2. The empty
    // list was ruled out above, so the divisor is not zero.
    iqMPImage* image = type->images[cell->variants % type->images.size()].Get();
    if (!image) return;
    DrawImage(flip, image->GetTexture(), static_cast<float>(cellX) * b + viewOffset.x,
              static_cast<float>(cellY) * b + viewOffset.y, b, b, true);
}

void PredatorPlant::OnAttack(IEnemyBase* attacker) {
    Worker* dwarf = dynamic_cast<Worker*>(attacker);
    if (!dwarf) return;
    // An attack of 2 and a plantPredatorAttack of 5 give 0.3: a dwarf with health 0.6 is hurt, one
    // with 0.45 is spared. The attack animation plays in both cases.
    const float damage = dwarf->GetAttack() * 0.03f * static_cast<float>(LevelConfig::Instance()->plantPredatorAttack);
    // The plant never brings a dwarf to 0.2 or below.
    if (dwarf->GetHealth() > damage + 0.2f) dwarf->OnDamage(nullptr, damage, 0);
    SetState(1);
}

bool PredatorPlant::IsAtCell(const vec2<int>& cell, int) { return ClaimsOwnCell(*this, cell); }

void PredatorPlant::CollectGrowCells(std::vector<vec2<int>>& out) {
    out.clear();
    const World* world = CurrentWorld;
    if (!world) return;
    for (const vec2<int>& offset : PlantNeighbourOffsets) {
        const vec2<int> n(cellX + offset.x, cellY + offset.y);
        // Unlike CreepPlant, this kind grows only below the horizon row and has no lower limit.
        if (n.y > world->horizonRow && IsOpenGrowCell(*world, n)) out.push_back(n);
    }
}

void PredatorPlant::PlaceAt(const vec2<int>& cell) {
    World* world = CurrentWorld;
    if (!world) return;
    const int type = world->FindBlockTypeIndex(HashStringBase<32>("predator"));
    world->SetBlock(cell.x, cell.y, type, true);
    // Not local, so in a network game the peer is told even if the cell already has its instance
    // by now.
    if (BlocksManager* blocks = BlocksManager::PeekInstance()) blocks->GetOrCreate(cell, type, false);
}
