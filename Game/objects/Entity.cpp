#include "objects/Entity.h"

#include <cmath>

#include "data/Scale.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engLog.h"
#include "session/GameSaveHeader.h"
#include "world/World.h"

void Entity::SetCell(int x, int y) {
    const vec2<int> old = cell;
    cell = vec2<int>(x, y);
    const int b = CurrentWorld ? CurrentWorld->blockSize : 40;
    position = vec2<float>(static_cast<float>(x * b + b / 2), static_cast<float>(y * b + b / 2));
    if (cell != old) OnCellMoved();
}

void Entity::SetPosition(float x, float y) {
    position = vec2<float>(x, y);
    const int b = CurrentWorld && CurrentWorld->blockSize > 0 ? CurrentWorld->blockSize : 40;
    // A position no cell number can hold keeps the last cell.
    if (std::fabs(x) < 2.0e9f && std::fabs(y) < 2.0e9f) {
        const vec2<int> old = cell;
        // Truncated, then divided as integers: the cells either side of 0
        // are both cell 0.
        cell = vec2<int>(static_cast<int>(x) / b, static_cast<int>(y) / b);
        if (cell != old) OnCellMoved();
    }
}

bool Entity::IsOnScreen() const {
    const World* world = CurrentWorld;
    if (!world) return false;
    const float zoom = Scale::Instance()->GetZoom();
    const float sx = (world->scroll.x + position.x) * zoom;
    const float sy = (world->scroll.y + position.y) * zoom;
    const float b = static_cast<float>(world->blockSize);
    return -b <= sx && sx <= static_cast<float>(world->viewportSize.x) + b && -b <= sy &&
           sy <= static_cast<float>(world->viewportSize.y) + b;
}

bool Entity::SaveEntity(engFile& stream) const {
    bool ok = WriteUInt32(stream, id) && WriteUInt8(stream, frozen) && WriteFloat(stream, position.x) &&
              WriteFloat(stream, position.y) && WriteUInt8(stream, visible) && WriteFloat(stream, extent.x) &&
              WriteFloat(stream, extent.y) && WriteUInt8(stream, storedFlag);
    if (ok && stream.IsValid()) ok = WriteInt32(stream, SAVE_END_MARKER);
    return ok;
}

bool Entity::LoadEntity(engFile& stream) {
    if (SaveVersion > 153 && (!ReadUInt32(stream, &id) || !ReadUInt8(stream, &frozen))) return false;
    if (!ReadFloat(stream, &position.x) || !ReadFloat(stream, &position.y) || !ReadUInt8(stream, &visible) ||
        !ReadFloat(stream, &extent.x) || !ReadFloat(stream, &extent.y))
        return false;
    if (SaveVersion > 186 && !ReadUInt8(stream, &storedFlag)) return false;
    int32_t marker = 0;
    if (stream.IsValid() && !ReadInt32(stream, &marker)) return false;
    if (id == 0) id = GenerateId();
    // The record keeps the position only; the cell is the one under it.
    const int b = CurrentWorld && CurrentWorld->blockSize > 0 ? CurrentWorld->blockSize : 40;
    // A position no cell number can hold (or not a number) is a broken record.
    if (!(std::fabs(position.x) < 2.0e9f) || !(std::fabs(position.y) < 2.0e9f)) {
        engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "Entity::LoadEntity() position out of range"));
        return false;
    }
    // SetCell centres the object in its cell; the stored position wins.
    const vec2<float> stored = position;
    SetCellPoint(vec2<int>(static_cast<int>(stored.x) / b, static_cast<int>(stored.y) / b));
    position = stored;
    return true;
}
