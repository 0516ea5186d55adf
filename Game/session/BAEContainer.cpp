/*
 * Moves a shaken cell's picture along short random swings and keeps the running effects grouped by
 * cell. A map leads from a cell's index to its position in two parallel lists, one of effects and
 * one of keys, and the three must change together. Update steps the effects and drops a cell when
 * one of them runs out. The message packs a shake into a fixed-size record and reads it back.
 */
#include "session/BAEContainer.h"

#include "framework/core/MathHelpers.h"
#include "framework/core/Random.h"
#include "net/NetMessage.h"
#include "world/World.h"

BAEQuake::BAEQuake(int32_t targets_) {
    timeLeft = 0.5f;
    targets = targets_;
}

void BAEQuake::Update(float dt) {
    timeLeft -= dt;
    // Phase starts at 0, so the first update also picks a direction.
    if (phase == 0.0f || phase >= 360.0f) {
        phase = 0.0f;
        const float c = RandomUnit() * 360.0f;
        // SinDeg(90 - c) is the cosine of c, so the direction has length 1 and the offset never
        // exceeds amplitude.
        direction = vec2<float>(SinDeg(c), SinDeg(90.0f - c));
    }
    // Not wrapped: a step past 360 is drawn once, the next starts a new swing.
    phase += dt * 2000.0f;
    const float d = SinDeg(phase) * amplitude;
    offset = vec2<float>(direction.x * d, direction.y * d);
}

int32_t BAEContainer::IndexOf(const vec2<int>& cell) {
    const int32_t width = CurrentWorld ? CurrentWorld->width : 0;
    // Unique only for x inside the level: at width 100, cell (3, 2) is 203, and (103, 1) would be
    // too.
    return width * cell.y + cell.x;
}

void BAEContainer::Add(const vec2<int>& cell, const Ref<BlocksAniEffect>& effect) {
    // A cell off the level has no index (and is never drawn).
    if (!effect || (CurrentWorld && !CurrentWorld->IsInGrid(cell.x, cell.y))) return;
    effect->cell = cell;
    const int32_t key = IndexOf(cell);
    const auto found = index.find(key);
    if (found != index.end()) {
        slots[static_cast<size_t>(found->second)].push_back(effect);
        return;
    }
    index[key] = static_cast<int32_t>(slots.size());
    slots.push_back(EffectList{effect});
    keys.push_back(key);
}

void BAEContainer::Update(float dt) {
    size_t i = 0;
    while (i < slots.size()) {
        bool dropped = false;
        for (size_t j = 0; j < slots[i].size(); ++j) {
            // Dangling once RemoveCell frees the list, hence the break; the next cell then sits at
            // i.
            BlocksAniEffect* effect = slots[i][j].Get();
            effect->Update(dt);
            if (effect->timeLeft <= 0.0f) {
                // The cell's later effects go with it, unstepped.
                RemoveCell(keys[i]);
                dropped = true;
                break;
            }
        }
        if (!dropped) ++i;
    }
}

const BAEContainer::EffectList& BAEContainer::EffectsAt(const vec2<int>& cell) const {
    static const EffectList none;
    const auto found = index.find(IndexOf(cell));
    return found == index.end() ? none : slots[static_cast<size_t>(found->second)];
}

void BAEContainer::RemoveCell(int32_t cellIndex) {
    const auto found = index.find(cellIndex);
    if (found == index.end()) return;
    const int32_t i = found->second;
    slots.erase(slots.begin() + i);
    keys.erase(keys.begin() + i);
    index.erase(found);
    for (auto& entry : index)
        if (entry.second > i) --entry.second;
}

void BAEContainer::Clear() {
    index.clear();
    slots.clear();
    keys.clear();
}

std::vector<uint8_t> BlockShakeMessage::Write() const {
    std::vector<uint8_t> data(SIZE, 0);
    PutNetInt32(data, 0, KIND);
    PutNetInt32(data, 4, cell.x);
    PutNetInt32(data, 8, cell.y);
    // Bytes 13 to 15 stay 0.
    data[12] = targets;
    return data;
}

bool BlockShakeMessage::Read(const uint8_t* data, size_t size) {
    if (!data || size != SIZE || data[0] != KIND) return false;
    cell = vec2<int>(GetNetInt32(data, 4), GetNetInt32(data, 8));
    targets = data[12];
    return true;
}
