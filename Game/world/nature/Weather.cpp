/*
 * Runs the rain, snow, fog and ambient sound of the current world. Step does the work of a frame,
 * and Update calls SendNetwork after it, when the records a host gathers are in place. A single
 * timer has two meanings: with no fields it is the pause before the next weather, and with fields
 * it is how long they keep falling. A strength of 0 means no weather is running or requested;
 * Thunder sets it ahead of time so that Step starts a shower at a given place. A client only ages
 * the fields it has, while starting, drifting and dropping water or snow happen elsewhere than on
 * a client.
 */
#include "world/nature/Weather.h"

#include <cmath>

#include "data/Config.h"
#include "data/LevelConfig.h"
#include "dwarves/AIManager.h"
#include "framework/core/Random.h"
#include "monsters/MonstersManager.h"
#include "objects/ItemEntity.h"
#include "session/Effecter.h"
#include "session/Game.h"
#include "session/Sounds.h"
#include "world/LevelPrism.h"
#include "world/World.h"
#include "world/nature/Precipitation.h"
#include "world/water/Water.h"

namespace {

int RandomIn(const IntRange& range) { return RandomRange(range.low, range.high); }

// The fallback of 1 keeps the divisions by block size defined when there is no world.
float BlockSize() { return CurrentWorld ? static_cast<float>(CurrentWorld->blockSize) : 1.0f; }

// Row 0's playable columns; (0, 0) without a prism or rows.
vec2<int> PrismColumns() {
    const LevelPrism* prism = LevelPrism::PeekInstance();
    return prism ? prism->RowBounds(0) : vec2<int>();
}

int ClampColumn(int x, const vec2<int>& columns) { return x < columns.x ? columns.x : x > columns.y ? columns.y : x; }

// Truncated toward zero; a value past the int range (or not a number, as 0)
// is held at its end.
int ToInt(float v) {
    // Only NaN differs from itself. Casting it, or a float outside the int range, is undefined in
    // C++, so both are caught before the cast.
    if (!(v == v)) return 0;
    // 2147483520 is the largest float below 2^31, so every value that reaches the cast fits.
    if (v >= 2147483520.0f) return 2147483520;
    if (v <= -2147483520.0f) return -2147483520;
    return static_cast<int>(v);
}

// Pixels to columns, halves rounded up.
int ColumnOf(float px, float bs) { return ToInt(std::floor(px / bs + 0.5f)); }

const Game* CurrentGame() { return Game::PeekInstance(); }

bool IsClient() {
    const Game* game = CurrentGame();
    return game && game->IsNetworkClient();
}

// Callers divide by this, so a missing game or a speed of zero or less counts as 1.
float GameSpeed() {
    const Game* game = CurrentGame();
    return game && game->gameSpeed > 0.0f ? game->gameSpeed : 1.0f;
}

// driftTime is the time the band takes to move one block: with 32-pixel blocks and a driftTime of
// 2, StartWeather gets 16 pixels per second.
struct StrengthParams {
    IntRange width;
    float driftTime;
    IntRange firstDownfall;
    float intensity;
};

// The band of a strength 1 to 3; false for others.
bool ParamsFor(int strength, StrengthParams& out) {
    const Config* config = Config::Instance();
    switch (strength) {
        case 1: out = {config->mrainwidth, config->mrainspeed, config->mraindownfall, 0.05f}; return true;
        case 2: out = {config->rainwidth, config->rainspeed, config->raindownfall, 0.1f}; return true;
        case 3: out = {config->stormwidth, config->stormspeed, config->stormdownfall, 0.2f}; return true;
        default: return false;
    }
}

SoundInstance* PlaySound(const char* name, const vec2<float>& at, float hx, float hy) {
    return Sounds::Instance()->PlayByName(name, at, hx, hy);
}

}  // namespace

Weather::Weather() { timer = static_cast<float>(RandomIn(LevelConfig::Instance()->rainInterval)); }

Weather::~Weather() {
    for (Ref<SoundInstance>& handle : ambients) handle.Reset();
    fields.clear();
}

// Draws by running sum over the sorted chances. With light 50, medium 30 and storm 20 the sums are
// 20, 50 and 100, so r = 35 passes storm (20 < 36) and picks medium (50 >= 36). A chance of 0
// cannot win by itself, since r + 1 is at least 1. When the chances add up to less than 100, the
// rolls left over keep the default 2.
int Weather::ChooseStrength() {
    const LevelConfig* level = LevelConfig::Instance();
    struct Pair {
        int strength;
        int chance;
    } pairs[3] = {{1, level->lightRainPercent}, {2, level->rainPercent}, {3, level->stormPercent}};
    // Ascending by chance; equal chances keep their order.
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j)
            if (pairs[j].chance < pairs[i].chance) std::swap(pairs[i], pairs[j]);
    const int r = RandomRange(0, 99);
    int chosen = 2;
    int sum = 0;
    for (const Pair& pair : pairs) {
        sum += pair.chance;
        if (sum >= r + 1) {
            chosen = pair.strength;
            break;
        }
    }
    if (level->underground && chosen < 2) chosen = 2;
    // Comes last so that the switch overrides both the draw and the underground minimum.
    if (StormRainSwitch) chosen = 3;
    return chosen;
}

void Weather::Update(float dt) {
    Step(dt);
    SendNetwork();
}

void Weather::Step(float dt) {
    World* world = CurrentWorld;
    if (!world) return;
    PlayAmbient();
    // The window is the first second of phase 5. MorningFog clears rained, so the remaining frames
    // of that second do not spawn the fog again.
    if (rained && world->dayPhase == 5 && world->phaseTimer < 1.0f && fogEffects.empty()) MorningFog();
    // One MorningFog call spawns all of these with the same settings, so the first stands for the
    // rest.
    if (!fogEffects.empty() && Effecter::Instance()->IsFinished(fogEffects.front())) fogEffects.clear();
    // With the switch on, 0 asks for a start in this very step, and 1, renewed each frame, keeps
    // running fields from reaching the end of their time.
    if (StormRainSwitch) timer = fields.empty() ? 0.0f : 1.0f;

    const float fieldDt = dt / GameSpeed();
    if (IsClient()) {
        // The index moves on only past a field that stays, because an erase shifts the next one
        // into the same slot.
        for (size_t i = 0; i < fields.size();) {
            fields[i]->Update(fieldDt);
            if (fields[i]->IsLive())
                ++i;
            else
                fields.erase(fields.begin() + static_cast<std::ptrdiff_t>(i));
        }
        return;
    }
    if (world->horizonRow <= 0) return;
    timer -= dt;
    if (timer <= 0.0f && fields.empty()) {
        // Strength returns to 0 when the last field ends, so a value here was set beforehand, as
        // Thunder does, and bandCentre already holds the pixel position to use.
        if (strength != 0) {
            StartWeather(static_cast<int>(bandCentre));
            return;
        }
        const bool underground = LevelConfig::Instance()->underground;
        const vec2<int> columns = PrismColumns();
        // Underground this gives 2 to 5 showers at once, on the surface a single one.
        const int starts = underground ? 1 + RandomRange(0, 3) + 1 : 1;
        for (int i = 0; i < starts; ++i) {
            strength = ChooseStrength();
            // A random column within row 0's span, turned into pixels below: columns 10 to 50 and
            // a draw of 0.25 give column 20, or pixel 640 with 32-pixel blocks.
            const float column = RandomUnit() * static_cast<float>(columns.y - columns.x) + static_cast<float>(columns.x);
            StartWeather(static_cast<int>(column * BlockSize()));
        }
        return;
    }
    for (size_t i = 0; i < fields.size();)
        if (!StepField(i, dt)) ++i;
}

// Takes the centre of the band in pixels and reads strength, which must be set before the call.
// Besides adding a field it switches timer from pause to duration.
void Weather::StartWeather(int x) {
    World* world = CurrentWorld;
    if (!world) return;
    LevelConfig* level = LevelConfig::Instance();
    // On planet 1, 30 rolls in 100 bring a tornado and go straight back to the pause. A forced
    // start skips the roll, and the flag is used up by that one start.
    if (!forced && level->planetId == 1 && RandomRange(0, 99) < 30) {
        SpawnTornado();
        timer = static_cast<float>(RandomIn(level->rainInterval));
        strength = 0;
        return;
    }
    forced = false;
    const float bs = BlockSize();
    const bool underground = level->underground;
    StrengthParams params;
    const bool known = ParamsFor(strength, params);
    float intensity = known ? params.intensity : 0.0f;
    if (underground) {
        bandWidth = static_cast<float>(RandomRange(3, 5));
        bandSpeed = 0.0f;
        intensity = 0.7f;
    } else if (known) {
        bandWidth = static_cast<float>(RandomIn(params.width));
        // A drift time of zero or less gives a band that stands still instead of a division by
        // zero.
        bandSpeed = params.driftTime > 0.0f ? bs / params.driftTime : 0.0f;
    }
    bandCentre = static_cast<float>(x);
    bandDirection = RandomRange(0, 1) * 2 - 1;

    const bool snow = level->temperatureClass == 0;
    Ref<Precipitation> field(snow ? static_cast<Precipitation*>(new Snow(100.0f, intensity))
                                   : static_cast<Precipitation*>(new Rain(1200.0f, intensity)));
    field->windLimit = underground ? 0.0f : snow ? 60.0f : 300.0f;
    // The band width is in blocks, the field edges in pixels: 10 blocks of 32 around x = 640 reach
    // from 480 to 800.
    const float half = bandWidth * bs * 0.5f;
    field->left = static_cast<float>(x) - half;
    field->right = static_cast<float>(x) + half;
    fields.push_back(field);

    timer = static_cast<float>(RandomIn(level->rainDuration));
    downfallTimer = static_cast<float>(RandomIn(known ? params.firstDownfall : level->rainDuration));

    if (!snow) {
        static const char* const names[] = {"rain", "medium_rain", "strong_rain"};
        const char* name = underground ? "cave_water" : (strength >= 1 && strength <= 3 ? names[strength - 1] : nullptr);
        const float horizon = static_cast<float>(world->horizonRow);
        if (name)
            field->sound = PlaySound(name, vec2<float>(static_cast<float>(x), horizon * bs / 2.0f), half,
                                     bs * 0.5f * horizon);
    }
    rained = true;
    // Kept in columns for MorningFog, which runs after the field may be gone. The values are those
    // at the start: drift does not change them, and a later start replaces them.
    coveredFirst = static_cast<int>(static_cast<float>(x) / bs - bandWidth * 0.5f);
    coveredLast = static_cast<int>(static_cast<float>(x) / bs + bandWidth * 0.5f);
}

bool Weather::StepField(size_t index, float dt) {
    // A Ref copy rather than a reference into the vector, since the erase below removes the slot.
    const Ref<Precipitation> field = fields[index];
    field->Update(dt / GameSpeed());
    RecordField(*field, false);
    // Stopping is asked for once; the field then stays in the list until it is no longer live.
    if (timer <= 0.0f && field->IsLive() && !field->stopping) field->StartStopping();
    if (!field->IsLive()) {
        // Marks the record as removed while the field can still be read; after the erase nothing
        // would report its end.
        RecordField(*field, true);
        fields.erase(fields.begin() + static_cast<std::ptrdiff_t>(index));
        // Only the last field to end begins a new pause. Clearing strength makes the next start
        // draw afresh and lets PlayAmbient choose surface sounds again.
        if (fields.empty()) {
            timer = static_cast<float>(RandomIn(LevelConfig::Instance()->rainInterval));
            strength = 0;
        }
        return true;
    }
    const float d = static_cast<float>(bandDirection) * bandSpeed * dt;
    field->left += d;
    field->right += d;
    // One timer for all fields: it runs once per field per frame.
    downfallTimer -= dt;
    if (downfallTimer <= 0.0f) {
        downfallTimer = LevelConfig::Instance()->underground ? 7.0f : 10.0f;
        Downfall(*field);
    }
    return false;
}

// Picks random columns under the field and adds water or a snow block on top of each. The height
// of the ground decides which, not whether the field is rain or snow.
void Weather::Downfall(const Precipitation& field) {
    World* world = CurrentWorld;
    Water* water = Water::PeekInstance();
    if (!world || !water) return;
    const LevelConfig* level = LevelConfig::Instance();
    const float bs = BlockSize();
    const float w = (field.right - field.left) / bs;
    // On the surface one try for every five columns, so a band 12 wide gets 2 and one under 5 gets
    // none; underground one per column.
    const int tries = level->underground ? ToInt(w) : ToInt(w * 0.2f);
    const int snowType = world->FindBlockTypeIndex(HashStringBase<32>("snow"));
    const vec2<int> columns = PrismColumns();
    const bool host = Game::InNetworkServer();
    for (int i = 0; i < tries; ++i) {
        const int a = ClampColumn(ColumnOf(field.left, bs), columns);
        const int b = ClampColumn(ColumnOf(field.right, bs), columns);
        const int x = RandomRange(a, b);
        // Row 0 is the top. The scan ends at the first blocked cell and takes the row above it; an
        // open column keeps the bottom row.
        int y = world->height - 1;
        for (int r = 0; r < world->height; ++r)
            if (world->IsBlocked(x, r, false, false, vec2<int>(x, r - 1))) {
                y = r - 1;
                break;
            }
        // With the horizon at row 100 and a temperatureLine of 30, rows from 71 down get water and
        // rows up to 70 may get snow.
        if (y > world->horizonRow - level->temperatureLine) {
            // Water counts five sub-rows per cell from the bottom: in a world 200 high, row 150
            // starts at (200 - 150 - 1) * 5 = 245. The record below therefore carries a sub-row
            // with kind 0, while snow records carry a cell row with kind 1.
            const int subRow = (world->height - y - 1) * 5;
            const vec2<int> at(x, water->RunTop(x, subRow) + 1);
            water->AddPending(at);
            if (host) cellRecords.push_back(WeatherCellRecord{at.x, at.y, 0, {0, 0, 0}});
        } else if (CanSnowAt(x, y)) {
            water->SetLevel(vec2<int>(x, y), 0);
            world->SetBlock(x, y, snowType, true);
            world->UpdateCellShapes(x, y);
            if (host) cellRecords.push_back(WeatherCellRecord{x, y, 1, {0, 0, 0}});
        }
    }
}

bool Weather::CanSnowAt(int x, int y) const {
    const World* world = CurrentWorld;
    if (y < 0 || !world->IsSnowSurfaceCell(x, y + 1)) return false;
    const int snowType = world->FindBlockTypeIndex(HashStringBase<32>("snow"));
    // Piles stay low on high ground.
    const int limit = world->horizonRow - y < 7 ? 3 : 1;
    // Counts the snow directly below, up to the limit: with the horizon at 100, row 94 allows 3
    // blocks and row 93 only 1. The test for a negative snowType matters because -1 is also the
    // index of an empty cell.
    int pile = 0;
    for (int r = y + 1; r < world->height && pile < limit && world->GetBlockIndexAt(x, r) == snowType && snowType >= 0;
         ++r)
        ++pile;
    if (pile >= limit) return false;
    if (world->GetBlockIndexAt(x, y) != -1) return false;
    // Both cells diagonally below must be blocked, so snow does not settle beside a drop.
    if (!world->IsBlocked(x - 1, y + 1, false, false, vec2<int>(x - 1, y)) ||
        !world->IsBlocked(x + 1, y + 1, false, false, vec2<int>(x + 1, y)))
        return false;
    const vec2<int> cell(x, y);
    // A cell held by a worker, creature or object is refused, as the snow block would be placed on
    // top of it.
    if (const AIManager* agents = AIManager::PeekInstance())
        if (agents->FindWorkerAt(cell)) return false;
    if (const MonstersManager* monsters = MonstersManager::PeekInstance())
        if (monsters->FindCreatureAt(cell)) return false;
    for (const Ref<ItemEntity>& object : world->objects)
        if (object && object->OccupiesCell(cell)) return false;
    return true;
}

// Looks for level ground in runs of five columns. A run opened at column 10 measures 10 to 14,
// column 15 only decides on the fog, and 16 opens the next. A run cut off by the end of the range
// gives none.
void Weather::MorningFog() {
    rained = false;
    World* world = CurrentWorld;
    if (!world) return;
    const vec2<int> columns = PrismColumns();
    const int first = ClampColumn(coveredFirst, columns);
    const int last = ClampColumn(coveredLast, columns);
    const Water* water = Water::PeekInstance();
    const int bs = world->blockSize;
    bool inRun = false;
    int start = 0, sum = 0, least = 0, greatest = 0;
    for (int c = first; c <= last; ++c) {
        int o = world->horizonRow - 1;
        for (int r = 0; r < world->horizonRow; ++r)
            if (world->IsCellCovered(world->CellIndex(c, r)) || (water && water->StateAt(vec2<int>(c, r)) > 0)) {
                o = r - 1;
                break;
            }
        if (!inRun) {
            inRun = true;
            start = c;
            sum = o;
            // -1 means not yet set. The opening column counts toward the average row but not
            // toward the height spread.
            least = greatest = -1;
            continue;
        }
        if (c - start < 5) {
            const House* house = world->houses ? world->houses->FindHouseAt(vec2<int>(c, o)) : nullptr;
            if (house) {
                // A house drops the whole run, and the next column opens a new one.
                inRun = false;
                continue;
            }
            sum += o;
            if (least < 0 || o < least) least = o;
            if (greatest < 0 || o > greatest) greatest = o;
            continue;
        }
        if (greatest - least <= 3) {
            // The middle of the five columns at their average row: a start of 10 with rows 40, 41,
            // 41, 42 and 40 gives column 12 and row 204 / 5 = 40, so (400, 1296) with 32-pixel
            // blocks.
            const vec2<float> at(static_cast<float>((start + 2) * bs + bs / 2), static_cast<float>((sum / 5) * bs + bs / 2));
            fogEffects.push_back(Effecter::Instance()->Spawn("fog", at, 0, 0, 120.0f, 93, 0.0f, 1, 1, 0.0f, 140.0f));
        }
        inRun = false;
    }
}

void Weather::PlayAmbient() {
    const World* world = CurrentWorld;
    if (!world) return;
    const float bs = BlockSize();
    const float width = static_cast<float>(world->width) * bs;
    const float height = static_cast<float>(world->height);
    const float horizon = static_cast<float>(world->horizonRow);
    const float viewH = world->viewSizeWorld.y;
    if (!ambients[AMB_CAVE]) {
        // Half the depth below the horizon in pixels, which places the sound midway between
        // horizon and bottom.
        const float below = (height - horizon) * bs / 2.0f;
        ambients[AMB_CAVE] = PlaySound("amb_cave", vec2<float>(width / 2.0f, below + horizon * bs), width / 2.0f,
                                       below - 1.5f * viewH);
    }
    // During weather the surface loop is left as it is, neither changed nor stopped.
    if (strength != 0) return;
    const LevelConfig* level = LevelConfig::Instance();
    static const char* const names[AMB_COUNT] = {"amb_cave",  "amb_nature", "amb_night",
                                                 "amb_desert", "amb_winter", "dungeons_ambient"};
    int chosen = -1;
    if (level->planetId == 2 && world->dayPhase == 0)
        chosen = AMB_NATURE;
    else if (level->planetId == 2 && world->dayPhase == 3)
        chosen = AMB_NIGHT;
    else if (level->planetId == 1)
        chosen = AMB_DESERT;
    else if (level->planetId == 3)
        chosen = AMB_WINTER;
    else if (level->underground)
        chosen = AMB_DUNGEONS;
    // Reached for instance on planet 2 in phases other than 0 and 3 when the level is not
    // underground.
    if (chosen < 0) {
        StopSurfaceAmbients();
        return;
    }
    const vec2<float> box(width / 2.0f, horizon * bs / 2.0f - viewH);
    if (ambients[chosen]) {
        // The box depends on the view height, so a loop already playing gets it anew each frame.
        ambients[chosen]->hearingBox = box;
        return;
    }
    StopSurfaceAmbients();
    ambients[chosen] = PlaySound(names[chosen], vec2<float>(width / 2.0f, horizon * bs / 2.0f), box.x, box.y);
}

void Weather::StopSurfaceAmbients() {
    // Starts after AMB_CAVE, so the cave loop keeps playing through changes on the surface.
    for (int i = AMB_NATURE; i < AMB_COUNT; ++i)
        if (ambients[i]) {
            ambients[i]->Stop(3.0f);
            ambients[i].Reset();
        }
}

// Refused while any field exists. A client only stores the rounded position as a request;
// otherwise the pause is cut to 2 seconds and Step then starts a medium shower at position.x.
bool Weather::Thunder(const vec2<float>& position) {
    if (!fields.empty()) return false;
    if (IsClient()) {
        thunderRequest = vec2<int>(static_cast<int>(std::lround(position.x)), static_cast<int>(std::lround(position.y)));
    } else {
        forced = true;
        timer = 2.0f;
        strength = 2;
        bandCentre = position.x;
    }
    PlaySound("spell_thunder", position, 0.0f, 0.0f);
    return true;
}

// Covers the first field only; (0, 0) stands for no live precipitation.
vec2<int> Weather::GetPrecipitationRange() const {
    if (fields.empty() || !fields.front()->IsLive()) return vec2<int>();
    const float bs = BlockSize();
    return vec2<int>(ColumnOf(fields.front()->left, bs), ColumnOf(fields.front()->right, bs));
}

// Keeps one record per field id and overwrites it, so when a field ends, the removed mark replaces
// the live state written earlier in the same step.
void Weather::RecordField(const Precipitation& field, bool removed) {
    // Only a host sends them; outside a match nothing would empty the list.
    if (!Game::InNetworkServer()) return;
    WeatherFieldRecord* record = nullptr;
    for (WeatherFieldRecord& r : fieldRecords)
        if (r.id == field.id) record = &r;
    if (!record) {
        fieldRecords.emplace_back();
        record = &fieldRecords.back();
        record->id = field.id;
    }
    record->left = field.left;
    record->width = field.right - field.left;
    record->removed = removed ? 1 : 0;
    record->kind = static_cast<uint8_t>(field.GetKind());
    record->intensity = field.intensity;
}
