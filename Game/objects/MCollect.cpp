/*
 * Books loose resources into the stock in a single pass at the moment of the cast. Cast checks the
 * cell, creates the spell and calls Collect, so the icons' later flight is only for show and the
 * stock does not depend on it. Each booked object is hidden rather than deleted, and a sprite in
 * its likeness joins the icons list. Update and Render work through that list until the spell's
 * effect has faded out, while Save cuts the spell short.
 */
#include "objects/MCollect.h"

#include <string>

#include "IEngine.h"
#include "data/Config.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "data/Scale.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/Random.h"
#include "framework/core/ValueAnimations.h"
#include "framework/media/engParticleEmitterRef.h"
#include "objects/DynamicEntity.h"
#include "session/Game.h"
#include "session/ValueAnimations.h"
#include "world/World.h"

namespace {

// One to five whole turns, in degrees.
float RandomTurns() { return (1.0f + 4.0f * RandomUnit()) * 360.0f; }

}  // namespace

MCollect::MCollect(const Item* type) : MTimeredSpell(type) { drawLayer = SpellCast::DRAW_LAYER; }

bool MCollect::Cast(const vec2<int>& cell, const Item* type) {
    World* world = CurrentWorld;
    if (!world) return false;
    if (world->IsBlocked(cell.x, cell.y, false, false, vec2<int>()) || SpellCast::IsUnrevealed(*world, cell))
        return SpellCast::Refuse(cell);
    if (MCollect* spell = SpellCast::Create<MCollect>(type, cell)) {
        spell->lifetime = SpellCast::Lifetime(spell->item.Get(), DEFAULT_LIFETIME);
        spell->Collect();
        SpellCast::PlaySound("spell_magic_collection", cell);
    }
    return true;
}

void MCollect::Collect() {
    World* world = CurrentWorld;
    if (!world) return;
    const Item* type = item.Get();
    const int r = SpellCast::Radius(type, DEFAULT_RADIUS);
    const float flight = type ? type->GetFloat(PROPERTY_TIME, 0.0f, DEFAULT_FLIGHT) : DEFAULT_FLIGHT;
    const vec2<int> at = GetCell();
    const float size = static_cast<float>(Config::Instance()->resourcesize);
    AIManager* board = AIManager::Instance();

    for (const Ref<DynamicEntity>& held : world->dynamicObjects) {
        DynamicEntity* object = held.Get();
        // A dwarf waiting for the item keeps it for the order it serves.
        if (!object || object->claimed != 0 || !object->visible || !object->holders.empty()) continue;
        // Squared distances are compared, rim included: with radius 5 an object 3 across and 4
        // down gives 25 and is taken, while one 4 across and 4 down gives 32 and stays.
        const int dx = object->cell.x - at.x;
        const int dy = object->cell.y - at.y;
        if (dx * dx + dy * dy > r * r) continue;

        Worker* carrier = object->worker;
        // A thief carrying the object loses its job, as its loot is gone. The board is asked
        // first, so a worker it does not list is left untouched.
        if (carrier && board->HasWorker(carrier) && carrier->GetJob() == AIAction::Steal) {
            carrier->SetJob(AIAction::None);
            carrier->SwitchState(AIAction::Arrive);
        }
        if (object->active) {
            object->active = 0;
            object->stampTime = GameClock;
        }
        // Once hidden, the object fails the visibility test above, so a later collection cannot
        // book it twice. The announcement comes after the changes to the object's state.
        object->visible = 0;
        world->NetAnnounceEntity(object);

        const int resource = object->resourceIndex;
        if (resource < 0 || resource >= static_cast<int>(world->resources.size())) continue;
        world->ChangeResourceAmount(resource, 1, true);
        const ResourceType& kind = world->resources[static_cast<size_t>(resource)];
        // Each icon needs a sprite of its own, because its size, position and animations are set
        // separately.
        const Ref<Sprite> icon = kind.mainImage ? Ref<Sprite>(kind.mainImage->Clone())
                                                : Ref<Sprite>(CreateMaskSprite(kind.file, std::string()));
        icon->FitToSize(size, true);
        icon->SetPosition(object->position);
        icon->AddAnimation(new AniSineInSpiral(position, RandomTurns(), flight), 0.0f, false);
        // The fade fills the last second of the flight: with the default 5 seconds it begins at 4.
        icon->AddAnimation(new AniFadeOut(1.0f), flight - 1.0f, false);
        icon->AddAnimation(new AniSineInRotate(RandomTurns(), flight), 0.0f, false);
        icons.push_back(Icon{icon, object->position.x, object->position.y});
    }
}

bool MCollect::Update(float dt) {
    MTimeredSpell::Update(dt);
    for (const Icon& icon : icons) icon.sprite->Update(dt);
    if (removed || !expired) return true;
    // Expiry alone does not remove the spell; it stays until its effect has faded.
    if (EffectFadedOut()) removed = 1;
    return true;
}

void MCollect::Render(const vec2<float>& offset) {
    ItemEntity::Render(offset);
    const float size = static_cast<float>(Config::Instance()->resourcesize);
    for (const Icon& icon : icons) {
        Sprite& sprite = *icon.sprite;
        // The offset is applied for the draw alone. Left in place it would add up from frame to
        // frame.
        const vec2<float> kept = sprite.GetPosition();
        sprite.SetPosition(vec2<float>(kept.x + offset.x, kept.y + offset.y));
        sprite.FitToSize(size, true);
        sprite.Draw(true);
        sprite.SetPosition(kept);
    }
}

bool MCollect::Save(engFile& stream) const {
    // Saving finishes the spell: what it shows cannot be stored.
    MCollect& self = const_cast<MCollect&>(*this);
    // The base writes its record after these changes, so the file holds the finished state.
    self.lifetime = 0.0f;
    self.expired = 1;
    return MTimeredSpell::Save(stream);
}
