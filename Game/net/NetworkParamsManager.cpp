/*
 * Keeps keyed values of one owner in step with a peer and converts them to and from the 64-byte
 * parameter message. A local SetParam marks a value changed, and SendChangedParams turns the
 * marked ones into messages on the NetworkHelper queue. In the other direction SetReceivedParam
 * stores a peer's value, marks it received and calls the hook. The two marks exclude each other:
 * setting one clears the other.
 */
#include "net/NetworkParamsManager.h"

#include <cmath>
#include <cstring>
#include <string>

#include "framework/core/BaseIdentifierItem.h"
#include "net/NetworkHelper.h"

namespace {

// Equal by kind; kinds without a rule are never equal.
bool SameValue(const EntityMessage& a, const EntityMessage& b) {
    if (a.kind != b.kind) return false;
    // A kind that falls to the default counts as different even from its own copy, so SetParam
    // marks it changed at every call.
    switch (a.kind) {
        case EntityMessage::KIND_BOOL:
            return a.values[0] == b.values[0];
        case EntityMessage::KIND_INT:
        case 8:
        case EntityMessage::KIND_ID:
            return a.IntAt(0) == b.IntAt(0);
        case EntityMessage::KIND_FLOAT:
            return a.FloatAt(0) == b.FloatAt(0);
        case EntityMessage::KIND_TEXT:
            return a.text == b.text;
        default:
            return false;
    }
}

}  // namespace

// The buffer starts as zeros and the text is cut to 15 bytes, so the 16-byte field keeps a closing
// zero. A text of 20 characters arrives as its first 15.
std::vector<uint8_t> NetMsgParam::Write() const {
    std::vector<uint8_t> data(SIZE, 0);
    data[0] = MSG_PARAM;
    PutNetInt32(data, 4, owner);
    PutNetInt32(data, 8, key);
    PutNetInt32(data, 12, value.kind);
    std::memcpy(&data[16], value.values, EntityMessage::VALUE_BYTES);
    const size_t length = std::min(value.text.size(), TEXT_BYTES - 1);
    std::memcpy(&data[32], value.text.data(), length);
    PutNetInt32(data, 48, static_cast<int32_t>(length));
    PutNetInt32(data, 52, 15);
    data[56] = changed;
    data[57] = received;
    PutNetInt32(data, 60, target);
    return data;
}

// On false the owner, key and part of the value may already be overwritten, so the object must not
// be used then.
bool NetMsgParam::Read(const NetMessage& message) {
    if (!NetMessageHasSize(message, SIZE, "NetMsgParam")) return false;
    owner = GetNetInt32(message.data, 4);
    key = GetNetInt32(message.data, 8);
    value = EntityMessage();
    value.kind = GetNetInt32(message.data, 12);
    if (value.kind < EntityMessage::KIND_EMPTY || value.kind > EntityMessage::KIND_ID)
        return RefuseNetMessage("NetMsgParam", "value kind " + std::to_string(value.kind));
    std::memcpy(value.values, message.data + 16, EntityMessage::VALUE_BYTES);
    if (value.kind == EntityMessage::KIND_FLOAT || value.kind == EntityMessage::KIND_POINT ||
        value.kind == EntityMessage::KIND_INT_COLOR || value.kind == EntityMessage::KIND_FLOAT_COLOR)
        for (int slot = 0; slot < EntityMessage::SLOTS; ++slot)
            if (!std::isfinite(value.FloatAt(slot))) return RefuseNetMessage("NetMsgParam", "a value is not finite");
    const char* text = reinterpret_cast<const char*>(message.data + 32);
    value.text.assign(text, strnlen(text, TEXT_BYTES - 1));
    changed = message.data[56];
    received = message.data[57];
    target = GetNetInt32(message.data, 60);
    return true;
}

// The pointer is good until params grows, since push_back may move the elements.
NetworkParamsManager::Param* NetworkParamsManager::Find(int key) {
    for (Param& p : params)
        if (p.key == key) return &p;
    return nullptr;
}

void NetworkParamsManager::SetParam(int key, const EntityMessage& value) {
    Param* p = Find(key);
    if (p && SameValue(p->value, value)) return;
    if (!p) {
        params.push_back(Param());
        p = &params.back();
        p->key = key;
    }
    p->value = value;
    // Setting a new value locally also drops a received mark nobody took, so TakeReceivedParam
    // will not report the replaced value.
    p->changed = 1;
    p->received = 0;
}

void NetworkParamsManager::SendChangedParams() {
    // Without an owner the marks stay set, and the values go out once one is bound. Several sets
    // between two sends leave as one message with the last value.
    if (!owner) return;
    for (Param& p : params) {
        if (!p.changed) continue;
        p.changed = 0;
        NetMsgParam message;
        message.owner = static_cast<int32_t>(owner->id);
        message.key = p.key;
        message.value = p.value;
        message.received = p.received;
        message.target = target;
        NetworkHelper::Instance()->Queue(true, message.Write());
    }
}

void NetworkParamsManager::SetReceivedParam(int key, const EntityMessage& value) {
    Param* p = Find(key);
    // An unsent local value wins: with 5 waiting to go out, a received 7 is dropped.
    if (p && (SameValue(p->value, value) || p->changed)) return;
    if (!p) {
        params.push_back(Param());
        p = &params.back();
        p->key = key;
    }
    p->value = value;
    p->changed = 0;
    p->received = 1;
    // Called last, with the value already stored, so the hook can read it back through GetParam.
    OnParamReceived(key, value);
}

bool NetworkParamsManager::TakeReceivedParam(int key, EntityMessage& out) {
    Param* p = Find(key);
    if (!p || !p->received) return false;
    p->received = 0;
    out = p->value;
    return true;
}

EntityMessage NetworkParamsManager::GetParam(int key) {
    Param* p = Find(key);
    if (!p) return EntityMessage();
    p->received = 0;
    return p->value;
}
