/*
 * MoveTo sets a target and a direction, and Update then rolls the trolley a little each frame. On
 * entering a new column it looks ahead along the segment for room, and every stop goes through
 * SetState(0), which puts out the sparks and centres it in its column. In a network game the owner
 * does the moving and sends its changes, while the copy only replays received positions. The
 * functions at the end take in a peer's messages, checking the object, its owner and the value
 * before anything is changed.
 */
#include "objects/TrolleyEntity.h"

#include <cmath>
#include <string>

#include "creatures/CellReach.h"
#include "data/PropertyKeywords.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engLog.h"
#include "objects/RailManager.h"
#include "session/Effecter.h"
#include "session/Game.h"
#include "world/World.h"

namespace {

void LogTrolleyLoad(const char* why) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, std::string("TrolleyEntity::Load() ") + why));
}

bool SendingToPeer() { return NetSendEnabled && Game::InNetworkGame(); }

}  // namespace

TrolleyEntity::TrolleyEntity(const Item* type) : ItemEntity(type) {
    drawLayer = 74;
    if (item) speed = item->GetFloat(PROPERTY_SPEED, DEFAULT_SPEED, DEFAULT_SPEED);
    NetworkParamsManager::owner = this;
    NetworkParamsManager::target = 1;
}

TrolleyEntity::~TrolleyEntity() {
    StopRollingSound();
    // Looping sparks would burn on with no wheel under them.
    StopSparks();
    params.clear();
}

float TrolleyEntity::CellSize() const {
    // The fallback keeps the size above zero, as callers divide by it.
    return CurrentWorld && CurrentWorld->blockSize > 0 ? static_cast<float>(CurrentWorld->blockSize) : 40.0f;
}

void TrolleyEntity::StopSparks() {
    if (leftSpark != -1 || rightSpark != -1) {
        if (Effecter* effects = Effecter::PeekInstance()) {
            effects->Stop(leftSpark, 30, 3.0f);
            effects->Stop(rightSpark, 30, 3.0f);
        }
    }
    // Forgotten even without an Effecter: Update spawns new sparks only while both slots are -1.
    leftSpark = rightSpark = -1;
}

void TrolleyEntity::StopRollingSound() {
    if (!rollingSound) return;
    if (Sounds* sounds = Sounds::PeekInstance()) sounds->StopInstance(rollingSound.Get(), 0.5f);
    rollingSound.Reset();
}

void TrolleyEntity::JoinRail() {
    // Update calls this each frame, so a trolley whose rail does not exist yet keeps trying until
    // it has a segment.
    if (!segment) RailManager::Join(this);
}

void TrolleyEntity::SetCell(int x, int y) {
    ItemEntity::SetCell(x, y);
    // Must follow the base call, which sets the cell the rails are rebuilt at.
    RailManager::RebuildAt(cell);
}

void TrolleyEntity::OnWorldLoaded() { JoinRail(); }

void TrolleyEntity::MoveTo(const vec2<int>& at, float factor) {
    speedFactor = factor;
    target = at;
    // Only the columns decide: from column 5, a target in column 8 gives 2, one in column 2 gives
    // 1, and one in column 5 gives 0 even on another row.
    SetState(cell.x < at.x ? 2 : cell.x > at.x ? 1 : 0);
    if (SendingToPeer()) SetParam(KEY_GOTO, EntityMessage::FromCell(at));
}

void TrolleyEntity::SetBusy(bool value) {
    // Compared before the assignment below, so that only a real change is sent, and only by the
    // owner.
    if (!remote && value != busy && Game::InNetworkGame()) SetParam(KEY_BUSY, EntityMessage::FromBool(value));
    busy = value;
}

void TrolleyEntity::SetState(int32_t value) {
    if (SendingToPeer() && value != state) SetParam(KEY_STATE, EntityMessage::FromInt(value));
    state = value;
    if (state != 0) {
        SetBusy(true);
        return;
    }
    // Busy is left alone here. The next Update that finds the trolley stopped clears it, unless
    // storedFlag2 holds it.
    StopSparks();
    // Floored, so that snapping a trolley off the grid's left edge twice
    // leaves it where the first snap put it.
    const float size = CellSize();
    // With cells of 40, position 130 is in column 3 and snaps to 140. Position -50 floors to
    // column -2 and snaps to -60, which floors to -2 again.
    const float x = std::floor(position.x / size);
    SetPosition(x * size + size * 0.5f, position.y);
}

bool TrolleyEntity::Update(float dt) {
    if (Game::InNetworkGame()) {
        SendChangedParams();
        if (!positionSync) positionSync = std::make_unique<NetPositionSyncTrolley>(this);
        if (remote) {
            positionSync->Interpolate(dt);
            // A copy ends here: it never rolls, looks ahead or stops by its own reckoning.
            return true;
        }
        positionSync->current = position;
        positionSync->Update(dt);
    }
    if (removed && segment) {
        segment->Rebuild();
    }
    JoinRail();
    // While this flag is set the trolley is stopped anew each frame and kept busy, so it is not
    // offered to callers.
    if (storedFlag2) {
        SetState(0);
        SetBusy(true);
        return true;
    }
    if (state == 0) {
        SetBusy(false);
        StopRollingSound();
        return true;
    }
    SetBusy(true);
    // The delay runs down only while a direction is set. It is 0 on a new trolley, which rolls at
    // once, and is refilled when a ride ends below.
    startDelay -= dt;
    if (startDelay > 0.0f) return true;

    const int dir = state == 1 ? -1 : 1;
    const float size = CellSize();
    SetPosition(position.x + speed * dt * static_cast<float>(dir) * speedFactor, position.y);
    // Spawned once a ride: StopSparks resets both slots at the stop, and the next ride lights them
    // again.
    if (item && leftSpark == -1 && rightSpark == -1) {
        if (const std::string* name = item->params.Find(HashStringBase<32>("wheelspark")); name && !name->empty()) {
            Effecter* effects = Effecter::Instance();
            leftSpark = effects->Spawn(*name, position, 1, 0, 0.0f, SPARK_LAYER, 0.0f, 1, 1, 0.0f, 0.0f);
            rightSpark = effects->Spawn(*name, position, 1, 0, 0.0f, SPARK_LAYER, 0.0f, 1, 1, 0.0f, 0.0f);
        }
    }
    if (leftSpark != -1 || rightSpark != -1) {
        Effecter* effects = Effecter::Instance();
        const float below = position.y + extent.y * 0.6f;
        effects->SetPosition(leftSpark, vec2<float>(position.x - extent.x * 0.35f, below));
        effects->SetPosition(rightSpark, vec2<float>(position.x + extent.x * 0.35f, below));
    }
    // A sound that has run out is started again, so the rolling is heard for the whole ride.
    if (rollingSound && rollingSound->IsPlaying()) {
        rollingSound->position = position;
    } else if (Sounds* sounds = Sounds::PeekInstance()) {
        rollingSound = sounds->PlayByName("trolley", position);
    }

    const float typeWidth = item ? item->size.x : size;
    // The left edge, moved one cell to the right when heading left, makes a column count as
    // reached once the trolley is centred in it. With a width and cells of 40, rolling right
    // enters column 4 at x 180, since (180 - 20) / 40 = 4. Rolling left enters column 3 just below
    // x 140, since (140 - 20 + 40) / 40 is still 4.
    const float lead = position.x - typeWidth * 0.5f + (state == 1 ? size : 0.0f);
    column = static_cast<int>(lead) / static_cast<int>(size);
    // The look-ahead runs once per column, not each frame.
    if (column != lastColumn) {
        lastColumn = column;
        // Without a segment there is no rail to roll on.
        if (!segment) {
            SetState(0);
        } else {
            // Rolls on while a column free of trolleys lies ahead before the
            // target, within the segment. The end columns count as free: they
            // are the segment's stops, and a trolley that stopped short of
            // them could never take a dwarf waiting there.
            RailManager* network = RailManager::Instance();
            // Rolling right from column 3 to target 6 with trolleys in 4 and 5, it goes on because
            // 6 is free. With 6 taken as well, w reaches 7, past the target, and it stops where it
            // is.
            for (int w = column + dir;; w += dir) {
                if ((dir > 0 && w > target.x) || (dir < 0 && w < target.x) || w < segment->first || w > segment->last) {
                    SetState(0);
                    break;
                }
                if (!network->HasTrolleyAt(vec2<int>(w, cell.y))) break;
            }
        }
    }
    // Checked each frame, apart from the look-ahead. On a segment of columns 2 to 9, a trolley
    // rolling right stops in column 9 even if its target is 12.
    if (state != 0 && (column == target.x || (state == 1 && segment && column - 1 < segment->first) ||
                       (state == 2 && segment && column + 1 > segment->last)))
        SetState(0);
    // Reached in the frame the ride ends, by either check above: the next ride gets its delay and
    // the segment's switches go back to direction 0.
    if (state == 0) {
        startDelay = START_DELAY;
        if (segment)
            for (const Ref<TrolleySwitchEntity>& s : segment->switches) s->SetDirection(0);
    }
    return true;
}

bool TrolleyEntity::Save(engFile& stream) const {
    bool ok = WriteUInt8(stream, busy ? 1 : 0) && WriteInt32(stream, target.x) && WriteInt32(stream, target.y) &&
              WriteInt32(stream, state) && WriteInt32(stream, column) && WriteInt32(stream, lastColumn) &&
              WriteFloat(stream, startDelay);
    // The marker is written only to an open stream. Load reads it under the same condition, and
    // the two must stay alike or the item's record that follows is read from the wrong place.
    if (ok && stream.IsOpen()) ok = WriteInt32(stream, SAVE_END_MARKER);
    return ok && ItemEntity::Save(stream);
}

bool TrolleyEntity::Load(engFile& stream) {
    // State, delay and target go into locals first, so a record refused for its state or delay
    // leaves those fields and busy untouched.
    uint8_t flag = 0;
    int32_t loadedState = 0;
    float delay = 0.0f;
    vec2<int> to;
    if (!ReadUInt8(stream, &flag) || !ReadInt32(stream, &to.x) || !ReadInt32(stream, &to.y) ||
        !ReadInt32(stream, &loadedState) || !ReadInt32(stream, &column) || !ReadInt32(stream, &lastColumn) ||
        !ReadFloat(stream, &delay))
        return false;
    int32_t mark = 0;
    if (stream.IsOpen() && !ReadInt32(stream, &mark)) return false;
    if (loadedState < 0 || loadedState > 2) {
        LogTrolleyLoad("the state is not 0, 1 or 2");
        return false;
    }
    // An infinite delay would never run down and would hold the trolley for good.
    if (!std::isfinite(delay)) {
        LogTrolleyLoad("the start delay is not a number");
        return false;
    }
    busy = flag != 0;
    target = to;
    startDelay = delay;
    bool ok = ItemEntity::Load(stream);
    // Its column is taken from its position as an int, and its stop snaps
    // the position to a cell centre, which far out a float cannot hold.
    if (ok && !IsWithinReach(position)) {
        LogTrolleyLoad("the position lies past any level");
        ok = false;
    }
    // Sparks, sound and motion start again from the loaded state.
    {
        // SetState comes after the item's record because a stop snaps the position just loaded.
        // QuietNet is there because SetState otherwise sends a changed state to the peer.
        QuietNet quiet;
        SetState(loadedState);
    }
    return ok;
}

bool TrolleyEntity::IsAcceptableParam(int key, const EntityMessage& value) {
    const uint32_t k = static_cast<uint32_t>(key);
    if (k == KEY_STATE) {
        if (value.kind != EntityMessage::KIND_INT && value.kind != EntityMessage::KIND_ID &&
            value.kind != EntityMessage::KIND_FLOAT)
            return false;
        // Tested before GetInt turns the float into an int, which has no defined result for
        // infinity or NaN.
        if (value.kind == EntityMessage::KIND_FLOAT && !std::isfinite(value.FloatAt(0))) return false;
        // The fallback of -1 lies outside the range, so a value that yields no number is refused.
        const int v = value.GetInt(-1);
        return v >= 0 && v <= 2;
    }
    if (k == KEY_BUSY) return value.kind == EntityMessage::KIND_BOOL;
    if (k == KEY_GOTO) {
        if (value.kind != EntityMessage::KIND_POINT) return false;
        const float x = value.FloatAt(0), y = value.FloatAt(1);
        const World* world = CurrentWorld;
        if (!world || !std::isfinite(x) || !std::isfinite(y)) return false;
        // The upper bounds are exclusive: on a level 50 cells wide, 49.5 passes and is later cut
        // to column 49, while 50 is refused.
        return x >= 0.0f && y >= 0.0f && x < static_cast<float>(world->width) && y < static_cast<float>(world->height);
    }
    return false;
}

void TrolleyEntity::OnParamReceived(int key, const EntityMessage& value) {
    const uint32_t k = static_cast<uint32_t>(key);
    if (k == KEY_STATE) {
        // Without this, a received state would be sent straight back by SetState.
        QuietNet quiet;
        // With the current state as the fallback, a value that yields no number changes nothing.
        SetState(value.GetInt(state));
    } else if (k == KEY_BUSY) {
        if (value.kind == EntityMessage::KIND_BOOL) busy = value.GetBool();
    } else if (k == KEY_GOTO) {
        target = value.kind == EntityMessage::KIND_POINT
                     ? vec2<int>(static_cast<int>(value.FloatAt(0)), static_cast<int>(value.FloatAt(1)))
                     : vec2<int>(0, 0);
    }
}

namespace {

ItemEntity* FindRailObject(uint32_t identifier) {
    ItemEntity* object = CurrentWorld ? CurrentWorld->FindEntityById(static_cast<int>(identifier)) : nullptr;
    // An identifier that belongs to some other kind of object gives null, just like an unknown
    // one.
    return dynamic_cast<TrolleyEntity*>(object) || dynamic_cast<TrolleySwitchEntity*>(object) ? object : nullptr;
}

}  // namespace

bool ApplyRailObjectParamMessage(const NetMessage& message) {
    const char* kind = "NetMsgParam";
    NetMsgParam param;
    if (!param.Read(message)) return false;
    ItemEntity* object = FindRailObject(static_cast<uint32_t>(param.owner));
    if (!object) return RefuseNetMessage(kind, "no trolley or switch " + std::to_string(param.owner));
    if (auto* trolley = dynamic_cast<TrolleyEntity*>(object)) {
        // Both conditions are needed: the first keeps a peer from steering a trolley this side
        // owns, the second from steering a third player's.
        if (!trolley->remote || trolley->ownerKey != message.sender)
            return RefuseNetMessage(kind, "the trolley is not the sender's");
        if (!TrolleyEntity::IsAcceptableParam(param.key, param.value))
            return RefuseNetMessage(kind, "a trolley value out of range");
        trolley->SetReceivedParam(param.key, param.value);
        return true;
    }
    // A static cast is enough: FindRailObject returns only trolleys and switches, and trolleys
    // have returned above.
    auto* railSwitch = static_cast<TrolleySwitchEntity*>(object);
    if (!railSwitch->remote || railSwitch->ownerKey != message.sender)
        return RefuseNetMessage(kind, "the switch is not the sender's");
    if (!TrolleySwitchEntity::IsAcceptableParam(param.key, param.value))
        return RefuseNetMessage(kind, "a switch value out of range");
    railSwitch->SetReceivedParam(param.key, param.value);
    return true;
}

bool ApplyTrolleyPositionMessage(const NetMessage& message) {
    const char* kind = "NetMsgTrolleyPosition";
    NetPositionMessage position;
    if (!ReadNetPositionMessage(message, kind, position)) return false;
    auto* trolley = dynamic_cast<TrolleyEntity*>(FindRailObject(position.identifier));
    if (!trolley) return RefuseNetMessage(kind, "no trolley " + std::to_string(position.identifier));
    if (!trolley->remote || trolley->ownerKey != message.sender)
        return RefuseNetMessage(kind, "the trolley is not the sender's");
    const World* world = CurrentWorld;
    if (!world) return RefuseNetMessage(kind, "no level");
    const float size = static_cast<float>(world->blockSize > 0 ? world->blockSize : 1);
    // The position is in pixels, so the grid is scaled up first: 50 columns of 40 allow x from 0
    // to just under 2000.
    if (position.at.x < 0.0f || position.at.y < 0.0f || position.at.x >= static_cast<float>(world->width) * size ||
        position.at.y >= static_cast<float>(world->height) * size)
        return RefuseNetMessage(kind, "the position lies outside the level");
    // A position may arrive before the copy's first Update, which would otherwise create the sync.
    if (!trolley->positionSync)
        trolley->positionSync = std::make_unique<TrolleyEntity::NetPositionSyncTrolley>(trolley);
    // The trolley is not moved here: the position is handed over with its time, and Interpolate in
    // Update does the moving.
    trolley->positionSync->ReceivePosition(position.time, position.at);
    return true;
}
