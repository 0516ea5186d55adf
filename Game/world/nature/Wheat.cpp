/*
 * Grows a crop through a stage number kept in the world cell and shows it as a skeleton or a cut
 * picture. Process first checks the ground, then grows the crop once per morning, then lets rain
 * ripen it. SetStage changes only what is shown and StoreStage only what is saved, so a change of
 * stage needs both. The two differ on purpose while a new crop sprouts: the cell holds 1 and the
 * animation stage is 0.
 */
#include "world/nature/Wheat.h"

#include <string>

#include "data/BlockType.h"
#include "data/Item.h"
#include "data/LevelConfig.h"
#include "data/Scale.h"
#include "data/ValueRange.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/Random.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "framework/media/iqMPImage.h"
#include "objects/ItemEntity.h"
#include "session/DrawFunctions.h"
#include "world/World.h"
#include "world/nature/Weather.h"

namespace {

// Without a level or a known type the text is empty, which callers take as no entry.
std::string ParamText(int typeIndex, int property) {
    const BlockType* type = CurrentWorld ? CurrentWorld->GetBlockType(typeIndex) : nullptr;
    return type ? type->properties.FindValue(property).value.text : std::string();
}

// Stage 0 sprouts, 1 to 4 have their own entries; any other stage, or one
// whose entry is empty, shows stage 1's.
std::string AnimationOf(int typeIndex, int stage) {
    std::string name;
    // Stage 0 reads PROPERTY_PARAM2 and stage 4 the property four numbers later, so these property
    // numbers must stay consecutive.
    if (stage >= 0 && stage <= Wheat::RIPE) name = ParamText(typeIndex, PROPERTY_PARAM2 + stage);
    return name.empty() ? ParamText(typeIndex, PROPERTY_PARAM3) : name;
}

// Only the centre point is tested, so a crop whose centre is out of view is skipped even if its
// edge still shows.
bool CentreVisible(const vec2<int>& cell) {
    if (!CurrentWorld) return false;
    const vec2<float> centre = CurrentWorld->CellCenter(cell);
    const float at[2] = {centre.x, centre.y};
    return Frustum::Instance()->IsPointVisible(at);
}

}  // namespace

int Wheat::StoredStage(const vec2<int>& cell) {
    const World* world = CurrentWorld;
    if (!world || !world->IsInGrid(cell.x, cell.y)) return 0;
    // The shift drops the five lower bits, which are not part of the stage: 0x63 gives 3.
    return world->GetCellExtraBits(world->CellIndex(cell.x, cell.y)) >> STAGE_SHIFT;
}

void Wheat::StoreStage(const vec2<int>& cell, int stage) {
    World* world = CurrentWorld;
    if (!world || !world->IsInGrid(cell.x, cell.y)) return;
    const int index = world->CellIndex(cell.x, cell.y);
    // The old stage is cleared first; 3 (binary 011) left under 4 (100) would read as 7.
    world->ClearCellExtraBits(STAGE_BITS, index);
    world->SetCellExtraBits(static_cast<uint8_t>((stage << STAGE_SHIFT) & STAGE_BITS), index);
}

Wheat::Wheat(const vec2<int>& cell, int typeIndex_) : BlockInstance(cell, typeIndex_) {
    const std::string skeleton = ParamText(typeIndex, PROPERTY_PARAM1);
    if (!skeleton.empty()) {
        SpineAnimator* animator = SpineAnimator::Instance();
        entity = animator->CreateEntity(animator->FindAnimation(HashStringBase<32>(skeleton)));
    }
    // A restored or generated crop keeps its stage; its picture waits for
    // the next morning.
    const float b = CurrentWorld ? static_cast<float>(CurrentWorld->blockSize) : 0.0f;
    pictureLeft = static_cast<float>(cellX) * b;
    // The top starts on the cell's bottom edge, matching a picture height of 0.
    pictureTop = static_cast<float>(cellY + 1) * b;
    const int stored = StoredStage(cell);
    if (stored != 0) {
        SetStage(stored);
        return;
    }
    // The cell is marked as sown at once, while the sprouting still plays. A crop saved in the
    // middle of it therefore returns at stage 1 without sprouting again.
    if (World* world = CurrentWorld)
        if (world->IsInGrid(cellX, cellY))
            world->SetCellExtraBits(static_cast<uint8_t>(1 << STAGE_SHIFT), world->CellIndex(cellX, cellY));
    SetStage(0);
}

// Defined here, where SpineAnimationEntity is complete; the header only declares it.
Wheat::~Wheat() = default;

void Wheat::SetStage(int stage) {
    // Set even without a skeleton, because Process reads it to tell a ripe crop.
    animationStage = stage;
    if (!entity) return;
    entity->SetAnimationByName(AnimationOf(typeIndex, stage).c_str(), stage != 0);
    // A random start within the loop keeps neighbours from swaying together. Sprouting is left out
    // so that it plays from its beginning.
    if (stage != 0) entity->Update(true, RandomUnit() * 3.0f);
}

void Wheat::Update(float dt) {
    if (!entity) return;
    // Out of view or zoomed out the animation stands still, so sprouting can wait there until the
    // crop is seen or its stage changes.
    if (Scale::Instance()->ShowFineDetail() && CentreVisible(Cell())) entity->Update(true, dt);
    // The sprouting ends with its animation, or at once when it cannot play.
    if (animationStage == 0 && entity->IsFinished()) SetStage(1);
}

// The cell below must be blocked. An entity on the crop's own cell also ends it, unless its item
// has PROPERTY_MAGIC or PROPERTY_STAGING; an entity without an item ends it too. Process has
// checked the level before this call.
bool Wheat::KeepsGround() const {
    const World* world = CurrentWorld;
    if (!world->IsBlocked(cellX, cellY + 1, false, false, vec2<int>())) return false;
    const ItemEntity* object = world->FindEntityAtCell(Cell());
    return !object ||
           (object->item && (object->item->bits.Has(PROPERTY_MAGIC) || object->item->bits.Has(PROPERTY_STAGING)));
}

void Wheat::Destroy() {
    CurrentWorld->SetBlock(cellX, cellY, -1, false);
    // Otherwise the next crop on this cell would find the old stage and take it over.
    StoreStage(Cell(), 0);
    finished = true;
}

// Processing outside day phase 0 sets the flag and the first one in phase 0 uses it up, so a day
// with many calls grows one stage. A crop sown by day has to pass a night first.
void Wheat::GrowInTheMorning() {
    const World* world = CurrentWorld;
    if (world->dayPhase != 0) {
        pendingGrowth = true;
        return;
    }
    if (!pendingGrowth) return;
    pendingGrowth = false;
    const int grown = StoredStage(Cell());
    // Growth ends at 3; stage 4 comes from rain alone.
    if (grown >= 3) return;
    const float b = static_cast<float>(world->blockSize);
    // The height follows the stage before this growth. With 20-pixel blocks, going from 1 to 2
    // gives 20 * 1 / 3 = 6.67 and puts the top 13 pixels below the cell's upper edge.
    pictureHeight = b * static_cast<float>(grown) / 3.0f;
    pictureLeft = static_cast<float>(cellX) * b;
    pictureTop = static_cast<float>(cellY) * b + static_cast<float>(RoundHalfUp(b - pictureHeight));
    StoreStage(Cell(), grown + 1);
    SetStage(grown + 1);
}

bool Wheat::RainsOnIt() const {
    const Weather* weather = Weather::PeekInstance();
    const LevelConfig* level = LevelConfig::PeekInstance();
    if (!weather || weather->strength == 0 || !level || level->temperatureClass != 0) return false;
    const vec2<int> columns = weather->GetPrecipitationRange();
    if (cellX < columns.x || cellX > columns.y) return false;
    const World* world = CurrentWorld;
    // Looks for a roof from the crop's own cell up to row 1, asking of each cell whether it blocks
    // what comes from the cell above it.
    for (int r = cellY; r >= 1; --r)
        if (world->IsBlocked(cellX, r, false, false, vec2<int>(cellX, r - 1))) return false;
    return true;
}

void Wheat::Process(float) {
    if (!CurrentWorld) return;
    // Tested before the ripe check, so that a ripe crop also goes when its ground does.
    if (!KeepsGround()) {
        Destroy();
        return;
    }
    if (animationStage == RIPE) return;
    GrowInTheMorning();
    if (RainsOnIt()) {
        // Rain skips the stages between: a crop at 1 becomes 4 directly. The ripe check above then
        // keeps the animation from being restarted at the next processing.
        SetStage(RIPE);
        StoreStage(Cell(), RIPE);
    }
}

void Wheat::Draw(vec2<float> scroll, int pass) {
    World* world = CurrentWorld;
    if (pass != 1 || !world || !g_Engine || !CentreVisible(Cell())) return;
    const float b = static_cast<float>(world->blockSize);
    const float zoom = Scale::Instance()->GetZoom();
    if (entity && Scale::Instance()->ShowFineDetail()) {
        const TBaseColor3<int> light = world->LightColorAtCell(Cell());
        g_Engine->SetColor(light.r, light.g, light.b, 255);
        entity->SetScale(zoom);
        // The anchor is the middle of the cell's bottom edge. Cell (3, 4) with 20-pixel blocks,
        // zoom 2 and no scroll gives (70 * 2, 100 * 2) = (140, 200).
        entity->Draw(vec2<float>((scroll.x + (static_cast<float>(cellX) + 0.5f) * b) * zoom,
                                 (scroll.y + (static_cast<float>(cellY) + 1.0f) * b) * zoom),
                     false, 0.0f);
        g_Engine->SetColor(255, 255, 255, 255);
        return;
    }
    if (!world->GetBlockType(typeIndex)) return;
    iqMPImage* picture = world->GetFgVariantImage(typeIndex, world->CellIndex(cellX, cellY));
    const int texture = picture && picture->Load() ? picture->GetTexture() : -1;
    // Untextured would fill the cell; a crop without its picture shows nothing.
    if (texture < 0 || pictureHeight <= 0.0f) return;
    const TBaseColor3<int> light = world->LightColorAtCell(Cell());
    g_Engine->SetColor(light.r, light.g, light.b, 255);
    DrawImage(false, texture, scroll.x + pictureLeft, scroll.y + pictureTop, b, pictureHeight, true);
    // The colour is engine state; without white restored, later drawing would take on this cell's
    // light.
    g_Engine->SetColor(255, 255, 255, 255);
}
