/*
 * Runs the biome's crystal as a chain of states driven by damage, finished animations and the
 * host. Update turns each health band lost into a "damage" signal, OnSignal picks the next state
 * from it, and SetCrystalState plays that state; one-shot states then move on by themselves. At
 * zero health BattleEntity asks OnBreak, which starts the death once and refuses removal, so
 * breaking never takes the object out of the world. On a server each state change is queued for
 * the peer, where ApplyPeerSyncData checks it and ends in the same SetCrystalState.
 */
#include "objects/Biome1CrystalEntity.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "data/BlockType.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/ValueAnimations.h"
#include "framework/core/engLog.h"
#include "framework/media/SpineAnimationEntity.h"
#include "net/NetMessage.h"
#include "net/NetworkHelper.h"
#include "objects/ItemLooks.h"
#include "objects/StateEntity.h"
#include "session/Effecter.h"
#include "session/Game.h"
#include "session/Sounds.h"
#include "world/World.h"

namespace {

int BlockSize() { return CurrentWorld ? CurrentWorld->blockSize : 40; }

std::string TypeText(const Item* type, const char* key) {
    return StateEntity::KeyedText(type, HashStringBase<32>(key));
}

}  // namespace

Biome1CrystalEntity::Biome1CrystalEntity(const Item* type)
    : BattleEntity(type), DLight(13, 1.0f, TBaseColor3<int>(255, 255, 255)) {
    ownSkeleton = true;
    // All three start equal, so the first Update sees no lost band.
    health = maxHealth = lastHealth = item ? item->GetFloat(PROPERTY_HEALT, 0.0f, 50.0f) : 50.0f;
    // Cleared by its first break: the death is played once.
    storedFlag2 = 1;
    current_ = this;
}

Biome1CrystalEntity::~Biome1CrystalEntity() {
    // A crystal built later may have taken over current_, so it is cleared only while it still
    // points here.
    if (current_ == this) current_ = nullptr;
    if (backEffect >= 0)
        if (Effecter* effecter = Effecter::PeekInstance()) effecter->Stop(backEffect, 0, 0.0f);
}

SpineAnimationEntity* Biome1CrystalEntity::Spine() { return LazyItemSpine(spine_, spineTried_, item.Get()); }

vec2<float> Biome1CrystalEntity::GetLightPosition() const {
    // The lighting asks only while a World is current.
    return CurrentWorld ? CurrentWorld->CellCenter(GetLightCell()) : position;
}

// Splits the health into bands 0 to 2, each about a third of the maximum. With a maximum of 50,
// health 50 gives 3.03 and is capped to band 2, 30 gives 1.82 and band 1, 16 gives 0.97 and band
// 0. The negated comparisons also send NaN to band 0, and the inner min bounds the float before
// the cast, as converting one too large for an int is undefined.
int Biome1CrystalEntity::HealthBand(float value, float maximum) {
    if (!(maximum > 0.0f)) return 0;
    const float scaled = value / maximum * 3.030303f;
    if (!(scaled > 0.0f)) return 0;
    return std::min(static_cast<int>(std::min(scaled, 3.0f)), 2);
}

// Without a skeleton nothing changes, not even crystalState, so Update tries the idle state again
// on the next frame. Asking for the current state does nothing, which keeps an animation from
// restarting and a message from being repeated.
void Biome1CrystalEntity::SetCrystalState(int n) {
    SpineAnimationEntity* animation = Spine();
    if (!animation) return;
    std::string line = "cryst state: %1";
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_CRITICAL, FormatArgInt(line, n)));
    // A state from the peer indexes the table: only the seven states.
    if (n == crystalState || n < 1 || n > STATE_COUNT) return;
    crystalState = n;
    const CrystalState& record = STATES[n - 1];
    const std::string name = TypeText(item.Get(), record.name);
    // A state without an animation name still takes effect; the animation already set just carries
    // on.
    if (!name.empty()) {
        animation->SetAnimationByName(name.c_str(), record.loop);
        animation->stopped = false;
    }
    Game* game = Game::PeekInstance();
    const bool server = Game::InNetworkServer();
    if (n == STATE_DEATH) {
        if (World* world = CurrentWorld) world->RevealAround(cell, 4);
        if (game) game->CenterCameraOnCell(cell, false);
        if (server)
            NetworkHelper::Instance()->QueueGameEvent(GAME_EVENT_CRYSTAL_DEATH, static_cast<float>(cell.x),
                                                      static_cast<float>(cell.y));
    }
    if (n == STATE_DEATH_IDLE && backEffect >= 0) {
        if (Effecter* effecter = Effecter::PeekInstance()) effecter->Stop(backEffect, 30, 3.0f);
        // Marks the effect as gone; Render does not spawn it again because it leaves out this
        // state.
        backEffect = -1;
    }
    // Comes last so that GetSyncData packs the new crystalState.
    if (server) QueueSyncData();
}

bool Biome1CrystalEntity::Update(float dt) {
    if (crystalState == 0) SetCrystalState(STATE_IDLE);
    const bool alive = BattleEntity::Update(dt);
    SpineAnimationEntity* animation = Spine();
    if (animation) {
        animation->Update(true, dt);
        const std::string& event = animation->currentEvent;
        // Without this test an empty event would match an event name that is empty in the item.
        if (!event.empty()) {
            Game* game = Game::PeekInstance();
            if (event == TypeText(item.Get(), "earthquake_event")) {
                if (game) game->cameraOffsetAnimation.AddAnimation(new AniShake(10.0f, 7.0f), 0.0f, false);
                Sounds::Instance()->PlayByName("earthquake", position);
            } else if (event == TypeText(item.Get(), "prize_event")) {
                // The crystal's prize is the biome's main chest opening.
                if (game) game->OnBiomeMainChestOpened(position);
            }
        }
        // A one-shot state that has played moves on: 2 to 3, 4 to 5, 6 to 7.
        const bool oneShot = crystalState >= 1 && crystalState <= STATE_COUNT && !STATES[crystalState - 1].loop;
        if (oneShot && animation->IsFinished()) SetCrystalState(crystalState + 1);
    }
    // lastHealth moves only when a band is lost, so small hits add up: with a maximum of 50, a
    // drop to 40 stays in band 2 and lastHealth remains 50. A single blow from 50 to 10 loses two
    // bands and signals twice, which takes state 1 to 2 and then straight to 4.
    const int before = HealthBand(lastHealth, maxHealth);
    const int now = HealthBand(health, maxHealth);
    if (lastHealth > health && before != now) {
        for (int band = before; band > now; --band) OnSignal("damage");
        lastHealth = health;
    }
    return alive;
}

// "damage" moves the crystal to the start of its next stage, 2 or 4, and does nothing from state 4
// on. "clear" writes -1 to the blocks of the crystal's area.
void Biome1CrystalEntity::OnSignal(const std::string& key) {
    if (key == "damage") {
        if (crystalState < 2)
            SetCrystalState(2);
        else if (crystalState < 4)
            SetCrystalState(4);
        return;
    }
    if (key != "clear") return;
    World* world = CurrentWorld;
    if (!world) return;
    // With sending switched off, as while a peer's record is applied, the blocks change here
    // without being announced.
    const bool announce = NetSendEnabled && Game::InNetworkGame();
    for (int dx = -AREA_HALF_WIDTH; dx <= AREA_HALF_WIDTH; ++dx) {
        for (int dy = AREA_TOP; dy <= 0; ++dy) {
            const vec2<int> at(cell.x + dx, cell.y + dy);
            // The pattern is anchored at its bottom middle: dx 0 and dy 0, the crystal's own cell,
            // read the last row and the middle column. Cells outside the grid are skipped.
            if (AREA[dy - AREA_TOP][dx + AREA_HALF_WIDTH] != '1' || !world->IsInGrid(at.x, at.y)) continue;
            if (announce) world->SendBlockChange(at, -1, 1, 0, 0);
            world->SetColumnCache(at.x, -1);
            world->SetBlock(at.x, at.y, -1, false);
        }
    }
}

// Always refuses, so BreakIfDead asks again on each update while the health is at or below zero;
// storedFlag2 keeps those later calls from restarting the death.
bool Biome1CrystalEntity::OnBreak() {
    if (storedFlag2) {
        TargetInterface()->marked = false;
        storedFlag2 = 0;
        SetCrystalState(STATE_DEATH);
    }
    return false;
}

bool Biome1CrystalEntity::OccupiesCell(const vec2<int>& at) const {
    if (!occupiesCell) return false;
    const int dx = at.x - cell.x;
    const int dy = at.y - cell.y;
    // Must come before the lookup, since it keeps both AREA indices in range.
    if (dx < -AREA_HALF_WIDTH || dx > AREA_HALF_WIDTH || dy < AREA_TOP || dy > 0) return false;
    return AREA[dy - AREA_TOP][dx + AREA_HALF_WIDTH] == '1';
}

// Both corners are inclusive. The span is the whole rectangle, including cells that OccupiesCell
// turns down.
void Biome1CrystalEntity::GetCellSpan(vec2<int>& first, vec2<int>& last) const {
    first = vec2<int>(cell.x - AREA_HALF_WIDTH, cell.y + AREA_TOP);
    last = vec2<int>(cell.x + AREA_HALF_WIDTH, cell.y);
}

// Tests a square 13 blocks wide that stands on the position, widened by 60 pixels on each side.
// With blocks of 40 the centre lies 260 above the position and the half side is 320, so it reaches
// from 580 above to 60 below. The negated scroll is the view's top left corner in world pixels.
bool Biome1CrystalEntity::IsOnScreen() const {
    const World* world = CurrentWorld;
    if (!world) return false;
    const float half = static_cast<float>(13 * world->blockSize / 2) + 60.0f;
    const float cx = position.x;
    const float cy = position.y - static_cast<float>(13 * world->blockSize / 2);
    const float left = -world->scroll.x;
    const float top = -world->scroll.y;
    return cx + half >= left && cx - half <= left + world->viewSizeWorld.x && cy + half >= top &&
           cy - half <= top + world->viewSizeWorld.y;
}

void Biome1CrystalEntity::Render(const vec2<float>& scroll) {
    SpineAnimationEntity* animation = Spine();
    Effecter* effecter = Effecter::Instance();
    // The effect is spawned on first drawing because its place depends on a bone of the skeleton;
    // the handle is kept, so later frames only draw it.
    if (animation && backEffect < 0 && crystalState != STATE_DEATH_IDLE) {
        const std::string effect = TypeText(item.Get(), "back_effect");
        if (!effect.empty()) {
            const vec2<float> bone = animation->GetBonePosition(TypeText(item.Get(), "back_effect_bone"), 1, 1.0f);
            const vec2<float> at(position.x + bone.x, position.y + static_cast<float>(BlockSize() / 2) + bone.y);
            backEffect = effecter->Spawn(effect, at, 1, 1, 0.0f, drawLayer - 1, 0.0f, 1, 0, 0.0f, 0.0f);
        }
    }
    // Behind the crystal.
    if (backEffect >= 0) effecter->DrawEffect(backEffect);
    ItemEntity::Render(scroll);
    DrawItemSpine(animation, position + scroll);
    DrawMarker(scroll.x, scroll.y);
}

// Save writes nothing and Load reads nothing, not even the base record. The two must change
// together, or whatever follows in the stream would be read from the wrong place.
bool Biome1CrystalEntity::Save(engFile&) const { return true; }
bool Biome1CrystalEntity::Load(engFile&) { return true; }

// The layout is health at 0, state at 4 and the extra values from 8 in steps of 4, so the third
// sits at 16. It must match GetSyncData.
void Biome1CrystalEntity::ApplySyncData(const void* data, unsigned size) {
    if (!data || size < SYNC_SIZE) return;
    const auto* bytes = static_cast<const uint8_t*>(data);
    health = GetNetFloat(bytes, 0);
    SetCrystalState(GetNetInt32(bytes, 4));
    extraValues.assign(EXTRA_VALUES, 0);
    for (int i = 0; i < EXTRA_VALUES; ++i) extraValues[static_cast<size_t>(i)] = GetNetInt32(bytes, 8 + 4 * i);
}

int Biome1CrystalEntity::GetSyncData(std::vector<uint8_t>& out, unsigned maxSize) {
    if (maxSize < SYNC_SIZE) return 0;
    out.assign(SYNC_SIZE, 0);
    PutNetFloat(out, 0, health);
    PutNetInt32(out, 4, crystalState);
    // Extra values not yet set go out as zeros, since the buffer was cleared to its full size.
    for (size_t i = 0; i < extraValues.size() && i < static_cast<size_t>(EXTRA_VALUES); ++i)
        PutNetInt32(out, 8 + 4 * i, extraValues[i]);
    return static_cast<int>(SYNC_SIZE);
}

// Stricter than the base: only the host may change the crystal, and bad values are refused instead
// of clamped, because the message's own bytes are applied. A negative health is accepted, as
// OnDamage can leave one. The message length was already checked by ApplyObjectStateMessage.
bool Biome1CrystalEntity::ApplyPeerSyncData(const NetMessage& message, bool fromHost) {
    const char* kind = "crystal state";
    if (!fromHost) return RefuseNetMessage(kind, "not from the host");
    const uint8_t* data = message.data + NET_OBJECT_DATA_OFFSET;
    const float value = GetNetFloat(data, 0);
    if (!std::isfinite(value) || value > maxHealth) return RefuseNetMessage(kind, "health out of range");
    const int32_t state = GetNetInt32(data, 4);
    if (state < 1 || state > STATE_COUNT)
        return RefuseNetMessage(kind, "state " + std::to_string(state) + " out of range");
    ApplySyncDataQuietly(data, SYNC_SIZE);
    return true;
}
