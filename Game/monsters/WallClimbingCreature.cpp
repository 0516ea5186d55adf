/*
 * Decides from the owner's current path whether its next vertical stretch has to be climbed along
 * a wall, and puts the matching animations into the owner's table. Both scans follow the path
 * while it stays in one column and keep two running answers: whether each cell left behind could
 * be stood on, and whether the wall beside it holds. A climb needs the wall unbroken and at least
 * one cell without footing. The scans move nothing and read the path index as it stands.
 */
#include "monsters/WallClimbingCreature.h"

#include "creatures/PathContainer.h"
#include "framework/core/engXml.h"

namespace {

// A point that starts a new stretch through a portal.
constexpr int32_t kPortalHop = 0x10;

}  // namespace

const AI::AnimationNameTable& WallClimbingCreature::ClimbAnimationNames() {
    static const AI::AnimationNameTable names = {
        {HashStringBase<32>("rock_climb"), 40},          {HashStringBase<32>("rock_climb1"), 41},
        {HashStringBase<32>("rock_climb_down"), 42},     {HashStringBase<32>("rock_climb_down1"), 43},
        {HashStringBase<32>("rock_climb_end"), 44},      {HashStringBase<32>("rock_climb_end1"), 45},
        {HashStringBase<32>("rock_climb_down_end"), 46}, {HashStringBase<32>("rock_climb_down_end1"), 47},
        {HashStringBase<32>("bclimb_up"), 48},           {HashStringBase<32>("bclimb_up1"), 49},
        {HashStringBase<32>("bclimb_down"), 50},         {HashStringBase<32>("bclimb_down1"), 51},
    };
    return names;
}

void WallClimbingCreature::LoadClimbAnimations(const engXmlNode& element) {
    if (!element.IsValid() || !climber) return;
    // The table only grows here, so a longer one keeps its entries; the highest slot, 51, needs a
    // size of 52.
    if (climber->animationTable.size() < static_cast<size_t>(SLOT_END)) climber->animationTable.resize(SLOT_END);
    climber->LoadAnimations(element, ClimbAnimationNames());
}

bool WallClimbingCreature::Standable(const vec2<int>& at) {
    return climber->IsLadderAt(at.x, at.y) || climber->IsWalkableCell(at.x, at.y, false, false);
}

bool WallClimbingCreature::FindClimbTop(int8_t direction, vec2<int>& out) {
    if (!climber || !climber->path) return false;
    const PathContainer& path = *climber->path;
    const int column = climber->cell.x;
    vec2<int> cursor = climber->rawCell;
    bool wall = true;
    bool standable = ladderCheck;
    // An index below zero is read as the first point.
    int i = path.index < 0 ? 0 : path.index;
    for (; i < path.PointCount(); ++i) {
        const PathPoint* p = path.GetPoint(i);
        if (!p || p->x != column || (p->moveFlags & kPortalHop)) break;
        // The cursor trails the path by one point, so the top cell itself is not tested. With
        // ladderCheck clear, standable starts false and the run counts as a climb whatever its
        // footing.
        if (standable) standable = Standable(cursor);
        if (wall) wall = climber->IsCellBlocked(cursor.x + direction, cursor.y, false, cursor);
        cursor = p->Cell();
    }
    out = cursor;
    const PathPoint* after = path.GetPoint(i);
    // The out cell is already written here, so it means something only when the answer is true. A
    // path that ends at the top has no step off and gives false.
    if (standable || !wall || !after) return false;
    const int side = after->x - column;
    // From column 12, a next point in column 13 gives side 1 and fits only a wall on the right; a
    // portal hop within the column gives 0 and fits neither.
    return (side > 0 ? 1 : side < 0 ? -1 : 0) == direction;
}

bool WallClimbingCreature::FindClimbDownStart(int8_t direction, vec2<int>& out) {
    if (!climber || !climber->path) return false;
    const vec2<int> n = climber->nextWaypoint;
    // Ground under the waypoint means the way does not drop from there.
    if (climber->IsCellBlocked(n.x, n.y + 1, false, n)) return false;
    bool wall = climber->IsCellBlocked(n.x + direction, n.y + 1, false, n);
    if (!wall) return false;
    const PathContainer& path = *climber->path;
    // The path index stands on the next waypoint: the one after it follows.
    const PathPoint* afterNext = path.GetPoint(path.index + 1);
    if (!afterNext) return false;
    const int column = afterNext->x;
    bool standable = ladderCheck;
    for (int i = path.index + 1; i < path.PointCount(); ++i) {
        const PathPoint* p = path.GetPoint(i);
        if (!p || p->x != column) break;
        out = p->Cell();
        const PathPoint* previous = path.GetPoint(i - 1);
        if (!previous) continue;
        // The cell before the current point is tested, beginning with the waypoint itself, so the
        // lowest cell needs no wall beside it.
        const vec2<int> at = previous->Cell();
        if (standable) standable = Standable(at);
        if (wall) wall = climber->IsCellBlocked(at.x + direction, at.y, false, at);
    }
    return !standable && wall;
}
