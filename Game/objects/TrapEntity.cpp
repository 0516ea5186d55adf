/*
 * Update drives the trap in two phases. While armed it looks for a creature on its cell, hurts it,
 * counts the use and starts the re-arm timer; while the timer runs it does nothing but animate.
 * When the time is up, the trap either retires or returns to its idle animation. A peer's copy
 * only animates and never strikes by itself.
 */
#include "objects/TrapEntity.h"
#include "objects/ItemLooks.h"

#include <cmath>

#include "creatures/IEnemyBase.h"
#include "creatures/TargetCellIndex.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/ValueAnimations.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "data/Scale.h"
#include "net/NetworkHelper.h"
#include "session/Render.h"
#include "session/Game.h"
#include "session/Sounds.h"
#include "world/World.h"

IEnemyBase* FirstTargetInReach(const std::vector<IEnemyBase*>& candidates, const vec2<int>& cell, float x,
                               const std::function<bool(IEnemyBase*)>& accept) {
    for (IEnemyBase* target : candidates) {
        if (!target || !target->IsAlive() || target->GetCell() != cell) continue;
        // A distance of exactly REACH_PIXELS already misses: for a trap at x 100, a creature at
        // 109.5 is hit and one at 110 is not.
        if (std::fabs(target->GetPosition().x - x) >= TrapEntity::REACH_PIXELS) continue;
        if (accept(target)) return target;
    }
    return nullptr;
}

void RetireTrap(ItemEntity& trap, AnimationContainer& fader) {
    fader.AddAnimation(new AniFadeOut(1.0f), 0.4f, false);
    // The countdown equals the two times of the fade, 0.4 + 1.0, so the trap is not taken away
    // while still visible.
    trap.removeCountdown = 1.4f;
    trap.removed = 1;
}

TrapEntity::TrapEntity(const Item* type) : ItemEntity(type) { ownSkeleton = true; }

TrapEntity::~TrapEntity() { animations.clear(); }

SpineAnimationEntity* TrapEntity::Spine() {
    return LazyItemSpine(spine, spineTried_, item.Get());
}

bool TrapEntity::Update(float dt) {
    // The call must name the base class: this class overrides UpdateAnimations to call Update, so
    // a plain call would recurse without end.
    AnimationContainer::UpdateAnimations(dt);
    // A retired trap gets no further than its animations, which lets the fade run but rules out
    // another strike.
    if (removed) return true;
    const bool alive = ItemEntity::Update(dt);
    if (SpineAnimationEntity* animation = Spine()) animation->Update(true, dt);
    if (remote || !item) return alive;

    // The exact comparison works because -1 is assigned and never left over from counting: below,
    // a timer at or under zero is set to -1 in the same frame.
    if (rearmTimer == -1.0f) {
        EnemyManager* enemies = EnemyManager::PeekInstance();
        if (!enemies) return alive;
        const vec2<int> at = GetCell();
        const PropertyValue& kinds = item->FindValue(PROPERTY_CREATURE);
        World* world = CurrentWorld;
        if (!world) return alive;
        std::vector<IEnemyBase*> near;
        TargetCellIndex::Shared().Collect(*world, at, near);
        IEnemyBase* target = FirstTargetInReach(near, at, ItemEntity::position.x, [&kinds](IEnemyBase* candidate) {
            return candidate->IsKindIn(kinds.creatureKinds);
        });
        if (!target) return alive;
        const std::string soundName = item->FindValue(PROPERTY_SOUND_ACTION).value.ToString();
        if (!soundName.empty())
            if (Sounds* sounds = Sounds::PeekInstance())
                if (Sound* sound = sounds->GetSound(soundName.c_str())) sounds->Play(sound, world->CellCenter(at));
        // The sign of the property is dropped, so -25 and 25 both strike for 25.
        const float damage = std::fabs(item->GetFloat(PROPERTY_HEALT, 0.0f, target->GetMaxHealth()));
        target->OnDamage(nullptr, damage, 0);
        const Game* game = Game::PeekInstance();
        if (game && game->IsBiomeLevel()) AddMatchStat(2, damage);
        if (SpineAnimationEntity* animation = Spine()) {
            // The attack animation plays once. Without a name the current one is kept and merely
            // set running.
            const std::string* name = item->params.Find(HashStringBase<32>("attack"));
            if (name && !name->empty()) animation->SetAnimationByName(name->c_str(), false);
            animation->stopped = false;
        }
        ++uses;
        rearmTimer = REARM_SECONDS;
        return alive;
    }

    rearmTimer -= dt;
    if (rearmTimer > 0.0f) return alive;
    rearmTimer = -1.0f;
    // Checked when the timer ends, not at the strike, so the last attack is seen in full before
    // the fade. With a count of 3, the third strike makes uses 3 and the trap retires three
    // seconds later.
    if (static_cast<float>(uses) >= item->GetFloat(PROPERTY_COUNT, 0.0f, 1.0f)) {
        RetireTrap(*this, *this);
    } else if (SpineAnimationEntity* animation = Spine()) {
        if (!item->spineAni.empty()) animation->SetAnimationByName(item->spineAni.c_str(), true);
        animation->stopped = false;
    }
    return alive;
}

void TrapEntity::Render(const vec2<float>& scroll) {
    const ItemTint tint(color);
    ItemEntity::Render(scroll);
    DrawItemSpine(Spine(), ItemEntity::position + scroll);
}

void TrapEntity::DrawImages(const vec2<float>& scroll) {
    if (!Spine()) return;
    Render::Instance()->AddDrawCallback(drawLayer, new ItemEntityDrawer(this, scroll),
                                        TBaseColor<int>(255, 255, 255, 255));
}

bool TrapEntity::Save(engFile& stream) const { return WriteInt32(stream, uses) && ItemEntity::Save(stream); }

bool TrapEntity::Load(engFile& stream) {
    // The uses come before the item's record, as Save writes them. Saves older than 185 hold none,
    // and the count stays as it was.
    if (SaveVersion >= 185 && !ReadInt32(stream, &uses)) return false;
    return ItemEntity::Load(stream);
}
