// A keyed set of small values of an object kept in step with the peer:
// changed values go out as kind 57, received ones are stored and handed to
// the owner's hook.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/EntityMessage.h"
#include "net/NetMessage.h"

class BaseIdentifierItem;

constexpr uint8_t MSG_PARAM = 57;

struct NetMsgParam {
    static constexpr size_t SIZE = 64;
    static constexpr size_t TEXT_BYTES = 16;
    int32_t owner = 0;
    int32_t key = 0;
    EntityMessage value;
    uint8_t changed = 0;
    uint8_t received = 0;
    // 0 a creature, 1 a world object.
    int32_t target = 0;

    std::vector<uint8_t> Write() const;
    // The text ends within its field whatever the sender wrote; a value of
    // an unknown kind or a non-finite float is refused.
    bool Read(const NetMessage& message);
};

class NetworkParamsManager {
public:
    virtual ~NetworkParamsManager() = default;
    virtual void OnParamReceived(int key, const EntityMessage& value) {
        (void)key;
        (void)value;
    }

    // Stored and marked changed unless it holds that value already.
    void SetParam(int key, const EntityMessage& value);
    // Queues kind 57 for every changed value, in order, once an owner is bound.
    void SendChangedParams();
    // Ignored while the stored value is equal or a local change is unsent;
    // else stored as received and handed to the hook.
    void SetReceivedParam(int key, const EntityMessage& value);
    // The value received under the key since the last take, once; false
    // when nothing new came.
    bool TakeReceivedParam(int key, EntityMessage& out);
    // The stored value (kind 0 when there is none); its received mark is
    // taken.
    EntityMessage GetParam(int key);
    // The value under key 0, as GetParam gives it.
    EntityMessage TakeFirstParam() { return GetParam(0); }

    struct Param {
        int32_t key = 0;
        EntityMessage value;
        uint8_t changed = 0;
        uint8_t received = 0;
    };
    std::vector<Param> params;
    BaseIdentifierItem* owner = nullptr;
    int32_t target = 0;

private:
    Param* Find(int key);
};
