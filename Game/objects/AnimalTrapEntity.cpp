/*
 * Runs a cage trap as a small state machine: open, closing over a creature, closed while that
 * creature lives, opening, then open again or retired. Update drives the transitions from the end
 * of animations and from the held creature's identifier, and SetTrapState does the entry work of
 * the open state. Drawing is deferred in two passes on different layers. A remote copy animates
 * but makes none of these decisions in Update.
 */
#include "objects/AnimalTrapEntity.h"

#include <cmath>
#include <unordered_map>

#include "creatures/TargetCellIndex.h"
#include "creatures/Creature.h"
#include "creatures/IEnemyBase.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engLog.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "data/Scale.h"
#include "objects/ItemLooks.h"
#include "objects/TrapEntity.h"
#include "session/Render.h"
#include "session/Game.h"
#include "session/Sounds.h"
#include "world/World.h"

namespace {

const char* const kTrapStateNames[] = {"", "open", "closing", "closed", "opening"};

// Built on first use; a name looked up that is no state is kept with 0.
std::unordered_map<std::string, int32_t>& LabelTable() {
    static auto* table = new std::unordered_map<std::string, int32_t>{
        {"open", AnimalTrapEntity::STATE_OPEN},
        {"closing", AnimalTrapEntity::STATE_CLOSING},
        {"closed", AnimalTrapEntity::STATE_CLOSED},
        {"opening", AnimalTrapEntity::STATE_OPENING},
    };
    return *table;
}

// Draws one pass of the trap when the renderer gets to it. The Ref keeps the trap alive until
// then, even if the world lets go of it in the meantime.
class CageDrawer : public Drawer {
public:
    CageDrawer(AnimalTrapEntity* owner_, const vec2<float>& scroll_, int pass_)
        : owner(owner_), scroll(scroll_), pass(pass_) {}
    void Draw() override {
        if (owner) owner->RenderPass(scroll, pass);
    }
    Ref<AnimalTrapEntity> owner;
    vec2<float> scroll;
    int pass;
};

}  // namespace

AnimalTrapEntity::AnimalTrapEntity(const Item* type) : ItemEntity(type) { ownSkeleton = true; }

AnimalTrapEntity::~AnimalTrapEntity() { animations.clear(); }

const char* AnimalTrapEntity::StateName(int32_t which) {
    return which >= STATE_OPEN && which <= STATE_OPENING ? kTrapStateNames[which] : "";
}

SpineAnimationEntity* AnimalTrapEntity::Spine() {
    return LazyItemSpine(spine, spineTried_, item.Get());
}

bool AnimalTrapEntity::AnimationFinished() {
    SpineAnimationEntity* animation = Spine();
    return !animation || animation->IsFinished();
}

// Only open and closed loop; closing and opening run once, because Update waits for their end to
// change state.
void AnimalTrapEntity::PlayStateAnimation(int32_t which) {
    SpineAnimationEntity* animation = Spine();
    if (!animation || !item) return;
    const std::string* name = item->params.Find(HashStringBase<32>(StateName(which)));
    const bool loop = which == STATE_OPEN || which == STATE_CLOSED;
    if (name && !name->empty()) animation->SetAnimationByName(name->c_str(), loop);
    animation->stopped = false;
}

// The request is dropped when there is no skeleton, so state keeps its old value. Entering open
// also forgets the held creature, restarts the arming delay and cancels catch tasks at the cell.
void AnimalTrapEntity::SetTrapState(int32_t newState) {
    if (newState == state || !Spine()) return;
    state = newState;
    PlayStateAnimation(state);
    if (state != STATE_OPEN) return;
    ownerIdentifier = 0;
    armDelay = ARM_SECONDS;
    flag = 0;
    if (AIManager* board = AIManager::PeekInstance()) board->RemoveTasksAt(GetCell(), CharTaskKind::Catch);
}

std::string AnimalTrapEntity::GetLabel() const { return StateName(state); }

void AnimalTrapEntity::SetLabel(const std::string& label) {
    auto& table = LabelTable();
    // Unknown labels are remembered as 0, as the table always did.
    auto found = table.emplace(label, STATE_NONE).first;
    if (found->second != STATE_NONE) SetTrapState(found->second);
}

bool AnimalTrapEntity::Update(float dt) {
    // Called on the base by name: the override in this class calls Update, so an unqualified call
    // would recurse without end.
    AnimationContainer::UpdateAnimations(dt);
    if (removed) return true;
    const bool alive = ItemEntity::Update(dt);
    SpineAnimationEntity* animation = Spine();
    if (animation) animation->Update(true, dt);
    if (remote || !item) return alive;

    switch (state) {
        case STATE_NONE:
            // A trap with no state but a held identifier, as after a load that found no skeleton,
            // becomes closed so the creature stays held; one without an identifier opens.
            if (!ownerIdentifier) {
                SetTrapState(STATE_OPEN);
            } else if (animation) {
                state = STATE_CLOSED;
                PlayStateAnimation(STATE_CLOSED);
            }
            break;
        case STATE_CLOSING:
            if (AnimationFinished()) SetTrapState(STATE_CLOSED);
            break;
        case STATE_OPENING:
            if (AnimationFinished()) {
                // Wear is checked after the creature is gone, not at the catch: with a count of 3
                // the third catch raises catches to 3, and the trap is retired when that opening
                // ends.
                if (static_cast<float>(catches) >= item->GetFloat(PROPERTY_COUNT, 0.0f, 3.0f)) RetireTrap(*this, *this);
                SetTrapState(STATE_OPEN);
            }
            break;
        default:
            break;
    }

    EnemyManager* enemies = EnemyManager::PeekInstance();
    if (state == STATE_OPEN) {
        if (armDelay > 0.0f) {
            armDelay -= dt;
        } else if (enemies && CurrentWorld) {
            const vec2<int> at = GetCell();
            std::vector<IEnemyBase*> near;
            TargetCellIndex::Shared().Collect(*CurrentWorld, at, near);
            IEnemyBase* target = FirstTargetInReach(near, at, ItemEntity::position.x, [](IEnemyBase* candidate) {
                const Creature* animal = dynamic_cast<const Creature*>(candidate);
                return animal && animal->canCatch && !animal->captive;
            });
            if (Creature* animal = dynamic_cast<Creature*>(target)) {
                const std::string soundName = item->FindValue(PROPERTY_SOUND_ACTION).value.ToString();
                if (!soundName.empty())
                    if (Sounds* sounds = Sounds::PeekInstance())
                        sounds->PlayByName(soundName.c_str(), CurrentWorld->CellCenter(at));
                // The identifier is kept rather than a pointer, so a creature that has since
                // vanished is simply not found later.
                ownerIdentifier = animal->id;
                SetTrapState(STATE_CLOSING);
                ++catches;
                return alive;
            }
        }
    }

    if (ownerIdentifier && enemies) {
        IEnemyBase* held = enemies->FindTarget(ownerIdentifier);
        // A missing creature counts like a dead one. The identifier stays set through the opening
        // animation and is cleared on entering open.
        if (state == STATE_CLOSED && (!held || !held->IsAlive()) && animation) {
            state = STATE_OPENING;
            PlayStateAnimation(STATE_OPENING);
        }
    }
    return alive;
}

void AnimalTrapEntity::RenderPass(const vec2<float>& scroll, int pass) {
    const ItemTint tint(color);
    SpineAnimationEntity* animation = Spine();
    if (animation) {
        // Positions 0 to 3 belong to the back pass and 4 to 5 to the front; both limits are set on
        // every call because the passes share one skeleton.
        animation->firstDrawPosition = pass == 1 ? 4 : 0;
        animation->lastDrawPosition = pass == 0 ? 3 : pass == 1 ? 5 : 0;
    }
    ItemEntity::Render(scroll);
    DrawItemSpine(animation, ItemEntity::position + scroll);
}

void AnimalTrapEntity::DrawImages(const vec2<float>& scroll) {
    if (!Spine()) return;
    // Lit skeletons take the light of the trap's cell; others are drawn plain.
    TBaseColor<int> tint(255, 255, 255, 255);
    if (spine->lit && CurrentWorld) {
        const TBaseColor3<int> light = CurrentWorld->AmbientLightAtCell(GetCell());
        tint = TBaseColor<int>(light.r, light.g, light.b, 255);
    }
    Render::Instance()->AddDrawCallback(drawLayer, new CageDrawer(this, scroll, 0), tint);
    Render::Instance()->AddDrawCallback(FRONT_LAYER, new CageDrawer(this, scroll, 1), tint);
}

bool AnimalTrapEntity::Save(engFile& stream) const {
    return WriteInt32(stream, state) && WriteUInt8(stream, flag) && WriteInt32(stream, catches) &&
           WriteUInt32(stream, ownerIdentifier) && ItemEntity::Save(stream);
}

// Fields are read in the order Save writes them. Saves before 194 lack flag and those before 196
// lack catches, so these keep their current values.
bool AnimalTrapEntity::Load(engFile& stream) {
    int32_t loaded = 0;
    if (!ReadInt32(stream, &loaded)) return false;
    if (loaded < STATE_NONE || loaded > STATE_OPENING) {
        engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "AnimalTrapEntity::Load() state out of range"));
        return false;
    }
    if (SaveVersion >= 194 && !ReadUInt8(stream, &flag)) return false;
    if (SaveVersion >= 196 && !ReadInt32(stream, &catches)) return false;
    if (catches < 0) {
        engLog::Instance()->Write(
            engLog::Message(engLog::LEVEL_ERROR, "AnimalTrapEntity::Load() negative catch count"));
        return false;
    }
    if (!ReadUInt32(stream, &ownerIdentifier)) return false;
    // Comes after the reads, since entering open clears the identifier and flag just loaded. The
    // arming delay is not saved: a trap loaded as open starts its full 5 seconds again.
    SetTrapState(loaded);
    return ItemEntity::Load(stream);
}
