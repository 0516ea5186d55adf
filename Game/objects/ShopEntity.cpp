/*
 * Chooses the shop's animation from the time of day and the water level. Update first runs the
 * base object and keeps the shop's own skeleton looping, then counts down a timer. When it runs
 * out, VariantFor turns day and water into an index, and AnimationOf turns that into a name for
 * the layout's spine.
 */
#include "objects/ShopEntity.h"

#include "framework/media/SpineAnimationEntity.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutSpine.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace {

// Indexed by variant.
const char* const kShopAnimations[] = {
    "main_day_without_cat", "main_without_orc", "main_day", "main_night_without_cat", "main_without_orc", "main_night",
};

}  // namespace

bool ShopEntity::IsDay(int dayPhase) { return dayPhase == 0 || dayPhase == 1 || dayPhase == 5; }

int ShopEntity::VariantFor(bool day, int water) {
    // Water decides first, then the time: level 4 at night gives 3, "main_night_without_cat", and
    // level 5 by day gives 1, "main_without_orc".
    if (water >= 5) return day ? 1 : 4;
    if (water == 4) return day ? 0 : 3;
    return day ? 2 : 5;
}

const char* ShopEntity::AnimationOf(int variant) {
    if (variant < 0 || variant >= static_cast<int>(sizeof(kShopAnimations) / sizeof(kShopAnimations[0]))) return "";
    return kShopAnimations[variant];
}

bool ShopEntity::Update(float dt) {
    const bool result = ItemEntity::Update(dt);
    // A one-shot animation that ran out plays on in a loop; a looping one
    // runs past its end time by design and is left alone.
    if (SpineAnimationEntity* own = skeletalAnimation.Get())
        if (own->HasAnimation() && !own->IsLooping() && own->IsFinished())
            own->SetAnimationByName(own->GetCurrentAnimationName().c_str(), true);
    checkTimer -= dt;
    if (checkTimer > 0.0f) return result;
    // Reset before the layout is looked up, so a shop without a spine object tries again only
    // after a full interval.
    checkTimer = CHECK_INTERVAL;
    engLayout* own = layout.Get();
    auto* spine = own ? dynamic_cast<engLayoutSpine*>(own->FindObject("spine")) : nullptr;
    if (!spine) return result;
    const World* world = CurrentWorld;
    const Water* water = Water::PeekInstance();
    const int level = water ? water->StateAt(cell) : 0;
    // Without a World it counts as night, and without Water the level is 0.
    const int wanted = VariantFor(world && IsDay(world->dayPhase), level);
    if (wanted != variant) {
        variant = wanted;
        spine->SetAnimation(AnimationOf(variant));
    }
    spine->SetPlay(true);
    spine->OnTransformChanged();
    return result;
}
