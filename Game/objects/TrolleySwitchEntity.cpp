/*
 * Holds which way a rail switch points and carries that value to the picture, the save file and
 * the network peer. A local change enters through SetDirection, which records a parameter for the
 * peer before storing the value, and Update sends the recorded parameters in a network game. A
 * value from the peer comes back through the same setter, under a QuietNet scope. Joining the rail
 * is retried on every Update until segment is set.
 */
#include "objects/TrolleySwitchEntity.h"

#include <cmath>

#include "framework/core/StreamHelpers.h"
#include "framework/core/engLog.h"
#include "objects/RailManager.h"
#include "session/Game.h"
#include "world/World.h"

TrolleySwitchEntity::TrolleySwitchEntity(const Item* type) : ItemEntity(type) {
    NetworkParamsManager::owner = this;
    NetworkParamsManager::target = 1;
}

TrolleySwitchEntity::~TrolleySwitchEntity() { params.clear(); }

void TrolleySwitchEntity::SetDirection(int32_t value) {
    // The old direction is still needed for this comparison, so the assignment comes last. Setting
    // the same direction again records nothing.
    if (NetSendEnabled && value != direction && Game::InNetworkGame())
        SetParam(KEY_STATE, EntityMessage::FromInt(value));
    direction = value;
}

void TrolleySwitchEntity::JoinRail() {
    if (!segment) RailManager::Join(this);
}

void TrolleySwitchEntity::SetCell(int x, int y) {
    ItemEntity::SetCell(x, y);
    RailManager::RebuildAt(cell);
}

void TrolleySwitchEntity::OnWorldLoaded() { JoinRail(); }

bool TrolleySwitchEntity::Update(float dt) {
    (void)dt;
    if (Game::InNetworkGame()) SendChangedParams();
    JoinRail();
    return true;
}

void TrolleySwitchEntity::Render(const vec2<float>& scroll) { RenderImage(scroll, ImageIndex()); }

bool TrolleySwitchEntity::OnBreak() {
    // Set before the rebuild, so that the rail already sees this switch as removed.
    removed = 1;
    if (RailManager* network = RailManager::PeekInstance())
        if (Rails* rail = network->FindRail(cell)) rail->Rebuild();
    return true;
}

bool TrolleySwitchEntity::Save(engFile& stream) const {
    bool ok = WriteInt32(stream, direction);
    // Load reads this word back before the base part, so both must keep the same order.
    if (ok && stream.IsOpen()) ok = WriteInt32(stream, SAVE_END_MARKER);
    return ok && ItemEntity::Save(stream);
}

bool TrolleySwitchEntity::Load(engFile& stream) {
    int32_t loaded = 0;
    if (!ReadInt32(stream, &loaded)) return false;
    int32_t mark = 0;
    if (stream.IsOpen() && !ReadInt32(stream, &mark)) return false;
    // Checked before the assignment: a refused file leaves direction as it was.
    if (loaded < 0 || loaded > 2) {
        engLog::Instance()->Write(
            engLog::Message(engLog::LEVEL_ERROR, "TrolleySwitchEntity::Load() the direction is not 0, 1 or 2"));
        return false;
    }
    direction = loaded;
    return ItemEntity::Load(stream);
}

bool TrolleySwitchEntity::IsAcceptableParam(int key, const EntityMessage& value) {
    if (static_cast<uint32_t>(key) != KEY_STATE) return false;
    if (value.kind != EntityMessage::KIND_INT && value.kind != EntityMessage::KIND_ID &&
        value.kind != EntityMessage::KIND_FLOAT)
        return false;
    // NaN and infinity have no integer value, so they are refused before GetInt converts.
    if (value.kind == EntityMessage::KIND_FLOAT && !std::isfinite(value.FloatAt(0))) return false;
    const int v = value.GetInt(-1);
    return v >= 0 && v <= 2;
}

void TrolleySwitchEntity::OnParamReceived(int key, const EntityMessage& value) {
    if (static_cast<uint32_t>(key) != KEY_STATE) return;
    QuietNet quiet;
    // The current direction is the fallback, so a value without an integer changes nothing.
    SetDirection(value.GetInt(direction));
}
