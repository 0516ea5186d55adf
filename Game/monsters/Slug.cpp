/*
 * Moves a crawler that clings to floors, walls and ceilings, and runs the spawner that places it.
 * Each frame the update ticks the base parts, handles death, snaps the body to its surface, acts
 * by state and lets physics move it. Crawling sets a velocity along the surface and turns corners
 * by changing side and direction together; attaching turns that pair into rotation, size, box and
 * facing. The static part arms itself over time, places a slug in a dark cell near a moving
 * worker, and gives slugs in cramped pockets a limited time to live.
 */
#include "monsters/Slug.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Platform.h"

#include "creatures/PathContainer.h"
#include "data/ParamReaders.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/engLog.h"
#include "framework/core/engXml.h"
#include "framework/media/IAnimation.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "session/Messager.h"
#include "world/DynamicLighting.h"
#include "world/GridAlgorithms.h"
#include "world/World.h"

namespace {

constexpr int ANI_CRAWL = 1;
constexpr int ANI_STOP = 2;
constexpr int ANI_DIES = 13;
constexpr int ANI_DIES_END = 14;
constexpr int ANI_IDLE = 16;
constexpr int ANI_ESCAPE = 24;

void LogSlug(const std::string& text) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "Slug: " + text));
}

}  // namespace

// It starts without falling because it clings; the update switches falling on as soon as the
// surface is missing.
Slug::Slug(const HashStringBase<32>& typeName, const vec2<int>& at) : Monster(typeName, at, KIND) {
    falls = 0;
    // The body moves only once the crawl's first "b" came.
    movesByVelocity = 0;
    drawLayer = 79;
}

// --- the surface ---

void Slug::AttachToSurface(int newSide) {
    // Sizes come from the base values, not the current ones, so attaching to a wall twice does not
    // swap width and height back. Direction is a sign along the world axis: positive is right on
    // floor and ceiling and down on walls. An unknown side changes nothing.
    const float w = static_cast<float>(baseWidth);
    const float h = static_cast<float>(baseHeight);
    switch (newSide) {
        case FLOOR:
            rotation = 0.0f;
            width = baseWidth;
            height = baseHeight;
            box.SetSize(w, h * 0.65f);
            facing = direction > 0 ? 1 : -1;
            break;
        case CEILING:
            rotation = 180.0f;
            width = baseWidth;
            height = baseHeight;
            box.SetSize(w, h * 0.65f);
            // The half turn also mirrors the picture left to right, so facing is the reverse of
            // the floor's.
            facing = direction <= 0 ? 1 : -1;
            break;
        case LEFT_WALL:
            rotation = -90.0f;
            width = baseHeight;
            height = baseWidth;
            box.SetSize(h, w);
            facing = direction > 0 ? 1 : -1;
            break;
        case RIGHT_WALL:
            rotation = 90.0f;
            width = baseHeight;
            height = baseWidth;
            box.SetSize(h, w);
            facing = direction < 1 ? 1 : -1;
            break;
        default:
            return;
    }
    side = newSide;
    box.SetCentre(position.x, position.y);
}

bool Slug::IsAttached() {
    // A slug being knocked about counts as detached even while it touches its surface.
    if (jumpVelocity.x != 0.0f || jumpVelocity.y != 0.0f) return false;
    if (!world) return false;
    vec2<int> at = cell;
    switch (side) {
        case FLOOR:
            at.y += 1;
            break;
        case CEILING:
            at.y -= 1;
            break;
        case LEFT_WALL:
            at.x -= 1;
            break;
        case RIGHT_WALL:
            at.x += 1;
            break;
        default:
            return false;
    }
    return world->IsBlocked(at.x, at.y, false, false, cell);
}

// Picks at random among the solid neighbours, so in a flat tunnel floor and ceiling are equally
// likely. With none it takes the floor side, and the next update finds nothing there and lets it
// fall.
void Slug::ChooseSurface() {
    int sides[4];
    int count = 0;
    if (world) {
        const vec2<int> c = cell;
        if (world->IsBlocked(c.x, c.y - 1, false, false, c)) sides[count++] = CEILING;
        if (world->IsBlocked(c.x, c.y + 1, false, false, c)) sides[count++] = FLOOR;
        if (world->IsBlocked(c.x - 1, c.y, false, false, c)) sides[count++] = LEFT_WALL;
        if (world->IsBlocked(c.x + 1, c.y, false, false, c)) sides[count++] = RIGHT_WALL;
    }
    AttachToSurface(count == 0 ? FLOOR : sides[Platform::rand_int() % count]);
}

// --- the frame ---

void Slug::StartCrawlAfter(float seconds) {
    StartTimedAction(seconds, AIAction::None, AIAction::Walk, false);
    // Set after the call, so that whatever it stored here gives way to the crawl.
    resumeJob = AIAction::None;
    resumeState = AIAction::Walk;
}

void Slug::Update(float dt) {
    if (!active) return;
    UpdateAnimations(dt);
    AffecterContainer::Update(dt);
    CombatTick(dt);
    UpdateTimedAction(dt);
    OnAnimationEvent(dt);
    if (state == AIAction::Dead) {
        // A dead slug still gets the ticks above, since its dying animation must play out before
        // the animation handler sets removalReady and the body can go.
        if (removalReady && !IsAnimating()) AI::Die();
    }
    OnProjectileHit();
    // Exactly -1 means that the clock is off; this holds for the volume timer too.
    if (lifeTime != -1.0f) {
        lifeTime -= dt;
        if (lifeTime <= 0.0f) Die();
    }
    if (volumeTimer != -1.0f) {
        volumeTimer -= dt;
        if (volumeTimer <= 0.0f) Die();
    }
    if (state == AIAction::Dead || dead) return;

    const int s = CellSize();
    if (world) {
        // The cell is worked out afresh from the position, because a block may have closed on the
        // body since the last frame. The second condition catches a slug that fell out through the
        // bottom of the grid.
        const vec2<int> raw = CellOfPoint(position);
        const bool crushed = mayBeCrushed && collides && world->IsBlocked(raw.x, raw.y, false, false, raw);
        if (crushed || raw.y >= world->height) {
            Die();
            return;
        }
    }

    // The inchworm gait: the body moves only between the crawl's "b" and "e".
    IAnimation* current = AnimationAt(animationIndex);
    if (animationIndex == ANI_CRAWL && current) {
        const std::string& event = current->GetEvent();
        if (event == "b") {
            movesByVelocity = 1;
            current->ClearEvent();
        } else if (event == "e") {
            movesByVelocity = movesByVelocity ? 0 : 1;
            // The event must be cleared once handled: this branch toggles, and a lingering "e"
            // would switch the movement over again every frame.
            current->ClearEvent();
        }
    } else {
        // Any other animation holds the body still, so a pause that interrupts a stretch does not
        // leave it sliding.
        movesByVelocity = 0;
    }

    const bool knocked = jumpVelocity.x != 0.0f || jumpVelocity.y != 0.0f;
    // Only a clinging body is snapped; a falling or knocked one has to move freely. On the floor
    // with cells of 32, a height of 20 and row 5, the centre goes to 6 * 32 - 10 = 182, which puts
    // the underside at 192, the cell's lower edge.
    if (state != AIAction::Fall && !knocked) {
        const vec2<int> at = CellOfPoint(position);
        switch (side) {
            case FLOOR:
                position.y = static_cast<float>((at.y + 1) * s - height / 2);
                break;
            case CEILING:
                position.y = static_cast<float>(at.y * s + height / 2);
                break;
            case LEFT_WALL:
                position.x = static_cast<float>(at.x * s + width / 2);
                break;
            case RIGHT_WALL:
                position.x = static_cast<float>((at.x + 1) * s - width / 2);
                break;
            default:
                break;
        }
        cell = rawCell = CellOfPoint(position);
    }

    switch (state) {
        // A fall ends here: the slug lies on the floor whatever side it held before, and gets a
        // new heading and tour. Returning early leaves the first crawl step to the next frame.
        case AIAction::Stopped:
            direction = RandomSign();
            tourClock = static_cast<float>(RandomRange(tourMin, tourMax));
            SetState(AIAction::Walk);
            AttachToSurface(FLOOR);
            falls = 0;
            movesByVelocity = 0;
            return;
        case AIAction::Fall:
            // Both are renewed on every falling frame, so the landing leads to the stopped state
            // above and not back to a crawl on the lost surface.
            pendingState = AIAction::Stopped;
            stateBeforeFall = AIAction::Stopped;
            break;
        case AIAction::Walk:
            Crawl(dt);
            break;
        case AIAction::TimedAction:
        case AIAction::Dead:
            break;
        default:
            // Any state without a case of its own is turned back into crawling after a pause of
            // one frame, but not while a knock is still carrying the body.
            if (!knocked) {
                direction = RandomSign();
                tourClock = static_cast<float>(RandomRange(tourMin, tourMax));
                StartCrawlAfter(dt);
                velocity.x = 0.0f;
                AttachToSurface(side);
            }
            break;
    }

    // Tested after the state's action, because crawling may just have changed both side and cell.
    if (!IsAttached()) falls = 1;
    EnergyUI::Update(dt, health);
    UpdatePhysics(dt);
    cell = rawCell = CellOfPoint(position);
    if (health <= 0.0f) Die();
}

void Slug::Crawl(float dt) {
    tourClock -= dt;
    // Negating direction and facing together keeps the pairing that attaching sets up, on every
    // side.
    if (tourClock <= 0.0f) {
        direction = -direction;
        facing = static_cast<int8_t>(-facing);
        tourClock = static_cast<float>(RandomRange(tourMin, tourMax));
    }
    pauseClock -= dt;
    if (pauseClock <= 0.0f) {
        pauseClock = 1.0f;
        // Once a second there is a one in ten chance of a rest of 1 to 3 seconds. The return skips
        // the corners and the new velocity, so it rests where it is.
        if (RandomRange(0, 9) == 5) {
            velocity = vec2<float>();
            StartCrawlAfter(RandomUnit() * 2.0f + 1.0f);
            return;
        }
    }
    const int bw = baseWidth / 2;
    const vec2<int> c = cell;
    auto isFree = [&](int x, int y) { return world && !world->IsBlocked(x, y, false, false, c); };
    int newSide = -1;
    // Outer corners: the surface ends under the slug.
    if (crawlCell != c) {
        // Tested only after entering a new cell. Going right on the floor into (5,4) with (5,5)
        // open, the block just left, (4,5), becomes the left wall and the slug heads down. With
        // cells of 32, a height of 20 and a base width of 40, y goes from 150 to 170, which is row
        // 5. The new side depends on the old direction, so it is picked before that is
        // overwritten.
        if (side == FLOOR && isFree(c.x, c.y + 1)) {
            newSide = direction >= 1 ? LEFT_WALL : RIGHT_WALL;
            direction = 1;
            position.y += static_cast<float>(bw);
        } else if (side == RIGHT_WALL && isFree(c.x + 1, c.y)) {
            newSide = direction >= 1 ? CEILING : FLOOR;
            direction = 1;
            position.x += static_cast<float>(bw);
        } else if (side == LEFT_WALL && isFree(c.x - 1, c.y)) {
            newSide = direction >= 1 ? CEILING : FLOOR;
            direction = -1;
            position.x -= static_cast<float>(bw);
        } else if (side == CEILING && isFree(c.x, c.y - 1)) {
            newSide = direction >= 1 ? LEFT_WALL : RIGHT_WALL;
            direction = -1;
            position.y -= static_cast<float>(bw);
        }
        if (newSide >= 0) AttachToSurface(newSide);
    }
    // Inner corners: the way along the surface is blocked.
    const bool horizontal = side == FLOOR || side == CEILING;
    // The counter has to pass 2, so a brief stop does not turn the slug; which counter matters
    // depends on the axis it moves along. Both are reset, or the next surface would begin as
    // stuck.
    if ((horizontal && walkStuck > 2) || (!horizontal && climbStuck > 2)) {
        walkStuck = climbStuck = 0;
        const bool ahead = direction > 0;
        switch (side) {
            // Going right on the floor it climbs the right wall: direction becomes -1, which is up
            // there, and the centre is lifted by half the base width. The other cases follow the
            // same pattern, moving away from the surface just left.
            case FLOOR:
                newSide = ahead ? RIGHT_WALL : LEFT_WALL;
                direction = -1;
                position.y -= static_cast<float>(bw);
                break;
            case LEFT_WALL:
                newSide = ahead ? FLOOR : CEILING;
                direction = 1;
                position.x += static_cast<float>(bw);
                break;
            case CEILING:
                newSide = ahead ? RIGHT_WALL : LEFT_WALL;
                direction = 1;
                position.y += static_cast<float>(bw);
                break;
            case RIGHT_WALL:
                newSide = ahead ? FLOOR : CEILING;
                direction = -1;
                position.x -= static_cast<float>(bw);
                break;
            default:
                break;
        }
        AttachToSurface(newSide);
    }
    // Remembering the cell reached after the turn keeps the outer corner test quiet until the slug
    // enters another one.
    crawlCell = cell = CellOfPoint(position);
    // Both axes are cleared first, or speed along the former surface would remain after a corner.
    velocity = vec2<float>();
    const float speed = static_cast<float>(direction) * crawlSpeed;
    if (side == LEFT_WALL || side == RIGHT_WALL)
        velocity.y = speed;
    else
        velocity.x = speed;
}

void Slug::OnAnimationEvent(float dt) {
    (void)dt;
    switch (state) {
        case AIAction::Walk:
        case AIAction::AlignToCell:
        case AIAction::StepLeft:
        case AIAction::StepRight: {
            const int wanted = job == AIAction::Escape && HasAnimation(ANI_ESCAPE) ? ANI_ESCAPE : ANI_CRAWL;
            // An animation is started only when it is not the current one; otherwise it would
            // begin anew every frame.
            if (animationIndex != wanted) PlayAnimation(wanted, true);
            break;
        }
        case AIAction::Dead:
            // The stages run over several frames: dying, then the end picture, then removalReady,
            // which the update waits for. A missing animation counts as finished, so the sequence
            // cannot hang on it.
            if (animationIndex == ANI_DIES) {
                IAnimation* dies = AnimationAt(ANI_DIES);
                if (!dies || dies->IsFinished()) PlayAnimation(ANI_DIES_END, false);
            } else if (animationIndex == ANI_DIES_END) {
                IAnimation* end = AnimationAt(ANI_DIES_END);
                if (!end || end->IsFinished()) removalReady = 1;
            } else {
                PlayAnimation(HasAnimation(ANI_DIES) ? ANI_DIES : ANI_DIES_END, false);
            }
            break;
        case AIAction::TimedAction:
            // Either resting animation satisfies the test, so the choice is made once for a pause
            // and not changed halfway.
            if (animationIndex != ANI_IDLE && animationIndex != ANI_STOP) {
                int choices[2];
                int count = 0;
                if (HasAnimation(ANI_IDLE)) choices[count++] = ANI_IDLE;
                if (HasAnimation(ANI_STOP)) choices[count++] = ANI_STOP;
                if (count > 0) PlayAnimation(choices[count == 1 ? 0 : RandomRange(0, 1)], true);
            }
            break;
        default:
            if (animationIndex != ANI_STOP) SetAnimationIndex(ANI_STOP);
            break;
    }
    RefreshAnimations();
}

void Slug::OnDamage(IEnemyBase* attacker, float amount, int damageKind) {
    if (attacker) {
        const vec2<float> from = attacker->GetPosition();
        const bool horizontal = side == FLOOR || side == CEILING;
        const float mine = horizontal ? position.x : position.y;
        const float theirs = horizontal ? from.x : from.y;
        // It turns away from the attacker along its own axis: hit from the right on a floor it
        // goes left, hit from below on a wall it goes up. An attacker level with it counts as
        // being on the greater side.
        direction = mine <= theirs ? -1 : 1;
        // The side stays; attaching again only brings facing in line with the new direction.
        AttachToSurface(side);
    }
    Creature::OnDamage(attacker, amount, damageKind);
}

void Slug::LoadParams(engXmlNode& element) {
    Monster::LoadParams(element);
    if (element.IsValid()) {
        const FloatRange tour = ReadParamRange(element, "params/tour_time", FloatRange{60.0f, 300.0f});
        // Rounds to the nearest whole second: 60.4 gives 60 and 60.5 gives 61.
        tourMin = static_cast<int32_t>(std::floor(tour.low + 0.5f));
        tourMax = static_cast<int32_t>(std::floor(tour.high + 0.5f));
    }
    crawlSpeed = static_cast<float>(climbSpeed);
    // Kept while the body has its upright size. These are the measures that every later attachment
    // starts from, so they must not be taken from a slug on a wall.
    baseWidth = width;
    baseHeight = height;
}

// --- the record ---

void Slug::Save(engFile& stream) {
    // The slug's own block goes before the creature's, and loading reads in the same order. Width
    // and height are the current ones, already swapped on a wall.
    WriteInt32(stream, side);
    WriteInt32(stream, direction);
    WriteFloat(stream, tourClock);
    stream.Write(reserved.data(), static_cast<unsigned>(reserved.size()));
    WriteInt32(stream, width);
    WriteInt32(stream, height);
    WriteFloat(stream, volumeTimer);
    box.Save(stream);
    WriteInt32(stream, CreatureSpawners::MARKER);
    Creature::Save(stream);
}

bool Slug::Load(engFile& stream) {
    int32_t newSide = 0, newDirection = 0, newWidth = 0, newHeight = 0, marker = 0;
    float clock = 0.0f, timer = -1.0f;
    BBox loadedBox;
    std::array<uint8_t, 8> bytes{};
    if (!ReadInt32(stream, &newSide) || !ReadInt32(stream, &newDirection) || !ReadFloat(stream, &clock) ||
        stream.Read(bytes.data(), 8) != 8 || !ReadInt32(stream, &newWidth) || !ReadInt32(stream, &newHeight) ||
        !ReadFloat(stream, &timer))
        return false;
    if (!loadedBox.Load(stream)) return false;
    if (!ReadInt32(stream, &marker)) return false;
    // The slug's own fields are assigned only after this succeeded: a short record leaves them
    // alone, and they win over what the base load set.
    if (!Creature::Load(stream)) return false;
    // A side outside the four would never snap nor attach.
    side = newSide >= CEILING && newSide <= RIGHT_WALL ? newSide : FLOOR;
    // Reduced to a sign because the crawl multiplies its speed by it; a stored 3 would triple the
    // pace.
    direction = newDirection > 0 ? 1 : -1;
    tourClock = std::isfinite(clock) ? clock : 0.0f;
    reserved = bytes;
    // A size of 0 or below (a broken record) would leave no body at all.
    width = newWidth > 0 ? newWidth : baseWidth;
    height = newHeight > 0 ? newHeight : baseHeight;
    volumeTimer = std::isfinite(timer) ? timer : -1.0f;
    const bool boxOk = std::isfinite(loadedBox.centre.x) && std::isfinite(loadedBox.centre.y) &&
                       std::isfinite(loadedBox.size.x) && std::isfinite(loadedBox.size.y);
    // A box with a negative or non-finite measure is ignored and the present one stays.
    if (boxOk && loadedBox.size.x >= 0.0f && loadedBox.size.y >= 0.0f)
        box.SetCentreSize(loadedBox.centre, loadedBox.size);
    // Loaded crawlers do not all move in step.
    if (state == AIAction::Walk) StartCrawlAfter(RandomUnit());
    return true;
}

// --- the spawner ---

void Slug::ResetSpawner() {
    spawnTime = 0.0f;
    spawnRadius = 0;
    volumeKill = 9;
    volumeKillMin = 30.0f;
    volumeKillMax = 60.0f;
    volumeClock = VOLUME_CHECK_INTERVAL;
}

void Slug::LoadSpawnerParams(const engXmlNode& element) {
    using CreatureSpawners::slug;
    if (!element.IsValid()) return;
    spawnTime = ReadParamFloat(element, "params/spawn_time", 0.0f);
    spawnRadius = static_cast<int32_t>(ReadParamFloat(element, "params/spawn_radius", 0.0f));
    volumeKill = static_cast<int32_t>(ReadParamFloat(element, "params/volume_kill", 9.0f));
    const FloatRange kill = ReadParamRange(element, "params/volume_kill_time", FloatRange{30.0f, 60.0f});
    volumeKillMin = kill.low;
    volumeKillMax = kill.high;
    // A countdown of 0 makes the first spawner tick arm at once instead of waiting a whole spawn
    // time.
    slug.armed = 0;
    slug.countdown = 0.0f;
}

bool Slug::IsSpawnCell(World& world, const vec2<int>& at) {
    const int underground = world.height - world.horizonRow;
    // Only the top 30% of the underground qualifies: with a height of 200 and the horizon at row
    // 50, rows down to 95 pass.
    if (static_cast<float>(at.y) > static_cast<float>(world.horizonRow) + static_cast<float>(underground) * 0.3f)
        return false;
    const WorldCell* c = world.CellAt(at.x, at.y);
    // The cell needs an empty foreground with a back wall behind it, and must already be revealed.
    if (!world.IsInGrid(at.x, at.y) || !c || c->fg >= 0 || c->bg < 0 || (c->flags & CELL_UNREVEALED)) return false;
    const float size = static_cast<float>(world.blockSize);
    const float point[2] = {static_cast<float>(at.x) * size + size / 2.0f,
                            static_cast<float>(at.y) * size + size / 2.0f};
    // Lamps and glowing objects only: the sky's faint light in a deep cave
    // does not count.
    const TBaseColor3<int> fixed = world.staticLights.LightAt(point);
    const TBaseColor3<int> glowing = DynamicLighting::SumDynamicLights(world, point);
    // A single unit in any colour channel is enough to rule the cell out.
    if (fixed.r + glowing.r != 0 || fixed.g + glowing.g != 0 || fixed.b + glowing.b != 0) return false;
    if (world.houses)
        for (const Ref<House>& house : world.houses->houses)
            if (house && house->valid && house->ContainsCell(at)) return false;
    return true;
}

void Slug::UpdateSpawner(float dt) {
    using CreatureSpawners::slug;
    MonstersManager* monsters = MonstersManager::PeekInstance();
    World* world = CurrentWorld;
    static const HashStringBase<32> kSlug("slug");
    if (!monsters || !world || !monsters->IsCreatureEnabled(monsters->ResolveCreatureBinding(kSlug))) return;
    volumeClock -= dt;
    if (volumeClock <= 0.0f) CheckVolumes();
    slug.countdown -= dt;
    // The spawner stays armed until a cell is found, while the countdown goes on. Waiting does not
    // pile up: after three spawn times without a fitting cell there is still just one slug due.
    if (slug.countdown <= 0.0f) {
        slug.countdown = spawnTime;
        slug.armed = 1;
    }
    if (!slug.armed) return;
    AIManager* board = AIManager::PeekInstance();
    if (!board) return;
    std::vector<vec2<int>> circle;
    for (const Ref<Worker>& worker : board->workers) {
        // Only workers that changed cell are searched around, which spares the circle scan for
        // those standing still.
        if (!worker || !worker->cellChanged) continue;
        circle.clear();
        GetCircleCells(worker->cell, spawnRadius, circle);
        for (const vec2<int>& at : circle) {
            if (!IsSpawnCell(*world, at)) continue;
            // Disarmed before the creation, so a failed one also uses up this turn, and the return
            // below limits a turn to one slug.
            slug.armed = 0;
            Creature* made = monsters->CreateCreature(kSlug, &at, 1);
            // The kind is checked before the cast, and the surface is chosen now because the
            // constructor does not look at the surroundings.
            if (made && made->GetKind() == KIND) static_cast<Slug*>(made)->ChooseSurface();
            std::string line = "%1 spawn.";
            Messager::Instance()->AddMessage(-1, FormatArg(line, "slug"), 4);
            return;
        }
    }
}

void Slug::CheckVolumes() {
    volumeClock = VOLUME_CHECK_INTERVAL;
    MonstersManager* monsters = MonstersManager::PeekInstance();
    World* world = CurrentWorld;
    if (!monsters || !world) return;
    std::vector<Ref<Creature>> list;
    monsters->CollectByKind(KIND, list);
    std::vector<uint8_t> taken(list.size(), 0);
    std::vector<vec2<int>> space;
    for (size_t a = 0; a < list.size(); ++a) {
        Slug* first = static_cast<Slug*>(list[a].Get());
        // Slugs whose timer already runs start no search of their own, nor do those found in a
        // space searched before.
        if (taken[a] || !first || first->volumeTimer != -1.0f) continue;
        space.clear();
        GridFloodCells(*world, first->cell, volumeKill, -1, space);
        // With a limit of 9, a closed pocket of 6 cells is small and its slugs get a timer, while
        // a cave that yields 9 cells is left alone.
        const bool small = static_cast<int>(space.size()) < volumeKill;
        for (size_t b = a; b < list.size(); ++b) {
            Slug* other = static_cast<Slug*>(list[b].Get());
            if (taken[b] || !other || std::find(space.begin(), space.end(), other->cell) == space.end()) continue;
            // Marked even when the space is large enough, so that companions in the same cave do
            // not repeat the search.
            taken[b] = 1;
            // Each slug draws its own time, so they do not all die together, and a timer that is
            // already running is not drawn again.
            if (small && other->volumeTimer == -1.0f)
                other->volumeTimer = volumeKillMin + RandomUnit() * std::fabs(volumeKillMax - volumeKillMin);
        }
    }
}

bool Slug::LoadSpawner(engFile& stream) {
    using namespace CreatureSpawners;
    // The remaining length is checked up front so that the log can tell how much was left.
    const int left = stream.GetSize() - stream.Tell();
    if (stream.IsOpen() && left < SPAWNER_RECORD_BYTES) {
        LogSlug("short spawner block: " + std::to_string(left) + " bytes left");
        return false;
    }
    uint8_t ready = 0;
    float countdown = 0.0f;
    std::array<uint8_t, 8> tail{};
    int32_t marker = 0;
    if (!ReadUInt8(stream, &ready) || !ReadFloat(stream, &countdown) || stream.Read(tail.data(), 8) != 8 ||
        !ReadInt32(stream, &marker)) {
        LogSlug("short spawner block");
        return false;
    }
    // Reached only after the whole block was read; a short one leaves the spawner as it was.
    slug.armed = ready;
    slug.countdown = std::isfinite(countdown) ? countdown : 0.0f;
    // These bytes are not interpreted, only kept so that saving writes them back unchanged.
    slugTail = tail;
    return true;
}

void Slug::SaveSpawner(engFile& stream) {
    using namespace CreatureSpawners;
    // The order and sizes match the loader: 1 byte, 4 for the countdown, 8 kept bytes and 4 for
    // the marker, 17 in all.
    WriteUInt8(stream, slug.armed);
    WriteFloat(stream, slug.countdown);
    stream.Write(slugTail.data(), static_cast<unsigned>(slugTail.size()));
    WriteInt32(stream, MARKER);
}
