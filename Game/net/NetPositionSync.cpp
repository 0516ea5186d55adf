/*
 * Carries one object's position from the side that owns it to the side that holds a copy. Update
 * packs the current position into a message when its interval is up and the position changed; on
 * the other side ReceivePosition either jumps there or stores a sample, and Interpolate walks
 * towards the newest sample frame by frame. Both roles work on the same current position, so
 * running Update on a copy would send its interpolated steps back.
 */
#include "net/NetPositionSync.h"

#include <algorithm>
#include <cmath>

#include "framework/core/BaseIdentifierItem.h"
#include "net/NetworkHelper.h"
#include "session/Game.h"

void NetPositionSync::OnMessage(int messageKind, const NetMessage* message) {
    if (messageKind != NET_MSG_PLATFORM_POSITION || !message || message->size < NET_MSG_PLATFORM_POSITION_SIZE) return;
    ReceivePosition(GetNetFloat(message->data, 16),
                    vec2<float>(GetNetFloat(message->data, 8), GetNetFloat(message->data, 12)));
}

bool NetPositionSync::IsInPeerView(float margin) const {
    const NetworkHelper* helper = NetworkHelper::PeekInstance();
    return helper && helper->IsInPeerView(current, margin);
}

void NetPositionSync::Update(float dt) {
    const float interval = IsInPeerView(0.55f) ? sendInterval : 1.0f;
    accumulator += dt;
    if (accumulator < interval) return;
    // The remainder is carried over to keep the average rate: at 0.05 with frames of 0.03, the
    // second frame sends and leaves 0.01. A frame longer than the interval drops it, or the
    // backlog would make the following frames send too.
    if (dt > interval)
        accumulator = 0.0f;
    else
        accumulator -= interval;
    if (current == lastSent) return;
    lastSent = current;
    std::vector<uint8_t> data(NET_MSG_PLATFORM_POSITION_SIZE, 0);
    data[0] = kind;
    PutNetInt32(data, 4, owner ? static_cast<int32_t>(owner->id) : 0);
    PutNetFloat(data, 8, current.x);
    PutNetFloat(data, 12, current.y);
    PutNetFloat(data, 16, GameClock);
    NetworkHelper::Instance()->QueuePosition(false, std::move(data));
}

void NetPositionSync::Snap(const vec2<float>& at) {
    current = at;
    ApplyPosition(current);
    samples.clear();
}

void NetPositionSync::ReceivePosition(float time, const vec2<float>& at) {
    const float dx = at.x - current.x, dy = at.y - current.y;
    if (at == current || dx * dx + dy * dy >= static_cast<float>(snapDistance) * static_cast<float>(snapDistance)) {
        Snap(at);
        return;
    }
    Sample sample;
    sample.time = time;
    sample.at = at;
    if (!samples.empty()) {
        sample.interval = time - samples.back().time;
        // A repeated or older clock gives no usable interval, so the previous one is taken over.
        if (sample.interval <= 0.0f) sample.interval = samples.back().interval;
    }
    samples.push_back(sample);
    // The first sample has no predecessor and keeps interval 0, which holds Interpolate back. It
    // goes once a second arrives, so that it does not pull the average down.
    if (static_cast<int32_t>(samples.size()) > maxSamples || (samples.size() > 1 && samples.front().interval == 0.0f))
        samples.erase(samples.begin());
}

void NetPositionSync::Interpolate(float dt) {
    if (samples.empty() || samples.front().interval == 0.0f) return;
    float average = 0.0f;
    for (const Sample& s : samples) average += s.interval;
    average /= static_cast<float>(samples.size());
    const vec2<float> target = samples.back().at;
    const float dx = target.x - current.x, dy = target.y - current.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d > 0.0f) {
        // The speed would cover the remaining distance in one average interval: d 10, average 0.05
        // and dt 0.01 give a step of 2, then 1.6 from the 8 left. The cap at d prevents
        // overshooting when dt exceeds the average.
        const float step = std::max(0.0f, std::min(d, d / average * dt));
        current = vec2<float>(current.x + dx / d * step, current.y + dy / d * step);
        ApplyPosition(current);
    } else {
        Snap(target);
    }
}

bool ReadNetPositionMessage(const NetMessage& message, const char* kind, NetPositionMessage& out) {
    if (!NetMessageHasSize(message, NET_MSG_PLATFORM_POSITION_SIZE, kind)) return false;
    out.identifier = static_cast<uint32_t>(GetNetInt32(message.data, 4));
    out.at = vec2<float>(GetNetFloat(message.data, 8), GetNetFloat(message.data, 12));
    out.time = GetNetFloat(message.data, 16);
    if (!std::isfinite(out.at.x) || !std::isfinite(out.at.y) || !std::isfinite(out.time))
        return RefuseNetMessage(kind, "a value is not finite");
    return true;
}
