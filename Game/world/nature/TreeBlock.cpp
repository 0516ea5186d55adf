/*
 * Shows a tree column as one skeletal animation whose stage follows the number of blocks standing
 * in the world. The constructor settles on the bottom cell and counts the stage; the first Update
 * then creates the animation and the light, because both depend on the block type's properties.
 * Later, Process notices a changed column and starts the growth, hits and tornadoes ask for their
 * own states, and Update returns to standing when these end. Draw relies on the stage, state and
 * layer that the others have left behind.
 */
#include "world/nature/TreeBlock.h"

#include <cstdlib>
#include <string>

#include "IEngine.h"
#include "creatures/IEnemyBase.h"
#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "data/Scale.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/Random.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "world/World.h"
#include "world/nature/TornadoEntity.h"

namespace {

bool PointVisible(const vec2<float>& point) {
    const float at[2] = {point.x, point.y};
    return Frustum::Instance()->IsPointVisible(at);
}

bool HasOwnOrParent(const BlockType* type, int id) { return type && type->HasPropertyOrParent(id); }

// The text of the type's (or its parent's) property; empty when absent.
std::string ParamText(const BlockType* type, int id) {
    for (; type; type = type->parent) {
        const PropertyValue& value = type->properties.FindValue(id);
        if (value.mode != PROPERTY_MODE_NONE) return value.value.text;
    }
    return std::string();
}

// Gives the whole property set of the nearest type in the parent chain that has the id, so that
// values belonging together, such as a light's radius, intensity and colour, come from the same
// type.
const Properties* PropertiesWith(const BlockType* type, int id) {
    for (; type; type = type->parent)
        if (type->properties.bits.Has(id)) return &type->properties;
    return nullptr;
}

}  // namespace

// The block may not be in the grid yet: the stage is then 0, and the first Process after the block
// is placed sees 0 become 1 and plays the growth.
TreeBlock::TreeBlock(const vec2<int>& cell, int typeIndex_) : BlockInstance(cell, typeIndex_) {
    stage = ComputeStage();
}

TreeBlock::~TreeBlock() = default;

bool TreeBlock::IsVisible() const {
    const World* world = CurrentWorld;
    if (!world) return false;
    // Tests two points, not the whole trunk: with the base in row 20 and stage 3 these are rows 20
    // and 17, the second being the cell just above the top block.
    return PointVisible(world->CellCenter(Cell())) || PointVisible(world->CellCenter(vec2<int>(cellX, cellY - stage)));
}

// Also moves cellY, so the instance stays at the base when the column changes: a column in rows 10
// to 13 gives cellY 13 and height 4.
int TreeBlock::ComputeStage() {
    const World* world = CurrentWorld;
    if (!world || !world->IsInGrid(cellX, cellY) || world->GetBlockIndexAt(cellX, cellY) < 0) return 0;
    int top = 0;
    int bottom = 0;
    int height = 1;
    if (world->GetColumnExtent(cellX, cellY, top, bottom)) {
        cellY = bottom;
        height = bottom - top + 1;
    }
    if (HasOwnOrParent(world->GetBlockType(typeIndex), PROPERTY_GROWTH_NEAR_DWARF))
        if (const EnemyManager* targets = EnemyManager::PeekInstance())
            for (IEnemyBase* target : targets->byIdentifier) {
                if (!target || !target->IsKindAny({1, 0x8C22, 0x29})) continue;
                const vec2<int> at = target->GetCell();
                const long dx = at.x - cellX;
                const long dy = at.y - cellY;
                // Measured from the base cell: a dwarf 2 columns and 2 rows away counts (8), one 3
                // columns and 1 row away does not (10). One is enough; more do not add further
                // stages.
                if (dx * dx + dy * dy <= 9) return height + 1;
            }
    return height;
}

void TreeBlock::SetAnimState(int state) {
    // Asking again for the running state must not restart it, since Update requests TORNADO on
    // each frame while a tornado is near.
    if (!entity || state == animState) return;
    animState = state;
    if (state == GROW && !IsVisible()) {
        entity->ClearTracks();
        animState = IDLE;
        state = IDLE;
    }
    const AnimationChoice choice = ChooseAnimation(stage, state);
    if (choice.name) entity->SetAnimationByName(choice.name, choice.loop);
}

void TreeBlock::Update(float dt) {
    World* world = CurrentWorld;
    if (!world) return;
    if (needsSetup) {
        needsSetup = false;
        const BlockType* type = world->GetBlockType(typeIndex);
        if (const Properties* layer = PropertiesWith(type, PROPERTY_LAYER))
            drawPass = static_cast<int>(layer->GetFloat(PROPERTY_LAYER, 1.0f, 0.0f));
        const std::string set = ParamText(type, PROPERTY_PARAM1);
        SpineAnimation* data =
            set.empty() ? nullptr : SpineAnimator::Instance()->FindAnimation(HashStringBase<32>(set));
        if (data) entity = SpineAnimator::Instance()->CreateEntity(data);
        if (const Properties* light = PropertiesWith(type, PROPERTY_TREE_LIGHT)) {
            hasLight = true;
            const int radius = static_cast<int>(light->GetFloat(PROPERTY_TREE_LIGHT, 1.0f, 0.0f));
            const float intensity = light->GetFloat(PROPERTY_INTENSITY, 1.0f, 0.0f);
            world->staticLightRecords.push_back(
                world->MakeStaticLight(cellX, cellY - 1, STATIC_LIGHT_BLOCK, radius, light->GetColor(), intensity));
            world->RebuildStaticLights();
        }
        if (entity) {
            const std::string skin = ParamText(type, PROPERTY_PARAM2);
            if (!skin.empty()) entity->SetSkin(skin);
            // Trees side by side never sway in step.
            entity->speed = 1.2f - 0.4f * RandomUnit();
            for (int i = 0; i < 10; ++i) entity->Update(true, RandomUnit() * 10.0f);
        }
        // Without a block the state stays NONE and Draw shows nothing until Process finds a stage.
        if (stage > 0) SetAnimState(IDLE);
    }

    if (entity) {
        if (Scale::Instance()->ShowDetail() && IsVisible()) {
            entity->Update(true, dt);
        } else if (animState == GROW) {
            entity->ClearTracks();
            animState = IDLE;
        }
        // A one-shot animation that has ended; an empty track waits. A
        // stage without animations of its own (past the sixth) keeps the
        // looping one it had, whose time starts again at each end: it has
        // nothing to wait for.
        if ((animState == GROW || animState == CUT) && (entity->IsFinished() || entity->IsLooping()))
            SetAnimState(IDLE);
    }

    // The reach counts columns only and grows with the tornado: at strength 0.5 it is 3 columns,
    // at 1 it is 6. This runs last in the update, so the tornado overrides a growth or a cut that
    // is still playing.
    const TornadoEntity* nearest = TornadoEntity::FindNearest(Cell());
    if (nearest && nearest->lifetime > 0.0f &&
        nearest->strength * 6.0f >= static_cast<float>(std::abs(nearest->cell.x - cellX))) {
        SetAnimState(TORNADO);
    } else if (animState == TORNADO) {
        SetAnimState(IDLE);
    }
}

void TreeBlock::Process(float) {
    const int now = ComputeStage();
    if (now == stage) return;
    // A column that became shorter goes the same way: from stage 4 to 3 it plays "2_to_3".
    stage = now;
    SetAnimState(GROW);
}

void TreeBlock::Draw(vec2<float> scroll, int pass) {
    World* world = CurrentWorld;
    if (!world || stage <= 0 || pass != drawPass || animState == NONE || !entity || !IsVisible() ||
        !Scale::Instance()->ShowDetail() || !g_Engine)
        return;
    const TBaseColor3<int> light = world->LightColorAtCell(Cell());
    g_Engine->SetColor(light.r, light.g, light.b, 255);
    const float zoom = Scale::Instance()->GetZoom();
    const float b = static_cast<float>(world->blockSize);
    entity->SetScale(zoom);
    // The anchor is the middle of the base cell's lower edge: cell (4, 9) with blocks of 32
    // pixels, no scroll and zoom 1 gives (144, 320).
    entity->Draw(vec2<float>((scroll.x + (static_cast<float>(cellX) + 0.5f) * b) * zoom,
                             (scroll.y + (static_cast<float>(cellY) + 1.0f) * b) * zoom),
                 false, 0.0f);
    // The engine's colour is shared, so the cell's light must not tint what is drawn next.
    g_Engine->SetColor(255, 255, 255, 255);
}

void TreeBlock::OnAttack(IEnemyBase*) {
    if (IsVisible()) SetAnimState(CUT);
}

bool TreeBlock::OnBreak(const vec2<int>&) {
    if (!hasLight) return true;
    World* world = CurrentWorld;
    if (!world) return true;
    hasLight = false;
    // The light was made one cell above the base, so it is looked up there. The flag is cleared
    // first, and a second call does nothing.
    const int found = world->FindStaticLight(vec2<int>(cellX, cellY - 1));
    if (found >= 0) world->RemoveStaticLight(found);
    return true;
}

bool TreeBlock::IsAtCell(const vec2<int>& cell, int) {
    // Stage 3 with the base in row 20 covers rows 18 to 20; stage 0 covers no cell.
    return cell.x == cellX && cell.y >= cellY - stage + 1 && cell.y <= cellY;
}
