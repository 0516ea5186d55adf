/*
 * Moves a spell object to a pixel point and strikes there. LaunchFromScreen and FlyTo each settle
 * the start, the target and flightTime before calling Launch, which turns them into one move
 * animation. Update then counts the same flightTime down beside that animation: it triggers the
 * arrival sound and effect shortly before zero and calls Hit at zero. Hit gathers living creatures
 * of the item's kinds and passes them to the virtual OnHit.
 */
#include "objects/MFlyMagicBase.h"

#include <algorithm>
#include <cmath>

#include "creatures/IEnemyBase.h"
#include "data/PropertyKeywords.h"
#include "framework/core/ValueAnimations.h"
#include "session/Effecter.h"
#include "world/World.h"

MFlyMagicBase::MFlyMagicBase(const Item* type) : MTimeredSpell(type), DLight(1, 1.0f, TBaseColor3<int>(255, 255, 255)) {
    drawLayer = 94;
}

MFlyMagicBase::~MFlyMagicBase() = default;

ItemEntity* CreateSpellObject(const Item* type) {
    World* world = CurrentWorld;
    if (!world || !type) return nullptr;
    // The cell (0, 0) is the no-cell value: the object plays no creation
    // sound and is placed by its caller.
    return world->CreateEntity(type, vec2<int>(0, 0));
}

void MFlyMagicBase::Launch() {
    // An earlier move left in the list would pull the position towards its own target.
    animations.clear();
    AddAnimation(new AniMove(flightTime, Entity::position, target), 0.0f, false);
    const std::string& cast = SpellParam(item.Get(), "sound_cast");
    if (!cast.empty()) Sounds::Instance()->PlayByName(cast.c_str(), vec2<float>());
}

void MFlyMagicBase::LaunchFromScreen() {
    World* world = CurrentWorld;
    if (!world) return;
    const float b = static_cast<float>(world->blockSize);
    flightTime = SCREEN_FLIGHT_TIME;
    // The centre of the cell, read before the spell is moved to its start: column 3 with blocks of
    // 40 pixels gives 3 x 40 + 20 = 140.
    target =
        vec2<float>(static_cast<float>(Entity::cell.x) * b + b / 2, static_cast<float>(Entity::cell.y) * b + b / 2);
    const vec2<float> start = world->ScreenToWorld(-40.0f, -40.0f);
    Entity::SetPosition(start.x, start.y);
    Launch();
}

void MFlyMagicBase::FlyTo(const vec2<float>& from, const vec2<float>& to, IEnemyBase* caster, float power_) {
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    // 900 pixels give 900 / 180 x 0.4 = 2 seconds.
    flightTime = std::sqrt(dx * dx + dy * dy) / 180.0f * 0.4f;
    owner = caster;
    target = to;
    Entity::SetPosition(from.x, from.y);
    power = power_;
    Launch();
}

bool MFlyMagicBase::Update(float dt) {
    UpdateAnimations(dt);
    MTimeredSpell::Update(dt);
    // Kept once set: a load or a refused launch may have removed it first.
    if (expired) removed = 1;
    flightTime -= dt;
    if (!doneStarted) {
        if (flightTime <= 0.2f) {
            doneStarted = 1;
            const std::string& effect = SpellParam(item.Get(), "effect_done");
            if (!effect.empty()) Effecter::Instance()->Spawn(effect, target, 0, 0, 2.0f, 93, 0.0f, 1, 0, 0.0f, 0.0f);
            AddAnimation(new AniFadeOut(0.3f), 0.0f, false);
        }
        // A frame that jumps past both marks starts the effect only.
        if (!doneStarted && flightTime <= 0.5f && !doneSound) {
            const std::string& done = SpellParam(item.Get(), "sound_done");
            if (!done.empty()) doneSound = Sounds::Instance()->PlayByName(done.c_str(), target);
        }
    }
    // Hit sets lifetime to 2, so this test fails on the following frames and the targets are
    // struck once.
    if (lifetime == -1.0f && flightTime <= 0.0f) Hit();
    return true;
}

void MFlyMagicBase::Hit() {
    lifetime = 2.0f;
    EnemyManager* registry = EnemyManager::PeekInstance();
    std::vector<IEnemyBase*> hit;
    if (item && registry) {
        const std::vector<int32_t>& kinds = item->FindValue(PROPERTY_CREATURE).creatureKinds;
        // The cast drops the fraction, so 2.9 counts as 2. With radius 2 the squared limit is 4: a
        // creature one cell off in both directions (2) is hit, one at two by one (5) is not.
        const int radius = static_cast<int>(item->GetFloat(PROPERTY_RADIUS, 0.0f, 2.0f));
        const std::vector<int> masks(kinds.begin(), kinds.end());
        for (IEnemyBase* candidate : registry->byIdentifier)
            if (candidate && candidate->IsKindIn(masks) && candidate->IsAlive() &&
                candidate->CellDistanceSq(Entity::cell) <= radius * radius)
                hit.push_back(candidate);
        // Chosen by cell but ordered by pixel distance; equal distances keep the registry's order.
        // Without an item or a registry OnHit still runs, with an empty list.
        const vec2<float> at = Entity::position;
        std::stable_sort(hit.begin(), hit.end(), [&at](IEnemyBase* a, IEnemyBase* b) {
            return a->PixelDistanceSq(at) < b->PixelDistanceSq(at);
        });
    }
    OnHit(hit);
}

bool MFlyMagicBase::Load(engFile& stream) {
    const bool read = MTimeredSpell::Load(stream);
    // Set even when the read fails.
    removed = 1;
    return read;
}
