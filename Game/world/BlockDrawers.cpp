/*
 * Draws one moving picture per block cell, either frame-based or skeletal. A drawer's constructor
 * searches the block type's shared list for the cell's record, or makes an animation and adds a
 * record, and applies the play flag. Draw then paints the animation and prunes the type's records
 * whose cell centres are out of view. A pruned cell gets a fresh animation when a drawer is next
 * built for it.
 */
#include "world/BlockDrawers.h"

#include <string>
#include <vector>

#include "data/BlockType.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/Random.h"
#include "framework/core/StringHelpers.h"
#include "framework/media/SpineAniWrapper.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "session/AnimationEntity.h"
#include "session/Animator.h"
#include "world/World.h"

namespace {

float BlockSizeNow() { return static_cast<float>(CurrentWorld ? CurrentWorld->blockSize : 40); }

// Only the centre is tested, so a block with just an edge on screen can count as gone. With blocks
// of 40, cell (3, 2) tests the point (140, 100).
bool CellCentreVisible(int x, int y) {
    const float b = BlockSizeNow();
    const float point[2] = {x * b + b * 0.5f, y * b + b * 0.5f};
    return Frustum::Instance()->IsPointVisible(point);
}

uint8_t VariantAt(const vec2<int>& cell) {
    const WorldCell* c = CurrentWorld ? CurrentWorld->CellAt(cell.x, cell.y) : nullptr;
    return c ? c->variants : 0;
}

}  // namespace

AnimDrawer::AnimDrawer(const vec2<float>& scroll_, BlockType* type_, const vec2<int>& cell_, bool play)
    : scroll(scroll_), type(type_), cell(cell_) {
    // Without a type the animation stays null, and Draw returns at once.
    if (!type) return;
    for (const BlockAnimationCell& record : type->animationCells)
        if (record.x == cell.x && record.y == cell.y) {
            animation = record.animation;
            if (!play && animation->IsActive()) animation->Stop();
            if (play && !animation->IsActive()) animation->Play(true);
            return;
        }
    if (!type->animation) return;
    Animator* animator = Animator::Instance();
    Ref<AnimationEntity> made(new AnimationEntity(type->animation));
    animator->AddEntity(made.Get());
    const float b = BlockSizeNow();
    made->origin = vec2<float>(cell.x * b + b * 0.5f, cell.y * b + b * 0.5f);
    made->Play(type->animation->continuously);
    // Neighbouring cells do not move in step.
    if (play && type->animation->frames > 0)
        made->orderPosition =
            static_cast<decltype(made->orderPosition)>(RandomRange(0, type->animation->frames - 1));
    type->animationCells.push_back(BlockAnimationCell{cell.x, cell.y, made});
    animation = made;
    if (play && !animation->IsActive()) animation->Play(true);
}

AnimDrawer::~AnimDrawer() = default;

void AnimDrawer::Draw() {
    if (!animation || !type) return;
    animation->Draw(scroll, 1.0f, false, 0);
    std::vector<BlockAnimationCell>& list = type->animationCells;
    // The index stays put after an erase because the next record slides into its place. This
    // drawer's own record may go too; its own reference still holds the animation.
    for (size_t i = 0; i < list.size();) {
        if (CellCentreVisible(list[i].x, list[i].y)) {
            ++i;
            continue;
        }
        if (Animator* animator = Animator::PeekInstance()) animator->RemoveEntity(list[i].animation.Get());
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

SpineAnimDrawer::SpineAnimDrawer(const vec2<float>& scroll_, BlockType* type_, const vec2<int>& cell_, bool play)
    : scroll(scroll_), type(type_), cell(cell_) {
    if (!type) return;
    for (const BlockSpineCell& record : type->spineCells)
        if (record.x == cell.x && record.y == cell.y) {
            animation = record.animation;
            if (!animation) return;
            // Time advances here, once per drawer built, so two drawers for one cell in a frame
            // would advance it twice.
            animation->Update(g_Engine ? g_Engine->GetFrameDelta() : 0.0f);
            // A running animation is left alone; one that is stopped or finished starts again.
            if (play && !(animation->IsActive() && !animation->IsFinished())) animation->Play(false);
            if (!play && animation->IsActive()) animation->Stop();
            return;
        }
    if (!type->spineAnimation) return;
    SpineAnimationEntity* entity = SpineAnimator::Instance()->CreateEntity(type->spineAnimation);
    if (!entity) return;
    Ref<SpineAnimationEntity> held(entity);
    Ref<SpineAniWrapper> made(CreateSpineAniWrapperMulti(entity, type->spineSecondName));
    if (!made) return;
    if (type->properties.bits.Has(PROPERTY_SPINE_SKIN_BY_IDX)) {
        std::vector<std::string> skins;
        SplitString(type->properties.FindValue(PROPERTY_SPINE_SKIN_BY_IDX).value.text, '|', skins, 0, false);
        // The cell's variant picks the skin, wrapping round the list: with three skins, variant 7
        // gives 7 % 3 = 1, the second. The empty check also keeps the modulo from dividing by
        // zero.
        if (!skins.empty()) entity->SetSkin(skins[VariantAt(cell) % skins.size()]);
    }
    type->spineCells.push_back(BlockSpineCell{cell.x, cell.y, made});
    animation = made;
    if (play && !animation->IsActive()) animation->Play(false);
}

SpineAnimDrawer::~SpineAnimDrawer() = default;

void SpineAnimDrawer::Draw() {
    if (!animation || !type) return;
    const float b = BlockSizeNow();
    // Anchored half a cell across and a full cell down: with blocks of 40 and no scroll, cell (3,
    // 2) draws at (140, 120).
    animation->Draw(vec2<float>(scroll.x + b * (cell.x + 0.5f), scroll.y + b * (cell.y + 1.0f)), 1.0f, false, 0);
    std::vector<BlockSpineCell>& list = type->spineCells;
    for (size_t i = 0; i < list.size();) {
        if (CellCentreVisible(list[i].x, list[i].y)) {
            ++i;
            continue;
        }
        if (SpineAnimator* animator = SpineAnimator::PeekInstance())
            if (list[i].animation) animator->RemoveEntity(list[i].animation->entity.Get());
        // The last record fills the gap, so list order is not kept, and the unchanged index tests
        // the moved record next.
        list[i] = list.back();
        list.pop_back();
    }
}
