/*
 * Turns weather records into fixed-size messages and back, and carries out what arrives. On a
 * network server SendNetwork queues the gathered field and cell records; on a client it queues a
 * pending thunder request. A received message passes a sender check, then a size and kind check,
 * then checks on its values before the level is touched. Field records create, move or stop the
 * entries of the fields list, matched by id. Cell records set a snow block or add a pending water
 * sub-level.
 */
#include "world/nature/WeatherMessages.h"

#include <cmath>
#include <string>

#include "net/NetworkHelper.h"
#include "session/Game.h"
#include "world/World.h"
#include "world/nature/Precipitation.h"
#include "world/water/Water.h"

namespace {

// Size comes before content: once it matches, the fixed offsets the readers use lie inside the
// data, and so does the kind byte tested next.
bool HasExactly(const NetMessage& message, size_t size, uint8_t kind, const char* name) {
    if (!message.data || message.size != size)
        return RefuseNetMessage(name, "size " + std::to_string(message.size) + ", not " + std::to_string(size));
    if (message.data[0] != kind) return RefuseNetMessage(name, "kind " + std::to_string(message.data[0]));
    return true;
}

// The zero fill matters, since bytes 1 to 3 of the head and the unused tail, such as bytes 22 and
// 23 of a field event, go out as 0.
std::vector<uint8_t> Head(uint8_t kind, size_t size) {
    std::vector<uint8_t> data(size, 0);
    data[0] = kind;
    return data;
}

}  // namespace

// The fields keep the order of WeatherFieldRecord, moved up by the 4-byte head: id at 4, removed
// at 21, 24 bytes in all. ReadWeatherEvent uses the same offsets, so both change together.
std::vector<uint8_t> WriteWeatherEvent(const WeatherFieldRecord& record) {
    std::vector<uint8_t> data = Head(MSG_WEATHER_EVENT, WEATHER_EVENT_SIZE);
    PutNetInt32(data, 4, record.id);
    PutNetFloat(data, 8, record.width);
    PutNetFloat(data, 12, record.intensity);
    PutNetFloat(data, 16, record.left);
    data[20] = record.kind;
    data[21] = record.removed;
    return data;
}

std::vector<uint8_t> WriteWeatherState(const WeatherCellRecord& record) {
    std::vector<uint8_t> data = Head(MSG_WEATHER_STATE, WEATHER_STATE_SIZE);
    PutNetInt32(data, 4, record.column);
    PutNetInt32(data, 8, record.row);
    data[12] = record.snow;
    return data;
}

std::vector<uint8_t> WriteWeatherRequest(const vec2<int>& position) {
    std::vector<uint8_t> data = Head(MSG_WEATHER_REQUEST, WEATHER_REQUEST_SIZE);
    PutNetInt32(data, 4, position.x);
    PutNetInt32(data, 8, position.y);
    return data;
}

// On a refusal the record is left as the caller passed it.
bool ReadWeatherEvent(const NetMessage& message, WeatherFieldRecord& record) {
    if (!HasExactly(message, WEATHER_EVENT_SIZE, MSG_WEATHER_EVENT, "NetMsgWeatherEvent")) return false;
    record.id = GetNetInt32(message.data, 4);
    record.width = GetNetFloat(message.data, 8);
    record.intensity = GetNetFloat(message.data, 12);
    record.left = GetNetFloat(message.data, 16);
    record.kind = message.data[20];
    record.removed = message.data[21];
    return true;
}

bool ReadWeatherState(const NetMessage& message, WeatherCellRecord& record) {
    if (!HasExactly(message, WEATHER_STATE_SIZE, MSG_WEATHER_STATE, "NetMsgWeatherState")) return false;
    record.column = GetNetInt32(message.data, 4);
    record.row = GetNetInt32(message.data, 8);
    record.snow = message.data[12];
    return true;
}

bool ReceiveWeatherEvent(const NetMessage& message, bool fromHost) {
    if (!fromHost) return RefuseNetMessage("NetMsgWeatherEvent", "not from the host");
    WeatherFieldRecord record;
    // The && keeps a record that was not read from being applied.
    return ReadWeatherEvent(message, record) && Weather::Instance()->ApplyFieldRecord(record);
}

bool ReceiveWeatherState(const NetMessage& message, bool fromHost) {
    if (!fromHost) return RefuseNetMessage("NetMsgWeatherState", "not from the host");
    WeatherCellRecord record;
    return ReadWeatherState(message, record) && Weather::Instance()->ApplyCellRecord(record);
}

// The position is in world pixels. The answer is true for a well-formed request even when Thunder
// does nothing because a field already exists.
bool ReceiveWeatherRequest(const NetMessage& message, bool toHost) {
    if (!toHost) return RefuseNetMessage("NetMsgWeatherRequest", "only the host strikes thunder");
    if (!HasExactly(message, WEATHER_REQUEST_SIZE, MSG_WEATHER_REQUEST, "NetMsgWeatherRequest")) return false;
    const int32_t x = GetNetInt32(message.data, 4);
    const int32_t y = GetNetInt32(message.data, 8);
    const World* world = CurrentWorld;
    if (!world) return RefuseNetMessage("NetMsgWeatherRequest", "no level");
    // Widened: a cell count times the block size may pass int32.
    const int64_t w = static_cast<int64_t>(world->width) * world->blockSize;
    const int64_t h = static_cast<int64_t>(world->height) * world->blockSize;
    // The far edges are exclusive: with 100 columns of 20 pixels, x = 1999 passes and x = 2000 is
    // refused.
    if (x < 0 || y < 0 || x >= w || y >= h) return RefuseNetMessage("NetMsgWeatherRequest", "outside the world");
    Weather::Instance()->Thunder(vec2<float>(static_cast<float>(x), static_cast<float>(y)));
    return true;
}

// Without a Game the records stay queued. With one they are emptied whether or not this is a
// server, so they cannot pile up outside a hosted match.
void Weather::SendNetwork() {
    const Game* game = Game::PeekInstance();
    if (!game) return;
    if (game->IsNetworkServer()) {
        NetworkHelper* network = NetworkHelper::Instance();
        for (const WeatherFieldRecord& record : fieldRecords) network->Queue(true, WriteWeatherEvent(record));
        for (const WeatherCellRecord& record : cellRecords) network->Queue(true, WriteWeatherState(record));
    } else if (game->IsNetworkClient() && thunderRequest != vec2<int>()) {
        NetworkHelper::Instance()->Queue(true, WriteWeatherRequest(thunderRequest));
        // Reset after queueing, so that one request goes out once and not every frame.
        thunderRequest = vec2<int>();
    }
    fieldRecords.clear();
    cellRecords.clear();
}

bool Weather::ApplyFieldRecord(const WeatherFieldRecord& record) {
    // The sum is tested too, because two finite floats can add up to infinity, as 3e38 + 3e38
    // does.
    if (!std::isfinite(record.left) || !std::isfinite(record.width) || !std::isfinite(record.intensity) ||
        !std::isfinite(record.left + record.width) || record.width < 0.0f)
        return RefuseNetMessage("NetMsgWeatherEvent", "the field's edges or intensity are not finite");
    for (const Ref<Precipitation>& field : fields) {
        if (field->id != record.id) continue;
        // A known field takes new edges only; its kind and intensity stay as they were at
        // creation.
        if (record.removed == 0) {
            field->left = record.left;
            field->right = record.left + record.width;
        } else if (!field->stopping) {
            // A removal lets the field run out instead of erasing it here. The stopping test keeps
            // a repeated record from starting that again.
            field->StartStopping();
        }
        return true;
    }
    // A removal for an unknown id is already fulfilled, so it counts as success and creates
    // nothing.
    if (record.removed != 0) return true;
    if (record.kind > 1) return RefuseNetMessage("NetMsgWeatherEvent", "unknown field kind");
    if (fields.size() >= MAX_CLIENT_FIELDS) return RefuseNetMessage("NetMsgWeatherEvent", "too many fields");
    const float intensity = record.intensity < 0.0f ? 0.0f : record.intensity > 1.0f ? 1.0f : record.intensity;
    // The casts give both arms of the conditional one type; Snow* and Rain* have no common type by
    // themselves.
    Ref<Precipitation> field(record.kind == 1 ? static_cast<Precipitation*>(new Snow(100.0f, intensity))
                                              : static_cast<Precipitation*>(new Rain(1200.0f, intensity)));
    field->windLimit = record.kind == 1 ? 60.0f : 300.0f;
    field->id = record.id;
    field->left = record.left;
    field->right = record.left + record.width;
    fields.push_back(field);
    return true;
}

bool Weather::ApplyCellRecord(const WeatherCellRecord& record) {
    World* world = CurrentWorld;
    Water* water = Water::PeekInstance();
    if (!world || !water) return RefuseNetMessage("NetMsgWeatherState", "no level");
    if (record.snow > 1) return RefuseNetMessage("NetMsgWeatherState", "unknown downfall");
    if (record.snow == 1) {
        if (!world->IsInGrid(record.column, record.row))
            return RefuseNetMessage("NetMsgWeatherState", "the cell is outside the world");
        // -2 means not looked up yet, so a search that finds nothing and answers -1 is not
        // repeated for each record.
        if (snowType_ == -2) snowType_ = world->FindBlockTypeIndex(HashStringBase<32>("snow"));
        // The host has already made this change, so sending is off while it is repeated here. The
        // earlier value is put back rather than true, for a caller that had sending off itself.
        const bool send = NetSendEnabled;
        NetSendEnabled = false;
        // The cell is emptied before the snow block takes it, so no water stays inside the block.
        water->SetLevel(vec2<int>(record.column, record.row), 0);
        world->SetBlock(record.column, record.row, snowType_, true);
        world->UpdateCellShapes(record.column, record.row);
        NetSendEnabled = send;
        return true;
    }
    vec2<int> cell;
    // Called for its bounds check; the cell it finds is not needed, as AddPending takes the column
    // and sub-row.
    if (!water->SubRowCell(record.column, record.row, cell))
        return RefuseNetMessage("NetMsgWeatherState", "the sub-row is outside the world");
    water->AddPending(vec2<int>(record.column, record.row));
    return true;
}
