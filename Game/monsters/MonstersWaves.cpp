/*
 * Runs the monster waves as a cycle of four states: a countdown, a launch that sets up portals, an
 * attack and a retreat, after which the next countdown begins. StartCountdown arms the cycle and
 * Update drives it each frame, working off the queue of delayed spawns, opening portals and
 * stepping the state. Monsters join through AddWaveMonster, are sent on by RetargetArrived and
 * leave through DropInactive, until Finish scores the wave, clears it and arms the next one. The
 * states share one countdown field, whose meaning changes with the state. Save and Load keep the
 * course in a block whose layout depends on SaveVersion and which names monsters by their index in
 * the registry, so the creature list has to be restored before Load.
 */
#include "monsters/MonstersWaves.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "IEngine.h"
#include "creatures/Creature.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "data/ValueRange.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharLevels.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engLog.h"
#include "monsters/Beholder.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "monsters/SkeletonSpawner.h"
#include "net/OnlineAchievements.h"
#include "objects/ItemEntity.h"
#include "objects/TotemEntity.h"
#include "quests/TutorialSteps.h"
#include "session/Effecter.h"
#include "session/EventsManager.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "session/Sounds.h"
#include "ui/FastPanelDialog.h"
#include "world/GridAlgorithms.h"
#include "world/World.h"

namespace {

constexpr int kEffectLayer = 93;
// Far beyond any wave the data can make.
constexpr int32_t kMaxSpawnCount = 1000;

bool IsVeryEasy() { return MonstersWaves::RunningDifficulty() == 0; }

// Without a Game the answer is no, so waves are not held back on that account.
bool IsMultiplayer() {
    const Game* game = Game::PeekInstance();
    return game && game->multiplayer != 0;
}

// Without a dwarf manager this gives 0, which the attack state takes as a colony with nobody left
// and answers with a retreat.
int LivingDwarves() {
    const AIManager* board = AIManager::PeekInstance();
    return board ? board->CountLivingWorkers() : 0;
}

vec2<float> CentreOf(const vec2<int>& cell) { return CurrentWorld ? CurrentWorld->CellCenter(cell) : vec2<float>(); }

// Returns the effect's handle, which the portal keeps so that Finish can stop the fog early. The
// lifetime is tied to the countdown at the call: with 60 seconds left the effect gets 65 and 67
// seconds, so it outlasts the current state.
int StartFog(const vec2<int>& cell, float countdown) {
    return Effecter::Instance()->Spawn("fog", CentreOf(cell), 0, 0, countdown + 5.0f, kEffectLayer, 0.0f, 1, 1, 0.0f,
                                       countdown + 7.0f);
}

void PlayAt(const char* sound, const vec2<int>& cell) {
    if (Sounds* bank = Sounds::PeekInstance()) bank->PlayByName(sound, CentreOf(cell));
}

// Counters restored from a save may already stand at the top.
void CountUp(int32_t& counter) {
    if (counter < std::numeric_limits<int32_t>::max()) ++counter;
}

// The wave's course in the player's log: when it comes, which of its
// monsters are killed, how it ends.
void LogWave(const std::string& line) { engLog::Instance()->Write(engLog::Message(engLog::LEVEL_PLAIN, line)); }

// Always returns false, so that Load can log the reason and refuse the block in one statement.
bool RefuseWaves(const std::string& why) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "MonstersWaves::Load() " + why));
    return false;
}

}  // namespace

MonstersWaves::MonstersWaves() {
    LoadWaves();
    ShowBar(-1.0f, 1.0f, false);
}

MonstersWaves::~MonstersWaves() = default;

void MonstersWaves::ShowBar(float seconds, float fill, bool show) const {
    // The bar counts whole seconds in an int; a countdown restored from a
    // save may be beyond any.
    seconds = std::min(seconds, 1.0e9f);
    const Game* game = Game::PeekInstance();
    if (game && game->hud) game->hud->UpdateWaveBar(seconds, fill, show);
}

// Seconds from now to the wave, measured so that it falls at the start of phase 3. Each case takes
// off the time from that start to the beginning of the current phase, and phaseTimer takes off
// what has passed since. Example: dayLength 100, nighttime 30, risefalltime 10, daytime 50, a wave
// time of 1 day, and 20 seconds into phase 0 give 100 - 20 - 40 = 40, which is the remaining 30 of
// day plus 10 of dusk.
float MonstersWaves::TimeUntilWave() const {
    const Config* config = Config::Instance();
    const World* world = CurrentWorld;
    const float waveTime = static_cast<float>(LevelConfig::Instance()->monstersWaveTime) * config->dayLength;
    const int phase = world ? world->dayPhase : 0;
    const float t = waveTime - (world ? world->phaseTimer : 0.0f);
    const float night = config->nighttime;
    const float risefall = config->risefalltime;
    switch (phase) {
        case 0:
            return t - (night + risefall);
        case 1:
            return t - (night + risefall + config->daytime);
        case 2:
            // Phase 2 lies just before phase 3, so its half of the dusk is added instead of taken
            // off. With a wave time of 1 the wave therefore comes not at the phase 3 about to
            // start but one dayLength after it.
            return t + risefall / 2.0f;
        case 4:
            return t - night;
        case 5:
            return t - (night + risefall / 2.0f);
        default:
            return t;
    }
}

// Does nothing while active is set, so a caller that wants a new countdown has to clear active
// first, as Launch and Finish do. It also zeroes monstersAdded, so the result of the last wave
// must be worked out before this call.
void MonstersWaves::StartCountdown() {
    if (active || IsVeryEasy() || IsMultiplayer()) return;
    state = COUNTDOWN;
    active = true;
    countdown = TimeUntilWave();
    countdownTotal = countdown;
    monstersAdded = 0;
    ShowBar(countdown, 0.0f, true);
}

void MonstersWaves::Update(float dt) {
    const World* world = CurrentWorld;
    const int phase = world ? world->dayPhase : 0;
    // Portals exist only from a launch to its Finish, so they tell that a wave is under way.
    // Finish empties the list, which keeps this branch from running again on every frame of phase
    // 0.
    if (!portals.empty() && phase == 0) {
        LogWave("The wave ended at daybreak.");
        Finish();
    }
    // The queue is served before the active check, so waiting spawns still come out when no
    // countdown or wave is active. Outside phases 2 and 3 whatever still waits is dropped.
    if (!spawnQueue.empty()) {
        if (phase != 2 && phase != 3)
            spawnQueue.clear();
        else
            UpdateQueue(dt);
    }
    if (!active) return;
    countdown -= dt;
    // Runs before the state step, so portals made by a Launch in this frame open in the next one
    // at the earliest.
    OpenPortals(dt);
    UpdateState(dt);
    // Comes after the state step: the attack sees an emptied list one frame after its last monster
    // dropped out, with that kill already counted.
    if (state == ATTACK || state == RETREAT) DropInactive();
}

// Makes the monsters of each entry whose delay has run out. A delay of 0.5 at 0.2 seconds a frame
// goes 0.3, 0.1, -0.1 and fires on the third frame; a delay of 0 or less fires at once. The order
// of the entries is not kept.
void MonstersWaves::UpdateQueue(float dt) {
    for (size_t i = 0; i < spawnQueue.size();) {
        WaveSpawn& entry = spawnQueue[i];
        if (entry.delay > 0.0f) entry.delay -= dt;
        if (entry.delay > 0.0f) {
            ++i;
            continue;
        }
        // An entry may be placed above the top row of the grid; its monsters then appear in row 0.
        if (entry.spawnCell.y < 0) entry.spawnCell.y = 0;
        const vec2<int> cell = entry.spawnCell;
        const vec2<int> target = entry.target;
        // The name is cut to 31 characters, one below the string's size of 32; shorter names pass
        // unchanged.
        const HashStringBase<32> kind(entry.kind.substr(0, 31).c_str());
        const int count = entry.count;
        // Only the registry that runs these waves makes their monsters; a
        // new one would start new waves.
        MonstersManager* manager = MonstersManager::PeekInstance();
        for (int n = 0; n < count && manager; ++n) {
            static constexpr HashStringBase<32> kSkeleton{"skeleton"};
            Creature* made = kind == kSkeleton ? CreateRandomSkeleton(cell)
                                                                    : manager->CreateCreature(kind, &cell, 0);
            if (made) AddWaveMonster(made, target);
        }
        Effecter::Instance()->Spawn("portal_telep", CentreOf(cell), 0, 0, 2.0f, kEffectLayer, 0.0f, 1, 1, 0.0f, 0.0f);
        PlayAt("monster_teleport", cell);
        // The last entry takes the freed place and i stays where it is, so the moved entry is
        // handled in this same pass. Advancing i here would skip it for a frame.
        spawnQueue[i] = spawnQueue.back();
        spawnQueue.pop_back();
    }
}

// Opens each portal once when its timer runs out; the opened flag keeps the object, fog, sound and
// notice from being made again, as the timer goes on falling below zero.
void MonstersWaves::OpenPortals(float dt) {
    World* world = CurrentWorld;
    for (WavePortal& portal : portals) {
        portal.openTimer -= dt;
        if (portal.openTimer > 0.0f || portal.opened) continue;
        if (world) portal.object = world->CreateEntity(world->FindItemWithProperty(PROPERTY_HELL_PORTAL), portal.cell);
        portal.fogEffect = StartFog(portal.cell, countdown);
        vec2<int> ground = portal.cell;
        // Follows the free cells down from the portal to the last one above a blocked cell or the
        // grid's bottom row, so that the sound and the notice sit on the ground even if the portal
        // hangs in the air. A portal cell outside the grid is used as it is.
        if (world && world->IsInGrid(ground.x, ground.y))
            while (ground.y + 1 < world->height && !world->IsBlocked(ground.x, ground.y + 1, false, false, ground))
                ++ground.y;
        PlayAt("monster_portal", ground);
        portal.opened = true;
        auto* notice = new InfoEvent(INFO_EVENT_MONSTER_WAVE, ground);
        notice->validTime = Config::Instance()->eventvalidtimebattle;
        EventsManager::Instance()->AddEvent(notice);
    }
}

// One step of the state machine. The countdown means the time to the wave in COUNTDOWN, the time
// left to fight in LAUNCHED and ATTACK, and the time left to withdraw in RETREAT.
void MonstersWaves::UpdateState(float dt) {
    switch (state) {
        case COUNTDOWN: {
            // The easiest difficulty and multiplayer games have no waves: a
            // countdown forced there ends without a launch.
            if (IsVeryEasy() || IsMultiplayer()) {
                active = false;
                break;
            }
            const int whole = TruncateToInt(countdown);
            // The bar is refreshed only when the whole second changes, not each frame. With a
            // total of 120 and 30 seconds left the fill is 1 - 30 / 120 = 0.75.
            if (whole != lastShownSecond) {
                lastShownSecond = whole;
                // A countdown that began at 0 or below has nothing to fill.
                const float fill = countdownTotal > 0.0f ? 1.0f - countdown / countdownTotal : 1.0f;
                ShowBar(std::max(countdown, 0.0f), fill, true);
                if (countdown < 60.0f) StartTutorialStepByName("wave_comming");
            }
            if (countdown <= 0.0f) Launch();
            break;
        }
        case LAUNCHED:
            // Waits for the first monster, since the attack would otherwise take the empty list
            // for a victory. If none ever comes, the wave stays here until phase 0 finishes it
            // through its portals.
            if (!monsters.empty()) state = ATTACK;
            break;
        case ATTACK:
            if (countdown <= 0.0f || LivingDwarves() == 0) {
                Retreat();
                break;
            }
            if (!retargetLock) RetargetArrived();
            if (monsters.empty()) {
                // The list has to stay empty for VICTORY_DELAY seconds on end before the wave
                // counts as won; a monster that joins in between sets the timer back. This bridges
                // gaps between groups that spawn at different times.
                victoryTimer -= dt;
                if (victoryTimer <= 0.0f) {
                    CharLevels* clan = CharLevels::Instance();
                    // The amount grows with the square of the clan's level: 100 at level 1, 900 at
                    // level 3.
                    clan->LevelUp(clan->level * clan->level * 100);
                    if (AIManager* board = AIManager::PeekInstance()) board->WaveReaction();
                    LogWave("The wave ended: won.");
                    Finish();
                    if (g_Engine) g_Engine->NotifySignificantEvent();
                }
            } else {
                victoryTimer = VICTORY_DELAY;
            }
            break;
        case RETREAT:
            if (countdown <= 0.0f || monsters.empty()) {
                LogWave("The wave ended: the monsters withdrew.");
                Finish();
            }
            break;
        default:
            break;
    }
}

// Sends monsters that stand idle on one of the targets to another one picked at random. Monsters
// that stopped elsewhere are left alone.
void MonstersWaves::RetargetArrived() {
    // The targets are the same for every monster of the frame: found once,
    // and only when a monster has arrived.
    std::vector<vec2<int>> targets;
    bool collected = false;
    for (const Ref<Creature>& monster : monsters) {
        if (!monster || monster->job != AIAction::Roam || monster->state != AIAction::Stopped) continue;
        if (!collected) {
            targets = CollectTargets();
            collected = true;
        }
        const vec2<int> cell = monster->GetCell();
        if (std::find(targets.begin(), targets.end(), cell) == targets.end()) continue;
        // The monster's cell was just found in targets, so the list is not empty and the pick has
        // something to return. It may pick the same cell again; the monster then stays and is
        // tried again next frame.
        const vec2<int> next = *RandomItemPair(targets);
        monster->cellPair = next;
        if (next != cell) monster->GoToCell(next, true);
    }
}

// Takes out empty references and inactive creatures by moving the last entry into their place.
// Each one that leaves raises kills, while the log names only those dead or dying.
void MonstersWaves::DropInactive() {
    for (size_t i = 0; i < monsters.size();) {
        if (monsters[i] && !monsters[i]->IsInactive()) {
            ++i;
            continue;
        }
        if (monsters[i] && monsters[i]->IsDeadOrDying())
            LogWave("A wave's " + std::string(monsters[i]->name.c_str()) + " was killed.");
        monsters[i] = monsters.back();
        monsters.pop_back();
        CountUp(kills);
    }
}

void MonstersWaves::Launch() {
    const World* world = CurrentWorld;
    const int phase = world ? world->dayPhase : 0;
    // A countdown that runs out in phase 0 or 5 would start a wave in daylight, where Update ends
    // it at once or soon after. It is counted anew instead, and active is cleared first because
    // StartCountdown returns while it is set.
    if (phase == 0 || phase == 5) {
        active = false;
        StartCountdown();
        return;
    }
    const Config* config = Config::Instance();
    state = LAUNCHED;
    victims = 0;
    kills = 0;
    dwarvesAtLaunch = LivingDwarves();
    countdown = config->nighttime;
    ShowBar(-1.0f, 1.0f, true);

    const int size = ComputeWaveSize();
    LogWave("A wave of strength " + std::to_string(size) + " began.");
    // Strength that one portal stands for: a nighttime of 70 gives (70 - 10) / 3 = 20, so a wave
    // of 50 gets 2.5 rounded up, 3 portals. Underground the share falls to 6 and the same wave
    // gets 9. A night too short to give a positive share yields a single portal.
    int per = static_cast<int>((config->nighttime - 10.0f) / 3.0f);
    if (LevelConfig::Instance()->underground) per /= 3;
    int count = per > 0 ? static_cast<int>(std::ceil(static_cast<float>(size) / static_cast<float>(per))) : 1;
    if (count < 1) count = 1;
    if (count >= 5) OnlineAchievements::Unlock(42, "ACH_ARMAGEDDON", false);

    portals.clear();
    for (int i = 0; i < count; ++i) {
        WavePortal portal;
        // The first portal has a timer of 0 and opens on the next frame; later ones are staggered
        // at random, the third (i = 2) between 10 and 20 seconds after the launch.
        portal.openTimer = (1.0f + RandomUnit()) * 5.0f * static_cast<float>(i);
        portal.cell = FindPortalCell();
        portals.push_back(portal);
    }
    Compose(size);
}

// Gives the monsters risefalltime seconds to walk back to their nearest portal; UpdateState
// finishes the wave when that time is over or none is left.
void MonstersWaves::Retreat() {
    state = RETREAT;
    countdown = Config::Instance()->risefalltime;
    for (const Ref<Creature>& monster : monsters) {
        if (!monster || monster->IsInactive()) continue;
        const vec2<int> cell = monster->GetCell();
        vec2<int> nearest(0, 0);
        int64_t best = 0;
        for (size_t i = 0; i < portals.size(); ++i) {
            // Squared distances are enough to compare, and 64 bits keep the squares from
            // overflowing.
            const int64_t dx = portals[i].cell.x - cell.x;
            const int64_t dy = portals[i].cell.y - cell.y;
            const int64_t d = dx * dx + dy * dy;
            // Strictly nearer only: the first portal wins ties.
            if (i == 0 || d < best) {
                nearest = portals[i].cell;
                best = d;
            }
        }
        // The cell (0, 0) stands for no portal found, so with an empty portal list the monsters
        // get no order to move.
        if (!nearest.IsZero()) monster->GoToCell(nearest, true);
    }
}

// Ends a wave from any state and arms the next countdown. The score has to come first, because
// StartCountdown zeroes monstersAdded.
void MonstersWaves::Finish() {
    sizeAdjust = 0;
    if (monstersAdded > 0 && dwarvesAtLaunch > 0) {
        // Wide: counters restored from a save may be any size.
        const int64_t lost = int64_t{victims} * 100 / dwarvesAtLaunch;
        const int64_t slain = int64_t{kills} * 100 / monstersAdded;
        // Percentages of dwarves lost and monsters slain set the size change for the next wave. Of
        // 10 dwarves, 4 lost are 40% and give -10; none lost with 19 of 20 monsters slain (95%)
        // gives 35; 2 lost with 60% slain gives 20. Losses of 26 to 39%, or too few kills, leave
        // it at 0, as does a wave without monsters or dwarves.
        if (lost >= 40)
            sizeAdjust = -10;
        else if (lost == 0 && slain > 90)
            sizeAdjust = 35;
        else if (lost <= 25 && slain > 50)
            sizeAdjust = 20;
    }
    active = false;
    StartCountdown();
    for (WavePortal& portal : portals) {
        // A negative handle means that the portal has no fog running, as with one that never
        // opened.
        if (portal.fogEffect >= 0)
            if (Effecter* effects = Effecter::PeekInstance()) effects->Stop(portal.fogEffect, 0, 0.0f);
        if (portal.object) portal.object->removed = 1;
    }
    portals.clear();
    spawnQueue.clear();
    // Dying may reach back here (a monster's death reports to the waves):
    // the list is emptied before.
    std::vector<Ref<Creature>> left;
    left.swap(monsters);
    for (const Ref<Creature>& monster : left)
        if (monster) monster->Expire();
    // Given for any wave that leaves a dwarf alive, whether it was won, withdrew or ended at
    // daybreak.
    if (LivingDwarves() > 0) OnlineAchievements::Unlock(3, "ACH_MONSTERS_WAVE", false);
}

// Makes a creature part of the wave: gives it a lifetime, the wave's speeds and a target, and
// lists it. Null and independent creatures are left untouched. A creature already listed is sent
// off again but neither listed nor counted twice, which keeps the slain percentage in Finish
// right.
void MonstersWaves::AddWaveMonster(Creature* creature, const vec2<int>& target) {
    if (!creature || creature->independent) return;
    // A lifeTime of -1 means that none was set; the creature then gets one day plus up to 60
    // seconds, so that a group does not expire all at once. A lifetime already set is kept.
    if (creature->lifeTime == -1.0f) creature->lifeTime = Config::Instance()->dayLength + 60.0f * RandomUnit();
    if (creature->GetKind() != Beholder::KIND) {
        creature->walkSpeed = avgWalkSpeed;
        creature->climbSpeed = avgClimbSpeed;
    }
    creature->speciesFlag = 1;
    creature->cellPair = target;
    const vec2<int> cell = creature->GetCell();
    // A creature whose cell it cannot walk on gets no order to move here; it still keeps its
    // target in cellPair and is listed.
    if (creature->IsWalkableCell(cell.x, cell.y, true, true)) {
        creature->GoToCell(target, true);
        AI::StartAppear(creature, 1.0f);
    }
    for (const Ref<Creature>& listed : monsters)
        if (listed.Get() == creature) return;
    monsters.push_back(Ref<Creature>(creature));
    CountUp(monstersAdded);
}

// Cells the monsters head for: the tracked cell, then for each enabled totem its flood-filled cell
// and the beds and tables of its house. Item cells are added only if new, but a totem's cell may
// repeat an earlier one and is then picked more often. Empty only without a World.
std::vector<vec2<int>> MonstersWaves::CollectTargets() const {
    std::vector<vec2<int>> targets;
    const World* world = CurrentWorld;
    if (!world) return targets;
    targets.push_back(world->trackedCell);
    for (CacheContainer<TotemEntity>* listed : CacheContainer<TotemEntity>::GetCacheList()) {
        if (!listed->IsCacheEnabled()) continue;
        auto* totem = static_cast<TotemEntity*>(listed);
        targets.push_back(GridFloodFill(*world, totem->GetCell()));
        const House* house = totem->house.Get();
        if (!house) continue;
        for (const auto* items : {&house->bedItems, &house->tableItems})
            for (const Ref<HouseItem>& item : *items) {
                if (!item) continue;
                if (std::find(targets.begin(), targets.end(), item->cell) == targets.end())
                    targets.push_back(item->cell);
            }
    }
    return targets;
}

// The order and widths here are what Load reads for the newest SaveVersion; a change needs a new
// version and a matching branch there. Portal objects and fog handles are not written, as Load
// finds or starts them again.
void MonstersWaves::Save(engFile& stream) const {
    WriteInt32(stream, victims);
    WriteInt32(stream, kills);
    WriteInt32(stream, dwarvesAtLaunch);
    WriteInt32(stream, monstersAdded);
    WriteUInt8(stream, active ? 1 : 0);
    WriteInt32(stream, state);
    WriteFloat(stream, countdown);
    WriteFloat(stream, countdownTotal);
    WriteInt32(stream, waveBase);
    WriteInt32(stream, sizeAdjust);
    WriteUInt8(stream, retargetLock);
    if (!stream.IsValid()) return;
    const MonstersManager* manager = MonstersManager::PeekInstance();
    WriteInt32(stream, static_cast<int32_t>(monsters.size()));
    for (const Ref<Creature>& monster : monsters) {
        // A monster is stored as its position in the registry's list, or -1 if it is not there;
        // Load skips the -1. The number holds only as long as that list is saved and restored in
        // the same order.
        int32_t index = -1;
        if (manager)
            for (size_t i = 0; i < manager->creatures.size(); ++i)
                if (manager->creatures[i].Get() == monster.Get()) {
                    index = static_cast<int32_t>(i);
                    break;
                }
        WriteInt32(stream, index);
    }
    WriteInt32(stream, static_cast<int32_t>(spawnQueue.size()));
    for (const WaveSpawn& entry : spawnQueue) {
        WriteString(stream, entry.kind);
        WriteInt32(stream, entry.spawnCell.x);
        WriteInt32(stream, entry.spawnCell.y);
        WriteFloat(stream, entry.delay);
        WriteInt32(stream, entry.count);
    }
    WriteInt32(stream, avgWalkSpeed);
    WriteInt32(stream, avgClimbSpeed);
    WriteInt32(stream, static_cast<int32_t>(portals.size()));
    for (const WavePortal& portal : portals) {
        WriteInt32(stream, portal.cell.x);
        WriteInt32(stream, portal.cell.y);
        WriteFloat(stream, portal.openTimer);
        WriteUInt8(stream, portal.opened ? 1 : 0);
    }
    WriteInt32(stream, CreatureSpawners::MARKER);
}

bool MonstersWaves::Load(engFile& stream) {
    // Read aside first: a refused block leaves the running waves as they are.
    int32_t readVictims = 0, readKills = 0, readDwarves = 0, readAdded = 0;
    if (!ReadInt32(stream, &readVictims) || !ReadInt32(stream, &readKills) || !ReadInt32(stream, &readDwarves) ||
        !ReadInt32(stream, &readAdded))
        return RefuseWaves("short wave counters");
    // Blocks before version 175 carry two more integers here and two after the countdown. They
    // have to be read, though not used, or all later fields would be taken from the wrong place.
    if (SaveVersion < 175) {
        int32_t obsolete = 0;
        if (!ReadInt32(stream, &obsolete) || !ReadInt32(stream, &obsolete)) return RefuseWaves("short wave counters");
    }
    uint8_t readActive = 0;
    int32_t readState = 0;
    float readCountdown = 0.0f, readTotal = 0.0f;
    if (!ReadUInt8(stream, &readActive) || !ReadInt32(stream, &readState) || !ReadFloat(stream, &readCountdown) ||
        !ReadFloat(stream, &readTotal))
        return RefuseWaves("short wave state");
    // The check relies on COUNTDOWN and LAUNCHED being the lowest and highest state, 0 and 3.
    if (readState < COUNTDOWN || readState > LAUNCHED)
        return RefuseWaves("wave state " + std::to_string(readState) + " is none of 0 to 3");
    // A countdown that is not a number or is infinite would never compare as 0 or below, so its
    // state could not run out.
    if (!std::isfinite(readCountdown) || !std::isfinite(readTotal)) return RefuseWaves("wave countdown is no number");
    if (SaveVersion < 175) {
        int32_t obsolete = 0;
        if (!ReadInt32(stream, &obsolete) || !ReadInt32(stream, &obsolete)) return RefuseWaves("short portal cell");
    }
    int32_t readBase = 0, readAdjust = 0;
    uint8_t readLock = 0;
    if (!ReadInt32(stream, &readBase) || !ReadInt32(stream, &readAdjust) || !ReadUInt8(stream, &readLock))
        return RefuseWaves("short wave size");

    std::vector<Ref<Creature>> readMonsters;
    int32_t count = 0;
    // The 4 is the size of one stored index, against which the count is checked before anything is
    // read.
    if (!ReadRecordCount(stream, &count, 4)) return RefuseWaves("wave monster count does not fit the file");
    const MonstersManager* manager = MonstersManager::PeekInstance();
    for (int32_t i = 0; i < count; ++i) {
        int32_t index = -1;
        if (!ReadInt32(stream, &index)) return RefuseWaves("short wave monster list");
        // Indices outside the creature list name no creature: skipped.
        if (manager && index >= 0 && static_cast<size_t>(index) < manager->creatures.size() &&
            manager->creatures[static_cast<size_t>(index)])
            readMonsters.push_back(manager->creatures[static_cast<size_t>(index)]);
    }

    std::vector<WaveSpawn> readQueue;
    if (SaveVersion >= 149) {
        // Name (length field and its zero), cell, delay and, later, the count.
        const int entryBytes = 5 + 8 + 4 + (SaveVersion >= 199 ? 4 : 0);
        if (!ReadRecordCount(stream, &count, entryBytes)) return RefuseWaves("wave queue count does not fit the file");
        for (int32_t i = 0; i < count; ++i) {
            WaveSpawn entry;
            if (!ReadString(stream, entry.kind) || !ReadInt32(stream, &entry.spawnCell.x) ||
                !ReadInt32(stream, &entry.spawnCell.y) || !ReadFloat(stream, &entry.delay))
                return RefuseWaves("short wave queue entry");
            if (SaveVersion >= 199 && !ReadInt32(stream, &entry.count)) return RefuseWaves("short wave queue entry");
            // Each one is made in a single frame.
            if (entry.count > kMaxSpawnCount)
                return RefuseWaves("wave queue entry of " + std::to_string(entry.count) + " monsters");
            readQueue.push_back(entry);
        }
    }

    int32_t readWalk = 0, readClimb = 0;
    if (SaveVersion >= 166 && (!ReadInt32(stream, &readWalk) || !ReadInt32(stream, &readClimb)))
        return RefuseWaves("short wave speeds");

    std::vector<WavePortal> readPortals;
    if (SaveVersion >= 175) {
        // A portal takes 13 bytes: 8 for the cell, 4 for the timer and 1 for the flag. Version 175
        // alone has two more integers behind the cell, which makes 21.
        const int portalBytes = 8 + (SaveVersion == 175 ? 8 : 0) + 4 + 1;
        if (!ReadRecordCount(stream, &count, portalBytes))
            return RefuseWaves("wave portal count does not fit the file");
        for (int32_t i = 0; i < count; ++i) {
            WavePortal portal;
            uint8_t opened = 0;
            if (!ReadInt32(stream, &portal.cell.x) || !ReadInt32(stream, &portal.cell.y))
                return RefuseWaves("short wave portal");
            if (SaveVersion == 175) {
                int32_t obsolete = 0;
                if (!ReadInt32(stream, &obsolete) || !ReadInt32(stream, &obsolete))
                    return RefuseWaves("short wave portal");
            }
            if (!ReadFloat(stream, &portal.openTimer) || !ReadUInt8(stream, &opened))
                return RefuseWaves("short wave portal");
            portal.opened = opened != 0;
            readPortals.push_back(portal);
        }
    }
    int32_t marker = 0;
    // A block cut off before its end mark is refused like any other short read; from here on
    // nothing can fail, so the members are replaced together.
    if (!ReadInt32(stream, &marker)) return RefuseWaves("short end mark");

    victims = readVictims;
    kills = readKills;
    dwarvesAtLaunch = readDwarves;
    monstersAdded = readAdded;
    active = readActive != 0;
    state = readState;
    countdown = readCountdown;
    countdownTotal = readTotal;
    waveBase = readBase;
    sizeAdjust = readAdjust;
    retargetLock = readLock;
    monsters.swap(readMonsters);
    spawnQueue.swap(readQueue);
    // Saves older than 166 hold no speeds; the current ones stay instead of being set to 0.
    if (SaveVersion >= 166) {
        avgWalkSpeed = readWalk;
        avgClimbSpeed = readClimb;
    }
    portals.swap(readPortals);
    // Makes the next countdown step redraw the bar, even if the second shown before loading
    // happens to be the same.
    lastShownSecond = -1;

    // The portals' objects came back with the World; their fog did not.
    std::vector<ItemEntity*> standing;
    if (CurrentWorld) CurrentWorld->CollectEntitiesWithProperty(standing, PROPERTY_HELL_PORTAL);
    for (WavePortal& portal : portals) {
        if (!portal.opened) continue;
        // The restored countdown sets the length of the new fog. The portal's object is matched by
        // its cell, so that Finish can remove it; if none stands there the portal simply has no
        // object.
        portal.fogEffect = StartFog(portal.cell, countdown);
        for (ItemEntity* object : standing)
            if (object && object->GetCell() == portal.cell) {
                portal.object = object;
                break;
            }
    }
    if (state == LAUNCHED || state == ATTACK) ShowBar(-1.0f, 1.0f, true);
    return true;
}
