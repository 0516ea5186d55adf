/*
 * Runs an arrow through two phases, told apart by targetFound. While it is false, Update keeps
 * giving the arrow random turns and, after a delay, searches for a target between them; once
 * PointAt has set it, the arrow makes one last turn and holds its angle. FindTarget ranks the
 * World's compass points by distance and tests each with a flood fill, striking the explored ones
 * from the shared list, so one compass's search shortens the next one's. The turns run as sprite
 * animations, and an empty animation list is the signal that the arrow is idle.
 */
#include "objects/MCompas.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "data/Scale.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engLog.h"
#include "monsters/MonstersManager.h"
#include "monsters/VampireGuard.h"
#include "objects/ItemLooks.h"
#include "session/Game.h"
#include "session/Render.h"
#include "session/ValueAnimations.h"
#include "world/World.h"
#include "world/WorldCell.h"

namespace {

// Returns false so that a failed check in Load can log its reason and leave in one statement.
bool Fail(const char* why) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, std::string("MCompas::Load() ") + why));
    return false;
}

}  // namespace

MCompas::MCompas(const Item* type) : MTimeredSpell(type), arrow(new Sprite()) {
    drawLayer = SpellCast::DRAW_LAYER;
    if (type) {
        const std::string& file = SpellParam(type, "arrow");
        if (!file.empty()) arrow->SetImage(file);
    }
    // The picture's centre hangs a sixth of its height below the point the
    // arrow turns about, a third of the way down from its tail.
    arrow->pivot = vec2<float>(0.0f, static_cast<float>(arrow->GetSize().y) / 6.0f);
    // Starts fully transparent; the fade raises it to ARROW_ALPHA.
    arrow->SetColor(TBaseColor<int>(255, 255, 255, 0));
    arrow->AddAnimation(new AniFade(static_cast<float>(ARROW_ALPHA), 6.0f), 1.0f, false);
    // Text without a number reads as 0, which would shrink the arrow to nothing, so 0 counts as 1
    // here. For effect_scale below a 0 stands, and the arrow is then drawn at no size.
    arrowScale = static_cast<float>(std::atof(SpellParam(type, "arrow_scale").c_str()));
    if (arrowScale == 0.0f || !std::isfinite(arrowScale)) arrowScale = 1.0f;
    effectScale = static_cast<float>(std::atof(SpellParam(type, "effect_scale").c_str()));
    if (!std::isfinite(effectScale)) effectScale = 0.0f;
}

bool MCompas::Cast(const vec2<int>& cell, const Item* type) {
    World* world = CurrentWorld;
    if (!world) return false;
    if (SpellCast::IsUnrevealed(*world, cell)) return SpellCast::Refuse(cell);
    SpellCast::PlaySound("spell_compas", cell);
    MCompas* compass = SpellCast::Create<MCompas>(type, cell);
    if (!compass) return false;
    compass->lifetime = SpellCast::Lifetime(compass->item.Get(), DEFAULT_LIFETIME);
    return true;
}

// A breadth-first fill from the cell. Unflagged neighbours enter the queue but are neither counted
// nor spread from, so they form the area's edge. Marking cells as seen when they are queued keeps
// each to one visit.
bool IsUnexploredArea(const World& world, const vec2<int>& cell) {
    if (!world.IsInGrid(cell.x, cell.y)) return false;
    std::vector<uint8_t> visited(static_cast<size_t>(world.width) * static_cast<size_t>(world.height), 0);
    std::vector<vec2<int>> queue;
    queue.push_back(cell);
    visited[static_cast<size_t>(world.CellIndex(cell.x, cell.y))] = 1;
    int total = 0;
    int hidden = 0;
    for (size_t next = 0; next < queue.size(); ++next) {
        // Copied, not referenced: the pushes below may reallocate the queue.
        const vec2<int> at = queue[next];
        const uint16_t flags = world.GetCellFlags(world.CellIndex(at.x, at.y));
        if (!(flags & CELL_GEN_MARK)) continue;
        ++total;
        if (flags & CELL_UNREVEALED) ++hidden;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const vec2<int> near(at.x + dx, at.y + dy);
                // Off the grid an index would wrap into the next row.
                if (!world.IsInGrid(near.x, near.y)) continue;
                uint8_t& seen = visited[static_cast<size_t>(world.CellIndex(near.x, near.y))];
                if (seen) continue;
                seen = 1;
                queue.push_back(near);
            }
    }
    // An unflagged start leaves total at 0, which the first test keeps out of the division. The
    // share must be exceeded: 8 hidden cells of 10 do not count as unexplored, 9 of 10 do.
    return total > 0 && static_cast<float>(hidden) / static_cast<float>(total) > MCompas::UNEXPLORED_SHARE;
}

std::optional<vec2<int>> MCompas::FindTarget() {
    World* world = CurrentWorld;
    if (!world) return std::nullopt;
    const vec2<int> own = GetCell();
    // The walk goes over a sorted copy, because explored points are removed from the World's own
    // list on the way. Equally distant points keep their list order.
    std::vector<vec2<int>> nearest = world->compassTargets;
    std::stable_sort(nearest.begin(), nearest.end(), [&own](const vec2<int>& a, const vec2<int>& b) {
        return (a - own).LengthSquared() < (b - own).LengthSquared();
    });
    std::vector<vec2<int>>& points = world->compassTargets;
    for (const vec2<int>& point : nearest) {
        if (IsUnexploredArea(*world, point)) return point;
        // Explored: never offered again.
        const auto listed = std::find(points.begin(), points.end(), point);
        if (listed == points.end()) continue;
        *listed = points.back();
        // The last point has taken the freed place, so the list's order changes; the sorted copy
        // is not affected. The point that is returned stays listed.
        points.pop_back();
    }
    return std::nullopt;
}

void MCompas::Turn() { arrow->AddAnimation(new AniSineInRotate(static_cast<float>(angle), TURN_TIME), 0.0f, false); }

void MCompas::PointAt(const vec2<int>& target) {
    targetFound = true;
    arrow->animations.clear();
    const vec2<int> own = GetCell();
    const float dx = static_cast<float>(target.x - own.x);
    const float dy = static_cast<float>(target.y - own.y);
    const float length = std::sqrt(dx * dx + dy * dy);
    // A target on the compass's own cell has no direction: the arrow stays.
    if (length > 0.0f) {
        // The arc cosine gives the angle from straight down without its side, so targets to the
        // right, or straight above or below, take the negative sign. For dx 3 and dy 4 the length
        // is 5, acos(0.8) is about 36.87 degrees, and the stored angle is -36.
        float degrees = std::acos(dy / length) * 57.29578f;
        if (dx >= 0.0f) degrees = -degrees;
        angle = static_cast<int32_t>(degrees);
    }
    Turn();
}

bool MCompas::Update(float dt) {
    const bool kept = MTimeredSpell::Update(dt);
    arrow->Update(dt);
    // No fade-out is waited for: the compass goes in the update that finds it expired.
    removed = expired;
    if (targetFound) return kept;

    searchTime += dt;
    // The search waits for the current turn to end. When it finds nothing, a new turn starts
    // below, so the costly fill runs once per turn and not at every update.
    if (searchTime > SEARCH_DELAY && arrow->animations.empty()) {
        std::optional<vec2<int>> target = FindTarget();
        if (!target) {
            // Guards sleep until found, and the registry's kind query leaves
            // sleepers out: the compass would only ever find the guards
            // already fighting. It looks at the whole list instead.
            if (MonstersManager* monsters = MonstersManager::PeekInstance())
                for (const Ref<Creature>& creature : monsters->creatures) {
                    auto* guard = dynamic_cast<VampireGuard*>(creature.Get());
                    if (guard && guard->HoldsTreasure()) target = creature->GetCell();
                }
        }
        if (target) {
            PointAt(*target);
            return kept;
        }
    }

    // Spin while nothing turns the arrow; the fade-in alone does not hold it.
    const size_t running = arrow->animations.size();
    // During the fade-in one running animation is the fade itself, so a turn may start beside it.
    // Once the alpha has reached ARROW_ALPHA, a single animation is a turn still under way.
    if (running == 0 || (running == 1 && arrow->SpriteAnimations::GetColor().a < ARROW_ALPHA)) {
        const int a = RandomRange(0, 1);
        const int b = RandomRange(0, 359);
        // The factor is -1 or 1, and the remainder keeps its sign, so the angle stays between -359
        // and 359: 300 + 200 becomes 140, -300 - 200 becomes -140. Load relies on this range.
        angle = (angle + b * (2 * a - 1)) % 360;
        Turn();
    }
    return kept;
}

// The drawing singleton is written ::Render because inside the class the plain name means the
// method.
void MCompas::DrawImages(const vec2<float>& scroll) {
    if (!arrow->GetImage() || !IsOnScreen()) return;
    ::Render::Instance()->AddDrawCallback(drawLayer, new ItemEntityDrawer(this, scroll),
                                          TBaseColor<int>(255, 255, 255, 255));
}

void MCompas::Render(const vec2<float>& scroll) {
    ItemEntity::Render(scroll);
    const float zoom = Scale::Instance()->GetZoom();
    // The zoom applies to scroll and position together, since the arrow is placed in screen
    // pixels.
    arrow->position = vec2<float>((scroll.x + position.x) * zoom, (scroll.y + position.y) * zoom);
    const float s = effectScale * arrowScale * zoom;
    arrow->scale = vec2<float>(s, s);
    arrow->Draw(false);
}

bool MCompas::Save(engFile& stream) const {
    // Load reads in this order: flag, angle, then the base record. searchTime is not written, so a
    // compass saved while still searching waits the full delay again.
    return WriteUInt8(stream, targetFound ? 1 : 0) && WriteInt32(stream, angle) && MTimeredSpell::Save(stream);
}

bool MCompas::Load(engFile& stream) {
    // An older save begins directly with the base record; reading the two fields from it would
    // shift everything after them.
    if (SaveVersion >= SAVE_VERSION_ANGLE) {
        uint8_t found = 0;
        int32_t loadedAngle = 0;
        if (!ReadUInt8(stream, &found) || !ReadInt32(stream, &loadedAngle)) return Fail("short record");
        // Written angles stay within one turn either way; the spin adds to it.
        if (loadedAngle <= -360 || loadedAngle >= 360) return Fail("angle out of range");
        targetFound = found != 0;
        angle = loadedAngle;
        // A found target needs its turn started here, as Update returns before the spinning code.
        if (targetFound) Turn();
    }
    return MTimeredSpell::Load(stream);
}
