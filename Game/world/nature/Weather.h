// The level's weather: when it rains or snows, how strongly, where the band
// lies and how it drifts, what the downfall leaves in the world, the morning
// fog and the level's ambient sounds. The host decides; a client shows the
// fields and cells its host sends.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class Precipitation;
class SoundInstance;

class WeatherObject : public ReferenceCount {
public:
    virtual void Draw() = 0;
};

// A field's change as the host sends it; little-endian on the wire.
struct WeatherFieldRecord {
    int32_t id = 0;
    // Pixels: right − left.
    float width = 0.0f;
    float intensity = 0.0f;
    float left = 0.0f;
    // 0 rain, 1 snow.
    uint8_t kind = 0;
    // 1 once the field is gone.
    uint8_t removed = 0;
    uint8_t padding[2] = {0, 0};
};
static_assert(sizeof(WeatherFieldRecord) == 20, "a field record is 20 bytes on the wire");

// What one downfall try put into the world.
struct WeatherCellRecord {
    int32_t column = 0;
    // The row of a snow block, or the water sub-row.
    int32_t row = 0;
    // 1 a snow block, 0 a water sub-level.
    uint8_t snow = 0;
    uint8_t padding[3] = {0, 0, 0};
};
static_assert(sizeof(WeatherCellRecord) == 12, "a cell record is 12 bytes on the wire");

class Weather : public ReferenceCount, public IInstance<Weather> {
public:
    enum Ambient { AMB_CAVE, AMB_NATURE, AMB_NIGHT, AMB_DESERT, AMB_WINTER, AMB_DUNGEONS, AMB_COUNT };

    Weather();
    ~Weather() override;
    Weather(const Weather&) = delete;
    Weather& operator=(const Weather&) = delete;

    // Once per frame while the game runs.
    void Update(float dt);
    // A weather of the current strength over world pixel x.
    void StartWeather(int x);
    // The rain spell: false, doing nothing, while any field exists.
    bool Thunder(const vec2<float>& position);
    void PlayAmbient();
    // Fades out every surface ambience; the cave ambience stays.
    void StopSurfaceAmbients();
    // The columns under the first field while it shows; (0, 0) otherwise.
    vec2<int> GetPrecipitationRange() const;
    // Host side: the field's state for the network.
    void RecordField(const Precipitation& field, bool removed);
    // Client side: a field or a downfall result from the host. False, with
    // a log line, for a record that names nothing this level can hold.
    bool ApplyFieldRecord(const WeatherFieldRecord& record);
    bool ApplyCellRecord(const WeatherCellRecord& record);
    // A tornado on the surface instead of a weather.
    void SpawnTornado();
    // The strength of the next unforced weather, by the level's chances.
    static int ChooseStrength();

    // Seconds: until the next weather while no field exists, else until the
    // fields begin to stop.
    float timer = 0.0f;
    float downfallTimer = 0.0f;
    // Rain strength: 0 none, 1 light rain, 2 rain, 3 storm. Standing water
    // soaks away only while it is 0.
    int32_t strength = 0;
    // World x where the band started, its drift in px/s, its width in cells.
    float bandCentre = 0.0f;
    float bandSpeed = 0.0f;
    float bandWidth = 0.0f;
    int32_t bandDirection = 1;
    Ref<SoundInstance> ambients[AMB_COUNT];
    // Effect slots of the current dawn's fog.
    std::vector<int> fogEffects;
    // The band's columns when it started.
    int32_t coveredFirst = 0;
    int32_t coveredLast = 0;
    // A field started since the last fog.
    bool rained = false;
    std::vector<Ref<Precipitation>> fields;
    // The next start is the rain spell's: no tornado roll.
    bool forced = false;
    // Filled only while hosting a network match; sent and emptied each frame.
    std::vector<WeatherFieldRecord> fieldRecords;
    std::vector<WeatherCellRecord> cellRecords;
    // A client's pending rain spell; (0, 0) is none.
    vec2<int> thunderRequest;

    // Drawn at the weather's render layer besides the fields.
    std::vector<Ref<WeatherObject>> objects;

    // A client shows at most this many of its host's fields.
    static constexpr size_t MAX_CLIENT_FIELDS = 8;

private:
    void Step(float dt);
    // The host's records go out and empty; a client's rain spell goes to its
    // host.
    void SendNetwork();
    // True when the field went and was removed.
    bool StepField(size_t index, float dt);
    void Downfall(const Precipitation& field);
    // Snow may settle at the cell.
    bool CanSnowAt(int x, int y) const;
    void MorningFog();

    // The "snow" block type, looked up on the first record that sets one;
    // -2 before.
    int snowType_ = -2;
};
