// Preparing a World for a particular level: repeated column bands of a
// predefined map, the default level properties, the background set.
#include <algorithm>
#include <map>

#include "data/Backgrounds.h"
#include "data/XmlLoader.h"
#include "framework/core/Random.h"
#include "framework/core/engLog.h"
#include "objects/ItemEntity.h"
#include "world/Parallax.h"
#include "world/World.h"
#include "world/generation/PlanetTypes.h"

namespace {

// A saved level is read back only up to this width.
constexpr int kMaxArrangedWidth = 500;

// A band while it is being arranged. x follows the band as cells are shifted, and count is used up
// on the way, while the record keeps the chosen repeatCount. The pointer leads into the local
// copies, so that vector must not grow once these are made.
struct WorkingSegment {
    SegmentRecord* record;
    int x;
    int y;
    int w;
    int h;
    int count;
};

}  // namespace

// Picks a repeat count for each band, keeps one band of each group, widens the level, then shifts
// and copies cells to match. The segments member stays as it was; the result goes to
// arrangedSegments, which remains empty when the level would become too wide.
void World::ArrangeSegments() {
    arrangedSegments.clear();
    std::vector<SegmentRecord> copies(segments);
    std::vector<WorkingSegment> work;
    work.reserve(copies.size());
    for (SegmentRecord& s : copies) {
        // A band must be a box of the level's own cells; any other (from a
        // broken map) would shift cells by amounts no int holds.
        if (s.min.x < 0 || s.min.y < 0 || s.max.x <= s.min.x || s.max.y <= s.min.y || s.max.x > width ||
            s.max.y > height) {
            engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR,
                                                      "Segment " + std::to_string(s.number) +
                                                          " left out: its box is not inside the level."));
            continue;
        }
        // Reversed or negative ranges count from 0.
        const int count = std::max(RandomRange(s.first, s.second), 0);
        s.repeatCount = count;
        work.push_back({&s, s.min.x, s.min.y, s.max.x - s.min.x, s.max.y - s.min.y, count});
    }
    // Each group lists positions in work, in the order the segments appear; groupOf turns a group
    // number into a position in groups. The first member matters later: its place is where the
    // kept band goes.
    std::vector<std::vector<size_t>> groups;
    std::map<int, size_t> groupOf;
    for (size_t i = 0; i < work.size(); ++i) {
        const int number = work[i].record->number;
        if (number < 0) continue;
        auto found = groupOf.find(number);
        if (found == groupOf.end()) {
            groupOf.emplace(number, groups.size());
            groups.push_back({i});
        } else {
            groups[found->second].push_back(i);
        }
    }
    for (const std::vector<size_t>& group : groups) {
        if (group.size() < 2) continue;
        // One member survives by chance. The others get count 0, which makes the loop below cut
        // their columns out.
        const size_t keep = static_cast<size_t>(Platform::rand_int()) % group.size();
        for (size_t m = 0; m < group.size(); ++m)
            if (m != keep) work[group[m]].count = work[group[m]].record->repeatCount = 0;
    }
    // Summed in 64 bits, so large counts cannot overflow before the test. This is an upper bound:
    // a first member of width 10 repeated 3 times adds 30 here but needs only 20, as its original
    // already stands.
    int64_t extra = 0;
    for (const WorkingSegment& s : work) extra += int64_t{s.count} * std::max(s.w, 0);
    // Tested before Resize, so a refused level keeps its cells and width. A level of 460 with a
    // band of 10 repeated 5 times would come to 510 and is refused.
    if (width + extra > kMaxArrangedWidth) {
        engLog::Instance()->Write(engLog::Message(
            engLog::LEVEL_ERROR, "Segments not arranged: the level would be " + std::to_string(width + extra) +
                                     " cells wide, more than " + std::to_string(kMaxArrangedWidth) + "."));
        return;
    }
    Resize(width + static_cast<int>(extra), height);
    // Taken after Resize, so the shifts below run to the right edge of the widened level.
    const int W = width;

    auto copyCell = [&](int tx, int ty, int sx, int sy) {
        if (!IsInGrid(tx, ty) || !IsInGrid(sx, sy)) return;
        cells[static_cast<size_t>(CellIndex(tx, ty))] = cells[static_cast<size_t>(CellIndex(sx, sy))];
    };

    for (const std::vector<size_t>& group : groups) {
        const WorkingSegment& first = work[group[0]];
        for (size_t k = 0; k < group.size(); ++k) {
            WorkingSegment& s = work[group[k]];
            int X, Y, shift;
            if (s.count > 0) {
                X = first.x;
                Y = first.y;
                if (k == 0) {
                    // The band already stands there once, so one repetition fewer is added, and
                    // the insertion starts just after it. At x 10, width 5 and count 3, two copies
                    // go in from column 15 and the shift is 10.
                    --s.count;
                    X += s.w;
                }
                shift = s.count * s.w;
            } else {
                X = s.x;
                Y = s.y;
                // A band that is not repeated is closed up: what lies to its right moves left over
                // it.
                shift = -s.w;
            }
            for (int row = s.y; row < s.y + s.h; ++row) {
                if (row < 0 || row >= height) continue;
                if (shift > 0) {
                    // Runs from the right so that each source is read before it is overwritten;
                    // the other direction would smear the first columns along the row.
                    for (int c = W - 1; c >= X + shift; --c) {
                        copyCell(c, row, c - shift, row);
                        if (IsInGrid(c - shift, row)) {
                            WorldCell& source = cells[static_cast<size_t>(CellIndex(c - shift, row))];
                            // Emptied after the move so the opened gap does not keep old blocks. A
                            // source that is also a target is filled again by a later step.
                            source.fg = -1;
                            source.bg = -1;
                        }
                    }
                } else if (shift < 0) {
                    // Moving left needs the opposite order, for the same reason. The last source
                    // column is W - 1.
                    for (int c = X; c <= W + shift - 1; ++c) copyCell(c, row, c - shift, row);
                }
            }
            if (shift != 0) {
                for (size_t t = 0; t < work.size(); ++t) {
                    WorkingSegment& other = work[t];
                    // The first member is the anchor and stays put for its own shift. A later
                    // member does move, because its cells have just been shifted too and the copy
                    // below reads them at the new s.x.
                    if (k == 0 && t == group[k]) continue;
                    if (X <= other.x && other.y <= Y + s.h && Y <= other.y + other.h) other.x += shift;
                }
                // Items are moved by the same number of columns as the cells, or they would end up
                // over other ground.
                for (const Ref<ItemEntity>& object : objects) {
                    if (!object) continue;
                    const vec2<int> at = object->GetCell();
                    if (X < at.x && at.x <= X + W && Y <= at.y && at.y <= Y + s.h)
                        object->MoveToCell(at.x + shift, at.y);
                }
            }
            // With X 10, width 5 and count 2, the copies fill columns 10 to 14 and 15 to 19.
            for (int rep = 0; rep < s.count; ++rep)
                for (int r = 0; r < s.h; ++r)
                    for (int c = 0; c < s.w; ++c) copyCell(X + rep * s.w + c, Y + r, s.x + c, s.y + r);
            // A later member was copied to the first member's place, so its original is wiped, or
            // the band would show up once too often. The first member's original is itself one of
            // the repetitions and stays.
            if (k > 0 && s.count > 0)
                for (int r = 0; r < s.h; ++r)
                    for (int c = 0; c < s.w; ++c) {
                        if (!IsInGrid(s.x + c, s.y + r)) continue;
                        WorldCell& source = cells[static_cast<size_t>(CellIndex(s.x + c, s.y + r))];
                        source.fg = -1;
                        source.bg = -1;
                        source.water = 0;
                        source.extra = 0;
                        source.flags = 0;
                    }
            // The kept member now stands at the first member's place.
            if (k > 0 && s.count > 0) s.x = X;
        }
    }
    // The box covers one repetition only; repeatCount tells how many stand side by side from
    // there. Bands with count 0 are listed as well.
    for (const WorkingSegment& s : work) {
        SegmentRecord placed = *s.record;
        placed.min = vec2<int>(s.x, s.y);
        placed.max = vec2<int>(s.x + s.w, s.y + s.h);
        arrangedSegments.push_back(placed);
    }
    // Cells have moved and some of the added columns may be left over, so the used area is worked
    // out afresh.
    ComputeUsedBounds();
}

// Drops the properties and compass targets of the previous level and sets the defaults. Properties
// are keyed by the hash of their name, so a reader must hash the very same text.
void World::ResetLevelProperties() {
    levelProperties.Clear();
    compassTargets.clear();
    // Without a PlanetTypes instance the planet flags are left out. Otherwise each planet whose
    // data name contains "usual" is switched on; one with id 3 sets "planet_3".
    if (PlanetTypes* planets = PlanetTypes::PeekInstance())
        for (const PlanetType& planet : planets->planets)
            if (planet.dataName.find("usual") != std::string::npos)
                levelProperties.Set(HashStringBase<32>(("planet_" + std::to_string(planet.id)).c_str()).hash,
                                    EntityMessage::FromBool(true));
    levelProperties.Set(HashStringBase<32>("min_radius_from_start").hash, EntityMessage::FromInt(0));
    // The depth band in percent, from and to: the pair (kind 5) that room
    // placement and the editor read.
    levelProperties.Set(HashStringBase<32>("height_range").hash, EntityMessage::FromPoint(vec2<float>(5.0f, 80.0f)));
    levelProperties.Set(HashStringBase<32>("ready").hash, EntityMessage::FromBool(false));
    levelProperties.Set(HashStringBase<32>("required").hash, EntityMessage::FromBool(false));
}

// Does nothing when the name is unchanged, which spares reloading the images. In preview mode the
// name is still stored, so Save writes it, but no background is loaded.
void World::SetParallax(const HashStringBase<32>& name) {
    if (name == parallaxName) return;
    parallaxName = name;
    if (previewMode) return;
    Backgrounds::Instance()->Load(name.text);
    // The caves' parallax: the node of the level's planet, else the one for
    // all planets.
    const PlanetTypes* planets = PlanetTypes::Instance();
    // An empty planet name means there is no node to look for, and the choice falls to "all".
    const std::string planet = planets->GetPlanetName(planets->FindByName(name));
    const engXmlNode nodes = XmlLoader::Instance()->templates.root.FirstChildElement("parallax");
    engXmlNode chosen = planet.empty() ? engXmlNode() : nodes.FirstChildElement(planet.c_str());
    if (!chosen) chosen = nodes.FirstChildElement("all");
    Parallax::Instance()->Load(chosen);
}
