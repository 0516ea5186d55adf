/*
 * Gives single placed blocks their behaviour in the world: a sign over a bed, drips, springs, rail
 * ends, web alarms and melting ice. Update runs the timers of the drips and the bed's layout,
 * while Process looks at the surrounding cells and decides what changes. A drip is a cycle over an
 * effect slot and a timer: it starts when the pause is over, and stopping it sets the next pause.
 * Changes reach the rest of the game through the current world, the water, the rail manager and
 * the effect player, and singletons that may be absent are peeked at and tested.
 */
#include "world/nature/SmallBlocks.h"

#include <deque>

#include "data/BlockType.h"
#include "data/LevelConfig.h"
#include "data/ResourceType.h"
#include "data/Scale.h"
#include "dwarves/AIManager.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/Random.h"
#include "framework/ui/engLayout.h"
#include "monsters/Spider.h"
#include "objects/RailManager.h"
#include "session/DrawFunctions.h"
#include "session/Effecter.h"
#include "session/Sprite.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace {

const BlockType* TypeOf(int index) { return CurrentWorld ? CurrentWorld->GetBlockType(index) : nullptr; }

// The instance's type is known and has lost the behaviour's property.
bool TypeLacks(int index, int property) {
    // A type that can't be resolved does not count as lacking the property, so the drip may still
    // start.
    const BlockType* type = TypeOf(index);
    return type && !type->properties.bits.Has(property);
}

bool CellCentreVisible(const vec2<int>& cell) {
    if (!CurrentWorld) return false;
    const vec2<float> centre = CurrentWorld->CellCenter(cell);
    const float point[2] = {centre.x, centre.y};
    return Frustum::Instance()->IsPointVisible(point);
}

// The slot is the handle to the running effect. It is reset to -1 even when the effect player is
// gone, so a second call does nothing.
void StopEffect(int& slot, int fadeSteps) {
    if (slot < 0) return;
    if (Effecter* effects = Effecter::PeekInstance()) effects->Stop(slot, fadeSteps, 3.0f);
    slot = -1;
}

// The pause between drips runs down only while no drip shows.
void RunDownPause(int slot, float& timer, float dt) {
    // The timer may end a little below zero, which is why the callers test for zero or less.
    if (slot < 0 && timer > 0.0f) timer -= dt;
}

// A drip effect in the cell row yOffset cells below the top of the block.
int StartDrip(const vec2<int>& cell, float yOffset) {
    // Needs a current world, which the callers check first. With a block size of 60, cell (2, 3)
    // and a yOffset of 1.5 give the pixel (150, 270), the middle of cell (2, 4).
    const float b = static_cast<float>(CurrentWorld->blockSize);
    const vec2<float> at((static_cast<float>(cell.x) + 0.5f) * b, (static_cast<float>(cell.y) + yOffset) * b);
    return Effecter::Instance()->Spawn("rain_drop", at, 1, 0, 0.0f, 9, 0.0f, 1, 1, 0.0f, 0.0f);
}

bool Unrevealed(const vec2<int>& cell) { return CurrentWorld->TestCellFlag(cell.x, cell.y, CELL_UNREVEALED); }

bool Blocked(int x, int y) { return CurrentWorld->IsBlocked(x, y, false, false, vec2<int>()); }

// A pause of 3 to 7 seconds after a drip stops.
float DripPause() { return 3.0f + 4.0f * RandomUnit(); }

}  // namespace

// Rows grow downward. With the horizon at row 100 and a line of 30, row 71 is the first below the
// line. Without a world the answer is false.
bool IsBelowTemperatureLine(const vec2<int>& cell) {
    return CurrentWorld && cell.y > CurrentWorld->horizonRow - LevelConfig::Instance()->temperatureLine;
}

// ---- Bed ---------------------------------------------------------------------

Bed::~Bed() = default;

void Bed::Update(float dt) {
    if (layout.IsValid()) layout->Update(dt);
}

// Without a manager the bed counts as unclaimed, so no sign is drawn.
void Bed::Process(float) {
    AIManager* manager = AIManager::PeekInstance();
    unclaimed = !manager || manager->IsBedFree(Cell());
}

void Bed::Draw(vec2<float> scroll, int pass) {
    if (pass != 1 || unclaimed || !CurrentWorld || !CellCentreVisible(Cell())) return;
    if (!layout.IsValid()) {
        layout = SharedRef<engLayout>(new engLayout());
        layout->Load("extra_sign");
        layout->LoadAll();
    }
    const vec2<float> centre = CurrentWorld->CellCenter(Cell());
    if (engLayoutObject* target = layout->FindObject("target"))
        target->SetPosition(vec2<float>(centre.x + scroll.x, centre.y + scroll.y));
    // Zoom, position and light may change between frames, so they are set again on each draw that
    // shows the sign.
    layout->SetScale(Scale::Instance()->GetZoom());
    const TBaseColor3<int> light = CurrentWorld->LightColorAtCell(Cell());
    const TBaseColor<int> lightColor(light.r, light.g, light.b, 255);
    // Every object under the root, breadth first: its own colour under key
    // 1 is lit, others take the light itself.
    std::deque<engLayoutObject*> queue;
    // The queue starts with the root's children, so the root itself keeps its colour.
    if (engLayoutObject* root = layout->GetRootObject())
        for (int i = 0; i < root->GetChildCount(); ++i) queue.push_back(root->GetChild(i));
    while (!queue.empty()) {
        engLayoutObject* object = queue.front();
        queue.pop_front();
        if (!object) continue;
        TBaseColor<int> own;
        if (object->GetProperties().Get(1).ToColor(own)) {
            TBaseColor<int> lit = TBaseColor<int>::Multiply(own, lightColor);
            // The multiplied alpha is dropped, so the sign stays opaque whatever its own colour
            // holds.
            lit.a = 255;
            object->SetColor(lit);
        } else {
            object->SetColor(lightColor);
        }
        for (int i = 0; i < object->GetChildCount(); ++i) queue.push_back(object->GetChild(i));
    }
    layout->Update(0.0f);
    layout->Draw();
}

// ---- DropRain ----------------------------------------------------------------

DropRain::DropRain(const vec2<int>& cell, int typeIndex_) : BlockInstance(cell, typeIndex_), timer(4.0f * RandomUnit()) {}

// The slot is the only handle kept here, so the effect has to be stopped before the block goes.
DropRain::~DropRain() { StopEffect(effectSlot, 40); }

void DropRain::Update(float dt) { RunDownPause(effectSlot, timer, dt); }

void DropRain::Process(float) {
    if (!CurrentWorld) return;
    const Water* water = Water::PeekInstance();
    // A drip starts only once the timer has run out, and the timer stands still while it shows, so
    // this branch means a drip is running.
    if (timer <= 0.0f && effectSlot >= 0) {
        const bool wet = water && (water->StateAt(vec2<int>(cellX, cellY + 1)) > 1 ||
                                   water->StateAt(vec2<int>(cellX, cellY + 2)) > 1);
        // Water or a solid block in either of the two cells below ends the drip. The new pause is
        // above zero, so the check after this block returns.
        if (wet || Blocked(cellX, cellY + 1) || Blocked(cellX, cellY + 2)) {
            timer = DripPause();
            StopEffect(effectSlot, 30);
        }
    }
    if (effectSlot >= 0 || timer > 0.0f) return;
    // The timer stays run out here, so a hidden cell is tried again on the next call and drips
    // once it is revealed.
    if (Unrevealed(Cell()) || TypeLacks(typeIndex, PROPERTY_DROP_RAIN)) return;
    // The drops hang in the middle of the cell below.
    effectSlot = StartDrip(Cell(), 1.5f);
}

// ---- SpawnWater --------------------------------------------------------------

SpawnWater::SpawnWater(const vec2<int>& cell, int typeIndex_)
    : BlockInstance(cell, typeIndex_), timer(4.0f * RandomUnit()) {
    // The amount comes from the block type and loses its fraction. Without a type it stays 0 and
    // the spring drips without pouring.
    if (const BlockType* type = TypeOf(typeIndex))
        remaining = static_cast<int32_t>(type->properties.GetFloat(PROPERTY_SPAWN_WATER, 1.0f, 0.0f));
}

SpawnWater::~SpawnWater() { StopEffect(effectSlot, 40); }

void SpawnWater::Update(float dt) { RunDownPause(effectSlot, timer, dt); }

void SpawnWater::Process(float elapsed) {
    if (!CurrentWorld) return;
    Water* water = Water::PeekInstance();
    if (timer <= 0.0f && effectSlot >= 0) {
        // Unlike DropRain, the spring looks at one cell below and goes on through shallow water,
        // until the state there reaches 5.
        if ((water && water->StateAt(vec2<int>(cellX, cellY + 1)) >= 5) || Blocked(cellX, cellY + 1)) {
            timer = DripPause();
            StopEffect(effectSlot, 30);
            return;
        }
        springTimer -= elapsed;
        // springTimer starts at -1, so the first call with a running drip pours at once if any
        // count is left.
        if (springTimer <= 0.0f && remaining > 0 && water) {
            const BlockType* type = TypeOf(typeIndex);
            springTimer = type ? type->properties.GetFloat(PROPERTY_TIME, 1.0f, 30.0f) : 30.0f;
            // Five units for each row beneath the cell directly below. With a height of 100 and
            // cellY 40 this is 58 * 5 = 290.
            const int below = (CurrentWorld->height - cellY - 2) * 5;
            water->AddPending(vec2<int>(cellX, water->RunTop(cellX, below) + 1));
            --remaining;
        }
    }
    if (effectSlot >= 0 || timer > 0.0f) return;
    if (Unrevealed(Cell()) || TypeLacks(typeIndex, PROPERTY_SPAWN_WATER)) return;
    effectSlot = StartDrip(Cell(), 0.5f);
}

// Hands the count that is left to the water's own list of sources, as this instance no longer
// pours once it is gone.
bool SpawnWater::OnBreak(const vec2<int>&) {
    if (Water* water = Water::PeekInstance()) water->sources.push_back(WaterSource{cellX, cellY, remaining});
    return true;
}

bool SpawnWater::IsAtCell(const vec2<int>& cell, int) { return ClaimsOwnCell(*this, cell); }

// ---- Rail --------------------------------------------------------------------

Rail::Rail(const vec2<int>& cell, int typeIndex_) : BlockInstance(cell, typeIndex_) {
    RailManager::Instance()->AddRail(Cell());
}

Rail::~Rail() {
    // Peeks so that destroying a rail late does not create the manager anew.
    if (RailManager* rails = RailManager::PeekInstance()) rails->RemoveRail(Cell());
}

// The old cell is taken out before the new one is added, so the rail is never registered at both
// places.
void Rail::OnMove(const vec2<int>& from, const vec2<int>& to) {
    RailManager* rails = RailManager::Instance();
    rails->RemoveRail(from);
    cellX = to.x;
    cellY = to.y;
    rails->AddRail(to);
}

void Rail::Draw(vec2<float> scroll, int pass) {
    if (pass != 1 || !CurrentWorld || !CellCentreVisible(Cell())) return;
    const BlockType* type = TypeOf(typeIndex);
    const ResourceType* resource = type ? type->primaryResource : nullptr;
    if (!resource || resource->images.size() < 2 || !resource->images[1]) return;
    const Rails* segment = RailManager::Instance()->FindRail(Cell());
    // A segment of a single cell has no two ends and gets no stops.
    if (!segment || segment->first == segment->last) return;
    if (cellX != segment->first && cellX != segment->last) return;
    const int texture = resource->images[1]->GetImageHandle();
    if (texture < 0 || !g_Engine) return;
    const TBaseColor3<int> light = CurrentWorld->LightColorAtCell(Cell());
    g_Engine->SetColor(light.r, light.g, light.b, 255);
    const vec2<float> centre = CurrentWorld->CellCenter(Cell());
    const float b = static_cast<float>(CurrentWorld->blockSize);
    // One image serves both ends; the first argument tells them apart.
    DrawImageZoomed(cellX == segment->last, texture, centre.x + scroll.x, centre.y + scroll.y, b, b, 0.0f);
    // The engine colour outlasts this call, so white is put back for whatever is drawn next.
    g_Engine->SetColor(255, 255, 255, 255);
}

// ---- Web ---------------------------------------------------------------------

void Web::OnAttack(IEnemyBase* attacker) { Spider::AlertOwnerOfWeb(Cell(), attacker); }

// ---- IceSnow -----------------------------------------------------------------

void IceSnow::Process(float elapsed) {
    World* world = CurrentWorld;
    Water* water = Water::PeekInstance();
    if (!world || !water) return;
    // Zero skips both the dormant branch and the countdown below, so the block melts in this very
    // call.
    if (water->DepthAt(Cell(), 5) >= 5) meltTimer = 0.0f;
    if (meltTimer == -1.0f) {
        const LevelConfig* level = LevelConfig::Instance();
        if (!IsBelowTemperatureLine(Cell())) return;
        // Distance from the middle of the map, compared as squares. With a radius of 10, a cell 6
        // columns and 8 rows away gives 36 + 64 = 100 and stays frozen.
        const int dy = cellY - world->height / 2;
        const int dx = cellX - world->width / 2;
        const int r = level->biome1FrozenRadius;
        // Without a frozen circle (radius 0) nothing stays frozen.
        if (r >= 1 && dx * dx + dy * dy <= r * r) return;
        meltTimer = level->temperatureClass == 2 ? 5.0f : 10.0f;
        return;
    }
    if (meltTimer > 0.0f) {
        meltTimer -= elapsed;
        return;
    }
    finished = true;
    // Both types are read before either layer is cleared, because clearing would lose what decides
    // the water level.
    const BlockType* back = world->GetBackBlockTypeAt(cellX, cellY);
    const BlockType* front = world->GetBlockTypeAt(cellX, cellY);
    auto frozen = [](const BlockType* type) {
        return type && (type->properties.bits.Has(PROPERTY_SNOW) || type->properties.bits.Has(PROPERTY_ICE));
    };
    if (frozen(back)) {
        // Ice leaves a full cell of 5, snow a level of 1. If both layers are frozen, the front one
        // sets the level last.
        water->SetLevel(Cell(), back->properties.bits.Has(PROPERTY_ICE) ? 5 : 1);
        world->SetBackBlock(cellX, cellY, -1);
    }
    if (frozen(front)) {
        water->SetLevel(Cell(), front->properties.bits.Has(PROPERTY_ICE) ? 5 : 1);
        world->SetBlock(cellX, cellY, -1, true);
    }
    // Runs after both layers are settled, so water and cell shapes are worked out from the final
    // state.
    water->ActivateCell(Cell());
    world->UpdateCellShapes(cellX, cellY);
}
