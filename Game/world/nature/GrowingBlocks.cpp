/*
 * Runs block instances that act on their own: seeds that turn into plants, roots that grow
 * downwards, graves that release a creature, traps that open under a dwarf, and skeletal blocks
 * that react to hits, waves and storms. Names of plants, creatures and animations come from the
 * parameters of the block type. The world cell and its instance are separate, so code that plants
 * something sets the block and also calls AddInstance. An instance that is done sets finished;
 * nothing here deletes it.
 */
#include "world/nature/GrowingBlocks.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "creatures/AI.h"
#include "creatures/Creature.h"
#include "data/BlockType.h"
#include "data/Scale.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/Random.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/ValueAnimations.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "session/DrawFunctions.h"
#include "world/World.h"
#include "world/nature/BlocksManager.h"
#include "world/nature/TornadoEntity.h"
#include "world/water/Water.h"

namespace {

const BlockType* TypeOf(int index) { return CurrentWorld ? CurrentWorld->GetBlockType(index) : nullptr; }

// False for an unknown type as well: only a known type without the property counts as lacking it,
// so the guards built on this let an instance without a type go on.
bool TypeLacks(int index, int property) {
    const BlockType* type = TypeOf(index);
    return type && !type->properties.bits.Has(property);
}

// A text of the type's parameter list; empty when absent.
std::string ParamText(int index, int property) {
    const BlockType* type = TypeOf(index);
    return type ? type->properties.FindValue(property).value.text : std::string();
}

// Without a parent the result is -1, and setting that block empties the cell.
int ParentIndex(int index) {
    const BlockType* type = TypeOf(index);
    return type && type->parent ? type->parent->index : -1;
}

bool PointVisible(const vec2<float>& point) {
    const float at[2] = {point.x, point.y};
    return Frustum::Instance()->IsPointVisible(at);
}

bool CellCentreVisible(const vec2<int>& cell) { return CurrentWorld && PointVisible(CurrentWorld->CellCenter(cell)); }

bool HasFront(const World& world, int x, int y) { return world.IsInGrid(x, y) && world.GetBlockIndexAt(x, y) >= 0; }

void AddInstance(const vec2<int>& cell, int typeIndex) {
    BlocksManager::Instance()->GetOrCreate(cell, typeIndex, false);
}

// The entity stands on the middle of the cell's bottom edge, lit as the
// cell.
void DrawSkeleton(SpineAnimationEntity* entity, const vec2<int>& cell, const vec2<float>& scroll) {
    World* world = CurrentWorld;
    if (!entity || !world || !g_Engine) return;
    const TBaseColor3<int> light = world->LightColorAtCell(cell);
    g_Engine->SetColor(light.r, light.g, light.b, 255);
    const float zoom = Scale::Instance()->GetZoom();
    const float b = static_cast<float>(world->blockSize);
    entity->SetScale(zoom);
    // Scroll is in unzoomed units and is added before the zoom. For cell (3, 4), blocks of 32, no
    // scroll and a zoom of 2, the entity stands at (224, 320).
    const vec2<float> at(((static_cast<float>(cell.x) + 0.5f) * b + scroll.x) * zoom,
                         ((static_cast<float>(cell.y) + 1.0f) * b + scroll.y) * zoom);
    entity->Draw(at, false, 0.0f);
    // The colour is engine state; left as it was, it would tint whatever is drawn next.
    g_Engine->SetColor(255, 255, 255, 255);
}

SpineAnimation* FindSkeleton(int typeIndex) {
    const std::string name = ParamText(typeIndex, PROPERTY_PARAM1);
    return name.empty() ? nullptr : SpineAnimator::Instance()->FindAnimation(HashStringBase<32>(name));
}

}  // namespace

// ---- Seeds -------------------------------------------------------------------

Seeds::Seeds(const vec2<int>& cell, int typeIndex_) : BlockInstance(cell, typeIndex_) {
    World* world = CurrentWorld;
    if (!world) return;
    const float b = static_cast<float>(world->blockSize);
    centre = vec2<float>((static_cast<float>(cellX) + 0.5f) * b, (static_cast<float>(cellY) + 0.5f) * b);
    container.SetPosition(centre);
    // With a block above, the seed waits for Process. Otherwise it sprouts on construction: its
    // own cell becomes the parent type and the plant goes above, where the next Process finds it
    // and ends the seed.
    if (HasFront(*world, cellX, cellY - 1)) return;
    world->SetBlock(cellX, cellY, ParentIndex(typeIndex), false);
    const int plant = world->FindBlockTypeIndex(HashStringBase<32>(ParamText(typeIndex, PROPERTY_SEED)));
    world->SetBlock(cellX, cellY - 1, plant, false);
    AddInstance(vec2<int>(cellX, cellY - 1), plant);
}

Seeds::~Seeds() = default;

void Seeds::Update(float dt) { container.UpdateAnimations(dt); }

void Seeds::Process(float) {
    World* world = CurrentWorld;
    Water* water = Water::PeekInstance();
    if (!world || !water) return;
    // The fade-out runs or is over.
    if (container.IsAnimating() || container.idle) return;
    if (TypeLacks(typeIndex, PROPERTY_SEED)) return;
    const vec2<int> above(cellX, cellY - 1);
    if (HasFront(*world, above.x, above.y) || world->FindEntityAtCell(above)) {
        world->SetBlock(cellX, cellY, ParentIndex(typeIndex), true);
        finished = true;
        return;
    }
    // The seed needs water standing on it.
    const int subRow = (world->height - cellY) * 5;
    // Water has five sub rows per cell, counted from the bottom of the map. With 200 rows, a seed
    // in row 150 tests sub row 250, the first one above its own 245 to 249.
    if (!water->TestSubLevel(cellX, subRow, false)) return;
    if (world->GetCellExtraBits(world->CellIndex(above.x, above.y)) & 0xE0) {
        finished = true;
        return;
    }
    // The sprouting uses up this water. That happens before the cell above is tested, so a back
    // wall there stops the plant but neither saves the water nor stops the fade.
    water->ClearSubLevel(cellX, subRow);
    water->ActivateCell(above);
    const WorldCell* upper = world->CellAt(above.x, above.y);
    if (upper && upper->fg < 0 && upper->bg < 0) {
        const int plant = world->FindBlockTypeIndex(HashStringBase<32>(ParamText(typeIndex, PROPERTY_SEED)));
        world->SetBlock(above.x, above.y, plant, true);
        AddInstance(above, plant);
    }
    world->SetBlock(cellX, cellY, ParentIndex(typeIndex), true);
    container.AddAnimation(new AniFadeOut(1.0f), 0.0f, false);
}

void Seeds::Draw(vec2<float> scroll, int pass) {
    World* world = CurrentWorld;
    if (pass != 2 || !world || !PointVisible(container.position)) return;
    if (container.IsAnimating()) {
        const BlockType* type = TypeOf(typeIndex);
        if (!type || type->images.empty() || !type->images[0] || !g_Engine) return;
        const TBaseColor3<int> light = world->LightColorAtCell(Cell());
        // The fade reaches the picture through the container's colour, which is multiplied with
        // the light of the cell.
        const TBaseColor<int> shade =
            TBaseColor<int>::Multiply(TBaseColor<int>(light.r, light.g, light.b, 255), container.color);
        iqMPImage* image = type->images[0].Get();
        const int texture = image->Load() ? image->GetTexture() : -1;
        g_Engine->SetColor(shade.r, shade.g, shade.b, shade.a);
        const float b = static_cast<float>(world->blockSize);
        DrawImageZoomed(false, texture, scroll.x + container.position.x, scroll.y + container.position.y, b, b, 0.0f);
        g_Engine->SetColor(255, 255, 255, 255);
    } else if (container.idle) {
        // The end of the fade is noticed only here, after the visibility test, so a seed out of
        // view stays unfinished until it is drawn again.
        finished = true;
    }
}

// ---- RootsGrowth -------------------------------------------------------------

void RootsGrowth::Update(float dt) {
    if (timer != -1.0f) timer -= dt;
}

// A timer of -1 means that no wait is running. The first call then starts one of 400 to 599
// seconds, unless the block below has PROPERTY_TREE_DOWN. When it runs out the timer returns to -1
// before anything else, so if the cell below is filled the next call starts a new wait.
void RootsGrowth::Process(float) {
    World* world = CurrentWorld;
    if (!world) return;
    if (timer == -1.0f) {
        const BlockType* below = world->GetBlockTypeAt(cellX, cellY + 1);
        if (below && below->properties.bits.Has(PROPERTY_TREE_DOWN)) return;
        timer = static_cast<float>(RandomRange(0, 199) + 400);
        return;
    }
    if (timer > 0.0f) return;
    timer = -1.0f;
    if (HasFront(*world, cellX, cellY + 1)) return;
    std::vector<int> roots;
    for (const char* name : {"down_roots1", "down_roots2", "down_roots3"})
        roots.push_back(world->FindBlockTypeIndex(HashStringBase<32>(name)));
    const int chosen = roots[static_cast<size_t>(RandomRange(0, static_cast<int>(roots.size()) - 1))];
    AddInstance(vec2<int>(cellX, cellY + 1), chosen);
    world->PlaceBlock(cellX, cellY + 1, chosen, true);
}

// ---- Grave -------------------------------------------------------------------

bool Grave::OnBreak(const vec2<int>&) {
    World* world = CurrentWorld;
    if (!world) return true;
    // The parameter may list several kinds separated by bars, of which one is drawn at random; an
    // empty list keeps the skeleton.
    std::string kind = "skeleton";
    std::vector<std::string> kinds;
    SplitString(ParamText(typeIndex, PROPERTY_SPAWN), '|', kinds, 0, false);
    if (!kinds.empty()) kind = *RandomItemString(kinds);
    const vec2<int> cell = Cell();
    Creature* creature = MonstersManager::Instance()->CreateCreature(HashStringBase<32>(kind), &cell, 0);
    if (!creature) return true;
    // Lasts a little longer than the 0.6 seconds of fading in and rising below.
    creature->StartTimedAction(0.7f, 0, 0, false);
    creature->collides = 0;
    creature->collideProperty = 16;
    // It rises out of the grave while fading in.
    const float b = static_cast<float>(world->blockSize);
    const float x = (static_cast<float>(cellX) + 0.5f) * b;
    const float bottom = (static_cast<float>(cellY) + 1.0f) * b;
    creature->AddAnimation(new AniFadeIn(0.6f), 0.0f, false);
    // In cell (3, 4) with blocks of 32, a creature 40 high moves from (112, 160) to (112, 120),
    // from the bottom edge up by its own height.
    creature->AddAnimation(new AniMove(0.6f, vec2<float>(x, bottom),
                                       vec2<float>(x, bottom - static_cast<float>(creature->GetSize().y))),
                           0.0f, false);
    return true;
}

bool Grave::IsAtCell(const vec2<int>& cell, int) { return ClaimsOwnCell(*this, cell); }

// ---- PyramidTrap -------------------------------------------------------------

PyramidTrap::PyramidTrap(const vec2<int>& cell, int typeIndex_) : BlockInstance(cell, typeIndex_) {
    if (SpineAnimation* skeleton = FindSkeleton(typeIndex)) entity = new SpineAnimationEntity(skeleton);
}

PyramidTrap::~PyramidTrap() = default;

void PyramidTrap::Update(float dt) {
    World* world = CurrentWorld;
    if (finished || !world || TypeLacks(typeIndex, PROPERTY_PYRAMID_TRAP)) return;
    // drawsItself doubles as the mark of an opened trap: it is set together with the animation
    // below, so a finished animation counts only after the trap has opened.
    if (drawsItself && entity && entity->IsFinished()) {
        const BlockType* type = TypeOf(typeIndex);
        if (type && type->properties.bits.Has(PROPERTY_RECOVER)) {
            world->SetBlock(cellX, cellY, world->FindBlockTypeIndex(HashStringBase<32>("dirt1")), true);
            world->UpdateCellShapes(cellX, cellY);
        }
        finished = true;
    }
    AIManager* dwarves = AIManager::PeekInstance();
    if (IEnemyBase* dwarf = dwarves ? dwarves->FindWorkerAt(vec2<int>(cellX, cellY - 1)) : nullptr) {
        const float centreX = (static_cast<float>(cellX) + 0.5f) * static_cast<float>(world->blockSize);
        const AI* agent = dynamic_cast<AI*>(dwarf);
        const bool inAir = agent && !agent->landed;
        // A dwarf on the ground must come close to the middle of the cell, while one in the air
        // sets the trap off anywhere above it. For something that is not an AI, the distance alone
        // decides.
        if (std::abs(dwarf->GetPosition().x - centreX) < TRIGGER_REACH || inAir) {
            world->SetBlock(cellX, cellY, -1, true);
            world->UpdateCellShapes(cellX, cellY);
            drawsItself = 1;
            if (entity) entity->SetAnimationByName(ParamText(typeIndex, PROPERTY_PARAM2).c_str(), false);
        }
    }
    // The animation advances only in view and with fine detail on, so the opened trap also reaches
    // its end only then.
    if (entity && Scale::Instance()->ShowFineDetail() && CellCentreVisible(Cell())) entity->Update(true, dt);
}

void PyramidTrap::Draw(vec2<float> scroll, int pass) {
    if (pass != 1 || !drawsItself || !entity || !CellCentreVisible(Cell()) || !Scale::Instance()->ShowFineDetail())
        return;
    DrawSkeleton(entity.Get(), Cell(), scroll);
}

// ---- SpineBlock --------------------------------------------------------------

SpineBlock::~SpineBlock() = default;

// Without a skeleton the state never changes. A value above ALARM is recorded but leaves the
// running animation as it is.
void SpineBlock::SetState(int value) {
    if (!entity || value == state) return;
    state = value;
    if (value > ALARM) return;
    // The state is added to the property number, so the parameters from PROPERTY_PARAM2 on must
    // stay consecutive and in the order of the states. A state without a name of its own plays the
    // first one. HIT plays once, so that Update can see its end.
    std::string name = ParamText(typeIndex, PROPERTY_PARAM2 + value);
    if (name.empty()) name = ParamText(typeIndex, PROPERTY_PARAM2);
    entity->SetAnimationByName(name.c_str(), value != HIT);
}

void SpineBlock::Update(float dt) {
    drawsItself = 1;
    if (firstUpdate) {
        firstUpdate = false;
        SpineAnimation* skeleton = FindSkeleton(typeIndex);
        if (skeleton) entity = SpineAnimator::Instance()->CreateEntity(skeleton);
        if (entity) {
            // Neighbouring blocks play out of step.
            entity->speed = 1.2f - 0.4f * RandomUnit();
            for (int i = 0; i < 10; ++i) entity->Update(true, 10.0f * RandomUnit());
            SetState(IDLE);
        }
    }
    if (entity && Scale::Instance()->ShowDetail() && CellCentreVisible(Cell())) entity->Update(true, dt);
    // A missing animation counts as ended, so that the block cannot stay in HIT for want of one.
    if (state == HIT && (!entity || !entity->HasAnimation() || entity->IsFinished())) SetState(IDLE);
    const TornadoEntity* nearest = nullptr;
    long best = 0;
    // Picks the nearest tornado by squared distance; the first listed wins a tie. Removed ones can
    // still be in the list and are skipped.
    for (auto* listed : CacheContainer<TornadoEntity>::GetCacheList()) {
        const TornadoEntity* tornado = static_cast<TornadoEntity*>(listed);
        if (tornado->removed) continue;
        const long dx = tornado->cell.x - cellX;
        const long dy = tornado->cell.y - cellY;
        if (!nearest || dx * dx + dy * dy < best) {
            nearest = tornado;
            best = dx * dx + dy * dy;
        }
    }
    // Only columns count for the reach: with a base radius of 2 the storm is felt up to 12 columns
    // away, whatever the row. It overrides any other state and ends in IDLE, from where Process
    // can raise the alarm again.
    if (nearest && nearest->strength > 0.0f &&
        static_cast<float>(std::abs(nearest->cell.x - cellX)) <= 6.0f * nearest->baseRadius) {
        SetState(STORM);
    } else if (state == STORM) {
        SetState(IDLE);
    }
}

// Switches only between IDLE and ALARM, so a wave does not cut short a hit or a storm; the alarm
// follows once the state is back to IDLE.
void SpineBlock::Process(float) {
    const MonstersWaves* waves = MonstersWaves::PeekInstance();
    const bool wave = waves && waves->IsWaveUnderway();
    if (state == IDLE && wave) SetState(ALARM);
    else if (state == ALARM && !wave) SetState(IDLE);
}

// Update advances the animation only in view, so a hit taken out of view would hold the state
// until the block is seen.
void SpineBlock::OnAttack(IEnemyBase*) {
    if (CellCentreVisible(Cell())) SetState(HIT);
}

bool SpineBlock::IsAtCell(const vec2<int>& cell, int) { return ClaimsOwnCell(*this, cell); }

void SpineBlock::Draw(vec2<float> scroll, int pass) {
    if (pass != 0 || state == NONE || !entity || !CellCentreVisible(Cell()) || !Scale::Instance()->ShowDetail()) return;
    DrawSkeleton(entity.Get(), Cell(), scroll);
}
