#include "monsters/MonstersManager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "creatures/BattleMessages.h"
#include "creatures/Creature.h"
#include "fauna/Imp.h"
#include "fauna/Sheep.h"
#include "data/XmlLoader.h"
#include "fauna/Fish.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engLog.h"
#include "session/GameSaveHeader.h"
#include "world/World.h"
#include "world/water/WaterPond.h"

Creature* MonstersManager::CreateCreature(const HashStringBase<32>& typeName, const vec2<int>* cell, int) {
    if (typeName.text[0] == 0 || !XmlLoader::Instance()->GetCreatureNode(typeName).IsValid()) return nullptr;
    const vec2<int> at = cell ? *cell : vec2<int>();
    // Species that others count or serve by their kind are made as their own
    // class: the imp, and the sheep that dwarves shear.
    Creature* made = nullptr;
    if (typeName == Imp::KIND_NAME)
        made = new Imp(typeName, at);
    else if (typeName == Sheep::KIND_NAME)
        made = new Sheep(typeName, at);
    else
        made = new Creature(typeName, at);
    Ref<Creature> creature(made);
    creatures.push_back(creature);
    return creature.Get();
}

Creature* MonstersManager::ReceiveCreatureSpawn(const NetMessage& message) {
    NetMsgCreatureSpawn spawn;
    if (!spawn.Read(message) || !spawn.create) return nullptr;
    // A peer must not take over one of our own creatures or dwarves.
    const uint32_t identifier = static_cast<uint32_t>(spawn.identifier);
    for (IEnemyBase* target : EnemyManager::Instance()->byIdentifier)
        if (target->id == identifier && !target->remote) {
            RefuseNetMessage("NetMsgCreatureSpawn", "identifier " + std::to_string(identifier) + " names a local object");
            return nullptr;
        }
    if (!Battle::IsInLevel(CurrentWorld, vec2<float>(spawn.x, spawn.y))) {
        RefuseNetMessage("NetMsgCreatureSpawn", "a position off the level");
        return nullptr;
    }
    Creature* copy = CreateCreature(HashStringBase<32>(spawn.kindName), nullptr, 0);
    if (!copy) {
        RefuseNetMessage("NetMsgCreatureSpawn", std::string("unknown creature \"") + spawn.kindName + "\"");
        return nullptr;
    }
    copy->id = identifier;
    copy->OnMessage(MSG_CREATURE_SPAWN, &message);
    copy->remote = true;
    copy->ownerKey = spawn.ownerKey;
    copy->SetPosition(vec2<float>(spawn.x, spawn.y));
    EnemyManager::Instance()->SortTargets();
    return copy;
}

void MonstersManager::RemoveAllMonsters() { creatures.clear(); }

namespace {

constexpr int32_t kMarker = 0x7fffffff;
// End offset and the type name's length field.
constexpr int kMinCreatureBytes = 4 + 4;

bool RefuseCreatures(const std::string& why) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "MonstersManager::Load() " + why));
    return false;
}

}  // namespace

void MonstersManager::Save(engFile& stream) const {
    WriteInt32(stream, static_cast<int32_t>(creatures.size()));
    for (const Ref<Creature>& creature : creatures) {
        const int start = stream.Tell();
        WriteInt32(stream, 0);
        WriteString(stream, creature->name.text);
        static_cast<AI&>(*creature).Save(stream);
        const int end = stream.Tell();
        // A stream that cannot tell its place keeps the 0, which no reader
        // takes for a place to skip to.
        if (start >= 0 && end > start && stream.Seek(start, engFile::SEEK_FROM_START) == start) {
            WriteInt32(stream, end);
            stream.Seek(end, engFile::SEEK_FROM_START);
        }
    }
    WriteInt32(stream, kMarker);
}

bool MonstersManager::Load(engFile& stream) {
    creatures.clear();
    int32_t count = 0;
    if (!ReadRecordCount(stream, &count, kMinCreatureBytes))
        return RefuseCreatures("creature count does not fit the file");
    for (int32_t i = 0; i < count; ++i) {
        int32_t end = 0;
        if (SaveVersion >= 79 && !ReadInt32(stream, &end)) return RefuseCreatures("short creature record");
        std::string typeName;
        if (!ReadString(stream, typeName)) return RefuseCreatures("short or refused creature type");
        Creature* creature = CreateCreature(HashStringBase<32>(typeName.substr(0, 31)), nullptr, 0);
        if (!creature) {
            // Without an end to skip to, the rest of the record would be read
            // as the next one.
            if (end == 0) return RefuseCreatures("no creature of the type \"" + typeName + "\" and no record end");
            // Only forward and inside the file: a place behind would read the
            // same records again.
            const int here = stream.Tell();
            if (end <= here || end > stream.GetSize() || stream.Seek(end, engFile::SEEK_FROM_START) != end)
                return RefuseCreatures("creature record end " + std::to_string(end) + " outside the file");
            continue;
        }
        if (!static_cast<AI&>(*creature).Load(stream)) return RefuseCreatures("creature record is broken");
        const vec2<float> v = creature->velocity;
        const vec2<float> p = creature->position;
        if (std::isnan(v.x) || std::isnan(v.y) || std::isnan(p.x) || std::isnan(p.y)) {
            engLog::Instance()->Write(engLog::Message(
                engLog::LEVEL_ERROR, "remove NaN creature: " + std::to_string(creature->name.hash) + "."));
            creatures.pop_back();
        }
    }
    int32_t marker = 0;
    if (!ReadInt32(stream, &marker)) return RefuseCreatures("short end mark");
    return true;
}

bool MonstersManager::IsSupportCreatureAt(const vec2<int>& cell) const {
    for (const Ref<Creature>& creature : creatures)
        if (creature && creature->standOn && !creature->removed && creature->GetCell() == cell) return true;
    return false;
}

Creature* MonstersManager::FindCreatureAt(const vec2<int>& cell) const {
    for (const Ref<Creature>& creature : creatures)
        if (creature && creature->IsAlive() && creature->GetCell() == cell) return creature.Get();
    return nullptr;
}

void MonstersManager::CollectByKind(int mask, std::vector<Ref<Creature>>& out) const {
    for (const Ref<Creature>& creature : creatures)
        if (creature && creature->IsAlive() && !creature->IsInactive() && KindMatches(mask, creature->GetKind()))
            out.push_back(creature);
}

Creature* MonstersManager::FindOfKindAt(const vec2<int>& cell, int kindMask) const {
    for (const Ref<Creature>& creature : creatures)
        if (creature && !creature->IsInactive() && KindMatches(kindMask, creature->GetKind()) &&
            creature->GetCell() == cell)
            return creature.Get();
    return nullptr;
}

namespace {

// A live, active fish swimming inside the pond.
bool SwimsIn(Creature* creature, const BlockWaterPond& pond) {
    if (!creature || !creature->IsAlive() || creature->IsInactive() || !(creature->GetKind() & KIND_FISH))
        return false;
    const vec2<int> at = creature->GetCell();
    return pond.Contains(at.x, at.y);
}

}  // namespace

std::vector<Creature*> MonstersManager::FishInPond(const BlockWaterPond* pond) const {
    std::vector<Creature*> found;
    if (!pond) return found;
    for (const Ref<Creature>& creature : creatures)
        if (SwimsIn(creature.Get(), *pond)) found.push_back(creature.Get());
    return found;
}

Creature* MonstersManager::FindFishInPond(const BlockWaterPond* pond) const {
    if (!pond) return nullptr;
    for (const Ref<Creature>& creature : creatures)
        if (SwimsIn(creature.Get(), *pond)) return creature.Get();
    return nullptr;
}

void MonstersManager::HookNearestFish(const BlockWaterPond* pond, const vec2<int>& cell) const {
    Creature* nearest = nullptr;
    int best = 0;
    for (Creature* creature : FishInPond(pond)) {
        const int distance = creature->CellDistanceSq(cell);
        if (!nearest || distance < best) {
            nearest = creature;
            best = distance;
        }
    }
    if (auto* fish = dynamic_cast<Fish*>(nearest)) fish->SwimTo(cell);
}

int MonstersManager::CountCloserAttackers(Battle* attacker) const {
    IEnemyBase* target = attacker ? attacker->target.Get() : nullptr;
    if (!target) return 0;
    const vec2<float> at = target->GetPosition();
    const auto side = [&](const vec2<float>& p) { return (p.x > at.x) - (p.x < at.x); };
    const int mySide = side(attacker->position);
    const float mine = target->PixelDistanceSq(attacker->position);
    int count = 0;
    for (const Ref<Creature>& other : creatures) {
        if (!other || other.Get() == attacker || other->removed || !other->IsAlive() || other->target.Get() != target)
            continue;
        if (side(other->position) != mySide) continue;
        const float theirs = target->PixelDistanceSq(other->position);
        if (theirs < mine || (theirs == mine && other->state == AIAction::Attack)) ++count;
    }
    return count;
}

void NotifySpiderOfWebHit(const vec2<int>& cell, IEnemyBase* attacker) {
    (void)cell;
    (void)attacker;
}
