/*
 * Keeps the frostlings' camp, group and mood for the whole level in static state. Update drives
 * it: without a camp it searches for a place at intervals, with one it refills the group one
 * creature at a time, and it also sends hunters out at dawn and lets hostility run out. A campCell
 * of (0, 0) stands for no camp, so placing, breaking and loading a camp all work through that
 * field. The camp entity and the frostlings report back through MakeHostile, OnCampDestroyed and
 * AddToHoard.
 */
#include "fauna/FrostlingSpawner.h"

#include <algorithm>
#include <string>

#include "data/Config.h"
#include "data/ParamReaders.h"
#include "data/PropertyKeywords.h"
#include "data/ValueRange.h"
#include "dwarves/AIManager.h"
#include "fauna/Frostling.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engLog.h"
#include "monsters/CampSites.h"
#include "monsters/MonstersManager.h"
#include "monsters/StolenStock.h"
#include "objects/ItemEntity.h"
#include "session/GameSaveHeader.h"
#include "session/Messager.h"
#include "world/LevelPrism.h"
#include "world/World.h"

namespace {

const HashStringBase<32> kFrostling("frostling");
const HashStringBase<32> kKnight("frostling_knight");

// Dead frostlings that are still registered are left out, so they neither fill a place in the
// group nor get sent hunting.
std::vector<Frostling*> LiveFrostlings() {
    std::vector<Frostling*> out;
    const MonstersManager* registry = MonstersManager::PeekInstance();
    if (!registry) return out;
    std::vector<Ref<Creature>> found;
    registry->CollectByKind(Frostling::KIND, found);
    for (const Ref<Creature>& creature : found)
        if (auto* frostling = dynamic_cast<Frostling*>(creature.Get()))
            if (!frostling->IsDead()) out.push_back(frostling);
    return out;
}

int32_t LivingDwarves() {
    const AIManager* roster = AIManager::PeekInstance();
    return roster ? roster->CountLivingWorkers() : 0;
}

void Create(const HashStringBase<32>& type, const vec2<int>& at) {
    if (MonstersManager* registry = MonstersManager::PeekInstance()) registry->CreateCreature(type, &at, 0);
}

}  // namespace

void FrostlingSpawner::Reset() {
    spawnCount = 0;
    distance = 20;
    respawnDaysLow = 2;
    respawnDaysHigh = 3;
    hostilityTime = spawnTime = 300.0f;
    campSearchCountdown = respawnCountdown = hostilityCountdown = 0.0f;
    campCell = vec2<int>();
    hostile = dwarfKilled = dawnHuntSent = false;
    reserved = 0;
    hoard.clear();
}

// Besides reading the settings this forgets the camp cell and the search countdown, so a saved
// state has to be loaded after it, or the restored camp would be lost.
void FrostlingSpawner::LoadParams(const engXmlNode& node) {
    if (!node.IsValid()) return;
    spawnCount = static_cast<int32_t>(ReadParamPercent(node, "params/spawn_count"));
    distance = ReadChildValueInt(node, "params/distance", 20);
    const IntRange days = RoundRange(ReadParamRange(node, "params/respawn_time", FloatRange{2.0f, 3.0f}));
    respawnDaysLow = days.low;
    respawnDaysHigh = days.high;
    hostilityTime = ReadParamFloat(node, "params/hostility_time", 300.0f);
    spawnTime = static_cast<float>(ReadChildValueInt(node, "params/spawn_time", 300));
    reserved = 0;
    campSearchCountdown = 0.0f;
    campCell = vec2<int>();
}

// spawnCount is a percentage of the living dwarves, rounded down and raised to MIN_GROUP if
// smaller: 7 dwarves at 50 give 350 / 100 = 3. The product is taken in 64 bits so that it can't
// overflow.
int32_t FrostlingSpawner::GroupLimit(int32_t livingDwarves) {
    return std::max<int32_t>(MIN_GROUP, static_cast<int32_t>(static_cast<int64_t>(livingDwarves) * spawnCount / 100));
}

void FrostlingSpawner::Update(float dt) {
    const MonstersManager* registry = MonstersManager::PeekInstance();
    if (!registry || !registry->IsCreatureEnabled(kFrostling)) return;
    campSearchCountdown -= dt;
    if (!HasCamp()) {
        if (campSearchCountdown <= 0.0f) {
            FindCampPlace();
            // Set whether or not a place was found, so a failed search is repeated after spawnTime
            // and not on the next update.
            campSearchCountdown = spawnTime;
        }
    } else {
        respawnCountdown -= dt;
        if (respawnCountdown <= 0.0f) {
            // The countdown restarts even when the group is full, so a loss is made good at the
            // next check, by one creature per spawnTime.
            respawnCountdown = spawnTime;
            const std::vector<Frostling*> living = LiveFrostlings();
            if (static_cast<int32_t>(living.size()) < GroupLimit(LivingDwarves())) {
                // The knight comes when no living frostling has hunting off, which includes an
                // empty group, as any_of is false for an empty list.
                const bool anyStayHome =
                    std::any_of(living.begin(), living.end(), [](const Frostling* f) { return !f->hunting; });
                Create(anyStayHome ? kFrostling : kKnight, campCell);
            }
        }
    }
    if (const World* world = CurrentWorld) {
        // The flag limits the hunt to one sending per phase 0 and is cleared in any other phase.
        // If the first update of the phase comes a second or more into it, nobody is sent.
        if (world->dayPhase != 0) {
            dawnHuntSent = false;
        } else if (!dawnHuntSent && world->phaseTimer < 1.0f) {
            dawnHuntSent = true;
            int sent = 0;
            for (Frostling* frostling : LiveFrostlings()) {
                if (sent >= 2) break;
                if (!frostling->hunting) continue;
                frostling->StartHunt();
                ++sent;
            }
        }
    }
    if (hostile) {
        hostilityCountdown -= dt;
        if (hostilityCountdown <= 0.0f) hostile = false;
    }
}

void FrostlingSpawner::FindCampPlace() {
    World* world = CurrentWorld;
    if (!world) return;
    const std::vector<CampRun> runs = FindFlatCampRuns(distance);
    const bool anyWhole = std::any_of(runs.begin(), runs.end(), [](const CampRun& r) { return r.size() == 3; });
    if (anyWhole) {
        // Draws again until a run of three cells turns up; anyWhole guarantees that one exists,
        // otherwise this would not end. The camp goes on the middle cell.
        const CampRun* run = nullptr;
        while (!run || run->size() != 3) run = &runs[static_cast<size_t>(RandomBelow(static_cast<int>(runs.size())))];
        if (world->CreateEntity(world->FindItemWithProperty(PROPERTY_FROSTLING_CAMP), (*run)[1])) campCell = (*run)[1];
    } else {
        if (Messager* log = Messager::PeekInstance())
            log->AddMessage(-1, "No place for goblin`s camp found. Process terraformer.", 0);
        // The sign picks the side of the tracked cell. With that cell at column 100 and a distance
        // of 20, side 1 asks for column 80 with edge 0, and side -1 for column 120 with the
        // right-hand bound.
        const int side = RandomSign();
        int32_t edge = 0;
        if (side < 0) {
            const LevelPrism* prism = LevelPrism::PeekInstance();
            edge = prism ? prism->RowBounds(world->horizonRow).y : world->width - 1;
        }
        const std::vector<vec2<int>> site = FindCampSite(world->trackedCell.x - side * distance, edge);
        if (!site.empty()) {
            if (ItemEntity* camp = world->CreateEntity(world->FindItemWithProperty(PROPERTY_FROSTLING_CAMP), site[0])) {
                camp->MoveToCell(site[0].x, site[0].y);
                campCell = site[0];
            }
        }
    }
    // Without a camp there is no home for a group: one made at the world's
    // corner would be joined by another at every later search.
    if (campCell == vec2<int>()) return;
    // The knight is added on top of the limit, so a new group starts one above the size that
    // Update refills to.
    const int32_t group = GroupLimit(LivingDwarves());
    for (int32_t i = 0; i < group; ++i) Create(kFrostling, campCell);
    Create(kKnight, campCell);
}

// Each call restarts the full hostility time. A call from a frostling also clears dwarfKilled; the
// camp passes false and leaves that mark alone.
void FrostlingSpawner::MakeHostile(bool fromFrostling) {
    hostile = true;
    hostilityCountdown = hostilityTime;
    if (fromFrostling) dwarfKilled = false;
}

void FrostlingSpawner::OnCampDestroyed() {
    campCell = vec2<int>();
    const Config* config = Config::PeekInstance();
    // One full day counts the rise/fall time twice: 300 + 200 + 2 * 50 gives 600, so a draw of 2
    // days waits 1200. Without a config the wait is 0 and the next update may search at once.
    const float day = config ? config->daytime + config->nighttime + 2.0f * config->risefalltime : 0.0f;
    const int days = RandomRange(std::min(respawnDaysLow, respawnDaysHigh), std::max(respawnDaysLow, respawnDaysHigh));
    campSearchCountdown = day * static_cast<float>(days);
}

void FrostlingSpawner::AddToHoard(const std::vector<int32_t>& indices) {
    hoard.insert(hoard.end(), indices.begin(), indices.end());
}

// Load reads these fields in the same order, so a change here needs its counterpart there. The
// respawn countdown and the dawn flag are not written.
void FrostlingSpawner::Save(engFile& stream) {
    WriteUInt8(stream, reserved);
    WriteFloat(stream, campSearchCountdown);
    WriteInt32(stream, campCell.x);
    WriteInt32(stream, campCell.y);
    WriteUInt8(stream, hostile ? 1 : 0);
    WriteFloat(stream, hostilityCountdown);
    WriteUInt8(stream, dwarfKilled ? 1 : 0);
    WriteInt32(stream, static_cast<int32_t>(hoard.size()));
    for (const int32_t index : hoard) WriteInt32(stream, index);
}

bool FrostlingSpawner::Load(engFile& stream) {
    // Everything is read into locals first, so a failed load leaves the spawner as it was.
    // hostileLeft and killed start from the current values, which stand when the save is too old
    // to hold them.
    uint8_t byte = 0, flag = 0, killed = dwarfKilled ? 1 : 0;
    float countdown = 0.0f, hostileLeft = hostilityCountdown;
    vec2<int> cell;
    if (!ReadUInt8(stream, &byte) || !ReadFloat(stream, &countdown) || !ReadInt32(stream, &cell.x) ||
        !ReadInt32(stream, &cell.y) || !ReadUInt8(stream, &flag))
        return false;
    // (0, 0) is no camp; any other cell must lie on the level (the short
    // block of earlier builds reads its end mark here).
    const World* world = CurrentWorld;
    // Without a world only negative coordinates can be refused, as there are no bounds to compare
    // with.
    if (!cell.IsZero() && (cell.x < 0 || cell.y < 0 || (world && (cell.x >= world->width || cell.y >= world->height)))) {
        engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "FrostlingSpawner::Load() camp cell " +
                                                                           std::to_string(cell.x) + "," +
                                                                           std::to_string(cell.y) + " off the level"));
        return false;
    }
    if (SaveVersion >= COUNTDOWN_FROM_VERSION && !ReadFloat(stream, &hostileLeft)) return false;
    if (SaveVersion >= KILLED_FROM_VERSION && !ReadUInt8(stream, &killed)) return false;
    std::vector<int32_t> entries;
    std::string why;
    if (!ReadIndexList(stream, entries, why)) {
        engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "FrostlingSpawner::Load() hoard " + why));
        return false;
    }
    // From here on nothing can fail, so the new state is taken over as a whole.
    reserved = byte;
    campSearchCountdown = countdown;
    campCell = cell;
    hostile = flag != 0;
    hostilityCountdown = hostileLeft;
    dwarfKilled = killed != 0;
    hoard = std::move(entries);
    return true;
}
