// The houses once found: the periodic re-check, finishing a house (centre,
// outline, comfort), and the stars along the walls.
#include <algorithm>
#include <cmath>

#include "data/BlockType.h"
#include "data/Config.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharLevels.h"
#include "framework/core/Random.h"
#include "framework/core/TaggedValue.h"
#include "framework/core/ValueAnimations.h"
#include "net/OnlineAchievements.h"
#include "objects/TotemEntity.h"
#include "quests/QuestsManager.h"
#include "session/Effecter.h"
#include "world/World.h"
#include "world/houses/Houses.h"

namespace {

// Keeps finished houses going: each Update advances the front search, drops dead houses, moves the
// stars and counts down the timers that queue re-checks. CheckBuildHouse gives a found room its
// centre and radius, turns its border into an ordered walk and then scores its comfort, in that
// order, since the score reads the walk. The stars step along the same walk, so its order is also
// their path. Removal mostly goes through the dead mark: code that walks the list or still needs
// the house sets it, and the next pass of Update unlinks the totems and erases the entry.
constexpr int ACH_CASTLE = 11;
// Cleared under every room cell that has a room cell above it.
constexpr uint16_t CELL_SNOW_COVER = 0x200;
// UpdateStars gives a star its next cell when this move has run out, so the value sets the pace
// along the wall.
constexpr float STAR_MOVE_TIME = 0.3f;

// A null type has no properties, so cells without a block need no test of their own.
bool Has(const BlockType* type, int id) { return type && type->properties.bits.Has(id); }

bool Contains(const std::vector<vec2<int>>& list, const vec2<int>& cell) {
    return std::find(list.begin(), list.end(), cell) != list.end();
}

// Squared, to stay in whole numbers: 1 is a side neighbour, 2 a diagonal one, 0 the same cell.
int Distance2(const vec2<int>& a, const vec2<int>& b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

// A NaN passes through unchanged, so the divisor must be known to be non-zero before the call.
float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

// A looping star that its house draws itself.
Ref<AnimationEffect> NewStar(const char* effect) {
    const int slot =
        Effecter::Instance()->Spawn(effect, vec2<float>(0.0f, 0.0f), 1, 1, -1.0f, 93, 0.0f, 0, 0, 1.0f, 0.0f);
    return Ref<AnimationEffect>(new AnimationEffect(slot));
}

}  // namespace

// Goes from the totems to the house, as the house keeps no list of them. Without a world it does
// nothing.
void Houses::UnlinkTotems(House* house) {
    std::vector<ItemEntity*> totems;
    if (world) world->CollectEntitiesWithProperty(totems, PROPERTY_TOTEM);
    for (ItemEntity* object : totems) {
        // The property alone does not make an entity a TotemEntity, so others are passed over.
        auto* totem = dynamic_cast<TotemEntity*>(object);
        if (totem && totem->house.Get() == house) totem->house.Reset();
    }
}

void Houses::EraseHouse(size_t index, bool keepOrder) {
    // Holds the house past its removal from the list, as UnbindItems still has to run on it.
    Ref<House> house = houses[index];
    if (keepOrder) {
        houses.erase(houses.begin() + static_cast<std::ptrdiff_t>(index));
    } else {
        // The last house fills the gap, so the caller must look at the same index again instead of
        // moving on.
        houses[index] = houses.back();
        houses.pop_back();
    }
    // The house holds its items and each bound item holds a Ref back to the house. Unless this
    // ring is cut, neither count reaches zero.
    if (house) house->UnbindItems();
}

void Houses::Update(float dt) {
    if (!searches.empty()) {
        if (searches.front()->running) Rebuild();
        // Tested again because Rebuild may have changed the list; a search that ends in this frame
        // is popped in the same frame.
        if (!searches.empty() && !searches.front()->running) PopSearch();
    }
    // The loop has no step of its own: an erase leaves i on the house swapped in, and
    // CheckPeriodically moves i on, because it may also have to move it back.
    for (size_t i = 0; i < houses.size();) {
        House* house = houses[i].Get();
        if (!house || house->dead) {
            if (house) UnlinkTotems(house);
            EraseHouse(i, false);
            continue;
        }
        UpdateStars(house, dt);
        CheckPeriodically(i, dt);
    }
}

void Houses::UpdateStars(House* house, float dt) {
    for (size_t s = 0; s < house->outlineStars.size(); ++s) {
        auto& star = house->outlineStars[s];
        if (!star.first) continue;
        star.first->UpdateAnimations(dt);
        if (!star.first->animations.empty()) continue;
        // Wraps to the first outline cell after the last. With an empty outline it stays at 0 and
        // MoveItemStar does nothing.
        star.second = star.second + 1 < static_cast<int32_t>(house->outline.size()) ? star.second + 1 : 0;
        MoveItemStar(house, static_cast<int>(s));
    }
    if (!house->problemStar) return;
    house->problemStar->UpdateAnimations(dt);
    if (!house->problemStar->animations.empty() || house->problems.empty()) return;
    const int previous = house->problemStarIndex;
    house->problemStarIndex = previous + 1 < static_cast<int32_t>(house->problems.size()) ? previous + 1 : 0;
    bool jump = previous < 0;
    // Only a side neighbour is reached by sliding. From (3,4) to (4,4) the squared distance is 1
    // and the star slides; from (3,4) to (4,5) it is 2 and it jumps. The very first placement
    // jumps too, and an old index past the end of a shortened list is not read.
    if (!jump && static_cast<size_t>(previous) < house->problems.size())
        jump = Distance2(house->problems[static_cast<size_t>(previous)],
                         house->problems[static_cast<size_t>(house->problemStarIndex)]) > 1;
    MoveHouseStar(house, jump);
}

// Moves the index to the next house on each path. When the timer has run out, it first removes
// other houses that hold one of this house's beds, then either queues a re-check or marks the
// house dead.
void Houses::CheckPeriodically(size_t& index, float dt) {
    House* house = houses[index].Get();
    if (house->checkTimer > 0.0f) {
        house->checkTimer -= dt;
        ++index;
        return;
    }
    // Keeps the house alive while other entries are erased around it.
    Ref<House> keep(house);
    for (size_t b = 0; b < house->bedItems.size(); ++b) {
        const vec2<int> bed = house->bedItems[b]->cell;
        for (size_t j = 0; j < houses.size();) {
            House* other = houses[j].Get();
            if (other == house || !other || !other->ContainsCell(bed)) {
                ++j;
                continue;
            }
            // The erased house's totems lose their link, or they would
            // never search again.
            UnlinkTotems(other);
            // Other Refs, such as a search's oldHouse, can outlive the list entry, and the mark
            // stays on the house for them.
            other->dead = 1;
            // Order is kept so that the index can be corrected: with this house at 4 and the other
            // erased at 2, this one is now at 3. A swap with the last entry could move this house
            // itself to an unknown place.
            EraseHouse(j, true);
            if (j < index) --index;
        }
        if (AIManager* board = AIManager::PeekInstance()) board->RelinkBeds();
    }
    bool hasTotem = false;
    std::vector<ItemEntity*> totems;
    if (world) world->CollectEntitiesWithProperty(totems, PROPERTY_TOTEM);
    for (ItemEntity* totem : totems)
        if (Contains(house->cells, totem->GetCell())) hasTotem = true;
    // A house lives on only while a totem stands in one of its cells. The re-check starts from the
    // stored start cell, not from that totem.
    if (hasTotem) {
        StartSearch(true, house->start.x, house->start.y);
        house->checkTimer = Config::Instance()->housechecktime;
    } else {
        // The entry stays listed for now; the next Update unlinks its totems and erases it.
        house->dead = 1;
        house->valid = 0;
    }
    ++index;
}

// On entry the house's outline must hold the unordered border cells, since they are the input of
// the trace that replaces them. With no room cells the centre and radius keep their old values.
void Houses::CheckBuildHouse(const std::vector<vec2<int>>& roomCells, const std::vector<vec2<int>>& claimed,
                             House* house) {
    if (!claimed.empty())
        for (const Ref<House>& other : houses) {
            // Compared with the interior and not with all cells, so a wall shared by two houses
            // does not kill the neighbour. The other house is only marked, as erasing here would
            // break the loop over the list.
            if (!other || other.Get() == house || other->dead) continue;
            for (const vec2<int>& cell : claimed)
                if (Contains(other->interior, cell)) {
                    other->dead = 1;
                    break;
                }
        }
    // The set makes the look-up of the cell above quick; for rooms with many cells a list search
    // per cell would grow with the square of the size.
    std::unordered_set<int> keys;
    for (const vec2<int>& cell : roomCells) keys.insert(CellKey(cell));
    for (const vec2<int>& cell : roomCells)
        if (world->IsInGrid(cell.x, cell.y - 1) && keys.count(CellKey(vec2<int>(cell.x, cell.y - 1))))
            world->ClearCellFlags(cell.x, cell.y, CELL_SNOW_COVER);
    const int n = static_cast<int>(roomCells.size());
    if (n > 0) {
        // The centre is the mean of the cells, cut to whole numbers, so in a bent room it can lie
        // outside the room.
        int64_t sx = 0;
        int64_t sy = 0;
        vec2<int> lo = roomCells[0];
        vec2<int> hi = roomCells[0];
        for (const vec2<int>& cell : roomCells) {
            sx += cell.x;
            sy += cell.y;
            lo = vec2<int>(std::min(lo.x, cell.x), std::min(lo.y, cell.y));
            hi = vec2<int>(std::max(hi.x, cell.x), std::max(hi.y, cell.y));
        }
        house->centre = vec2<int>(static_cast<int>(sx / n), static_cast<int>(sy / n));
        // Half the diagonal of the bounding box, rounded down: x from 10 to 16 and y from 4 to 9
        // give 3 and 2, and the root of 13 becomes 3.
        const int hx = (hi.x - lo.x) / 2;
        const int hy = (hi.y - lo.y) / 2;
        house->radius = static_cast<int32_t>(std::sqrt(static_cast<double>(hx * hx + hy * hy)));
    }
    house->outline = TraceOutline(house->centre, roomCells, house->outline);
    ComputeComfort(house);
    CharLevels::Instance()->AddExperience("build_house", 1.0f, n);
    if (QuestsManager* quests = QuestsManager::PeekInstance()) {
        const std::vector<TaggedValue> arguments{TaggedValue(n),
                                                 TaggedValue::FromIntPair({house->centre.x, house->centre.y})};
        quests->OnGameEvent(QUEST_EVENT_HOUSE_ACTIVATE, arguments);
        quests->OnGameEvent(QUEST_EVENT_HOUSE_AREA, arguments);
    }
}

// Walks from side neighbour to side neighbour, starting at the border cell farthest from the
// centre, until it is back there or stuck. Border cells that the walk does not pass are left out
// of the result. The zero point stands for "no cell" throughout.
std::vector<vec2<int>> Houses::TraceOutline(const vec2<int>& centre, const std::vector<vec2<int>>& roomCells,
                                            const std::vector<vec2<int>>& border) {
    std::vector<vec2<int>> walk;
    if (border.empty()) return walk;
    vec2<int> start = border[0];
    for (const vec2<int>& cell : border)
        if (Distance2(cell, centre) > Distance2(start, centre)) start = cell;
    const vec2<int> zero(0, 0);
    vec2<int> current = start;
    vec2<int> previous = zero;
    do {
        std::vector<vec2<int>> candidates;
        for (const vec2<int>& cell : border)
            if (cell != current && Distance2(cell, current) <= 1) candidates.push_back(cell);
        if (previous == zero && candidates.size() >= 2) {
            const vec2<int>& c0 = candidates[0];
            const vec2<int>& c1 = candidates[1];
            // Picks the first step so that the walk runs clockwise with y growing downwards: up on
            // the left side, right along the top. At (2,4) with centre (5,5), neighbours (2,3) and
            // (2,5) give true == false, so the first, (2,3), is taken.
            const bool second = c0.x == c1.x ? (current.x < centre.x) == (c1.y < c0.y)
                                             : (centre.y < current.y) == (c1.x < c0.x);
            walk.push_back(current);
            previous = current;
            current = second ? c1 : c0;
            continue;
        }
        std::vector<vec2<int>> kept;
        vec2<int> remembered = zero;
        for (const vec2<int>& cell : candidates) {
            // Tested before the start cell, or the second step would see the start right behind it
            // and end the walk at once.
            if (cell == previous) continue;
            if (cell == start) {
                remembered = start;
                kept.clear();
                break;
            }
            if (Contains(walk, cell)) continue;
            kept.push_back(cell);
        }
        vec2<int> next = zero;
        // One unvisited neighbour leaves no choice. At a fork, a dead end or next to the start,
        // the direction of the last step decides: first the turn to the outer side of a clockwise
        // walk, then straight on, then the start if it was seen.
        if (kept.size() == 1) {
            next = kept[0];
        } else {
            const vec2<int> d(current.x - previous.x, current.y - previous.y);
            // A quarter turn to the left: a step right, (1,0), turns to (0,-1), which is up.
            const vec2<int> turned(current.x + d.y, current.y - d.x);
            const vec2<int> ahead(current.x + d.x, current.y + d.y);
            if (Contains(roomCells, turned))
                next = turned;
            else if (Contains(roomCells, ahead))
                next = ahead;
            else
                next = remembered;
        }
        // Setting current to the start ends the loop. The test against the walk stops a path that
        // has closed on itself without meeting the start.
        if (next == zero || Contains(walk, current)) {
            current = start;
        } else {
            walk.push_back(current);
            previous = current;
            current = next;
        }
    } while (current != start);
    return walk;
}

// Adds up space, walls, decor and light, takes off mess, and keeps the result between 0.05 and 1.
// Two people, 24 inside cells, 2 lights, walls at 0.5, decor 3 and no mess give 0.15 + 0.125 +
// 0.225 + 0.15 = 0.65.
void Houses::ComputeComfort(House* house) {
    const int brickIndex = world->FindBlockTypeIndex(HashStringBase<32>("brick_wall"));
    const BlockType* brick = world->GetBlockType(brickIndex);
    const float wallRef = brick ? brick->extract : 12.0f;
    const BlockType* dirt = world->GetBlockType(world->FindBlockTypeIndex(HashStringBase<32>("dirt")));
    const HashStringBase<32> web("web");
    float decor = 0.0f;
    int lights = 0;
    int mess = 0;
    for (const vec2<int>& cell : house->cells) {
        const BlockType* t = world->GetBlockTypeAt(cell.x, cell.y);
        if (!t) continue;
        if (t->primaryResource && t->primaryResource->properties.bits.Has(PROPERTY_COMFORT))
            decor += t->primaryResource->properties.GetFloat(PROPERTY_COMFORT, 1.0f, 0.0f);
        if (Has(t, PROPERTY_LIGHT)) ++lights;
        // A cell counts once, even when more than one of the tests holds.
        if (Has(t, PROPERTY_CREEP_PLANT) || Has(t, PROPERTY_PREDATOR_PLANT) || t->name == web) ++mess;
    }
    float wall = 0.0f;
    int walls = 0;
    for (const vec2<int>& cell : house->outline) {
        const BlockType* t = world->GetBlockTypeAt(cell.x, cell.y);
        if (!t) continue;
        // Blocks with the dirt property count with the value of plain dirt, whatever their own is.
        const BlockType* u = Has(t, PROPERTY_DIRT) && dirt ? dirt : t;
        // A wall block is measured against brick and capped there: 6 against 12 adds 0.5, while 20
        // adds 1, so strong blocks cannot make up for weak ones.
        wall += std::min(std::max(u->extract, 0.0f), wallRef) / wallRef;
        ++walls;
    }
    // A house without wall blocks or without inside cells scores 0 there
    // rather than NaN.
    wall = walls > 0 ? wall / static_cast<float>(walls) : 0.0f;
    const AIManager* board = AIManager::PeekInstance();
    const int living = board ? board->CountLivingWorkers() : 0;
    // Beds without workers and workers without beds do not count. At least 1, as it is a divisor
    // below.
    const float people = static_cast<float>(std::max(std::min(house->beds, living), 1));
    const int inside = static_cast<int>(house->cells.size()) - static_cast<int>(house->outline.size());
    const float in = static_cast<float>(inside);
    const float space = inside > 0 ? Clamp(in / (people * 12.0f), 0.0f, 1.0f) : 0.0f;
    const float light = inside > 0 ? Clamp(static_cast<float>(lights) * 12.0f / in, 0.0f, 1.0f) : 0.0f;
    const float dirtiness = inside > 0 ? Clamp(static_cast<float>(mess) * 9.0f / in, 0.0f, 1.0f) : 0.0f;
    // Not capped by itself, so rich decor can make up for what the other parts lack; only the sum
    // is limited.
    const float deco = decor / (people * 3.0f);
    house->comfort = Clamp(0.15f * space + 0.25f * wall + 0.45f * deco + 0.15f * light - 0.5f * dirtiness, 0.05f, 1.0f);
    house->comfortMax = 1.0f;
    house->comfortSeen = house->comfort;
    // Runs from 1.05 / 60 at the lowest comfort to 2 / 60 at full comfort.
    house->comfortRate = (house->comfort / house->comfortMax + 1.0f) / 60.0f;
    if (house->comfort >= 1.0f) OnlineAchievements::Unlock(ACH_CASTLE, "ACH_CASTLE", false);
}

void Houses::SetProblemStar(House* house) {
    house->problemStar = NewStar("star_red");
    SetOutlineStars(house);
}

void Houses::SetOutlineStars(House* house) {
    const int count = static_cast<int>(house->outline.size());
    const int every = std::max(Config::Instance()->houseeffectfor, 1);
    // Never zero, so the division for the step is safe even with an empty outline. With 50 cells
    // and a setting of 20 there are 3 stars, 16 cells apart, at 0, 16 and 32.
    const size_t wanted = static_cast<size_t>(count / every + 1);
    while (house->outlineStars.size() < wanted) house->outlineStars.emplace_back(NewStar("star"), 0);
    // Only cuts surplus stars: the loop before has filled the list, as resize would add entries
    // with no star.
    house->outlineStars.resize(wanted);
    const int step = count / static_cast<int>(wanted);
    for (size_t i = 0; i < wanted; ++i) house->outlineStars[i].second = static_cast<int32_t>(i) * step;
}

void Houses::MoveItemStar(House* house, int index) {
    if (index < 0 || static_cast<size_t>(index) >= house->outlineStars.size()) return;
    auto& star = house->outlineStars[static_cast<size_t>(index)];
    // The outline can be replaced by a shorter one while a star still holds an old index.
    if (!star.first || star.second < 0 || static_cast<size_t>(star.second) >= house->outline.size()) return;
    const vec2<int>& cell = house->outline[static_cast<size_t>(star.second)];
    const float b = static_cast<float>(world->blockSize);
    // The middle of the cell in world units: cell 3 with a block size of 32 gives 96 + 16 = 112.
    const vec2<float> target(static_cast<float>(cell.x) * b + b / 2.0f, static_cast<float>(cell.y) * b + b / 2.0f);
    star.first->AddAnimation(new AniMove(STAR_MOVE_TIME, target), 0.0f, false);
}

void Houses::MoveHouseStar(House* house, bool jump) {
    const int index = house->problemStarIndex;
    if (!house->problemStar || index < 0 || static_cast<size_t>(index) >= house->problems.size()) return;
    const vec2<int>& cell = house->problems[static_cast<size_t>(index)];
    const float b = static_cast<float>(world->blockSize);
    const vec2<float> target(static_cast<float>(cell.x) * b + b / 2.0f, static_cast<float>(cell.y) * b + b / 2.0f);
    if (jump) {
        // Both points lie at the new cell, 0.1 apart, so the star does not glide across the cells
        // between.
        house->problemStar->AddAnimation(new AniMove(STAR_MOVE_TIME, target, target + vec2<float>(0.1f, 0.1f)), 0.0f, false);
        return;
    }
    // A random shift on each axis keeps the star moving about even when the list has a single
    // problem cell.
    const float ox = static_cast<float>(RandomSign()) * 10.0f * RandomUnit();
    const float oy = static_cast<float>(RandomSign()) * 10.0f * RandomUnit();
    house->problemStar->AddAnimation(new AniMove(STAR_MOVE_TIME, target + vec2<float>(ox, oy)), 0.0f, false);
}

void Houses::DrawStars() {
    Effecter* effecter = Effecter::PeekInstance();
    if (!effecter) return;
    for (const Ref<House>& house : houses) {
        if (!house) continue;
        for (const auto& star : house->outlineStars)
            if (star.first && star.first->effect >= 0) effecter->DrawEffect(star.first->effect);
        // The problem star outlasts the problems it marks, so it is drawn only while some are
        // listed.
        if (!house->problems.empty() && house->problemStar && house->problemStar->effect >= 0)
            effecter->DrawEffect(house->problemStar->effect);
    }
}
