/*
 * Runs a goblin that walks to the colony, takes one unit of stock from a warehouse, carries it to
 * the camp and then walks tours until it goes home again. Two values steer it: job says what it is
 * about, state says how far the current step has got, and a path request parks it in WaitForPath
 * until Update polls the answer. After the base update, Update settles crowding, paths and
 * ladders, then UpdateByJob picks the next step and ChooseTarget looks for a fight.
 * GoblinCommander is shared by the goblins: its camp cell bounds their fights, and thefts and
 * deliveries change its raid state.
 */
#include "monsters/Goblin.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "creatures/AIDescription.h"
#include "creatures/PathContainer.h"
#include "creatures/PathMan.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "data/ParamReaders.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "data/Scale.h"
#include "data/ValueRange.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/MathHelpers.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engLog.h"
#include "framework/core/engXml.h"
#include "monsters/GoblinCommander.h"
#include "monsters/GoblinShaman.h"
#include "monsters/MonstersManager.h"
#include "monsters/StolenStock.h"
#include "net/OnlineAchievements.h"
#include "objects/ItemEntity.h"
#include "session/DrawFunctions.h"
#include "session/GameSaveHeader.h"
#include "world/GridAlgorithms.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace {

constexpr int ANI_CLIMB = 4;
constexpr int ACH_KILL_COUNT = 10;
constexpr int ACH_MEGAKILL_COUNT = 50;

void LogGoblin(const std::string& text) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "Goblin: " + text));
}

// Gives the pause that GoRaid and GoHome put on their cooldowns. Without a Config it is 0, so
// there is no pause at all.
float DoAgainTime() {
    const Config* config = Config::PeekInstance();
    return config ? config->doagaintime : 0.0f;
}

GoblinCommander* Raid() { return GoblinCommander::Instance(); }

}  // namespace

// The rise and fall time counts twice, once for each change of light: 300 of day, 200 of night and
// 30 of change make 560. Without a Config the result is 0.
float DayLength() {
    const Config* config = Config::PeekInstance();
    if (!config) return 0.0f;
    return config->daytime + config->nighttime + 2.0f * config->risefalltime;
}

Goblin::Goblin(const HashStringBase<32>& typeName, const vec2<int>& cell_) : Monster(typeName, cell_, KIND) {
    // Starts the tours to a random side: a draw of 0 gives -1, a draw of 1 gives 1.
    walkDirection = 2 * RandomRange(0, 1) - 1;
    // It fights in melee, runs its tours itself and keeps out of water.
    ranged = 0;
    roams = 0;
    swimCapable = 0;
    diving = 0;
    landed = 0;
}

Goblin::~Goblin() = default;

// --- the description ---

void Goblin::LoadParams(engXmlNode& element) {
    Monster::LoadParams(element);
    if (!element.IsValid()) return;
    const std::shared_ptr<const AIDescription> description = DescribeAI(element);
    const AIDescription& d = *description;
    // Health limits are given as percentages and kept as points: with a maxHealth of 80, a value
    // of 25 becomes 20. The base class has to load its parameters first, as maxHealth is read
    // here.
    const float percentOfHealth = maxHealth * 0.01f;
    ladenSpeed = ReadChildValueInt(d.Param("laden_speed"), "", 0);
    healtRestore = ReadParamPercent(d.Param("healt_restore"), "") * percentOfHealth;
    campRadius = ReadChildValueInt(d.Param("camp_radius"), "", 0);
    waitTime = ReadParamFloat(d.Param("wait_time"), "", 0.0f);
    attackHealt = ReadParamPercent(d.Param("attack_healt"), "") * percentOfHealth;
    campFightRadius = ReadChildValueInt(d.Param("camp_fight_radius"), "", 0);
    const IntRange tour = RoundRange(ReadParamRange(d.Param("tour_distance"), "", FloatRange{}));
    tourMin = tour.low;
    tourMax = tour.high;
}

// --- the frame ---

bool Goblin::IsInCampZone(int column) const {
    // The zone is a band of columns and rows do not matter: with the camp at column 50 and a
    // radius of 10, columns 40 to 60 are inside. Without a commander the band lies around column
    // 0.
    const GoblinCommander* raid = GoblinCommander::PeekInstance();
    const int campX = raid ? raid->campCell.x : 0;
    return std::abs(campX - column) <= campFightRadius;
}

void Goblin::Update(float dt) {
    raidCooldown -= dt;
    homeCooldown -= dt;

    GoblinCommander* raid = Raid();
    // A goblin that fights or carries loot keeps full pace; any other slows to half within
    // campFightRadius of the camp. Here the distance is taken in both directions, unlike the
    // column band of IsInCampZone.
    if (job == AIAction::Attack || !loot.empty()) {
        pace = 1.0f;
    } else {
        pace = CellDistanceSq(raid->campCell) <= campFightRadius * campFightRadius ? 0.5f : 1.0f;
    }

    Monster::Update(dt);
    if (IsDeadOrDying()) {
        // Drowning and running out of life end it without Die.
        CountDeath();
        return;
    }

    MonstersManager* monsters = MonstersManager::PeekInstance();
    if (job == AIAction::Attack) {
        // The bonus is worked out anew in each fighting frame, so it is gone once no shaman is
        // within reach. AttackBuilding is what adds it to the attack.
        attackBonus = 0.0f;
        if (monsters) {
            // The list is static so that its storage is reused from call to call. It is shared by
            // all goblins and must be cleared before it is filled.
            static std::vector<Ref<Creature>> shamans;
            shamans.clear();
            monsters->CollectByKind(GoblinShaman::KIND, shamans);
            for (const Ref<Creature>& shaman : shamans) {
                if (shaman->GetKind() != GoblinShaman::KIND) continue;
                if (CellDistanceSq(shaman->cell) <= SHAMAN_REACH_SQ) {
                    attackBonus = SHAMAN_BONUS;
                    pace = SHAMAN_SPEED;
                    break;
                }
            }
        }
    }

    // A goblin already in a timed action is left out, otherwise the pause would start afresh in
    // each crowded frame and might not end.
    if (job != AIAction::None && path && path->PointCount() > 0 && job != AIAction::TimedAction && monsters &&
        monsters->IsCrowded(this, KIND))
        StartTimedAction(CROWD_PAUSE, job, state, false);

    // Two goblins standing on one cell: one of them walks off.
    if ((state == AIAction::None || state == AIAction::WaitForPath) && idleTime > 0.3f && monsters) {
        for (const Ref<Creature>& other : monsters->creatures) {
            if (!other || other.Get() == this || other->IsInactive()) continue;
            // KIND is tested as a bit mask, so another kind that shares one of its bits counts as
            // well. The other creature must be idle on this very cell, and only the first match is
            // dealt with.
            if (!(other->GetKind() & KIND) || other->state != AIAction::None || other->cell != cell) continue;
            if (ReplanPath(other.Get())) SetState(AIAction::Walk);
            break;
        }
    }

    if ((job == JOB_RAID || job == JOB_GO_HOME) && state == AIAction::WaitForPath) {
        if (pathMan) {
            bool done = false;
            // The answer to a path request may take several frames. Nothing found and not done
            // means keep waiting; done without a path drops the state to None, and UpdateByJob
            // then chooses what to do instead.
            std::unique_ptr<PathStruct> found = pathMan->PollFront(done);
            if (found)
                GoToTarget();
            else if (done)
                SetState(AIAction::None);
        } else {
            // With no pathMan there is nobody to answer, so the goblin would wait for ever.
            // Clearing both values lets the idle check below send it home in the same frame.
            SetJob(AIAction::None);
            SetState(AIAction::None);
        }
    }

    UpdateLadder();

    if (job == AIAction::None && state == AIAction::None) GoHome(false);

    if (state == AIAction::Stopped) {
        if (job == AIAction::TimedAction) SetJob(AIAction::None);
        // Any stop on a warehouse cell leads to a theft, whatever the job was. Steal does nothing
        // for a goblin that is already laden.
        if (world)
            for (ItemEntity* warehouse : world->warehouses)
                if (warehouse && warehouse->GetCell() == cell) {
                    Steal();
                    GoHome(false);
                    break;
                }
    }

    UpdateByJob();
    ChooseTarget(dt);
}

void Goblin::UpdateLadder() {
    if (state != AIAction::Walk && state != AIAction::Climb) return;
    // The permit is granted on arrival at the camp, in UpdateByJob. Without it no ladder is built.
    if (!sensors.secondAbove || ladderPermit <= 0 || !world) return;
    const vec2<int> next = nextWaypoint;
    if (CanHoldAt(next.x, next.y, false) || IsLadderAt(next.x, next.y)) return;
    // Index -1 stands for no block, so a ladder only goes where the cell is empty. CanMoveTo lets
    // paths climb through such cells, and here the missing hold is supplied.
    if (world->GetBlockIndexAt(next.x, next.y) != -1) return;
    const int ladder = world->FindBlockTypeIndex(HashStringBase<32>("goblin_ladder"));
    if (ladder < 0) return;
    world->DestroyBlock(next.x, next.y, -1, 0, 0, false, true);
    // In front, as ladders stand: a back wall would only be held on to.
    world->BuildBlock(next.x, next.y, ladder, 0, false, true);
}

void Goblin::UpdateByJob() {
    const int current = job;
    if (current == JOB_RAID) {
        if (state == AIAction::Stopped) {
            Steal();
            GoHome(false);
        } else if (state == AIAction::None) {
            GoHome(false);
        }
        // This is tested after the steps above, so a Hold from the commander replaces even an
        // order to go home given a moment ago. The pause lasts twice waitTime, then the cleared
        // job leads back to GoHome.
        if (Raid()->raidState == GoblinCommander::Hold) {
            StartTimedAction(2.0f * waitTime, AIAction::None, AIAction::None, false);
            landed = 0;
        }
    } else if (current == JOB_GO_HOME) {
        if (state == AIAction::Stopped) {
            ladderPermit = 1;
            Deliver();
            SetJob(JOB_TOUR);
            // If StartTour leaves this state standing with no request pending, the tour branch
            // clears job and state in a later frame and the goblin tries to go home.
            SetState(AIAction::WaitForPath);
            StartTour();
        } else if (state == AIAction::None) {
            // No way to the camp was found. The tour branch then finds the state None and asks for
            // the way home again, as often as homeCooldown allows.
            SetJob(JOB_TOUR);
        }
    } else if (current == JOB_TOUR) {
        // While a request is pending nothing is decided, so the WaitForPath case further down is
        // reached only when no answer can come.
        if (IsPathPending(this)) return;
        if (state == AIAction::None || state == AIAction::Stopped) {
            GoHome(false);
        } else if (state == AIAction::Walk) {
            const Water* water = Water::PeekInstance();
            // The water test looks at the waypoint after the next, so the goblin turns back before
            // it gets there.
            if (water && water->HasLevel(secondWaypoint, 3)) GoHome(false);
        } else if (state == AIAction::WaitForPath) {
            SetJob(AIAction::None);
            SetState(AIAction::None);
        }
    }
}

void Goblin::StartTour() {
    PurgeFinished();
    StartColumnWalk(tourMin, tourMax, walkDirection);
}

// --- orders ---

bool Goblin::GoRaid() {
    raidCooldown = DoAgainTime();
    pathMan = new PathMan(this);
    // The request only starts here; Update polls for the path later. Without a world the goblin
    // asks for the way to its own cell.
    pathMan->RequestPath(cell, world ? world->trackedCell : cell);
    SetJob(JOB_RAID);
    SetState(AIAction::WaitForPath);
    return true;
}

void Goblin::GoHome(bool force) {
    if (homeCooldown > 0.0f && !force) return;
    // The cooldown restarts before the camp is looked up, so a level without a camp is not
    // searched again each frame. A forced call skips the test above but sets the cooldown too.
    homeCooldown = DoAgainTime();
    ItemEntity* camp = world ? world->FindEntityWithProperty(PROPERTY_GOBLINS_CAMP) : nullptr;
    if (!camp) return;
    pathMan = new PathMan(this);
    pathMan->RequestPath(cell, camp->GetCell());
    SetJob(JOB_GO_HOME);
    SetState(AIAction::WaitForPath);
}

void Goblin::Steal() {
    // One unit is the limit for a theft: a goblin that holds anything takes no more until its loot
    // is delivered or dropped.
    if (!loot.empty() || !world) return;
    const std::vector<int32_t> candidates = StealableResources(*world);
    if (!candidates.empty()) {
        const int32_t pick = candidates[static_cast<size_t>(Platform::rand_int()) % candidates.size()];
        world->ChangeResourceAmount(pick, -1, true);
        loot.push_back(pick);
    }
    // The raid state belongs to the commander, so one successful theft turns the whole raid to
    // Returning.
    if (!loot.empty()) Raid()->raidState = GoblinCommander::Returning;
}

void Goblin::Deliver() {
    GoblinCommander* raid = Raid();
    raid->stash.insert(raid->stash.end(), loot.begin(), loot.end());
    // Only the first laden arrival of a raid starts the wait. Later ones add to the stash but must
    // not push the timer back. With a day of 560 and a successRaidTime of 2 the wait is 1120.
    if (!loot.empty() && raid->raidState != GoblinCommander::Waiting) {
        raid->raidTimer = DayLength() * static_cast<float>(successRaidTime);
        raid->raidState = GoblinCommander::Waiting;
    }
    loot.clear();
}

void Goblin::DropLoot() {
    if (world) {
        std::vector<DynamicEntity*> dropped;
        for (int32_t index : loot) world->SpawnResource(dropped, index, 1, position.x, position.y, 0);
    }
    // The list is emptied even without a world, so the same units cannot be dropped twice.
    loot.clear();
}

// --- combat ---

Ref<IEnemyBase> Goblin::FindCandidate() {
    candidateCounter = 0;
    AIManager* board = AIManager::PeekInstance();
    if (!board) return nullptr;
    const GoblinCommander* raid = GoblinCommander::PeekInstance();
    const int campX = raid ? raid->campCell.x : 0;
    // Sight is compared squared and its edge is excluded: with a radius of 6, a dwarf 6 columns
    // away in the same row gives 36 and is not seen.
    const int sight = radius * radius;
    Ref<IEnemyBase> best;
    int bestDistance = 10000;
    for (const Ref<Worker>& dwarf : board->workers) {
        if (!dwarf || dwarf->IsInactive() || dwarf->IsOutOfReach()) continue;
        const vec2<int> at = dwarf->GetCell();
        const int distance = CellDistanceSq(at);
        if (distance >= sight) continue;
        // A dwarf on a directly adjoining cell needs no line check. A diagonal neighbour has a
        // squared distance of 2 and does.
        if (distance != 1 && !GridLineWalk(world, cell, at)) continue;
        if (std::abs(campX - at.x) > campFightRadius) continue;
        if (IsTargetRemembered(dwarf.Get())) continue;
        ++candidateCounter;
        if (distance < bestDistance) {
            best = dwarf.Get();
            bestDistance = distance;
        }
    }
    return best;
}

bool Goblin::ShouldAvoid(IEnemyBase* candidate) {
    (void)candidate;
    // Inside the camp zone the goblin stands its ground at any health. Outside, it avoids a fight
    // once its health is down to attackHealt.
    if (IsInCampZone(cell.x)) return false;
    return health <= attackHealt;
}

void Goblin::HandleNonEnemy(IEnemyBase* candidate) {
    (void)candidate;
    DropLoot();
    GoHome(false);
}

void Goblin::OnDamage(IEnemyBase* attacker, float amount, int damageKind) {
    Monster::OnDamage(attacker, amount, damageKind);
    homeCooldown = 0.0f;
    // The base class has applied the hit by now, so a goblin killed by it takes no new target. An
    // attacker it remembers does not draw it in again either.
    if (!attacker || IsTargetRemembered(attacker) || IsDeadOrDying()) return;
    target = attacker;
    SetJob(AIAction::Attack);
    ReturnToIdle();
}

bool Goblin::IsHostileTo(IEnemyBase* other) { return other && other != this && other->GetKind() == 1; }

void Goblin::AttackBuilding() {
    // The attack value is raised for this one call and then put back; otherwise the bonus would
    // pile up with each blow.
    const float before = attack;
    attack += attackBonus;
    Monster::AttackBuilding();
    attack = before;
}

// --- paths ---

bool Goblin::CanMoveTo(const vec2<int>& cand, const vec2<int>& cur) {
    const NeighbourContext& n = neighbourContext;
    // From a cell where it can stand the goblin may try any neighbour. In the air only an empty
    // cell straight above the parent is let through here, since UpdateLadder can fill it; the rest
    // is left to the base rule.
    if (n.currentStandable) return true;
    const PathPoint* parent = n.parent;
    if (parent && cand.x == parent->x && cand.y < parent->y && world && world->GetBlockIndexAt(cand.x, cand.y) == -1)
        return true;
    return Monster::CanMoveTo(cand, cur);
}

// --- death ---

void Goblin::Die() {
    if (world) {
        std::vector<DynamicEntity*> dropped;
        for (int32_t index : loot) world->SpawnResource(dropped, index, 1, position.x, position.y, 0);
    }
    Monster::Die();
    CountDeath();
}

void Goblin::CountDeath() {
    // Death is reported both by Die and by Update, so the flag keeps one goblin from being counted
    // twice.
    if (deathCounted) return;
    deathCounted = true;
    int32_t& count = OnlineAchievements::progress[ACH_KILL_GOBLINS];
    ++count;
    if (count >= ACH_KILL_COUNT) OnlineAchievements::Unlock(ACH_KILL_GOBLINS, "ACH_KILL_GOBLINS", false);
    if (count >= ACH_MEGAKILL_COUNT) OnlineAchievements::Unlock(ACH_MEGAKILL_GOBLINS, "ACH_MEGAKILL_GOBLINS", false);
}

// --- drawing ---

void Goblin::DrawEffects(const vec2<float>& offset) {
    const bool alive = state != AIAction::Dead;
    // Loot is drawn before the base drawing, and so beneath it, except while climbing, when it
    // comes on top. Asleep or not yet landed, a goblin that is not climbing shows none.
    if (alive && !loot.empty() && landed && animationIndex != ANI_CLIMB && state != AIAction::Sleep) DrawLoot(offset);
    Monster::DrawEffects(offset);
    if (alive && !loot.empty() && animationIndex == ANI_CLIMB) DrawLoot(offset);
}

void Goblin::DrawLoot(const vec2<float>& offset) { DrawCarried(*this, loot, "bag", offset); }

void Goblin::DrawCarried(AI& agent, const std::vector<int32_t>& items, const char* point, const vec2<float>& offset) {
    World* world = agent.world;
    if (!world) return;
    const float iconSize = 0.55f * static_cast<float>(agent.height);
    const Scale* scale = Scale::PeekInstance();
    const float zoom = scale ? scale->GetZoom() : 1.0f;
    const TBaseColor<int>& tint = agent.tint;
    if (g_Engine) g_Engine->SetColor(tint.r, tint.g, tint.b, tint.a);
    vec2<float> bag;
    agent.GetAnimationPoint(bag, point, agent.animationIndex);
    const bool left = agent.facing < 0;
    const vec2<float> position = agent.position;
    for (size_t k = 0; k < items.size(); ++k) {
        const int32_t index = items[k];
        // A record may name a resource this level does not have.
        if (!IsValidTypeIndex(world->resources, index)) continue;
        const ResourceType& type = world->resources[static_cast<size_t>(index)];
        MaskSprite* picture = type.CarriedPicture();
        if (!picture) continue;
        float x = offset.x + position.x + bag.x;
        float y = offset.y + position.y + bag.y;
        // The pieces form a small stack: the second sits 7 higher and 1 to the side, the third 14
        // higher. Any further piece is drawn at the place of the first.
        if (k == 1) {
            y -= 7.0f;
            x += left ? 1.0f : -1.0f;
        } else if (k == 2) {
            y -= 14.0f;
        }
        // The load bobs by at most 1 as the carrier moves, one full swing for every 120 units
        // walked.
        y += SinDeg(3.0f * position.x);
        const int texture = picture->GetImageHandle();
        const vec2<int> size = picture->GetSize();
        const float larger = static_cast<float>(std::max(size.x, size.y));
        if (texture < 0 || larger <= 0.0f) continue;
        // The longer side is fitted to the icon size: at a height of 40 the icon is 22, so a
        // picture of 64 by 32 is drawn 22 by 11. The zoom cancels out in the call below.
        const float fit = std::floor(iconSize) * zoom / larger;
        DrawImageZoomed(left, texture, x, y, static_cast<float>(size.x) * fit / zoom,
                        static_cast<float>(size.y) * fit / zoom, left ? -15.0f : 15.0f);
    }
}

// --- the record ---

void Goblin::Save(engFile& stream) {
    // The goblin's own fields come before the base record, and Load reads them in this same order;
    // a change here needs the same change there.
    WriteFloat(stream, waitTime);
    WriteInt32(stream, ladderPermit);
    WriteInt32(stream, walkDirection);
    WriteInt32(stream, phase);
    WriteInt32(stream, phaseCell.x);
    WriteInt32(stream, phaseCell.y);
    WriteIndexList(stream, loot);
    WriteString(stream, goblinName);
    // The colour is packed with full alpha on top, then red, green and blue: 18, 52, 86 becomes
    // 0xFF123456. The masks keep an oversized part from spilling into its neighbour.
    const uint32_t packed = 0xFF000000u | (static_cast<uint32_t>(colour.r & 0xFF) << 16) |
                            (static_cast<uint32_t>(colour.g & 0xFF) << 8) | static_cast<uint32_t>(colour.b & 0xFF);
    WriteUInt32(stream, packed);
    WriteInt32(stream, 0x7FFFFFFF);
    Monster::Save(stream);
}

bool Goblin::Load(engFile& stream) {
    float wait = 0.0f;
    int32_t permit = 0, direction = 0, phaseValue = 0;
    vec2<int> at;
    if (!ReadFloat(stream, &wait) || !ReadInt32(stream, &permit) || !ReadInt32(stream, &direction) ||
        !ReadInt32(stream, &phaseValue) || !ReadInt32(stream, &at.x) || !ReadInt32(stream, &at.y)) {
        LogGoblin("short record");
        return false;
    }
    std::vector<int32_t> stored;
    std::string why;
    if (!ReadIndexList(stream, stored, why)) {
        LogGoblin("loot " + why);
        return false;
    }
    std::string storedName;
    TBaseColor3<int> storedColour = colour;
    // Records before version 91 hold neither name nor colour. For them the name ends up empty and
    // the colour stays as it was.
    if (SaveVersion >= 91) {
        if (!ReadString(stream, storedName) || !ReadColorFromStream(stream, storedColour)) {
            LogGoblin("short name or colour");
            return false;
        }
    }
    int32_t marker = 0;
    if (!ReadInt32(stream, &marker)) {
        LogGoblin("short record");
        return false;
    }
    if (!std::isfinite(wait)) {
        LogGoblin("wait time is not a number");
        return false;
    }
    // Up to here only locals were filled, so a bad record leaves the goblin's own fields
    // untouched. From here on they are set, even if the base record then fails.
    waitTime = wait;
    ladderPermit = permit;
    walkDirection = direction;
    phase = phaseValue;
    phaseCell = at;
    loot = std::move(stored);
    goblinName = storedName;
    colour = storedColour;
    if (!Monster::Load(stream)) return false;
    // A goblin saved dying was counted before the save.
    deathCounted = IsDeadOrDying();
    return true;
}
