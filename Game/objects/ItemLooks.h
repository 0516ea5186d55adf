// What placed objects share to be seen: the drawer that draws one when its
// layer comes (holding it while queued), and the skeleton made from its item
// type.
#pragma once

#include "data/Item.h"
#include "data/Scale.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "objects/ItemEntity.h"
#include "session/Render.h"

class ItemDrawer : public Drawer {
public:
    ItemDrawer(ItemEntity* owner_, const vec2<float>& scroll_) : owner(owner_), scroll(scroll_) {}
    void Draw() override {
        if (owner) owner->Render(scroll);
    }
    Ref<ItemEntity> owner;
    vec2<float> scroll;
};

// The type's skeleton, made ready to play; null when the type has none, the
// animator is missing or the skeleton cannot be made.
inline Ref<SpineAnimationEntity> MakeItemSpine(Item* item) {
    if (!item) return Ref<SpineAnimationEntity>();
    item->Precache();
    if (!item->spineAnimation || !SpineAnimator::PeekInstance()) return Ref<SpineAnimationEntity>();
    Ref<SpineAnimationEntity> spine(SpineAnimator::Instance()->CreateEntity(item->spineAnimation));
    if (spine && !spine->EnsureCreated()) spine.Reset();
    return spine;
}

// The object's skeleton, made from its type on the first asking; a type
// that gives none is not asked again.
inline SpineAnimationEntity* LazyItemSpine(Ref<SpineAnimationEntity>& spine, bool& tried, Item* item) {
    if (spine || tried || !item) return spine.Get();
    tried = true;
    spine = MakeItemSpine(item);
    return spine.Get();
}

// Draws the skeleton (none: nothing) at a world point of the view, zoomed.
inline void DrawItemSpine(SpineAnimationEntity* animation, const vec2<float>& at) {
    if (!animation) return;
    const float zoom = Scale::Instance()->GetZoom();
    animation->SetScale(zoom);
    animation->Draw(vec2<float>(at.x * zoom, at.y * zoom), false, 0.0f);
}
