/*
 * Runs an object's state as a name hash that selects a record, an animation and a follow-on state.
 * SetState is the one way in: LoadState, Advance and ApplyStateObjectMessage all end there, so
 * restoring, stepping and peer changes share the same switch. Each call also queues a network
 * message when sending is on and the game is a network one. Advance has to run after the owner's
 * animation has been stepped, because it looks at whether that animation has finished.
 */
#include "objects/StateEntity.h"

#include <strings.h>

#include "framework/core/StreamHelpers.h"
#include "framework/media/SpineAnimationEntity.h"
#include "net/NetMessage.h"
#include "net/NetworkHelper.h"
#include "objects/ItemEntity.h"
#include "session/Game.h"
#include "world/World.h"

std::string StateEntity::KeyedText(const Item* type, const HashStringBase<32>& key) {
    if (!type) return std::string();
    const std::string* text = type->params.Find(key);
    return text ? *text : std::string();
}

bool StateEntity::PrecacheOwner() { return owner && (!owner->item || owner->item->Precache()); }

void StateEntity::SetState(const HashStringBase<32>& state) {
    // A state restored from a save or a message carries a hash and no text, so a later request for
    // the same state by name counts as different and goes through the switch again.
    if (current.hash != state.hash || strcasecmp(current.c_str(), state.c_str()) != 0) {
        current = state;
        if (PrecacheOwner()) {
            const StateRecord& record = FindState(state.hash);
            currentLoop = record.loop;
            if (SpineAnimationEntity* animation = OwnerAnimation()) {
                // The record's name, not the given one: a state given by its
                // hash alone still finds its animation.
                const std::string name = KeyedText(owner ? owner->item.Get() : nullptr, record.name);
                if (!name.empty()) {
                    animation->SetAnimationByName(name.c_str(), record.loop);
                    animation->stopped = false;
                }
            }
        }
    }
    const Game* game = Game::PeekInstance();
    if (!NetSendEnabled || !game || !game->IsNetworkGame()) return;
    // The buffer is zero-filled, so bytes 1 to 3 between the kind and the first integer go out as
    // 0.
    std::vector<uint8_t> data(NET_MSG_STATE_OBJECT_SIZE, 0);
    data[0] = NET_MSG_STATE_OBJECT;
    PutNetInt32(data, 4, static_cast<int32_t>(owner ? owner->id : 0));
    PutNetInt32(data, 8, static_cast<int32_t>(state.hash));
    NetworkHelper::Instance()->Queue(true, std::move(data));
}

bool StateEntity::SaveState(engFile& stream) {
    if (!stream.IsValid()) return false;
    return WriteInt32(stream, static_cast<int32_t>(current.hash));
}

bool StateEntity::LoadState(engFile& stream) {
    int32_t hash = 0;
    bool read = true;
    // A closed stream is not a failure here, unlike in SaveState: the hash stays 0, the object
    // goes to no state and the result is true.
    if (stream.IsValid()) {
        read = ReadInt32(stream, &hash);
        if (!read) hash = 0;
    }
    HashStringBase<32> state;
    state.hash = static_cast<uint32_t>(hash);
    SetState(state);
    return read;
}

void StateEntity::Advance() {
    // No state has no follow-on: without this a finished last state would
    // switch to no state, and tell the peer so, every frame.
    if (!owner || currentLoop || current.hash == 0) return;
    SpineAnimationEntity* animation = OwnerAnimation();
    if (!animation || !animation->IsFinished()) return;
    // A copy: the switch may overwrite the table's record.
    const HashStringBase<32> next = FindState(current.hash).next;
    SetState(next);
}

bool ApplyStateObjectMessage(const NetMessage& message) {
    const char* kind = "object state";
    if (!NetMessageHasSize(message, NET_MSG_STATE_OBJECT_SIZE, kind)) return false;
    if (message.data[0] != NET_MSG_STATE_OBJECT) return RefuseNetMessage(kind, "not a state message");
    const int32_t identifier = GetNetInt32(message.data, 4);
    World* world = CurrentWorld;
    ItemEntity* object = world && identifier != 0 ? world->FindEntityById(identifier) : nullptr;
    // StateEntity is no base of ItemEntity, so this casts across to the object's other base. A
    // null object gives a null result, which keeps the next test from reading removed through a
    // null pointer.
    auto* states = dynamic_cast<StateEntity*>(object);
    if (!states || object->removed)
        return RefuseNetMessage(kind, "no state object " + std::to_string(static_cast<uint32_t>(identifier)));
    HashStringBase<32> state;
    state.hash = static_cast<uint32_t>(GetNetInt32(message.data, 8));
    // The earlier value is put back rather than true, so a caller that already had sending off
    // keeps it off.
    const bool saved = NetSendEnabled;
    NetSendEnabled = false;
    states->SetState(state);
    NetSendEnabled = saved;
    return true;
}
