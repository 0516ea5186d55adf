/*
 * Runs a lift: a platform that travels down a shaft of free cells below the lift's own cell and
 * back up. AddCall and AddStop file requests as floors, counted in rows below that cell. Each
 * Update lets Decide pick a direction once the platform stands still and its wait is over, and
 * StartMove sets it going. Move then shifts the pixel offset, derives the floor from it and stops
 * where a request is met. A motion of 1 is up, 2 is down and 0 is standing, while lastMotion
 * remembers the direction to carry on in. In a network game a remote lift skips all this and
 * follows received positions.
 */
#include "objects/ElevatorEntity.h"

#include <algorithm>
#include <limits>
#include <cmath>

#include "creatures/PathContainer.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "data/PropertyKeywords.h"
#include "data/Scale.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/ValueAnimations.h"
#include "framework/core/engFile.h"
#include "framework/core/engLog.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemLooks.h"
#include "objects/TypePreview.h"
#include "session/DrawFunctions.h"
#include "session/Effecter.h"
#include "session/Game.h"
#include "session/Render.h"
#include "session/Sounds.h"
#include "world/World.h"

namespace {

// Skips the asking lift itself, because its own cells would otherwise end its shaft at once.
bool OtherLiftHolds(const ElevatorEntity& self, const vec2<int>& at) {
    for (auto* listed : ElevatorEntity::GetCacheList()) {
        const auto* lift = static_cast<const ElevatorEntity*>(listed);
        if (lift != &self && lift->ContainsCell(at)) return true;
    }
    return false;
}

// Whole cells in a pixel distance; kept within int for any loaded offset.
int CellsIn(float pixels, float size) {
    // The clamp comes before the cast because converting an out-of-range float to int is
    // undefined. The division truncates toward zero, so with 40 px cells 79 px gives 1 and -39 px
    // gives 0. A size below 1 divides by 1.
    const float clamped = std::max(-1.0e6f, std::min(pixels, 1.0e6f));
    return static_cast<int>(clamped) / std::max(static_cast<int>(size), 1);
}

}  // namespace

ElevatorEntity::ElevatorEntity(const Item* type) : ItemEntity(type), DLight(3, 0.7f, TBaseColor3<int>(255, 255, 255)) {
    drawLayer = 77;
    int slot = -1;
    // Without an Effecter the slot stays -1, and the arrows object is made all the same.
    if (Effecter* effects = Effecter::PeekInstance())
        slot = effects->Spawn("lift_arrows", vec2<float>(), 1, 0, 0.0f, 93, 0.0f, 0, 0, 0.0f, 0.0f);
    arrows = new AnimationEffect(slot);
}

ElevatorEntity::~ElevatorEntity() {
    if (movingSound)
        if (Sounds* sounds = Sounds::PeekInstance()) sounds->StopInstance(movingSound.Get(), 0.0f);
}

// Falls back to 40 px without a world, so that offsets can still be converted to floors.
float ElevatorEntity::CellSize() const { return CurrentWorld ? static_cast<float>(CurrentWorld->blockSize) : 40.0f; }

ElevatorEntity* ElevatorEntity::FindAt(const vec2<int>& at) {
    if (CurrentWorld && !CurrentWorld->IsInGrid(at.x, at.y)) return nullptr;
    return FindAtCell(at);
}

// Finds the lift in this column whose shaft ends above the given cell, taking the lowest one if
// several do. A lift at row 5 with 4 shaft cells ends at row 8, so it matches row 12 but not row
// 8. A shaft not yet built counts as the lift's own row.
ElevatorEntity* ElevatorEntity::FindAboveShaftEnd(const vec2<int>& at) {
    ElevatorEntity* found = nullptr;
    for (auto* listed : GetCacheList()) {
        auto* lift = static_cast<ElevatorEntity*>(listed);
        const vec2<int> top = lift->GetCell();
        const int last = top.y + (lift->shaftLength > 0 ? lift->shaftLength - 1 : 0);
        if (top.x != at.x || top.y > at.y || last >= at.y) continue;
        if (!found || top.y > found->GetCell().y) found = lift;
    }
    return found;
}

// Files a call from a cell of the lift's column. A call to go up from the top floor or down from
// the last one is refused. Floors past the shaft's end are accepted here and dropped later by
// Decide.
bool ElevatorEntity::AddCall(const vec2<int>& at, int direction) {
    const vec2<int> top = GetCell();
    if (at.x != top.x || at.y < top.y) return false;
    const int f = at.y - top.y;
    if (f == 0 && direction == 1) return false;
    if (shaftLength > 0 && f == shaftLength - 1 && direction == 2) return false;
    const bool idle = motion != 1 && motion != 2;
    // The platform already stands here, so it is only held for another second and no call is
    // stored.
    if (idle && floor == f) {
        waitTimer = 1.0f;
        return true;
    }
    // One call per floor: a second one counts as accepted, but the first one's direction stays.
    // Move relies on this when it ends its search at the first match.
    for (const Call& call : calls)
        if (call.floor == f) return true;
    calls.push_back({f, direction});
    return true;
}

bool ElevatorEntity::AddStop(const vec2<int>& at) {
    const vec2<int> top = GetCell();
    if (at.x != top.x || at.y < top.y) return false;
    // The upper limit is applied first and zero last, so a shaft not yet built (length 0) gives
    // floor 0 rather than -1.
    const int f = std::max(0, std::min(at.y - top.y, shaftLength - 1));
    for (const Stop& stop : stops)
        if (stop.floor == f) return true;
    stops.push_back({f, 0});
    return true;
}

// Walks down from the lift's cell until something ends the shaft, and that row is left out. If the
// cell right below is blocked, length stops at 2 and the shaft is 1 cell long. With a maximum of
// 30 the walk ends at length 30, giving 29 cells.
void ElevatorEntity::RebuildShaft(World& world) {
    const vec2<int> top = GetCell();
    const int before = shaftLength;
    const int maximum = item ? static_cast<int>(item->GetFloat(PROPERTY_MAX_HEIGHT, 30.0f, 30.0f)) : 30;
    // Cells appended so far, the lift's own first; the one appended when the
    // laying stops is taken off again.
    int length = 1;
    for (int r = top.y + 1;; ++r) {
        ++length;
        if (r >= world.height || length >= maximum) break;
        const BlockType* type = world.GetBlockTypeAt(top.x, r);
        // The row above is passed as the cell one comes from. A blocked cell still lets the shaft
        // through when its block is path permeable.
        if (world.IsBlocked(top.x, r, false, false, vec2<int>(top.x, r - 1)) &&
            !(type && type->properties.bits.Has(PROPERTY_PATH_PERMEABLE)))
            break;
        if (type && type->properties.bits.Has(PROPERTY_LAVA)) break;
        // Looking two rows ahead keeps a gap to a lift further down: if that lift holds row 10,
        // row 8 ends the walk and row 7 is the last of the shaft.
        if (OtherLiftHolds(*this, vec2<int>(top.x, r + 2)) || OtherLiftHolds(*this, vec2<int>(top.x, r + 1))) break;
    }
    shaftLength = length - 1;
    // Things lying where the shaft now ends fall again.
    if (shaftLength != before) WakeObjectsAt(vec2<int>(top.x, top.y + shaftLength - 1));
}

// Clears the resting flag of the dynamic objects in one cell, so that things lying on a floor that
// moves or vanishes do not stay hanging there.
void ElevatorEntity::WakeObjectsAt(const vec2<int>& at) {
    World* world = CurrentWorld;
    if (!world || !world->IsInGrid(at.x, at.y)) return;
    std::vector<DynamicEntity*> lying;
    world->CollectDynamicObjectsOfKindAt(at, lying, 0);
    for (DynamicEntity* object : lying) object->resting = false;
}

// Returns a reference to the lift's own hit record, which the next call on the same lift
// overwrites. Copy the result if it must last longer.
CollisionHit& ElevatorEntity::TestCell(const vec2<int>& at) {
    hit = CollisionHit();
    const vec2<int> top = GetCell();
    if (at.x != top.x) return hit;
    const int f = at.y - top.y;
    // The shaft's last cell is solid wherever the platform is. Move rounds floor differently by
    // direction, hence the extra case: at offset 50 with 40 px cells floor is 2 going up but 1
    // going down, and row 2 is the solid one both times.
    const bool solid =
        (shaftLength > 0 && f == shaftLength - 1) || (motion != 2 && f == floor) || (motion == 2 && f - 1 == floor);
    if (solid) hit.words[0] = CollisionManager::KIND_SOLID;
    return hit;
}

// The light sits one row above the platform's floor. GetLightPosition applies the same shift in
// pixels, so the two must change together.
vec2<int> ElevatorEntity::GetLightCell() const { return vec2<int>(GetCell().x, GetCell().y + floor - 1); }

vec2<float> ElevatorEntity::GetLightPosition() const {
    return vec2<float>(position.x, position.y + static_cast<float>(floor - 1) * CellSize());
}

// The lift's body is three cells wide and three high, with its own cell at the bottom centre: a
// lift at (10, 20) covers (9, 18) to (11, 20). GetCellSpan must report the same block.
bool ElevatorEntity::OccupiesCell(const vec2<int>& at) const {
    const vec2<int> top = GetCell();
    return at.x >= top.x - 1 && at.x <= top.x + 1 && at.y >= top.y - 2 && at.y <= top.y;
}

void ElevatorEntity::GetCellSpan(vec2<int>& first, vec2<int>& last) const {
    const vec2<int> top = GetCell();
    first = vec2<int>(top.x - 1, top.y - 2);
    last = top;
    last.x += 1;
}

bool ElevatorEntity::OnBreak() {
    removed = 1;
    return true;
}

void ElevatorEntity::TickSecond(float dt) {
    (void)dt;
    // Measuring again lets the shaft follow blocks dug out or filled in after it was first built.
    if (CurrentWorld) RebuildShaft(*CurrentWorld);
}

void ElevatorEntity::NetPositionSyncElevator::ApplyPosition(const vec2<float>& at) {
    const float size = lift->CellSize();
    lift->offset = at.y - lift->position.y;
    // Rounds as Move does for upward travel: offset 50 with 40 px cells gives 90 / 40, floor 2.
    lift->floor = CellsIn(size + lift->offset, size);
}

bool ElevatorEntity::Update(float dt) {
    const Game* game = Game::PeekInstance();
    if (game && game->IsNetworkGame()) {
        if (!positionSync) positionSync = std::make_unique<NetPositionSyncElevator>(this);
        // A remote lift is only moved toward its received positions. Running the request logic
        // here as well would set the offset from two sides.
        if (remote) {
            positionSync->Interpolate(dt);
            return true;
        }
        positionSync->current = vec2<float>(position.x, position.y + offset);
        positionSync->Update(dt);
    }

    const float size = CellSize();
    if (arrows) arrows->UpdateAnimations(dt);
    // A length of 0 means not measured yet, as after Load. Any measured shaft has at least one
    // cell.
    if (shaftLength == 0 && CurrentWorld) RebuildShaft(*CurrentWorld);
    // A new arrow run is added only after the last one has ended. Its first argument grows by 0.2
    // per shaft cell, so 10 cells give 2.
    if (arrows && shaftLength >= 1 && Scale::Instance()->ShowDetail() && !arrows->IsAnimating()) {
        const vec2<int> top = GetCell();
        const auto centre = [size](int x, int y) {
            return vec2<float>((static_cast<float>(x) + 0.5f) * size, (static_cast<float>(y) + 0.5f) * size);
        };
        arrows->AddAnimation(new AniMove(static_cast<float>(shaftLength) * 0.2f, centre(top.x, top.y + shaftLength - 1),
                                         centre(top.x, top.y + 1)),
                             0.0f, false);
    }

    waitTimer -= dt;
    // With no requests left the remembered direction is dropped too, so the next request is taken
    // on its own merits instead of continuing an old trip.
    if (calls.empty() && stops.empty()) {
        motion = 0;
        lastMotion = 0;
    }
    if (motion != 1 && motion != 2) {
        if (movingSound) {
            if (Sounds* sounds = Sounds::PeekInstance()) sounds->StopInstance(movingSound.Get(), 1.0f);
            movingSound.Reset();
        }
        if (motion == 3) motion = 0;
    } else {
        Move(dt);
    }
    // Checked after Move, so a platform that has just stopped at a floor first waits out the
    // second set by StopAt.
    if (motion == 0 && waitTimer <= 0.0f && (!calls.empty() || !stops.empty())) Decide();
    return true;
}

// Copies the motion before clearing it, since Decide uses it to go on the same way. Setting the
// offset back to the floor removes the overshoot: floor 1 reached at 47 px returns to 40.
void ElevatorEntity::StopAt(int at) {
    waitTimer = 1.0f;
    lastMotion = motion;
    motion = 0;
    offset = static_cast<float>(at) * CellSize();
}

// Advances the platform by one tick. The order matters: the offset is moved and clamped first,
// floor is derived from it, and only then are the requests for that floor met.
void ElevatorEntity::Move(float dt) {
    const float size = CellSize();
    const int cell = static_cast<int>(size);
    const vec2<int> top = GetCell();

    const vec2<float> soundAt(position.x, position.y + offset - size);
    if (movingSound) {
        movingSound->position = soundAt;
    } else if (Sounds* sounds = Sounds::PeekInstance()) {
        movingSound = sounds->PlayByName("elevator", soundAt);
    }

    // Riders beyond the capacity slow the platform, each less than the last.
    float speed = item ? item->GetFloat(PROPERTY_SPEED, 400.0f, 400.0f) : 400.0f;
    if (stops.empty()) speed *= 1.5f;
    const int capacity = Config::PeekInstance() ? Config::Instance()->liftcapacity : 0;
    float w = speed;
    // Each stop beyond the capacity takes off a fifth of the previous cut's base. At speed 400
    // with capacity 2 and 4 stops the cuts are 80 and 16, leaving 304.
    for (int i = std::max(capacity, 0); i < static_cast<int>(stops.size()); ++i) {
        w *= 0.2f;
        speed -= w;
    }
    // Half a cell per tick at most, so even a long frame cannot carry the platform past a floor
    // unnoticed.
    const float step = std::min(std::max(speed, 200.0f) * dt, static_cast<float>(cell / 2));
    offset += motion == 1 ? -step : step;

    const float bottom = static_cast<float>(std::max(shaftLength - 1, 0)) * size;
    if (offset < 0.0f) {
        lastMotion = motion;
        motion = 0;
        offset = 0.0f;
    } else if (offset > bottom) {
        // Running past the last floor drops every request, and the lift starts afresh from the
        // bottom.
        lastMotion = motion;
        motion = 0;
        offset = bottom;
        calls.clear();
        stops.clear();
    }

    // The added cell makes floor change only once the platform has reached a level, in both
    // directions. With 40 px cells, going down 39 is floor 0 and 40 is floor 1; going up 41 is
    // still floor 2 and 39 is floor 1.
    floor = CellsIn(offset + (motion == 1 ? size : 0.0f), size);
    // The platform crushes creeping plants in its way.
    const vec2<int> entered(top.x, top.y + CellsIn(offset + (motion == 2 ? size : 0.0f), size));
    if (World* world = CurrentWorld)
        if (world->IsInGrid(entered.x, entered.y))
            if (const BlockType* type = world->GetBlockTypeAt(entered.x, entered.y))
                if (type->properties.bits.Has(PROPERTY_CREEP_PLANT) ||
                    type->properties.bits.Has(PROPERTY_PREDATOR_PLANT))
                    world->DestroyBlock(entered.x, entered.y, -1, 0, 0, false, true);

    // The descent ends at the last floor even if nobody asked for it. This comes before the
    // lastFloor test, so requests for that floor are still met below.
    if (floor >= shaftLength - 1 && motion == 2) {
        lastMotion = 2;
        motion = 0;
        offset = static_cast<float>(floor) * size;
    }

    // Requests are met only on the tick in which the floor changes, so a platform that has just
    // left a floor is not stopped there again.
    if (floor == lastFloor) return;
    lastFloor = floor;
    for (size_t i = 0; i < stops.size();) {
        if (stops[i].floor != floor) {
            ++i;
            continue;
        }
        StopAt(floor);
        // The last entry fills the gap and i stays put, so the moved entry is examined too. The
        // order of the list is not kept.
        stops[i] = stops.back();
        stops.pop_back();
    }
    // The range spans the current floor and all requests still open, after the stops for this
    // floor have been removed.
    int lo = floor, hi = floor;
    for (const Call& c : calls) lo = std::min(lo, c.floor), hi = std::max(hi, c.floor);
    for (const Stop& s : stops) lo = std::min(lo, s.floor), hi = std::max(hi, s.floor);
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].floor != floor) continue;
        // A call in the other direction is passed by only while requests remain both above and
        // below. Going down at floor 3 with others at 1 and 6, a call to go up from 3 waits; with
        // none above 3, lo is 3 and it is met now.
        if (stops.empty() || floor == shaftLength - 1 || floor == lo || floor == hi || calls[i].direction == motion) {
            StopAt(floor);
            calls[i] = calls.back();
            calls.pop_back();
        }
        break;
    }
}

// Handles a request for the floor the platform already stands on. The wait is set only if a dwarf
// there is not riding, or is a rider whose held route ends on this cell.
void ElevatorEntity::ServeHere() {
    const vec2<int> platform(GetCell().x, GetCell().y + floor);
    AIManager* board = AIManager::PeekInstance();
    if (!board) return;
    std::vector<Worker*> standing;
    board->CollectWorkersAt(platform, standing);
    // Time to get off for a rider at its destination and for anyone else.
    for (Worker* w : standing)
        if (!w->IsRidingLift() || (!w->heldRoute.empty() && w->heldRoute.back() == platform)) waitTimer = 1.0f;
}

// Chooses the next move of a standing platform. It goes on in the last direction while a request
// lies that way, otherwise it turns around; with no last direction it takes the first request
// listed.
void ElevatorEntity::Decide() {
    const vec2<int> platform(GetCell().x, GetCell().y + floor);
    // A dwarf on the platform who is not riding, or who cannot walk on its cell, delays the start
    // by a second. The last floor needs no such check, as its cell stays solid when the platform
    // leaves.
    if (floor < shaftLength - 1)
        if (AIManager* board = AIManager::PeekInstance()) {
            std::vector<Worker*> standing;
            board->CollectWorkersAt(platform, standing);
            for (Worker* w : standing)
                if (!w->IsRidingLift() || !w->IsWalkableCell(platform.x, platform.y, false, false)) {
                    waitTimer = 1.0f;
                    return;
                }
        }

    // Stops first, then calls: one rule for both lists.
    const auto decide = [this](auto& list) {
        for (size_t i = 0; i < list.size();) {
            const int f = list[i].floor;
            // The shaft may have become shorter since the request was made, or a call may have
            // named a floor past its end. Such an entry could never be reached and is removed.
            if (f < 0 || f > shaftLength - 1) {
                list[i] = list.back();
                list.pop_back();
                continue;
            }
            if ((lastMotion == 2 && f > floor) || (lastMotion == 1 && f < floor)) {
                StartMove(lastMotion);
                return true;
            }
            // Without a direction to keep, the first valid entry settles the matter, and the rest
            // wait for a later decision.
            if (lastMotion == 0) {
                if (f == floor) {
                    list[i] = list.back();
                    list.pop_back();
                    ServeHere();
                } else {
                    GoTo(f);
                }
                return true;
            }
            ++i;
        }
        return false;
    };
    // Calls are looked at only if no stop led to a decision, so riders' destinations come before
    // waiting dwarves.
    if (decide(stops) || decide(calls)) return;
    // Nothing lies further on: the lift turns around.
    if (lastMotion == 1)
        StartMove(2);
    else if (lastMotion == 2)
        StartMove(1);
}

// A negative target halts the platform level with its current floor. A target equal to the floor
// would start it upward, so Decide deals with that case itself.
void ElevatorEntity::GoTo(int target) {
    if (target < 0) {
        offset = static_cast<float>(floor) * CellSize();
        lastMotion = motion;
        motion = 0;
        return;
    }
    StartMove(target <= floor ? 1 : 2);
}

// Looks for a moving, active dwarf whose path points -1 to 3 include the platform cell. The
// squared distance may be at most 4: two cells straight or one diagonally, but not two across and
// one down.
bool ElevatorEntity::DwarfAboutToUsePlatform(const vec2<int>& platform) const {
    AIManager* board = AIManager::PeekInstance();
    if (!board) return false;
    for (const Ref<Worker>& w : board->workers) {
        if (!w || w->IsInactive() || !w->IsMoving()) continue;
        const int dx = w->cell.x - platform.x, dy = w->cell.y - platform.y;
        if (dx * dx + dy * dy > 4 || !w->path) continue;
        for (int k = -1; k <= 3; ++k)
            if (const PathPoint* point = w->path->PointAt(k))
                if (point->Cell() == platform) return true;
    }
    return false;
}

// Starts, turns or halts the platform. A start from standstill can be put off for a second; motion
// then stays as it was, and Update asks Decide again once the wait is over.
void ElevatorEntity::StartMove(int direction) {
    const float size = CellSize();
    if (direction == 0) offset = static_cast<float>(floor) * size;
    if ((direction == 1 || direction == 2) && motion != 1 && motion != 2) {
        const vec2<int> platform(GetCell().x, GetCell().y + CellsIn(offset, size));
        // Objects are woken before the dwarf check, so they are released even when the start is
        // put off.
        WakeObjectsAt(platform);
        if (DwarfAboutToUsePlatform(platform)) {
            waitTimer = 1.0f;
            return;
        }
    }
    lastMotion = motion;
    motion = direction;
}

// Tests the whole shaft, since the platform may be in view while the lift's own cell is not. A
// shaft not yet built still tests that cell.
bool ElevatorEntity::IsOnScreen() const {
    const Frustum* frustum = Frustum::Instance();
    const vec2<int> top = GetCell();
    for (int i = 0; i < std::max(shaftLength, 1); ++i)
        if (frustum->IsCellVisible(vec2<int>(top.x, top.y + i))) return true;
    return false;
}

void ElevatorEntity::Render(const vec2<float>& scroll) {
    World* world = CurrentWorld;
    uint8_t r = 255, g = 255, b = 255, a = 255;
    if (g_Engine) g_Engine->GetColor(&r, &g, &b, &a);
    // In the dark the lift stays visible: the dark level's colour, doubled.
    if (world && g_Engine && r < 2 * world->darkLevel) {
        const uint32_t packed = static_cast<uint32_t>(world->darkLevel);
        // Doubling in 32 bits before the cap keeps bright parts from wrapping: 200 becomes 400 and
        // then 255, where a byte would hold 144.
        const auto twice = [](uint32_t part) { return static_cast<uint8_t>(std::min<uint32_t>(part * 2, 255)); };
        g_Engine->SetColor(twice((packed >> 16) & 0xFF), twice((packed >> 8) & 0xFF), twice(packed & 0xFF), 255);
    }
    DrawTypePreview(item.Get(), position.x + scroll.x, position.y + scroll.y);

    if (world && item && item->images.size() >= 3 && g_Engine) {
        const float size = CellSize();
        const vec2<int> top = GetCell();
        Frustum* frustum = Frustum::Instance();
        const auto draw = [&](iqMPImage* image, float x, float y, float h, const vec2<int>& lightCell) {
            // The scroll is taken off again because visibility is tested in world pixels, while x
            // and y are already screen positions.
            const float centre[2] = {x - scroll.x + size * 0.5f, y - scroll.y + h * 0.5f};
            if (!image || !frustum->IsPointVisible(centre) || !image->Load()) return;
            const TBaseColor3<int> light = world->LightColorAtCell(lightCell);
            g_Engine->SetColor(static_cast<uint8_t>(light.r), static_cast<uint8_t>(light.g),
                               static_cast<uint8_t>(light.b), 255);
            DrawImage(false, image->GetTexture(), x, y, size, h, true);
        };
        // One piece per row from the row above the lift down to the row above the platform's
        // floor, so the column grows as the platform descends.
        if (Scale::Instance()->ShowDetail())
            for (int i = 0; i <= floor; ++i)
                draw(item->images[2].Get(), scroll.x + static_cast<float>(top.x) * size,
                     scroll.y + static_cast<float>(top.y - 1 + i) * size, size, vec2<int>(top.x, top.y + i));
        // The platform image is two cells high and begins one cell above the offset. It follows
        // the offset rather than floor, so it glides between rows.
        draw(item->images[1].Get(), scroll.x + static_cast<float>(top.x) * size, scroll.y + position.y + offset - size,
             2.0f * size, vec2<int>(top.x, top.y + floor));
    }
    // Restores the colour read at the start, so that what is drawn next is not tinted by the
    // lift's light.
    if (g_Engine) g_Engine->SetColor(r, g, b, a);
}

void ElevatorEntity::DrawImages(const vec2<float>& scroll) {
    Render::Instance()->AddDrawCallback(drawLayer, new ItemEntityDrawer(this, scroll),
                                        TBaseColor<int>(255, 255, 255, 255));
    World* world = CurrentWorld;
    if (!world || !item || item->images.size() < 4 || shaftLength <= 0 || !Scale::Instance()->ShowDetail()) return;
    const vec2<int> last(GetCell().x, GetCell().y + shaftLength - 1);
    if (!Frustum::Instance()->IsCellVisible(last)) return;
    iqMPImage* anchor = item->images[3].Get();
    if (!anchor || !anchor->Load()) return;
    const vec2<int> pixels = anchor->GetSize();
    if (pixels.x <= 0 || pixels.y <= 0) return;
    const float size = CellSize();
    // The shorter side is fitted to one cell. An image of 80 by 120 px with 40 px cells is drawn
    // 40 by 60, centred on the last cell and standing on its lower edge, so it rises 20 px above
    // that cell.
    const float scale = size / static_cast<float>(std::min(pixels.x, pixels.y));
    const vec2<float> extent(static_cast<float>(pixels.x) * scale, static_cast<float>(pixels.y) * scale);
    const vec2<float> at(scroll.x + (static_cast<float>(last.x) + 0.5f) * size - extent.x * 0.5f,
                         scroll.y + static_cast<float>(last.y + 1) * size - extent.y);
    const TBaseColor3<int> light = world->LightColorAtCell(last);
    Render::Instance()->AddImage(87, at, extent, anchor, TBaseColor<int>(light.r, light.g, light.b, 255));
}

// Load reads the fields in exactly this order, so both must change together. The shaft length is
// not written, as it is measured again from the world.
bool ElevatorEntity::Save(engFile& stream) const {
    bool ok = WriteInt32(stream, floor) && WriteInt32(stream, lastFloor) && WriteFloat(stream, offset) &&
              WriteFloat(stream, waitTimer) && WriteInt32(stream, motion) && WriteInt32(stream, lastMotion);
    ok = ok && WriteInt32(stream, static_cast<int32_t>(calls.size()));
    for (const Call& c : calls) ok = ok && WriteInt32(stream, c.floor) && WriteInt32(stream, c.direction);
    ok = ok && WriteInt32(stream, static_cast<int32_t>(stops.size()));
    for (const Stop& s : stops) ok = ok && WriteInt32(stream, s.floor) && WriteInt32(stream, s.second);
    if (ok && stream.IsOpen()) ok = WriteInt32(stream, SAVE_END_MARKER);
    return ok && ItemEntity::Save(stream);
}

// A false return leaves the lift partly overwritten, so it must not be used after a failed load.
bool ElevatorEntity::Load(engFile& stream) {
    if (!ReadInt32(stream, &floor) || !ReadInt32(stream, &lastFloor) || !ReadFloat(stream, &offset) ||
        !ReadFloat(stream, &waitTimer) || !ReadInt32(stream, &motion) || !ReadInt32(stream, &lastMotion))
        return false;
    // Counts are checked against the bytes left before anything is made.
    int32_t count = 0;
    // Each entry takes 8 bytes, two 32-bit numbers, and the count is checked against that size.
    if (!ReadRecordCount(stream, &count, 8)) return false;
    calls.assign(static_cast<size_t>(count), Call{0, 0});
    for (Call& c : calls)
        if (!ReadInt32(stream, &c.floor) || !ReadInt32(stream, &c.direction)) return false;
    if (!ReadRecordCount(stream, &count, 8)) return false;
    stops.assign(static_cast<size_t>(count), Stop{0, 0});
    for (Stop& s : stops)
        if (!ReadInt32(stream, &s.floor) || !ReadInt32(stream, &s.second)) return false;
    int32_t mark = 0;
    if (stream.IsOpen() && !ReadInt32(stream, &mark)) return false;
    if (!std::isfinite(offset) || !std::isfinite(waitTimer)) {
        engLog::Instance()->Write(
            engLog::Message(engLog::LEVEL_ERROR, "ElevatorEntity::Load() offset or wait is not a number"));
        return false;
    }
    // A floor is a row of the shaft below the lift: never above it, never
    // past the world's last row.
    const int32_t rows = CurrentWorld ? CurrentWorld->height : std::numeric_limits<int16_t>::max();
    if (floor < 0 || lastFloor < 0 || floor >= rows || lastFloor >= rows) {
        engLog::Instance()->Write(
            engLog::Message(engLog::LEVEL_ERROR, "ElevatorEntity::Load() a floor lies outside the world"));
        return false;
    }
    // Zero makes the next Update measure the shaft against the loaded world.
    shaftLength = 0;
    return ItemEntity::Load(stream);
}

// Takes a platform position sent by the peer that owns the lift. The offset is not set here: the
// point goes to positionSync, and Update moves the lift toward it.
bool ApplyPlatformPositionMessage(const NetMessage& message) {
    const char* kind = "NetMsgPlatformPosition";
    NetPositionMessage position;
    if (!ReadNetPositionMessage(message, kind, position)) return false;
    const uint32_t identifier = position.identifier;
    const float x = position.at.x, y = position.at.y;
    ElevatorEntity* lift = nullptr;
    for (auto* listed : ElevatorEntity::GetCacheList()) {
        auto* candidate = static_cast<ElevatorEntity*>(listed);
        if (candidate->id == identifier) lift = candidate;
    }
    if (!lift) return RefuseNetMessage(kind, "no lift " + std::to_string(identifier));
    // Only a lift run by another peer may be moved this way, and only by the peer whose key it
    // carries.
    if (!lift->remote || lift->ownerKey != message.sender)
        return RefuseNetMessage(kind, "the lift is not the sender's");
    const float size = CurrentWorld ? static_cast<float>(CurrentWorld->blockSize) : 40.0f;
    const float down = y - lift->position.y;
    // A shaft not yet measured gives 0, so until then only a platform at the very top is accepted.
    const float bottom = static_cast<float>(std::max(lift->shaftLength - 1, 0)) * size;
    if (std::fabs(x - lift->position.x) > size * 0.5f || down < 0.0f || down > bottom)
        return RefuseNetMessage(kind, "the position lies outside the shaft");
    // The message may arrive before the lift's first Update, which otherwise creates this object.
    if (!lift->positionSync) lift->positionSync = std::make_unique<ElevatorEntity::NetPositionSyncElevator>(lift);
    lift->positionSync->ReceivePosition(position.time, position.at);
    return true;
}
