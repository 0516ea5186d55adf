// What water shows besides its cells: bubbles in deep water, a splash and a
// running sound where it pours over an edge, falling streams and steam over
// lava; and the effect events a network host sends so its clients show the
// same.
#include <cstring>
#include <string>

#include "data/BlockType.h"
#include "data/Scale.h"
#include "framework/core/Random.h"
#include "framework/core/engLog.h"
#include "framework/media/engParticleEmitterRef.h"
#include "net/NetMessage.h"
#include "net/NetworkHelper.h"
#include "session/Effecter.h"
#include "session/Game.h"
#include "session/Sounds.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace {

// Running pours and streams are kept in lists and found again by place, a pour by column and row,
// a stream by column and sub-row, so a flow step that returns to that place rewinds a live effect
// instead of spawning another. In a network server the Start methods also queue an event;
// SendEffectEvents empties that queue at the end of Water::Update, and ReceiveEffectMessage passes
// an arriving event to the same Start methods. Rows count downward but sub-rows upward, five to a
// cell, so stream heights are subtracted from the height of the level.
constexpr float kStepTime = 0.18f;
constexpr int kBubbleAttempts = 50;

bool FineDetail() { return Scale::Instance()->ShowFineDetail(); }

// The emitter is ending (state 3): the stream stops following the flow.
bool IsEnding(int slot) {
    const Effecter* effecter = Effecter::PeekInstance();
    if (!effecter || slot < 0 || static_cast<size_t>(slot) >= effecter->slots.size()) return false;
    const engParticleEmitterRef* emitter = effecter->slots[static_cast<size_t>(slot)].emitter;
    return emitter && emitter->GetState() == engParticleEmitterRef::STOPPING;
}

// Without an Effecter the effect counts as finished, so the next pass over pours or streams drops
// the entry.
bool IsFinished(int slot) {
    const Effecter* effecter = Effecter::PeekInstance();
    return !effecter || effecter->IsFinished(slot);
}

// One text covers all reasons for a refusal; what names the kind of message, and the callers
// return false right after.
void Refuse(const char* what, size_t size) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, std::string("Water: ") + what + " refused (" +
                                                                      std::to_string(size) +
                                                                      " bytes, not from the host, or outside the level)"));
}

}  // namespace

// Once the timer is below zero, random bubble cells are tried until a visible one gets an effect.
// If none is found the timer stays below zero, so the search goes on next frame.
void Water::UpdateBubbles(float dt) {
    const World* grid = Grid();
    bubbleTimer -= dt;
    if (bubbleTimer >= 0.0f || !grid) return;
    const int size = grid->blockSize;
    for (int attempts = 0; attempts < kBubbleAttempts;) {
        if (bubbleCells.empty()) return;
        const size_t i = static_cast<size_t>(RandomBelow(static_cast<int>(bubbleCells.size())));
        const vec2<int> cell = bubbleCells[i];
        // A cell no longer full leaves the list without costing an attempt. The loop still ends,
        // as each removal shortens the list and an empty list returns.
        if (StateAt(cell) < 5) {
            RemoveBubbleCellAt(i);
            continue;
        }
        const float centre[2] = {static_cast<float>(cell.x * size + size / 2),
                                 static_cast<float>(cell.y * size + size / 2)};
        if (Frustum::Instance()->IsPointVisible(centre)) {
            const float r = RandomUnit();
            // A random x within the cell, at its lower edge: with blocks of 40, cell (3, 4) gives
            // x from 120 to 159 and y = 200.
            const vec2<float> at(static_cast<float>(cell.x * size + RandomRange(0, size - 1)),
                                 static_cast<float>((cell.y + 1) * size));
            Effecter::Instance()->Spawn("bubbles", at, 0, 0, 1.0f + 2.0f * r, EFFECT_LAYER, 0.0f, 0, 1, 0.0f, 20.0f);
            bubbleTimer = 5.0f * (1.0f + RandomUnit());
            return;
        }
        ++attempts;
    }
}

void Water::QueueEffectEvent(int column, int subRow, uint8_t kind) {
    if (Game::InNetworkServer()) effectEvents.push_back(WaterEffectEvent{column, subRow, kind});
}

// Bytes 1 to 3 stay zero; column, sub-row and kind sit at 4, 8 and 12, where ReceiveEffectMessage
// reads them.
std::vector<uint8_t> Water::EffectMessage(const WaterEffectEvent& event) {
    std::vector<uint8_t> data(WATER_EFFECT_MESSAGE_SIZE, 0);
    data[0] = MSG_WATER_EFFECT;
    PutNetInt32(data, 4, event.column);
    PutNetInt32(data, 8, event.subRow);
    data[12] = event.kind;
    return data;
}

void Water::SendEffectEvents() {
    if (effectEvents.empty()) return;
    if (Game::InNetworkServer()) {
        NetworkHelper* network = NetworkHelper::Instance();
        for (const WaterEffectEvent& event : effectEvents) network->Queue(true, EffectMessage(event));
    }
    effectEvents.clear();
}

// The event is queued before the detail check, so a host that draws no fine detail still tells its
// clients. With forced set, a ledge needs no water of its own, so a received pour does not depend
// on the local cells.
void Water::StartPour(bool forced, int column, int subRow) {
    QueueEffectEvent(column, subRow, EFFECT_POUR);
    if (!FineDetail()) return;
    vec2<int> cell;
    if (!SubRowCell(column, subRow, cell)) return;
    const int row = cell.y;
    for (size_t i = 0; i < pours.size(); ++i) {
        WaterPour& pour = pours[i];
        if (pour.x != column || pour.row != row) continue;
        if (!IsFinished(pour.slot)) {
            Effecter::Instance()->Rewind(pour.slot, 1.0f);
            return;
        }
        Sounds::Instance()->StopInstance(pour.sound.Get(), 0.5f);
        // The last entry fills the gap; the test keeps an entry from being moved onto itself.
        if (i + 1 != pours.size()) pour = std::move(pours.back());
        pours.pop_back();
        break;
    }
    // With the cell below closed to water coming from this one, there is no edge to pour over.
    if (IsCellBlockedForWater(column, row + 1, cell)) return;
    const World& grid = *Grid();
    const int size = grid.blockSize;
    for (int d : {-1, 1}) {
        const vec2<int> ledge(column + d, row);
        // A side counts as a ledge only if water there could not sink into the cell below it.
        if (!IsCellBlockedForWater(ledge.x, row + 1, ledge)) continue;
        if (!forced && StateAt(ledge) == 0) continue;
        // The corner shared with the ledge: for column 6, row 2 and blocks of 40, the left one is
        // (240, 120) and the right one (280, 120).
        const vec2<float> corner(static_cast<float>((d < 0 ? column : column + 1) * size),
                                 static_cast<float>((row + 1) * size));
        const int slot =
            Effecter::Instance()->Spawn("water", corner, 0, 0, 1.5f, EFFECT_LAYER, 0.2f, 1, 1, 0.0f, 3.0f);
        Sounds* sounds = Sounds::Instance();
        Ref<SoundInstance> sound(sounds->Play(sounds->GetSound("water_fall"), corner, 0.0f, 0.0f));
        pours.push_back(WaterPour{slot, column, row, sound});
    }
}

void Water::StartFallingStream(int column, int subRow) {
    QueueEffectEvent(column, subRow, EFFECT_STREAM);
    if (!FineDetail()) return;
    const World* grid = Grid();
    if (!grid) return;
    for (size_t i = 0; i < streams.size(); ++i) {
        WaterStream& stream = streams[i];
        // UpdateStreams lowers subRow as the stream falls, so a run sinking one sub-row per step
        // meets its own stream again here. The 0.216 used below is 1.2 times kStepTime.
        if (stream.x != column || stream.subRow != subRow) continue;
        if (!IsFinished(stream.slot)) {
            Effecter::Instance()->Rewind(stream.slot, 0.216f);
            return;
        }
        stream = streams.back();
        streams.pop_back();
        break;
    }
    const int size = grid->blockSize;
    // The top edge of the sub-row: with height 10, blocks of 40 and sub-row 12, y is 400 - 13 * 8
    // = 296.
    const vec2<float> at(static_cast<float>(column * size + size / 2),
                         static_cast<float>(grid->height * size - (subRow + 1) * (size / 5)));
    const int slot = Effecter::Instance()->Spawn("water_fall", at, 0, 0, 0.216f, EFFECT_LAYER, 0.0f, 1, 1, 0.0f, 2.18f);
    streams.push_back(WaterStream{slot, column, subRow, kStepTime});
}

// Runs before Flow in Water::Update, so streams have stepped down by the time the flow looks for
// them.
void Water::UpdateStreams(float dt) {
    const World* grid = Grid();
    if (!grid) return;
    const int size = grid->blockSize;
    for (size_t i = 0; i < streams.size();) {
        WaterStream& stream = streams[i];
        stream.timer -= dt;
        if (IsFinished(stream.slot)) {
            // The index stays put, because the former last entry now stands here and has not been
            // looked at.
            stream = streams.back();
            streams.pop_back();
            continue;
        }
        if (!IsEnding(stream.slot)) {
            if (stream.timer <= 0.0f) {
                stream.timer = kStepTime;
                --stream.subRow;
            }
            const float fifth = static_cast<float>(size) / 5.0f;
            // Slides one fifth of a block per step, so the end of one sub-row meets the start of
            // the next. In the example of sub-row 12, with 0.09 s left, y is 296 + 4 - 10 = 290.
            const vec2<float> at(
                static_cast<float>(stream.x * size + size / 2),
                static_cast<float>(grid->height * size - (stream.subRow + 1) * (size / 5)) +
                    (kStepTime - stream.timer) / kStepTime * fifth - 10.0f);
            Effecter::Instance()->MoveTo(stream.slot, at);
        }
        ++i;
    }
}

// Queues no effect event, unlike pours and streams.
void Water::EmitVapour(int column, int subRow) {
    if (!FineDetail()) return;
    vec2<int> cell;
    if (!SubRowCell(column, subRow, cell)) return;
    const int size = Grid()->blockSize;
    const vec2<float> centre(static_cast<float>(cell.x * size + size / 2), static_cast<float>(cell.y * size + size / 2));
    // Not endless: a lake over lava steams every step, and endless effects
    // would pile up for as long as the level runs.
    Effecter::Instance()->Spawn("steam", centre, 0, 0, 2.0f, EFFECT_LAYER, 0.0f, 1, 1, 0.0f, 0.0f);
}

// A pour's sound has no end of its own here: it is stopped once the effect is finished. Clients
// call this every frame, others once per flow step.
void Water::DropFinishedPours(float fadeTime) {
    for (size_t i = 0; i < pours.size();) {
        if (!IsFinished(pours[i].slot)) {
            ++i;
            continue;
        }
        if (Sounds* sounds = Sounds::PeekInstance()) sounds->StopInstance(pours[i].sound.Get(), fadeTime);
        if (i + 1 != pours.size()) pours[i] = std::move(pours.back());
        pours.pop_back();
    }
}

bool Water::ReceiveCellMessage(const uint8_t* data, size_t size, bool fromHost) {
    const World* grid = Grid();
    if (!data || size != WATER_CELL_MESSAGE_SIZE || data[0] != MSG_WATER_CELL || !fromHost || !grid) {
        Refuse("cell change", size);
        return false;
    }
    const int32_t index = GetNetInt32(data, 4);
    const int32_t byte = GetNetInt32(data, 8);
    // The index runs row by row through the grid: at 100 by 50 cells 4999 is accepted and 5000
    // refused. The value must fit the one byte it is cast to.
    if (index < 0 || index >= grid->width * grid->height || byte < 0 || byte > 0xff) {
        Refuse("cell change", size);
        return false;
    }
    ApplyCellChange(index, static_cast<uint8_t>(byte));
    return true;
}

bool Water::ReceiveEffectMessage(const uint8_t* data, size_t size, bool fromHost) {
    if (!data || size != WATER_EFFECT_MESSAGE_SIZE || data[0] != MSG_WATER_EFFECT || !fromHost) {
        Refuse("effect", size);
        return false;
    }
    const int32_t column = GetNetInt32(data, 4);
    const int32_t subRow = GetNetInt32(data, 8);
    const uint8_t kind = data[12];
    vec2<int> cell;
    // The comparison relies on EFFECT_STREAM being the highest kind. The cell itself is not used;
    // asking for it checks that the position lies in the level.
    if (kind > EFFECT_STREAM || !SubRowCell(column, subRow, cell)) {
        Refuse("effect", size);
        return false;
    }
    if (kind == EFFECT_STREAM)
        StartFallingStream(column, subRow);
    else
        StartPour(true, column, subRow);
    return true;
}
