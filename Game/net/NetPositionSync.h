// Keeps a moving world object's position in step with the peer: the owner's
// side sends it (kind 34) at an interval when it changed, the copy's side
// moves smoothly towards the received positions.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/vec2.h"
#include "net/NetMessage.h"

class BaseIdentifierItem;

constexpr uint8_t NET_MSG_PLATFORM_POSITION = 34;
constexpr size_t NET_MSG_PLATFORM_POSITION_SIZE = 20;

// A position message's fields as sent; refused with a log line when the
// message is short or a number is not finite.
struct NetPositionMessage {
    uint32_t identifier = 0;
    vec2<float> at;
    float time = 0.0f;
};
bool ReadNetPositionMessage(const NetMessage& message, const char* kind, NetPositionMessage& out);

class NetPositionSync {
public:
    explicit NetPositionSync(BaseIdentifierItem* owner_) : owner(owner_) {}
    virtual ~NetPositionSync() = default;

    // Moves the owner to a received position; owners override it.
    virtual void ApplyPosition(const vec2<float>& at) { (void)at; }
    // Kind 34 takes the position; other kinds are ignored. The caller has
    // checked the message.
    virtual void OnMessage(int kind, const NetMessage* message);
    virtual bool IsInPeerView(float margin) const;

    // The owner's side: sends the current position when it changed, more
    // often while a peer looks at it.
    void Update(float dt);
    // The copy's side: a far position is jumped to, a near one queued.
    void ReceivePosition(float time, const vec2<float>& at);
    // The copy's side, every frame.
    void Interpolate(float dt);

    struct Sample {
        float time = 0.0f;
        vec2<float> at;
        float interval = 0.0f;
    };
    std::vector<Sample> samples;
    int32_t maxSamples = 5;
    int32_t snapDistance = 100;
    vec2<float> current;
    vec2<float> lastSent;
    float accumulator = 0.0f;
    float sendInterval = 0.05f;
    BaseIdentifierItem* owner = nullptr;
    uint8_t kind = NET_MSG_PLATFORM_POSITION;

private:
    void Snap(const vec2<float>& at);
};
