/*
 * Runs the home warehouse as a state machine in which each visible state plays a skeleton
 * animation, and brings in a new dwarf when that animation raises its event. Update advances the
 * skeleton, then chooses the next state from the biome look and from whether the animation has
 * ended, and only then reads the event. State changes go through SetState, which starts the
 * matching animation, while TickSecond swaps the skin and can reveal a hidden warehouse. The
 * current warehouse is a shared pointer that construction clears and the next Update claims.
 */
#include "objects/MainWarehouseEntity.h"
#include "objects/ItemLooks.h"

#include <algorithm>

#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/engLog.h"
#include "framework/core/StreamHelpers.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "framework/core/ValueAnimations.h"
#include "net/OnlineAchievements.h"
#include "quests/TutorialSteps.h"
#include "session/ProfileAccess.h"
#include "data/Scale.h"
#include "objects/MPortalBiome.h"
#include "session/Effecter.h"
#include "session/Game.h"
#include "session/Render.h"
#include "session/Sounds.h"
#include "world/World.h"

namespace {

// Owns nothing: the warehouse it points to clears it on destruction, so it does not dangle.
MainWarehouseEntity* g_current = nullptr;

// The parameter names of the states' animations, by state.
const char* const STATE_ANIMATIONS[] = {"arrival",           "arrival",      "portaling",        "idle",
                                        "biome_search_begin", "biome_search", "biome_search_end"};

bool BiomePortalOpen() {
    World* world = CurrentWorld;
    // The count spares the scan when there is no portal; the scan is still needed, as a counted
    // portal may already be marked removed.
    if (!world || MPortalBiome::LiveCount() == 0) return false;
    for (const Ref<ItemEntity>& object : world->objects)
        if (object && !object->removed && dynamic_cast<const MPortalBiome*>(object.Get())) return true;
    return false;
}

}  // namespace

MainWarehouseEntity::MainWarehouseEntity(const Item* type) : ItemEntity(type) {
    ownSkeleton = true;
    // A new warehouse takes over once it updates.
    g_current = nullptr;
}

MainWarehouseEntity::~MainWarehouseEntity() {
    // An older warehouse going away must not clear a newer one that has taken over.
    if (g_current == this) g_current = nullptr;
    animations.clear();
}

MainWarehouseEntity* MainWarehouseEntity::Current() { return g_current; }

std::string MainWarehouseEntity::Param(const char* name) const {
    if (!item) return std::string();
    const std::string* text = item->params.Find(HashStringBase<32>(name));
    return text ? *text : std::string();
}

SpineAnimationEntity* MainWarehouseEntity::Spine() {
    // Taken before the lazy creation, which changes both values. The skin is set here once, for a
    // newly made skeleton; later changes come from TickSecond.
    const bool fresh = !spine && !spineTried_;
    LazyItemSpine(spine, spineTried_, item.Get());
    if (fresh && spine) spine->SetSkin(Param(biomeSkin ? "skin_biom" : "skin_normal"));
    return spine.Get();
}

bool MainWarehouseEntity::AnimationFinished() {
    SpineAnimationEntity* animation = Spine();
    // Counting a missing skeleton as finished lets the one-shot states move on instead of waiting
    // forever.
    return !animation || animation->IsFinished();
}

void MainWarehouseEntity::PlayStateAnimation() {
    SpineAnimationEntity* animation = Spine();
    if (!animation) return;
    // Keeps the index within the seven names, since state is a public field.
    const int at = std::clamp(state, 0, 6);
    if (state == STATE_HIDDEN) {
        // Hidden: the current animation plays out once more.
        const std::string current = animation->GetCurrentAnimationName();
        if (!current.empty()) animation->SetAnimationByName(current.c_str(), false);
        return;
    }
    const std::string name = Param(STATE_ANIMATIONS[at]);
    // Only the two resting states loop. The others must come to an end, because Update waits for
    // that before it moves on.
    const bool loop = state == STATE_IDLE || state == STATE_BIOME_SEARCH;
    if (!name.empty()) animation->SetAnimationByName(name.c_str(), loop);
    animation->stopped = false;
}

void MainWarehouseEntity::SetState(int newState) {
    if (!item) return;
    // The first portaling of a warehouse not yet shown turns into its arrival: from hidden (0), a
    // request for 2 sets shown, starts a half-second fade-in from alpha 0 and ends up as state 1.
    // This has to come before the comparison below, which must see the final state.
    if (!shown && newState == STATE_PORTALING) {
        shown = 1;
        AnimationContainer::SetColor(TBaseColor<int>(255, 255, 255, 0));
        AddAnimation(new AniFadeIn(0.5f), 0.0f, false);
        newState = STATE_ARRIVAL;
    }
    // Asking for the running state again neither restarts its animation nor clears portalUsed, so
    // it cannot bring a second dwarf.
    if (newState == state) return;
    state = newState;
    if (state == STATE_ARRIVAL || state == STATE_PORTALING) portalUsed = 0;
    PlayStateAnimation();
}

vec2<float> MainWarehouseEntity::PortalPoint() {
    // Half a block is added to the bone's height: with blocks of 40, a warehouse at (400, 200) and
    // a bone offset of (3, -50) give (403, 170). Without a skeleton the object's own position
    // serves.
    const float half = CurrentWorld ? static_cast<float>(CurrentWorld->blockSize) * 0.5f : 0.0f;
    SpineAnimationEntity* animation = Spine();
    if (!animation || !animation->GetSkeletonData()) return ItemEntity::position;
    const vec2<float> bone = animation->GetBonePosition("portal", 1, 1.0f);
    return vec2<float>(ItemEntity::position.x + bone.x, ItemEntity::position.y + bone.y + half);
}

bool MainWarehouseEntity::BiomeLook() const {
    const Game* game = Game::PeekInstance();
    return BiomePortalOpen() || (game && game->IsBiomeLevel());
}

// The container's update runs the value animations only: the object's own
// update is driven by the World.
void MainWarehouseEntity::UpdateAnimations(float dt) { AnimationContainer::UpdateAnimations(dt); }

bool MainWarehouseEntity::Update(float dt) {
    if (!g_current) g_current = this;
    AnimationContainer::UpdateAnimations(dt);
    const bool alive = ItemEntity::Update(dt);
    SpineAnimationEntity* animation = Spine();
    if (animation) {
        animation->stopped = false;
        animation->Update(true, dt);
    }

    // Also covers loaded games that hold no state: they come in as shown but hidden, and turn idle
    // at the first update.
    if (shown && state == STATE_HIDDEN) {
        SetState(STATE_IDLE);
    } else if (!BiomeLook()) {
        // The search animation loops and would never finish, so it is cut off at once; the
        // one-shot states play out first.
        if (state == STATE_BIOME_SEARCH)
            SetState(STATE_IDLE);
        else if ((state == STATE_ARRIVAL || state == STATE_PORTALING || state == STATE_BIOME_SEARCH_BEGIN ||
                  state == STATE_BIOME_SEARCH_END) &&
                 AnimationFinished())
            SetState(STATE_IDLE);
    } else {
        // Idle leads to the search's beginning (4), which once played out leads to the looping
        // search (5). A finished portaling returns through 4 rather than through idle.
        if (state == STATE_IDLE)
            SetState(STATE_BIOME_SEARCH_BEGIN);
        else if ((state == STATE_BIOME_SEARCH_BEGIN || state == STATE_PORTALING) && AnimationFinished())
            SetState(state == STATE_PORTALING ? STATE_BIOME_SEARCH_BEGIN : STATE_BIOME_SEARCH);
    }

    if ((state == STATE_ARRIVAL || state == STATE_PORTALING) && animation) {
        const std::string& event = animation->currentEvent;
        if (event == "e") {
            Effecter::Instance()->Spawn("portal_telep", PortalPoint(), 0, 0, 2.0f, 93, 0.0f, 1, 1, 0.0f, 0.0f);
        } else if (event == "p" && !portalUsed) {
            // portalUsed holds this to one dwarf for each arrival or portaling, however many
            // updates see the event.
            DeliverWorker();
            portalUsed = 1;
        }
    }
    return alive;
}

void MainWarehouseEntity::TickSecond(float dt) {
    ItemEntity::TickSecond(dt);
    const Game* game = Game::PeekInstance();
    const bool biomeLevel = game && game->IsBiomeLevel();
    // Comparing with biomeSkin makes the skin change only when the condition flips, not every
    // second.
    if (!biomeSkin && (upgraded || biomeLevel)) {
        biomeSkin = 1;
        if (SpineAnimationEntity* animation = Spine()) animation->SetSkin(Param("skin_biom"));
        // Taking on the biome skin also reveals a hidden warehouse, straight into idle and without
        // the fade-in or a delivery.
        if (!(shown && state != STATE_HIDDEN)) {
            shown = 1;
            SetState(STATE_IDLE);
        }
    } else if (biomeSkin && !upgraded && !biomeLevel) {
        biomeSkin = 0;
        if (SpineAnimationEntity* animation = Spine()) animation->SetSkin(Param("skin_normal"));
    }
}

namespace {

constexpr int ACH_REVIVER_INDEX = 46;

// A fallen dwarf whose soul reached the keeper comes back as the new one;
// otherwise the oldest death leaves the roster to make room.
void Revive(AIManager& board, Worker& dwarf) {
    for (auto it = board.workers.begin(); it != board.workers.end(); ++it) {
        Worker* fallen = it->Get();
        // The newcomer may already be in the roster and must not be matched with itself.
        if (!fallen || fallen == &dwarf || fallen->soulPhase != 4) continue;
        if (World* world = dwarf.world)
            for (const Ref<ItemEntity>& object : world->objects)
                if (object && object->item && object->item->bits.Has(PROPERTY_SOUL_KEEP)) {
                    object->OnSignal("alive");
                    break;
                }
        // Copied before the erase, which drops the roster's reference and may destroy the fallen
        // dwarf. The erase also invalidates the iterator, so the function returns without going on
        // with the loop.
        dwarf.CopyFrom(*fallen);
        board.workers.erase(it);
        OnlineAchievements::Unlock(ACH_REVIVER_INDEX, "ACH_REVIVER", false);
        return;
    }
    board.RemoveFirstDead();
}

}  // namespace

Worker* MainWarehouseEntity::DeliverWorker() {
    AIManager* board = AIManager::Instance();
    Worker* dwarf = board->CreateWorker("worker", GetCell());
    if (dwarf) {
        dwarf->StartAppear();
        const vec2<float> at = PortalPoint();
        dwarf->SetPosition(at);
        EventsManager::Instance()->AddEvent(new WorkerNewCharEvent(dwarf));
        if (Game* game = Game::PeekInstance()) game->NotifyPopulationChanged();
        if (Sounds::PeekInstance()) Sounds::Instance()->PlayByName("population_up", vec2<float>());
    }
    Game* game = Game::PeekInstance();
    // The new dwarf has already been created when this count is taken; the step starts from five
    // living dwarves on.
    if (dwarf && game && game->IsBiomeLevel() && board->CountLivingWorkers() > 4) {
        StartTutorialStepByName("how_to_play_multiplayer");
        if (g_ProfileAccess.save) g_ProfileAccess.save();
    }
    if (dwarf) Revive(*board, *dwarf);
    // Lowered even when no dwarf could be made, but not below zero.
    if (board->newWorkerCount > 0) --board->newWorkerCount;
    return dwarf;
}

void MainWarehouseEntity::DrawImages(const vec2<float>& scroll) {
    if (state == STATE_HIDDEN || !Spine()) return;
    ItemEntity::DrawImages(scroll);
}

void MainWarehouseEntity::Render(const vec2<float>& scroll) {
    if (state == STATE_HIDDEN || !visible) return;
    const ItemTint tint(AnimationContainer::color);
    ItemEntity::Render(scroll);
    DrawItemSpine(Spine(), ItemEntity::position + scroll);
}

bool MainWarehouseEntity::Save(engFile& stream) const {
    // A delivered arrival resumes as idle, not as the arrival once more.
    int32_t saved = state;
    if ((saved == STATE_ARRIVAL || saved == STATE_PORTALING) && portalUsed) saved = STATE_IDLE;
    // Load reads the same order. biomeSkin is left out because TickSecond works it out again from
    // upgraded and the level.
    return WriteUInt8(stream, shown) && WriteInt32(stream, saved) && WriteUInt8(stream, upgraded) &&
           ItemEntity::Save(stream);
}

bool MainWarehouseEntity::Load(engFile& stream) {
    shown = 1;
    // Each field is read only from the save version that introduced it; an older save keeps the
    // default, here shown.
    if (SaveVersion >= 173 && !ReadUInt8(stream, &shown)) return false;
    int32_t loaded = STATE_HIDDEN;
    if (SaveVersion >= 179) {
        if (!ReadInt32(stream, &loaded)) return false;
        if (loaded < STATE_HIDDEN || loaded > STATE_BIOME_SEARCH_END) {
            engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "MainWarehouseEntity::Load() state out of range"));
            return false;
        }
    }
    if (SaveVersion >= 269 && !ReadUInt8(stream, &upgraded)) return false;
    if (!ItemEntity::Load(stream)) return false;
    // Going through SetState starts the animation and clears portalUsed, so an arrival saved
    // before its dwarf came plays from the start and still delivers. It runs last, once shown and
    // the base object are loaded.
    SetState(loaded);
    return true;
}

// The base keeps the dwarf's cell at creation; GetCell follows the dwarf and falls back to that
// cell only without one.
WorkerNewCharEvent::WorkerNewCharEvent(Worker* dwarf)
    : InfoEvent(INFO_EVENT_NEW, dwarf ? dwarf->GetCell() : vec2<int>(0, 0)), worker(dwarf) {
    linger = 3.0f;
}

WorkerNewCharEvent::~WorkerNewCharEvent() = default;

bool WorkerNewCharEvent::IsActive() const { return worker && !worker->IsInactive(); }

vec2<int> WorkerNewCharEvent::GetCell() const { return worker ? worker->GetCell() : cell; }

// Two events match when both are of this class and refer to the same dwarf object.
bool WorkerNewCharEvent::SameAs(const InfoEvent& other) const {
    const auto* same = dynamic_cast<const WorkerNewCharEvent*>(&other);
    return same && same->worker.Get() == worker.Get();
}
