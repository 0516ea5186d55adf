/*
 * Handles a fireball's impact and its network state. OnHit optionally burns a circle of built
 * cells, then damages the targets in random order and pushes creatures away from a slightly
 * scattered point of impact. The burning shares the explosion's shield tests, so both spells
 * respect the same protected cells. GetSyncData and ApplySyncData mirror each other byte for byte,
 * and the receiver checks the values before it changes its own flight.
 */
#include "objects/MFireball.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "creatures/Battle.h"
#include "creatures/IEnemyBase.h"
#include "data/PropertyKeywords.h"
#include "framework/core/Random.h"
#include "framework/core/ValueAnimations.h"
#include "monsters/VampireGuard.h"
#include "objects/MExplosion.h"
#include "net/NetMessage.h"
#include "world/World.h"

namespace {

// The cells of the burn circle in the order they are visited; a cell may
// come twice.
std::vector<vec2<int>> CircleCells(const vec2<int>& c, int r) {
    std::vector<vec2<int>> cells;
    if (r == 1) {
        cells.push_back(c);
        return cells;
    }
    // The middle column comes first, because the rows below start one cell to either side of it.
    for (int s = -r; s <= r; ++s) cells.emplace_back(c.x, c.y + s);
    int x = r;
    int y = 0;
    // The error term steers a walk along a quarter of the circle: x falls from r to 0 as the row's
    // distance from the centre, while y grows as the row's half width. A radius of 2 yields 21
    // cells, the 5 by 5 square without its four corners.
    int err = 2 - 2 * r;
    while (x >= 0) {
        // In the last rows y can run past the radius, so the width is capped at r.
        for (int k = 1; k <= std::min(y, r); ++k) {
            cells.emplace_back(c.x + k, c.y + x);
            cells.emplace_back(c.x - k, c.y + x);
            // At x = 0 the mirrored row is the same row, so it is not added again.
            if (x > 0) {
                cells.emplace_back(c.x - k, c.y - x);
                cells.emplace_back(c.x + k, c.y - x);
            }
        }
        if (err < 0 && 2 * (err + x) - 1 <= 0) {
            ++y;
            err += 2 * y + 1;
        } else if (err > 0 && 2 * (err - y) - 1 > 0) {
            --x;
            err += 2 * x + 1;
        } else {
            ++y;
            err += 2 * (y - x);
            --x;
        }
    }
    return cells;
}

bool Refuse(const std::string& why) { return RefuseNetMessage("MFireball sync", why); }

}  // namespace

void MFireball::BurnCircle(const vec2<int>& centre, int radius) {
    World* world = CurrentWorld;
    if (!world) return;
    const std::vector<vec2<int>> cells = CircleCells(centre, radius);
    // Objects that forbid digging under them guard the row below, found by
    // cell as the explosion finds them.
    const int reach = MExplosion::ShieldReach(*world);
    std::vector<int> burnt;
    for (const vec2<int>& cell : cells) {
        // The grid test must come first, since the flag and the index are meaningless for a cell
        // outside.
        if (!world->IsInGrid(cell.x, cell.y) || !world->TestCellFlag(cell.x, cell.y, CELL_BUILT)) continue;
        const int index = world->CellIndex(cell.x, cell.y);
        // The circle may name a cell twice; without this check its block would be destroyed twice.
        if (std::find(burnt.begin(), burnt.end(), index) != burnt.end()) continue;
        if (MExplosion::IsShielded(*world, cell, reach)) continue;
        burnt.push_back(index);
        world->DestroyBlock(cell.x, cell.y, -1, 0, 0, false, true);
    }
}

void MFireball::OnHit(std::vector<IEnemyBase*>& targets) {
    World* world = CurrentWorld;
    const Item* type = item.Get();
    const float healt = type ? type->GetFloat(PROPERTY_HEALT, 0.0f, -1.0f) : -1.0f;
    // The sign is dropped, so a "healt" of -5 at power 2 burns for 10. Without a type the value is
    // -1 and the damage equals the power's size.
    const float damage = std::fabs(healt * power);
    if (type && type->bits.Has(PROPERTY_CRASH_BLOCKS))
        BurnCircle(Entity::cell, static_cast<int>(type->GetFloat(PROPERTY_RADIUS, 0.0f, 2.0f)));

    const float b = world ? static_cast<float>(world->blockSize) : 0.0f;
    // Held while the burns run: a target may die and leave the registry.
    std::vector<Ref<IEnemyBase>> left;
    left.reserve(targets.size());
    for (IEnemyBase* target : targets) left.emplace_back(target);
    while (!left.empty()) {
        const float u = RandomUnit();
        const float v = RandomUnit();
        // The point lies within a pixel or two of the cell's centre and is drawn anew for each
        // target, so a creature standing exactly in the middle usually still gets a direction.
        const vec2<float> impact(static_cast<float>(Entity::cell.x) * b + b / 2 + (1.0f - 2.0f * v),
                                 static_cast<float>(Entity::cell.y) * b + b / 2 + 2.0f * u);
        const size_t pick = static_cast<size_t>(RandomRange(0, static_cast<int>(left.size()) - 1));
        IEnemyBase* target = left[pick].Get();
        if (target) {
            target->OnDamage(owner.Get(), damage, DAMAGE_KIND);
            auto* body = dynamic_cast<Battle*>(target);
            // A vampire guard takes the damage but is not pushed.
            if (body && body->GetKind() != VampireGuard::KIND) {
                const vec2<float> at = target->GetPosition();
                const float dx = at.x - impact.x;
                const float dy = at.y - impact.y;
                const float length = std::sqrt(dx * dx + dy * dy);
                // A target on the point of impact has no direction to fly.
                if (length > 0.0f) {
                    // The push weakens with distance: at half of PUSH_REACH it is half of
                    // PUSH_SPEED. The division by length is there because dx and dy are multiplied
                    // in unnormalised. It adds to the creature's present velocity.
                    const float speed = (1.0f - length / PUSH_REACH) * PUSH_SPEED / length;
                    body->velocity.x += dx * speed;
                    body->velocity.y += dy * speed;
                }
            }
        }
        // Filling the gap with the last entry shortens the list by one, so each entry is picked
        // exactly once.
        left[pick] = left.back();
        left.pop_back();
    }
}

int MFireball::GetSyncData(std::vector<uint8_t>& out, unsigned maxSize) {
    if (maxSize < static_cast<unsigned>(SYNC_SIZE)) return 0;
    out.assign(SYNC_SIZE, 0);
    // Four fields of four bytes each: owner id, flight time, then the target's x and y. An id of 0
    // stands for no owner.
    PutNetInt32(out, 0, owner ? static_cast<int32_t>(owner->id) : 0);
    PutNetFloat(out, 4, flightTime);
    PutNetFloat(out, 8, target.x);
    PutNetFloat(out, 12, target.y);
    return SYNC_SIZE;
}

void MFireball::ApplySyncData(const void* data, unsigned size) {
    if (!data || size < static_cast<unsigned>(SYNC_SIZE)) {
        Refuse("short data: " + std::to_string(size) + " bytes");
        return;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    const float flight = GetNetFloat(bytes, 4);
    const vec2<float> destination(GetNetFloat(bytes, 8), GetNetFloat(bytes, 12));
    // This comes before the range checks because comparisons with NaN are false, so a NaN would
    // slip through them.
    if (!std::isfinite(flight) || !std::isfinite(destination.x) || !std::isfinite(destination.y)) {
        Refuse("values that are not finite");
        return;
    }
    // Nothing has been assigned up to here or in the next check, so a refused message leaves the
    // current flight as it was.
    if (flight < 0.0f || flight > MAX_SYNC_FLIGHT) {
        Refuse("a flight of " + std::to_string(flight) + " s");
        return;
    }
    const World* world = CurrentWorld;
    const float b = world ? static_cast<float>(world->blockSize) : 0.0f;
    if (!world || destination.x < 0.0f || destination.y < 0.0f ||
        destination.x >= static_cast<float>(world->width) * b ||
        destination.y >= static_cast<float>(world->height) * b) {
        Refuse("a destination outside the level");
        return;
    }
    const uint32_t identifier = static_cast<uint32_t>(GetNetInt32(bytes, 0));
    const EnemyManager* registry = EnemyManager::PeekInstance();
    // With id 0 or without a registry the fireball goes on with no owner.
    owner = identifier != 0 && registry ? registry->FindTarget(identifier) : nullptr;
    flightTime = flight;
    target = destination;
    // The peer's flight from here on: one move over the time it has left.
    animations.clear();
    // The move starts from the position on this side, so a fireball that had drifted from the
    // peer's still reaches the same target in the time given. The old animations must go first, or
    // they would move it too.
    AddAnimation(new AniMove(flightTime, Entity::position, target), 0.0f, false);
}

bool LaunchFireball(const vec2<float>& from, const vec2<float>& to, const Item* type, IEnemyBase* owner, float power) {
    return LaunchFlying<MFireball>(from, to, type, owner, power);
}
