// Weather messages (kinds 14, 15 and 20): the input cut into records of the
// largest size (the last one shorter); the first byte of each picks the kind
// and whether it comes from the host (or goes to it), the record is cut to
// the kind's size when the next bit says so, and it is received by a small
// level's weather on a network client, whose fields (with their particles
// over the level's view, a scroll and a paused frame among them) and water
// then run a few frames.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "LobbyFixtures.h"
#include "net/NetMessage.h"
#include "net/NetworkHelper.h"
#include "session/Game.h"
#include "world/World.h"
#include "world/nature/Precipitation.h"
#include "world/nature/Weather.h"
#include "world/nature/WeatherMessages.h"
#include "world/water/Water.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* level = [] {
        fuzzsupport::World();
        // A client of a playing match: what it receives is shown, never
        // simulated.
        Game* game = new Game();
        game->multiplayer = 1;
        nettest::InstallPlayingLobby(false);
        auto* world = new World();
        CurrentWorld = world;
        world->InitGrid(24, 16);
        world->horizonRow = 8;
        world->viewSizeWorld = vec2<float>(640.0f, 480.0f);
        return world;
    }();
    for (int i = 0; i < level->width * level->height; ++i) level->CellAtIndex(i)->water = 0;
    Water* water = new Water();
    Weather* weather = new Weather();
    constexpr size_t kRecord = WEATHER_EVENT_SIZE;
    for (size_t at = 0; at < size; at += kRecord) {
        const size_t length = std::min(size - at, kRecord);
        std::vector<uint8_t> record(data + at, data + at + length);
        const uint8_t choice = record[0];
        const bool host = choice & 0x80;
        const bool exact = choice & 0x40;
        switch (choice & 3) {
            case 0:
                record[0] = MSG_WEATHER_EVENT;
                ReceiveWeatherEvent(NetMessage{record.data(), record.size(), 1}, host);
                break;
            case 1:
                record[0] = MSG_WEATHER_STATE;
                if (exact) record.resize(std::min(record.size(), WEATHER_STATE_SIZE));
                ReceiveWeatherState(NetMessage{record.data(), record.size(), 1}, host);
                break;
            default:
                record[0] = MSG_WEATHER_REQUEST;
                if (exact) record.resize(std::min(record.size(), WEATHER_REQUEST_SIZE));
                ReceiveWeatherRequest(NetMessage{record.data(), record.size(), 1}, host);
                break;
        }
    }
    level->scroll = vec2<float>();
    for (int frame = 0; frame < 5; ++frame) {
        weather->Update(0.1f);
        water->Update(0.1f);
        // The view moves: the fields fill the uncovered strips.
        level->scroll = vec2<float>(-40.0f * static_cast<float>(frame), -20.0f * static_cast<float>(frame));
    }
    for (const Ref<Precipitation>& field : weather->fields) field->UpdatePaused(0.1f);
    (void)weather->GetPrecipitationRange();
    NetworkHelper::Instance()->outgoing.clear();
    Weather::ClearInstance();
    Water::ClearInstance();
    return 0;
}
