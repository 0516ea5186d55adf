/*
 * Keeps two timers in shared static state: one spends fish that overfill their ponds, the other
 * adds new ones. LoadParams must run first, since it fills the kinds list that Update needs before
 * it moves either timer. SpawnOne and CheckPonds both measure a pond with Capacity and
 * SpansOneRow, so a pond that may receive a fish is judged by the same measure that later thins
 * it. Both return early when the monsters registry or the water does not exist.
 */
#include "fauna/FishSpawner.h"

#include <algorithm>

#include "creatures/Creature.h"
#include "data/ParamReaders.h"
#include "data/PropertyKeywords.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/Random.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engLog.h"
#include "framework/core/engXml.h"
#include "monsters/MonstersManager.h"
#include "world/World.h"
#include "world/water/Water.h"
#include "world/water/WaterPond.h"

namespace {

void LogError(const std::string& text) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "FishSpawner: " + text));
}

bool SpansOneRow(const BlockWaterPond& pond) { return pond.minY == pond.maxY; }

// Whole division, so a started share gives no place: 25 cells at a range of 10 hold 2 fish, 9
// cells hold none. The range must be at least 1; both callers return before this when it is not.
int Capacity(const BlockWaterPond& pond) {
    return static_cast<int>(pond.cells.size()) / FishSpawner::range;
}

}  // namespace

void FishSpawner::Reset() {
    range = 0;
    spawnTime = 0.0f;
    countdown = 0.0f;
    checkTimer = 0.0f;
    kinds.clear();
}

void FishSpawner::LoadParams(const engXmlNode& element) {
    checkTimer = 0.0f;
    // Without a valid element the earlier spawnTime, countdown and range stay in force, and just
    // the kinds are read again.
    if (element.IsValid()) {
        spawnTime = ReadParamFloat(element, "params/spawn_time", 0.0f);
        // The countdown starts full, so the first fish comes one whole spawn time after loading.
        countdown = spawnTime;
        range = ReadChildValueInt(element, "params/range", 0);
    }
    // Emptied before the early returns below: a failed load leaves no kinds, and Update then does
    // nothing.
    kinds.clear();
    if (range < 1) {
        LogError("\"params/range\" is below 1; no fish will be spawned");
        return;
    }
    engXml file;
    if (!file.LoadFile("data/creatures.xml") || !file.root.IsValid()) {
        LogError("cannot read \"data/creatures.xml\"");
        return;
    }
    for (engXmlNode creature = file.root.FirstChildElement("creature"); creature.IsValid();
         creature = creature.NextSiblingElement("creature")) {
        if (creature.FirstChildElement("disabled").IsValid()) continue;
        if (ReadChildValueString(creature, "params/ai", "") != "fish") continue;
        std::string name;
        if (!creature.GetAttribute("name", name) || name.empty()) continue;
        kinds.push_back(Kind{name, static_cast<uint8_t>(ReadParamBool(creature, "params/deep", false) ? 1 : 0)});
    }
}

void FishSpawner::Update(float dt) {
    if (kinds.empty()) return;
    checkTimer += dt;
    countdown -= dt;
    if (checkTimer >= CHECK_PERIOD) {
        // Set to zero instead of reduced by the period, so a long frame causes one check and not
        // several in a row.
        checkTimer = 0.0f;
        CheckPonds();
    }
    if (countdown <= 0.0f) {
        countdown = spawnTime;
        SpawnOne();
    }
}

void FishSpawner::CheckPonds() {
    MonstersManager* monsters = MonstersManager::PeekInstance();
    Water* water = Water::PeekInstance();
    if (!monsters || !water || range < 1) return;
    // A local list of references: entries cleared below mark fish already counted and do not touch
    // the registry.
    std::vector<Ref<Creature>> fish;
    monsters->CollectByKind(KIND_FISH, fish);
    Ref<BlockWaterPond> pond(new BlockWaterPond(water));
    for (size_t i = 0; i < fish.size(); ++i) {
        if (!fish[i]) continue;
        pond->Fill(fish[i]->GetCell(), 1);
        const bool puddle = SpansOneRow(*pond);
        const int capacity = Capacity(*pond);
        if (puddle || capacity < 1) fish[i]->Die();
        // The fish that filled the pond takes the first place. With a capacity of 3 and five fish
        // the quota starts at 2 and runs 1, 0, -1, -2 over the other four, so the last two die.
        int quota = capacity - 1;
        for (size_t j = i + 1; j < fish.size(); ++j) {
            if (!fish[j]) continue;
            const vec2<int> at = fish[j]->GetCell();
            if (!pond->Contains(at.x, at.y)) continue;
            --quota;
            if (puddle || quota < 0) fish[j]->Die();
            // Counted with this pond, so the outer loop must not fill the same pond again from
            // this fish.
            fish[j].Reset();
        }
    }
}

void FishSpawner::SpawnOne() {
    MonstersManager* monsters = MonstersManager::PeekInstance();
    Water* water = Water::PeekInstance();
    World* world = CurrentWorld;
    if (!monsters || !water || !world || range < 1) return;
    std::vector<Ref<BlockWaterPond>> bodies;
    water->CollectPonds(bodies, range);
    std::vector<Ref<Creature>> fish;
    monsters->CollectByKind(KIND_FISH, fish);
    std::vector<const Kind*> candidates;
    // Ponds are drawn at random and struck off when unfit, so the loop ends after one fitting pond
    // or when none is left.
    while (!bodies.empty()) {
        const size_t picked = static_cast<size_t>(RandomRange(0, static_cast<int>(bodies.size()) - 1));
        const BlockWaterPond& body = *bodies[picked];
        if (!SpansOneRow(body) && !body.cells.empty()) {
            int count = 0;
            for (const Ref<Creature>& one : fish) {
                const vec2<int> at = one->GetCell();
                if (body.Contains(at.x, at.y)) ++count;
            }
            // With a range of 20, a pond of 100 cells takes fish up to 5, while one of 400 cells
            // stops at 10 instead of 20.
            if (count < std::min(Capacity(body), MAX_SPAWN_PER_POND)) {
                // Rows grow downwards. With the horizon at row 20, a pond whose top row is 25 is
                // deep and one at 24 is still shallow.
                const bool deep = body.minY > world->horizonRow + DEEP_ROWS;
                candidates.clear();
                for (const Kind& kind : kinds)
                    if ((kind.deep != 0) == deep) candidates.push_back(&kind);
                // A pond with room but no kind for its depth is struck off like a full one, and
                // another is tried.
                if (!candidates.empty()) {
                    const Kind& kind = *candidates[static_cast<size_t>(
                        RandomRange(0, static_cast<int>(candidates.size()) - 1))];
                    const vec2<int> at =
                        body.cells[static_cast<size_t>(RandomRange(0, static_cast<int>(body.cells.size()) - 1))];
                    if (Creature* made = monsters->CreateCreature(HashStringBase<32>(kind.name.c_str()), &at, 1)) {
                        const float size = static_cast<float>(world->blockSize);
                        const float standing = made->position.y;
                        const float shift = RandomUnit() * size;
                        made->position.y += static_cast<float>(RandomSign()) * shift;
                        // Not into the floor or the roof of the pond: back
                        // to stand in its row.
                        const vec2<int> mid = made->CellOfPoint(made->position);
                        if (world->IsBlocked(mid.x, mid.y, false, false, vec2<int>())) made->position.y = standing;
                        AI::StartAppear(made, 1.0f);
                    }
                    // Also reached when the creature could not be made: a call makes one attempt
                    // and leaves the next to the following countdown.
                    return;
                }
            }
        }
        // Comes last in the pass, because body refers into this list until here.
        bodies.erase(bodies.begin() + static_cast<std::ptrdiff_t>(picked));
    }
}
