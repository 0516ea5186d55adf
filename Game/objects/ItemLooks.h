// What placed objects share to be seen: the drawer that draws one when its
// layer comes (holding it while queued), and the skeleton made from its item
// type.
#pragma once

#include "data/Item.h"
#include "data/Scale.h"
#include "framework/core/Colors.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "objects/ItemEntity.h"
#include "session/Render.h"

class ItemEntityDrawer : public Drawer {
public:
    ItemEntityDrawer(ItemEntity* owner_, const vec2<float>& scroll_) : owner(owner_), scroll(scroll_) {}
    void Draw() override {
        if (owner) owner->Render(scroll);
    }
    Ref<ItemEntity> owner;
    vec2<float> scroll;
};

// For its lifetime the engine's draw colour is multiplied by an object's
// tint; the colour from before is given back at the end.
class ItemTint {
public:
    explicit ItemTint(const TBaseColor<int>& tint) {
        uint8_t r = 255, g = 255, b = 255, a = 255;
        if (g_Engine) g_Engine->GetColor(&r, &g, &b, &a);
        before = TBaseColor<int>(r, g, b, a);
        const TBaseColor<int> tinted = TBaseColor<int>::Multiply(before, tint);
        if (g_Engine) g_Engine->SetColor(tinted.r, tinted.g, tinted.b, tinted.a);
    }
    ~ItemTint() {
        if (g_Engine) g_Engine->SetColor(before.r, before.g, before.b, before.a);
    }
    ItemTint(const ItemTint&) = delete;
    ItemTint& operator=(const ItemTint&) = delete;

private:
    TBaseColor<int> before;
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

// The skeleton of the given name, made ready to play; null for an empty or
// unknown name.
inline Ref<SpineAnimationEntity> MakeNamedSpine(const std::string& name) {
    if (name.empty()) return Ref<SpineAnimationEntity>();
    SpineAnimator* animator = SpineAnimator::Instance();
    SpineAnimation* data = animator->FindAnimation(HashStringBase<32>(name));
    if (!data) return Ref<SpineAnimationEntity>();
    Ref<SpineAnimationEntity> spine(animator->CreateEntity(data));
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
