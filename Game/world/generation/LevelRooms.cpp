// Predefined rooms: hand-made maps "levels/*.map" stamped into the generated
// underground, with beholders inside. The profile remembers the optional
// rooms recent levels used, so that the next levels show others.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Platform.h"
#include "creatures/Creature.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/core/MathHelpers.h"
#include "framework/core/Random.h"
#include "framework/core/TextConverter.h"
#include "framework/core/engLog.h"
#include "monsters/Beholder.h"
#include "session/ProfileAccess.h"
#include "world/KeyedInts.h"
#include "world/LevelPrism.h"
#include "world/World.h"
#include "world/generation/LevelGenerator.h"

namespace {

// A room file that may be used on this level.
struct RoomFile {
    std::wstring name;
    uint32_t hash = 0;
    // Holds the preview while the files are sorted; once the room is chosen, PlaceRooms loads the
    // full map into this same World.
    Ref<World> room;
    bool required = false;
};

// A room chosen for this level.
struct RoomCandidate {
    int minRadius = 0;
    Ref<World> room;
    // Rows of the target level between which the room should lie, worked out from the percentages
    // in the map's height_range.
    vec2<int> rowRange;
    int copies = 1;
    bool required = false;
    // Centre of the room in the target level. Zero stands for "no place": the search returns it on
    // failure and the stamping skips it.
    vec2<int> position;
    // Points into the files vector of PlaceRooms, so that vector must not grow or move while
    // candidates exist.
    const RoomFile* file = nullptr;
};

// Accepts a bool or a non-zero integer as yes; a value of another kind counts as no.
bool ParamFlag(const TaggedValueMap& params, const std::string& key) {
    const EntityMessage& value = params.Get(HashStringBase<32>(key));
    if (value.kind == EntityMessage::KIND_BOOL) return value.GetBool();
    if (value.kind == EntityMessage::KIND_INT) return value.GetInt(0) != 0;
    return false;
}

vec2<int> UsedSize(const World& room) { return room.GetUsedAreaMax() - room.GetUsedAreaMin(); }

// Rounds halves up, so an odd size gets the larger half: 7 gives 4 and 8 gives 4. Twice the half
// is therefore never smaller than the room.
vec2<int> HalfOf(const vec2<int>& size) {
    return vec2<int>(static_cast<int>(std::floor(size.x / 2.0 + 0.5)), static_cast<int>(std::floor(size.y / 2.0 + 0.5)));
}

// Takes the full width and height, which is why callers pass twice the half size.
BBox BoxAt(const vec2<int>& centre, int w, int h) {
    return BBox(vec2<float>(static_cast<float>(centre.x), static_cast<float>(centre.y)),
                vec2<float>(static_cast<float>(w), static_cast<float>(h)));
}

int RoundToInt(float v) { return static_cast<int>(std::floor(v + 0.5f)); }

void LogRooms(const std::string& line) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "LevelGenerator: " + line));
}

std::string Utf8(const std::wstring& text) { return TextConverter::Instance()->WideToUtf8(text.c_str()); }

}  // namespace

// Draws up to 50 random centres, keeps at most 10 that fit, and returns the one with the highest
// distance score against the boxes already placed. A zero vector means that nothing fitted, so
// callers must test for it.
vec2<int> LevelGenerator::FindRoomPosition(World* target, const vec2<int>& half, const std::vector<BBox>& boxes,
                                           const vec2<int>& rowRange, int minRadius, bool centreOnBiome) const {
    if (!target) return vec2<int>();
    const LevelConfig* config = LevelConfig::Instance();
    const IntRange coast = config->coastline;
    const int w = target->width;
    const int h = target->height;
    std::vector<BBox> taken(boxes);
    std::vector<vec2<int>> found;
    for (int attempt = 0; attempt < 50 && found.size() < 10; ++attempt) {
        int y0 = rowRange.x + half.y;
        int y1 = rowRange.y - half.y;
        // A room taller than its row band turns the limits round; swapping them lets it lie across
        // the band instead of being refused.
        if (y1 < y0) std::swap(y0, y1);
        int y = RandomRange(y0, y1);
        if (y + half.y >= h - 7) y = h - half.y - 7;
        // The coast line slants, so the margin is measured at the room's edge row where the coast
        // reaches farthest inland: the bottom row if coast.low is the larger, otherwise the top
        // row.
        const int edge = coast.low >= coast.high ? y + half.y : y - half.y;
        const int margin =
            LineXAtRow(vec2<int>(coast.low, h - 1), vec2<int>(coast.high, target->horizonRow), static_cast<float>(edge)) + 1;
        const int x = centreOnBiome && config->isBiome ? w / 2 : RandomBelow(w - 2 * margin - 2 * half.x) + half.x + margin;
        // A radius of zero or less turns this test off. The 64-bit products keep the squares from
        // overflowing.
        if (minRadius >= 1) {
            const int64_t dx = x - target->trackedCell.x;
            const int64_t dy = y - target->trackedCell.y;
            if (dx * dx + dy * dy <= int64_t{minRadius} * minRadius) continue;
        }
        // Rooms keep 10 cells from each other and from the places found.
        if (BoxOverlapsAny(BoxAt(vec2<int>(x, y), 2 * half.x + 20, 2 * half.y + 20), taken)) continue;
        found.emplace_back(x, y);
        // Stored without the 20 extra cells, because the test above adds them to the new box;
        // adding them here too would double the distance kept.
        taken.push_back(BoxAt(vec2<int>(x, y), 2 * half.x, 2 * half.y));
    }
    if (found.empty()) return vec2<int>();

    // The scoring below keeps the first of equal places, so this shuffle is what makes ties
    // random. For the first room all scores are 0, and the choice is purely random.
    for (size_t i = found.size(); i >= 2; --i)
        std::swap(found[i - 1], found[static_cast<size_t>(Platform::rand_int()) % i]);
    // The place farthest on average from the rooms placed before wins.
    const int divisor = static_cast<int>(taken.size());
    size_t best = 0;
    int bestScore = 0;
    for (size_t i = 0; i < found.size(); ++i) {
        int sum = 0;
        for (const BBox& box : boxes) {
            const int dx = found[i].x - RoundToInt(box.centre.x);
            const int dy = found[i].y - RoundToInt(box.centre.y);
            sum += IntSqrt(dx * dx + dy * dy);
        }
        // The divisor counts the earlier boxes and the found places together, so it is at least 1
        // even when boxes is empty. It is the same for all places, but whole-number division can
        // level them: with 2 boxes and 10 places, sums of 240 and 250 both score 20.
        const int score = sum / divisor;
        if (i == 0 || score > bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return found[best];
}

// Works in three steps: choose files within an area budget, find a place for each, then stamp
// them. The world's cells are changed only in the last step, so the placing can start over freely.
void LevelGenerator::PlaceRooms() {
    placedRooms.clear();
    const LevelConfig* config = LevelConfig::Instance();
    const Config* tuning = Config::Instance();
    const int budget = static_cast<int>(height * width * tuning->predefinedroomsareaprocent * 0.01);

    // Without the profile the rooms are still chosen, but nothing is kept.
    KeyedInts scratch;
    KeyedInts* memory = g_ProfileAccess.usedRooms ? g_ProfileAccess.usedRooms() : nullptr;
    if (!memory) memory = &scratch;

    std::vector<std::wstring> names;
    FileSystemHelper::Instance()->ListFilesWide(names, L"levels/*.map");
    for (size_t k = 1; k < names.size(); ++k) std::swap(names[k], names[static_cast<size_t>(RandomRange(0, static_cast<int>(k)))]);
    // Cleared after the shuffle, so the shuffle's random draws are taken even when rooms are
    // disabled.
    if (config->disableRooms) names.clear();

    // Required rooms first, then the optional ones.
    std::vector<RoomFile> required;
    std::vector<RoomFile> optional;
    const std::string planetKey = "planet_" + std::to_string(config->planetId);
    for (const std::wstring& name : names) {
        const uint32_t hash = HashStringBase<32>(Utf8(name)).hash;
        // Only optional rooms are entered in this memory further down, so using a required room
        // does not keep it from later levels.
        if (memory->Has(hash)) continue;
        Ref<World> room(new World());
        room->ResetView();
        room->gameMode = 0;
        if (!room->LoadMapFilePreview(L"levels/" + name)) continue;
        if (room->levelProperties.index.empty()) room->ResetLevelProperties();
        const TaggedValueMap& params = room->levelProperties;
        if (!ParamFlag(params, "ready") || !ParamFlag(params, planetKey)) continue;
        RoomFile file{name, hash, room, ParamFlag(params, "required")};
        (file.required ? required : optional).push_back(file);
    }
    // The order matters: required rooms are chosen, and then placed, while the level is still
    // emptiest.
    std::vector<RoomFile> files(required);
    files.insert(files.end(), optional.begin(), optional.end());

    int used = 0;
    bool done = false;
    int passesLeft = 2;
    std::set<uint32_t> usedNames;
    std::vector<RoomCandidate> chosen;
    do {
        for (const RoomFile& file : files) {
            // Required rooms add nothing to used, yet they pass the same tests, so a budget of 0
            // leaves them out as well.
            if (used >= budget) {
                done = true;
                break;
            }
            if (usedNames.count(file.hash)) continue;
            World& room = *file.room;
            vec2<int> size = UsedSize(room);
            // A map without a block has no used area to stamp.
            if (size.x < 0 || size.y < 0) continue;
            // One room may overshoot the budget by up to 100 cells: with a budget of 1000 and 900
            // used, a room of 200 cells still fits and one of 201 does not.
            if (int64_t{used} + int64_t{size.x} * size.y > int64_t{budget} + 100) continue;
            const EntityMessage& band = room.levelProperties.Get(HashStringBase<32>("height_range"));
            const vec2<float> range = band.kind == EntityMessage::KIND_POINT ? band.GetPoint() : vec2<float>();
            const float a = std::clamp(range.x, 0.0f, 100.0f);
            const float b = std::clamp(range.y, 0.0f, 100.0f);
            // A missing or all-zero height_range keeps the map out of generated levels.
            if (a == 0.0f && b == 0.0f) continue;
            const float depth = static_cast<float>(height - horizon - 9);
            const float top = static_cast<float>(horizon + 6);
            // Percentages run from 6 rows under the horizon to 3 rows above the level's height.
            // With height 200 and horizon 50, a range of 25 to 75 gives rows 91 to 162.
            float from = a * depth * 0.01f + top;
            float to = b * depth * 0.01f + top;
            if (from > to) std::swap(from, to);

            RoomCandidate candidate;
            candidate.minRadius = room.levelProperties.Get(HashStringBase<32>("min_radius_from_start")).GetInt(0);
            candidate.room = file.room;
            candidate.rowRange = vec2<int>(RoundToInt(from), RoundToInt(to));
            candidate.required = file.required;
            candidate.file = &file;

            if (!room.LoadMapFile(world, L"levels/" + file.name)) {
                LogRooms("room " + Utf8(file.name) + " left out: its map cannot be read");
                continue;
            }
            room.ArrangeSegments();
            // Measured again because the full map has now replaced the preview.
            size = UsedSize(room);
            if (!file.required) {
                used += size.x * size.y;
                memory->Set(file.hash, 1);
            }
            usedNames.insert(file.hash);
            chosen.push_back(candidate);
        }
        --passesLeft;
        // The files list was filtered before the loop, so clearing the memory does not bring
        // skipped rooms back here; it frees them for a later level.
        if ((passesLeft >= 1 && chosen.empty()) || used + 100 < budget) memory->Clear();
    } while (!done && passesLeft > 0 && (chosen.empty() || used + 100 < budget));

    // Placing: a required room that finds no place starts the placing over.
    std::vector<BBox> boxes;
    // Runs parallel to chosen, so both must lose the same entry when a room is dropped.
    std::vector<int> restarts(chosen.size(), 0);
    for (size_t m = 0; m < chosen.size();) {
        RoomCandidate& candidate = chosen[m];
        const vec2<int> half = HalfOf(UsedSize(*candidate.room));
        const vec2<int> p =
            FindRoomPosition(world, half, boxes, candidate.rowRange, candidate.minRadius, candidate.required);
        // An optional room without a place stays in the list with a zero position, and gets
        // another try if a required room restarts the placing.
        if (p.IsZero()) {
            if (!candidate.required) {
                ++m;
                continue;
            }
            // Each required room has its own count and is dropped at the limit, which is what
            // makes this loop end.
            if (++restarts[m] >= MAX_ROOM_RESTARTS) {
                LogRooms("required room " + Utf8(candidate.file->name) + " dropped: no place after " +
                         std::to_string(MAX_ROOM_RESTARTS) + " restarts");
                chosen.erase(chosen.begin() + static_cast<std::ptrdiff_t>(m));
                restarts.erase(restarts.begin() + static_cast<std::ptrdiff_t>(m));
            }
            boxes.clear();
            for (RoomCandidate& other : chosen) other.position = vec2<int>();
            m = 0;
            continue;
        }
        candidate.position = p;
        boxes.push_back(BoxAt(p, 2 * half.x, 2 * half.y));
        ++m;
    }

    // Stamping, with the beholders.
    const int perBeholder = tuning->beholderonblocks;
    for (const RoomCandidate& candidate : chosen) {
        World& room = *candidate.room;
        const vec2<int> size = UsedSize(room);
        // Rooms without a place are recorded too, with a zero position.
        placedRooms.push_back(
            PlacedRoom{candidate.file->name, candidate.required, candidate.rowRange, candidate.position, size});
        if (candidate.position.IsZero()) continue;
        world->StampRoom(candidate.position.x, candidate.position.y, room);
        world->compassTargets.push_back(candidate.position);

        // No beholders without a positive number of cells per beholder.
        if (perBeholder <= 0) continue;
        // Rounds to the nearest whole number: a room of 30 by 20 cells at 250 cells per beholder
        // gives 2.4, so 2.
        const int count = static_cast<int>(std::floor(static_cast<float>(size.x * size.y) / perBeholder + 0.5f));
        const vec2<int> half = HalfOf(size);
        const vec2<int> c1 = room.GetUsedAreaMin();
        const vec2<int> c2 = room.GetUsedAreaMax();
        for (int n = 0; n < count; ++n)
            for (int attempt = 0; attempt < 20; ++attempt) {
                const vec2<int> p(candidate.position.x + RandomRange(c1.x, c2.x) - half.x,
                                  candidate.position.y + RandomRange(c1.y, c2.y) - half.y);
                // A cell is refused only if both it and the one above are blocked. This reads the
                // stamped room, so stamping must come first; after 20 refusals this beholder is
                // left out.
                if (world->IsBlocked(p.x, p.y, false, false, vec2<int>()) &&
                    world->IsBlocked(p.x, p.y - 1, false, false, vec2<int>()))
                    continue;
                Beholder::SpawnAt(p);
                break;
            }
    }
}
