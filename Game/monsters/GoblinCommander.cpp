/*
 * Runs the goblin raid as a state machine around one band, one camp and one countdown, and saves
 * and loads it. Goblin::UpdateSpawner ticks GoblinCommander::Update, which drops dead goblins and
 * then goes from Waiting to Attack, to Hold while the dwarves match the band in number, and from
 * there back to Attack or to Waiting. A missing camp is placed and a missing band spawned on
 * separate tries 5 s apart, so the first attack follows a few tries after the countdown ends. The
 * raid's parameters are statics of Goblin, filled by LoadSpawnerParams, which also resets the
 * raid.
 */
#include "monsters/GoblinCommander.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "creatures/PathContainer.h"
#include "data/ParamReaders.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "data/ValueRange.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharLevels.h"
#include "dwarves/Worker.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engLog.h"
#include "framework/core/engXml.h"
#include "monsters/CampSites.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/Goblin.h"
#include "monsters/MonstersManager.h"
#include "objects/ItemEntity.h"
#include "session/GameSaveHeader.h"
#include "session/Messager.h"
#include "world/LevelPrism.h"
#include "world/World.h"

namespace {

// Closes both the raid block and the spawner block around it; loading has to read it each time to
// stay in step with the stream.
constexpr int32_t kMarker = 0x7FFFFFFF;
// From this version the stash names its resources by name hash.
constexpr int kStashByHashVersion = 146;

void LogRaid(const std::string& text) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "Goblin raid: " + text));
}

// Either sign of death is enough, the Dead state or the dead flag, and an empty reference counts
// as gone too.
bool IsGone(const Goblin* goblin) { return !goblin || goblin->state == AIAction::Dead || goblin->dead; }

// Without CharLevels the clan counts as level 1, so a spawnLevel of 0 or 1 still lets the raid
// run.
int ClanLevel() {
    const CharLevels* levels = CharLevels::PeekInstance();
    return levels ? levels->level : 1;
}

ItemEntity* CreateCamp(World& world, const vec2<int>& at) {
    const Item* type = world.FindItemWithProperty(PROPERTY_GOBLINS_CAMP);
    return type ? world.CreateEntity(type, at) : nullptr;
}

}  // namespace

GoblinCommander::GoblinCommander() = default;

GoblinCommander::~GoblinCommander() {
    goblins.clear();
    stash.clear();
}

// Leaves newDay and recheckTimer alone; callers set what they need of them. With the timer at 0 in
// Waiting, the next Update that passes the level check tries for a band at once.
void GoblinCommander::Reset() {
    goblins.clear();
    stash.clear();
    campCell = vec2<int>(0, 0);
    raidState = Waiting;
    raidTimer = 0.0f;
}

// Does not look for duplicates, so the list must be empty beforehand: Update calls it only then,
// and Load clears the list first. Dead goblins taken in here are removed by the next Update.
void GoblinCommander::CollectGoblins() {
    const MonstersManager* monsters = MonstersManager::PeekInstance();
    if (!monsters) return;
    for (const Ref<Creature>& creature : monsters->creatures)
        if (auto* goblin = dynamic_cast<Goblin*>(creature.Get())) goblins.push_back(Ref<Goblin>(goblin));
}

// Goblins are used without a null check here, in HomeAll and in CountDefenders; Update calls all
// three after its loop has removed the empty references.
void GoblinCommander::RaidAll() {
    for (const Ref<Goblin>& goblin : goblins) goblin->GoRaid();
}

void GoblinCommander::HomeAll() {
    for (const Ref<Goblin>& goblin : goblins) goblin->GoHome(true);
}

// Counts each dwarf at most once, however many goblins are near it, so the result can be compared
// with the size of the band.
int GoblinCommander::CountDefenders() const {
    const AIManager* board = AIManager::PeekInstance();
    if (!board) return 0;
    int defenders = 0;
    for (const Ref<Worker>& dwarf : board->workers) {
        if (!dwarf || dwarf->IsInactive()) continue;
        const vec2<int> at = dwarf->GetCell();
        for (const Ref<Goblin>& goblin : goblins) {
            const int s = goblin->state;
            if (s == AIAction::Jump || s == AIAction::JumpAcross || s == AIAction::JumpUpAcross || goblin->IsInactive())
                continue;
            // A dwarf deeper than the goblins' goal stands out of their way.
            const vec2<int> goal = goblin->path ? goblin->path->goal : vec2<int>(0, 0);
            // Rows grow downwards: with a goal in row 10 a dwarf in row 11 still passes, one in
            // row 12 does not. The break gives up on this dwarf altogether, without asking the
            // goblins after this one.
            if (at.y > goal.y + 1) break;
            if (goblin->CellDistanceSq(at) <= goblin->radius * goblin->radius) {
                ++defenders;
                break;
            }
        }
    }
    return defenders;
}

void GoblinCommander::Update(float dt) {
    recheckTimer -= dt;
    // Below the required level the raid stands still: neither the countdown nor the watch for
    // morning goes on.
    if (ClanLevel() < Goblin::spawnLevel) return;
    World* world = CurrentWorld;
    // Update never clears the flag again, so one morning is enough for all later calls of
    // PlaceCamp.
    if (world && world->dayPhase == 0 && world->phaseTimer < 1.0f) newDay = true;
    // Covers a band that is empty without having died in the loop below, such as a loaded attack
    // with no goblins; the countdown keeps its value.
    if (goblins.empty() && raidState != Waiting) raidState = Waiting;

    for (size_t i = 0; i < goblins.size();) {
        Goblin* goblin = goblins[i].Get();
        if (IsGone(goblin)) {
            // The next goblin slides into slot i, so the index must not advance after an erase.
            goblins.erase(goblins.begin() + static_cast<std::ptrdiff_t>(i));
            if (goblins.empty()) {
                raidState = Waiting;
                // Losing the last goblin buys the colony time: with days of 600 s and
                // killedRaidTime 2 the next try comes after 1200 s. With 0 it comes in this same
                // frame.
                raidTimer = DayLength() * static_cast<float>(Goblin::killedRaidTime);
            }
            continue;
        }
        // An idle goblin gets the order that fits the raid now, so one that has finished its job
        // during an attack is sent out again, and one idle in a hold goes home.
        if (goblin->state == AIAction::None && goblin->job == AIAction::None) {
            if (raidState == Attack)
                goblin->GoRaid();
            else
                goblin->GoHome(true);
        }
        ++i;
    }

    if (raidState == Waiting) {
        std::string line = "To attack goblins remains: %1 sec";
        Messager::Instance()->AddMessage(COUNTDOWN_MESSAGE_ID, FormatArgInt(line, WholeSecondsOf(raidTimer)), 1);
    }

    // The meaning of the countdown depends on the state: in Waiting it is the time to the next
    // try, in Hold the time until the raid is called off. In Attack it runs on below zero without
    // effect.
    raidTimer -= dt;
    if (raidTimer <= 0.0f) {
        if (raidState == Waiting) {
            // Set before the branches, so that a try which yields no camp or no band is repeated
            // after 5 s rather than every frame.
            raidTimer = RETRY_TIME;
            if (!goblins.empty()) {
                raidState = Attack;
                recheckTimer = 0.0f;
                RaidAll();
            } else {
                CollectGoblins();
                if (goblins.empty()) {
                    ItemEntity* camp = world ? world->FindEntityWithProperty(PROPERTY_GOBLINS_CAMP) : nullptr;
                    if (camp) {
                        const AIManager* board = AIManager::PeekInstance();
                        const int living = board ? board->CountLivingWorkers() : 0;
                        // spawnCount is a percentage of the living dwarves, rounded down: 12
                        // dwarves at 25 give 300 / 100 = 3 goblins, but 3 dwarves give 75 / 100 =
                        // 0, and the try is repeated. The product is taken in 64 bits so that it
                        // cannot overflow.
                        const int n = static_cast<int>(static_cast<int64_t>(living) * Goblin::spawnCount / 100);
                        const vec2<int> at = camp->GetCell();
                        MonstersManager* monsters = MonstersManager::Instance();
                        for (int k = 0; k < n; ++k)
                            if (auto* goblin = dynamic_cast<Goblin*>(
                                    monsters->CreateCreature(HashStringBase<32>("goblin"), &at, 1)))
                                goblins.push_back(Ref<Goblin>(goblin));
                        raidTimer = RETRY_TIME;
                    } else {
                        PlaceCamp();
                    }
                }
            }
        } else if (raidState == Hold) {
            // The hold has run out without the defenders giving way. The wait is a random number
            // of days, so a draw of 3 with days of 600 s gives 1800 s.
            raidTimer = DayLength() * static_cast<float>(RandomRange(Goblin::raidTimeMin, Goblin::raidTimeMax));
            raidState = Waiting;
            HomeAll();
        }
    }

    if (raidState == Attack || raidState == Hold) {
        if (goblins.empty()) {
            raidState = Waiting;
        } else if (recheckTimer <= 0.0f) {
            const int defenders = CountDefenders();
            const int band = static_cast<int>(goblins.size());
            // An attack sets recheckTimer to 0, so this is checked every frame. A band of 4 stops
            // at 4 defenders and goes on at 3; as goblins die the threshold sinks with them.
            if (raidState == Attack && defenders >= band) {
                raidTimer = goblins.front()->waitTime;
                raidState = Hold;
                // Keeps a hold from turning back into an attack for 5 s, so the orders do not flip
                // each frame while the count wavers around the band's size.
                recheckTimer = RETRY_TIME;
            } else if (raidState == Hold && defenders < band) {
                recheckTimer = 0.0f;
                raidState = Attack;
                RaidAll();
            }
        }
    }
}

// Tries a flat run of cells first and falls back to FindCampSite. If neither gives a camp, nothing
// changes and Update tries again after RETRY_TIME.
void GoblinCommander::PlaceCamp() {
    if (!newDay) return;
    World* world = CurrentWorld;
    if (!world) return;
    const vec2<int> start = world->trackedCell;
    if (const AIManager* board = AIManager::PeekInstance())
        for (const Ref<Worker>& dwarf : board->workers) {
            if (!dwarf || dwarf->IsInactive()) continue;
            const vec2<int> at = dwarf->GetCell();
            // Only dwarves level with the start cell or above it count: with the start at (40, 20)
            // a dwarf at (44, 18) prevents the camp, while one at (46, 18) or (42, 21) does not.
            if (at.y <= start.y && std::abs(at.x - start.x) <= START_GUARD_COLUMNS) {
                raidTimer = RETRY_TIME;
                return;
            }
        }

    ItemEntity* camp = nullptr;
    const std::vector<CampRun> runs = FindFlatCampRuns(Goblin::campDistance);
    if (!runs.empty()) {
        const CampRun& run = runs[static_cast<size_t>(RandomRange(0, static_cast<int>(runs.size()) - 1))];
        if (!run.empty()) {
            const vec2<int> middle = run[run.size() / 2];
            camp = CreateCamp(*world, middle);
            if (camp) campCell = middle;
        }
    }
    if (!camp) {
        Messager::Instance()->AddMessage(-1, "No place for goblin`s camp found. Process terraformer.", 8);
        // A random side, 1 or -1. With start column 100 and campDistance 30 the search goes from
        // 70 to 0, or from 130 to the far bound of the horizon row.
        const int side = 2 * RandomRange(0, 1) - 1;
        const int from = start.x - side * Goblin::campDistance;
        int to = 0;
        if (side < 0) {
            const LevelPrism* prism = LevelPrism::PeekInstance();
            to = prism ? prism->RowBounds(world->horizonRow).y : 0;
        }
        const std::vector<vec2<int>> sites = FindCampSite(from, to);
        if (!sites.empty()) {
            camp = CreateCamp(*world, sites.front());
            if (camp) campCell = sites.front();
        }
    }
    // The shaman comes only with a new camp and starts on its cell; campCell is set wherever camp
    // is not null.
    if (camp) MonstersManager::Instance()->CreateCreature(HashStringBase<32>("goblin_shaman"), &campCell, 1);
}

// --- the raid block ---

void GoblinCommander::Save(engFile& stream) {
    WriteFloat(stream, raidTimer);
    WriteInt32(stream, raidState);
    WriteInt32(stream, campCell.x);
    WriteInt32(stream, campCell.y);
    WriteInt32(stream, static_cast<int32_t>(stash.size()));
    for (int32_t index : stash) {
        const ResourceType* type = GetResourceById(index);
        // An index without a type is written as 0 rather than skipped, because the count written
        // before must match the entries.
        WriteUInt32(stream, type ? type->name.hash : 0u);
    }
    WriteFloat(stream, recheckTimer);
    WriteInt32(stream, kMarker);
}

// Reads into locals and takes them over only after every check, so a failed load keeps the old
// timers, state, camp and band; the stash alone is emptied at once.
bool GoblinCommander::Load(engFile& stream) {
    stash.clear();
    float timer = 0.0f;
    int32_t state = 0;
    vec2<int> camp;
    if (!ReadFloat(stream, &timer) || !ReadInt32(stream, &state) || !ReadInt32(stream, &camp.x) ||
        !ReadInt32(stream, &camp.y)) {
        LogRaid("short raid block");
        return false;
    }
    int32_t count = 0;
    // The count is checked against the bytes left before the stash grows.
    if (!ReadRecordCount(stream, &count, 4)) {
        LogRaid("stash count does not fit the block");
        return false;
    }
    std::vector<int32_t> loaded;
    loaded.reserve(static_cast<size_t>(count));
    for (int32_t k = 0; k < count; ++k) {
        uint32_t value = 0;
        if (!ReadUInt32(stream, &value)) {
            LogRaid("short stash");
            return false;
        }
        // Older saves hold the resource index itself, which is taken as it is.
        if (SaveVersion < kStashByHashVersion) {
            loaded.push_back(static_cast<int32_t>(value));
            continue;
        }
        // A resource this game does not know is left out rather than
        // standing in for another one.
        if (const ResourceType* type = FindResourceByHash(value))
            loaded.push_back(type->index);
        else
            LogRaid("stash entry " + std::to_string(value) + " names no resource; dropped");
    }
    float recheck = 0.0f;
    int32_t marker = 0;
    if (!ReadFloat(stream, &recheck) || !ReadInt32(stream, &marker)) {
        LogRaid("short raid block");
        return false;
    }
    // A NaN or an endless timer would never compare as run out, and the raid would stall for good.
    if (!std::isfinite(timer) || !std::isfinite(recheck)) {
        LogRaid("a timer is not a number");
        return false;
    }
    // Relies on Hold being the lowest and Returning the highest value of RaidState.
    if (state < Hold || state > Returning) {
        LogRaid("raid state " + std::to_string(state) + " is none of the raid's states");
        return false;
    }
    // The camp stands on the level; its distances are squared as ints.
    const World* world = CurrentWorld;
    // (0, 0) is the value Reset gives when there is no camp, so it passes without the grid check.
    const bool anywhere = camp == vec2<int>(0, 0);
    // Without a world the limit is 32767 per axis: both squares together reach at most
    // 2,147,352,578, which still fits an int.
    if (!anywhere &&
        (world ? !world->IsInGrid(camp.x, camp.y) : std::abs(camp.x) > 32767 || std::abs(camp.y) > 32767)) {
        LogRaid("camp cell " + std::to_string(camp.x) + ", " + std::to_string(camp.y) + " lies off the level");
        return false;
    }
    raidTimer = timer;
    raidState = state;
    campCell = camp;
    stash = std::move(loaded);
    recheckTimer = recheck;
    goblins.clear();
    CollectGoblins();
    return true;
}

// --- the goblin spawner ---

void Goblin::ResetSpawner() {
    spawnLevel = spawnCount = campDistance = successRaidTime = killedRaidTime = raidTimeMin = raidTimeMax = 0;
    spawnerSwitch = 0;
    campLostCountdown = 0.0f;
    if (GoblinCommander* raid = GoblinCommander::PeekInstance()) {
        raid->Reset();
        raid->newDay = false;
        raid->recheckTimer = 0.0f;
    }
}

// An invalid element leaves the old parameters and the running raid untouched. recheckTimer needs
// no reset here, as each attack begins by setting it to 0.
void Goblin::LoadSpawnerParams(const engXmlNode& element) {
    if (!element.IsValid()) return;
    spawnLevel = ReadChildValueInt(element, "params/level", 0);
    spawnCount = static_cast<int32_t>(ReadParamPercent(element, "params/spawn_count"));
    campDistance = ReadChildValueInt(element, "params/distance", 0);
    successRaidTime = ReadChildValueInt(element, "params/success_raid_time", 0);
    killedRaidTime = ReadChildValueInt(element, "params/killed_raid_time", 0);
    const IntRange raidTime = RoundRange(ReadParamRange(element, "params/raid_time", FloatRange{}));
    raidTimeMin = raidTime.low;
    raidTimeMax = raidTime.high;
    spawnerSwitch = 0;
    campLostCountdown = 0.0f;
    GoblinCommander* raid = GoblinCommander::Instance();
    raid->Reset();
    // Every map waits for its own first morning before its first camp.
    raid->newDay = false;
}

// While goblins are disabled, the raid's timers stand still as well.
void Goblin::UpdateSpawner(float dt) {
    MonstersManager* monsters = MonstersManager::PeekInstance();
    if (monsters && monsters->IsCreatureEnabled(HashStringBase<32>("goblin"))) GoblinCommander::Instance()->Update(dt);
}

// The order of the writes is the format; LoadSpawner has to read the same fields in the same
// order, with the raid block between the countdown and the last marker.
void Goblin::SaveSpawner(engFile& stream) {
    WriteUInt8(stream, spawnerSwitch);
    WriteFloat(stream, campLostCountdown);
    GoblinCommander::Instance()->Save(stream);
    WriteInt32(stream, kMarker);
}

bool Goblin::LoadSpawner(engFile& stream) {
    uint8_t reserved = 0;
    float countdown = 0.0f;
    if (!ReadUInt8(stream, &reserved) || !ReadFloat(stream, &countdown)) {
        LogRaid("short spawner block");
        return false;
    }
    if (!std::isfinite(countdown)) {
        LogRaid("the camp's countdown is not a number");
        return false;
    }
    GoblinCommander* raid = GoblinCommander::Instance();
    // If the raid block is refused, the spawner's own statics keep their values, since they are
    // assigned only at the end.
    if (!raid->Load(stream)) return false;
    int32_t marker = 0;
    if (!ReadInt32(stream, &marker)) {
        LogRaid("short spawner block");
        return false;
    }
    spawnerSwitch = reserved;
    campLostCountdown = countdown;
    // A loaded game has seen its morning.
    raid->newDay = true;
    return true;
}
