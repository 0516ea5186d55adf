// What a save or a peer tells a creature: the first byte picks the reader.
// 0 and 1: an affecter section under the current save version or under 123
// (type names); what loads holds one affect of each kind at most, is stepped
// and written, and a second load and write must give the same bytes.
// 2 to 5: a target message of kind 36, 40, 48 or 49 from peer 1, handed to
// a local target, to a copy peer 1 owns and to one another peer owns;
// accepted damage is never negative, non-finite or above the maximum.
// 6 and 7: a creature's combat section, or its whole record (creature,
// combat and agent sections), under a save version the next byte picks;
// what loads under the current version is written, loaded into a fresh
// creature and written again, and the two writes must agree.
// 8: the creature messages a peer sends (kinds 26, 27, 28, 35, 42, 57),
// received as the host or as a client (the next byte), cut into records of
// a kind byte, a length byte and the message. Each goes to a local
// creature, to a copy the sender owns, to one another peer owns and to the
// copies the sender announced; the copies then follow for a few frames.
// Only the sender's copies may change, never into non-finite numbers, and
// an announcement never takes over a local identifier.
// 9 and 10: a flyer's or a little dragon's whole record (growth clock, home
// centre, then the creature's) under a save version around their gates;
// what loads under the current version is written, loaded into a fresh one
// and written again to the same bytes, then flies a few frames, its
// position and health finite.
// 11: the little dragon spawner's block of the creature section under a
// save version around 95; what loads under the current version is written
// and loaded again to the same block.
// 12: a sheep's record (wool stage, growth clock, then the creature record)
// under a save version around its gates that the next byte picks; what
// loads holds a stage of its three skins and a clock that is a number, and
// under the current version is written, loaded into a fresh sheep and
// written again, the two writes the same; the sheep then runs a few frames.
// 13: a frostling's record (patrol direction, errand, cargo, then the
// creature record) or, by the next byte's lowest bit, the frostling
// spawner's block with its hoard, under a save version around their gates;
// what loads under the current version is written, loaded again and
// written to the same bytes.
// 14: a cave goblin's record (settlement, specialization, tool name, bag,
// then the creature record) of the kind the next byte picks; what loads is
// written, loaded into a fresh goblin and written again to the same bytes,
// then runs a few frames, its position and health finite.
// 15: an imp's record (cargo, catches left, then the creature record) under
// a save version around its gate that the next byte picks; what loads
// carries no resource the world lacks and under the current version is
// written, loaded into a fresh imp and written again to the same bytes,
// then runs a few frames, its position finite.
// 16: a larva's record under a save version around its digging state's
// gate; what loads under the current version is written and loaded again to
// the same bytes, then crawls a few frames, its position and health finite.
#include <cmath>
#include <algorithm>
#include <cstdint>
#include <string>

#include "EnemyStub.h"
#include "FuzzSupport.h"
#include "creatures/AffecterContainer.h"
#include "creatures/BattleMessages.h"
#include "creatures/Creature.h"
#include "creatures/EnemyMessages.h"
#include "creatures/IEnemyBase.h"
#include "data/XmlLoader.h"
#include "fauna/CaveGoblin.h"
#include "fauna/Flyes.h"
#include "fauna/LittleDragon.h"
#include "fauna/LittleDragonSpawner.h"
#include "fauna/Frostling.h"
#include "fauna/Imp.h"
#include "fauna/Larva.h"
#include "fauna/FrostlingSpawner.h"
#include "fauna/Sheep.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/MonstersManager.h"
#include "net/Lobby.h"
#include "net/LobbyInstance.h"
#include "net/NetworkParamsManager.h"
#include "session/GameSaveHeader.h"
#include "world/World.h"

namespace {

class Target : public EnemyStub {
public:
    Target(uint32_t identifier, bool remote_, int32_t owner) : BaseIdentifierItem(identifier) {
        remote = remote_;
        ownerKey = owner;
        size = vec2<int>(20, 20);
        health = 10.0f;
        maxHealth = 10.0f;
    }
    void ApplyStateBlob(const void* data, int bytes) override { state.assign(static_cast<const char*>(data), bytes); }
    std::string state;
};

class Patient : public AffecterContainer {
public:
    void ChangeHealth(float delta) override { health += delta; }
    float health = 100.0f;
};

void Affects(const uint8_t* data, size_t size, int32_t version) {
    SaveVersion = version;
    engMemoryFile in(std::string(reinterpret_cast<const char*>(data), size));
    Patient patient;
    const bool loaded = patient.Load(in);
    SaveVersion = SAVE_FORMAT_VERSION;
    if (!loaded) return;
    // A second affect of a kind merges or is dropped: one of each at most.
    if (patient.affects.size() > 5) __builtin_trap();
    for (int frame = 0; frame < 3; ++frame) patient.Update(0.1f);
    engMemoryFile out;
    patient.Save(out);
    engMemoryFile back(out.Bytes());
    Patient again;
    // Merging huge finite values may overflow; such a section is refused.
    if (!again.Load(back)) return;
    engMemoryFile twice;
    again.Save(twice);
    if (twice.Bytes() != out.Bytes()) __builtin_trap();
}

// A small level with the creature kinds a peer may announce.
struct Level {
    Level() {
        fuzzsupport::World().world.engine.PutFile(
            L"data/creatures.xml",
            "<creatures><creature name='skeleton'><params><ai value='skeleton'/></params></creature>"
            "<creature name='zombie'><params><ai value='zombie'/></params></creature>"
            "<creature name='sheep'><params><ai value='sheep'/><growing_stage_max value='2'/></params></creature>"
            "</creatures>");
        XmlLoader::ClearInstance();
        world = new ::World();
        world->blockSize = 40;
        world->InitGrid(32, 16);
        CurrentWorld = world.Get();
    }
    ~Level() {
        MonstersManager::ClearInstance();
        EnemyManager::ClearInstance();
        XmlLoader::ClearInstance();
        LobbyInstance::ClearInstance();
        CurrentWorld = nullptr;
        SaveVersion = SAVE_FORMAT_VERSION;
    }
    Ref<::World> world;
};

Ref<Creature> MakeCreature(uint32_t identifier, bool remote_, int32_t owner) {
    Ref<Creature> creature(new Creature(HashStringBase<32>("skeleton"), vec2<int>(5, 5), 0x8C03));
    creature->id = identifier;
    creature->remote = remote_;
    creature->ownerKey = owner;
    creature->health = creature->maxHealth = 10.0f;
    return creature;
}

void Sections(const uint8_t* data, size_t size, bool whole) {
    if (size < 1) return;
    static const int32_t combatVersions[] = {59, 60, 61, 154, 155, SAVE_FORMAT_VERSION};
    static const int32_t creatureVersions[] = {144, 145, 188, 189, 191, 192, 256, 257, 265, 266, SAVE_FORMAT_VERSION};
    SaveVersion = whole ? creatureVersions[data[0] % (sizeof(creatureVersions) / sizeof(creatureVersions[0]))]
                        : combatVersions[data[0] % (sizeof(combatVersions) / sizeof(combatVersions[0]))];
    Level level;
    const auto load = [whole](const std::string& bytes, Ref<Creature>& into) {
        into = MakeCreature(7, false, 0);
        engMemoryFile in(bytes);
        return whole ? into->Load(in) : into->LoadCombat(in);
    };
    const auto save = [whole](Creature& creature) {
        engMemoryFile out;
        if (whole)
            creature.Save(out);
        else
            creature.SaveCombat(out);
        return out.Bytes();
    };
    Ref<Creature> first;
    if (!load(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), first) ||
        SaveVersion != SAVE_FORMAT_VERSION)
        return;
    const std::string once = save(*first);
    Ref<Creature> second;
    if (!load(once, second)) __builtin_trap();
    if (save(*second) != once) __builtin_trap();
}

// As the creature registry's load keeps it: its velocity and place numbers.
bool Moves(const Creature& c) {
    return std::isfinite(c.velocity.x) && std::isfinite(c.velocity.y) && std::isfinite(c.position.x) &&
           std::isfinite(c.position.y);
}

void FlyerRecord(const uint8_t* data, size_t size, bool dragon) {
    if (size < 1) return;
    static const int32_t versions[] = {94, 95, 96, 259, 260, 261, 265, 266, SAVE_FORMAT_VERSION};
    SaveVersion = versions[data[0] % (sizeof(versions) / sizeof(versions[0]))];
    Level level;
    const auto make = [dragon]() {
        const HashStringBase<32> name(dragon ? "little_dragon" : "flyer");
        Ref<Creature> made(dragon ? static_cast<Creature*>(new LittleDragon(name, vec2<int>(5, 5)))
                                  : static_cast<Creature*>(new Flyes(name, vec2<int>(5, 5))));
        made->health = made->maxHealth = 10.0f;
        made->walkSpeed = 60;
        return made;
    };
    const auto save = [](Creature& creature) {
        engMemoryFile out;
        creature.Save(out);
        return out.Bytes();
    };
    Ref<Creature> first = make();
    engMemoryFile in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    if (!first->Load(in) || SaveVersion != SAVE_FORMAT_VERSION) return;
    const std::string once = save(*first);
    Ref<Creature> second = make();
    engMemoryFile back(once);
    if (!second->Load(back)) __builtin_trap();
    if (save(*second) != once) __builtin_trap();
    // A flyer placed back on the level flies a few frames from what it read;
    // one that read a velocity or place that is not a number is dropped by
    // the creature registry's load, so it never flies.
    if (!Moves(*second)) return;
    second->SetCell(5, 5);
    for (int frame = 0; frame < 5; ++frame) second->Update(1.0f / 60.0f);
    if (!std::isfinite(second->position.x) || !std::isfinite(second->position.y)) __builtin_trap();
}

void DragonSpawnerBlock(const uint8_t* data, size_t size) {
    if (size < 1) return;
    static const int32_t versions[] = {94, 95, SAVE_FORMAT_VERSION};
    SaveVersion = versions[data[0] % (sizeof(versions) / sizeof(versions[0]))];
    LittleDragonSpawner::Reset();
    engMemoryFile in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    const bool loaded = LittleDragonSpawner::Load(in);
    const bool current = SaveVersion == SAVE_FORMAT_VERSION;
    SaveVersion = SAVE_FORMAT_VERSION;
    if (!loaded || !current) {
        LittleDragonSpawner::Reset();
        return;
    }
    engMemoryFile out;
    LittleDragonSpawner::Save(out);
    LittleDragonSpawner::Reset();
    engMemoryFile back(out.Bytes());
    if (!LittleDragonSpawner::Load(back)) __builtin_trap();
    engMemoryFile twice;
    LittleDragonSpawner::Save(twice);
    if (twice.Bytes() != out.Bytes()) __builtin_trap();
    LittleDragonSpawner::Reset();
}

// A loaded creature's record loads again into a fresh one made by make,
// which saves the same bytes; answers that one.
template <class T, class Make>
Ref<T> SavesTheSameTwice(T& first, Make make) {
    engMemoryFile out;
    first.Save(out);
    Ref<T> second = make();
    engMemoryFile back(out.Bytes());
    if (!second->Load(back)) __builtin_trap();
    engMemoryFile twice;
    second->Save(twice);
    if (twice.Bytes() != out.Bytes()) __builtin_trap();
    return second;
}

void SheepRecord(const uint8_t* data, size_t size) {
    if (size < 1) return;
    static const int32_t versions[] = {190, 191, 196, 197, SAVE_FORMAT_VERSION};
    SaveVersion = versions[data[0] % (sizeof(versions) / sizeof(versions[0]))];
    Level level;
    const auto make = [] {
        Ref<Sheep> sheep(new Sheep(Sheep::KIND_NAME, vec2<int>(5, 5)));
        engXmlNode description;
        sheep->LoadParams(description);
        return sheep;
    };
    Ref<Sheep> first = make();
    engMemoryFile in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    if (!first->Load(in)) return;
    if (first->stage < 0 || first->stage >= Sheep::STAGE_COUNT || !std::isfinite(first->growthClock))
        __builtin_trap();
    if (SaveVersion != SAVE_FORMAT_VERSION) return;
    Ref<Sheep> second = SavesTheSameTwice(*first, make);
    if (!Moves(*second)) return;
    for (int frame = 0; frame < 3; ++frame) second->Update(0.1f);
}

void FrostlingRecords(const uint8_t* data, size_t size) {
    if (size < 1) return;
    static const int32_t versions[] = {135, 136, 137, SAVE_FORMAT_VERSION};
    SaveVersion = versions[(data[0] >> 1) % (sizeof(versions) / sizeof(versions[0]))];
    const bool spawner = (data[0] & 1) != 0;
    Level level;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    engMemoryFile in(bytes);
    if (spawner) {
        FrostlingSpawner::Reset();
        if (FrostlingSpawner::Load(in) && SaveVersion == SAVE_FORMAT_VERSION) {
            engMemoryFile out;
            FrostlingSpawner::Save(out);
            engMemoryFile back(out.Bytes());
            if (!FrostlingSpawner::Load(back)) __builtin_trap();
            engMemoryFile twice;
            FrostlingSpawner::Save(twice);
            if (twice.Bytes() != out.Bytes()) __builtin_trap();
        }
        FrostlingSpawner::Reset();
        return;
    }
    const HashStringBase<32> name("frostling");
    Ref<Frostling> first(new Frostling(name, vec2<int>(5, 5)));
    if (!first->Load(in) || SaveVersion != SAVE_FORMAT_VERSION) return;
    SavesTheSameTwice(*first, [&] { return Ref<Frostling>(new Frostling(name, vec2<int>(5, 5))); });
}

void CaveGoblinRecord(const uint8_t* data, size_t size) {
    if (size < 1) return;
    static const char* const types[] = {"cave_goblin", "cave_goblin_warrior"};
    const HashStringBase<32> name(types[data[0] % 2]);
    SaveVersion = SAVE_FORMAT_VERSION;
    Level level;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    engMemoryFile in(bytes);
    Ref<CaveGoblin> first(new CaveGoblin(name, vec2<int>(5, 5)));
    if (!first->Load(in)) return;
    Ref<CaveGoblin> second =
        SavesTheSameTwice(*first, [&] { return Ref<CaveGoblin>(new CaveGoblin(name, vec2<int>(5, 5))); });
    if (!Moves(*second)) return;
    for (int frame = 0; frame < 3; ++frame) second->Update(0.1f);
    if (!std::isfinite(second->position.x) || !std::isfinite(second->position.y) || !std::isfinite(second->health))
        __builtin_trap();
}

void ImpRecord(const uint8_t* data, size_t size) {
    if (size < 1) return;
    static const int32_t versions[] = {108, 109, SAVE_FORMAT_VERSION};
    SaveVersion = versions[data[0] % 3];
    Level level;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    engMemoryFile in(bytes);
    Ref<Imp> first(new Imp(Imp::KIND_NAME, vec2<int>(5, 5)));
    if (!first->Load(in)) return;
    const int known = CurrentWorld ? static_cast<int>(CurrentWorld->resources.size()) : 0;
    if (first->cargo < -1 || (CurrentWorld && first->cargo >= known)) __builtin_trap();
    if (SaveVersion != SAVE_FORMAT_VERSION) return;
    Ref<Imp> second = SavesTheSameTwice(*first, [&] { return Ref<Imp>(new Imp(Imp::KIND_NAME, vec2<int>(5, 5))); });
    if (!Moves(*second)) return;
    for (int frame = 0; frame < 3; ++frame) second->Update(0.1f);
    if (!std::isfinite(second->position.x) || !std::isfinite(second->position.y)) __builtin_trap();
}

// A larva record under the versions around its digging state's gate; a
// loaded one saves the same twice and crawls a few frames with finite
// values.
void LarvaRecord(const uint8_t* data, size_t size) {
    if (size < 1) return;
    static const int32_t versions[] = {157, 158, 189, 190, SAVE_FORMAT_VERSION};
    SaveVersion = versions[data[0] % (sizeof(versions) / sizeof(versions[0]))];
    const HashStringBase<32> name("larva");
    Level level;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    engMemoryFile in(bytes);
    Ref<Larva> first(new Larva(name, vec2<int>(5, 5)));
    if (!first->Load(in) || SaveVersion != SAVE_FORMAT_VERSION) return;
    Ref<Larva> second = SavesTheSameTwice(*first, [&] { return Ref<Larva>(new Larva(name, vec2<int>(5, 5))); });
    for (int frame = 0; frame < 3; ++frame) second->Update(0.1f);
    if (!std::isfinite(second->position.x) || !std::isfinite(second->position.y) || !std::isfinite(second->health))
        __builtin_trap();
}

class ScriptedLobby : public Lobby {
public:
    explicit ScriptedLobby(bool host_) : host(host_) {}
    bool HasSession() const override { return true; }
    bool IsServer() const override { return host; }
    int GetOwnPlayerIndex() const override { return host ? 0 : 1; }
    bool host;
};

bool Finite(const Creature& c) {
    return std::isfinite(c.health) && std::isfinite(c.maxHealth) && std::isfinite(c.rotation) &&
           std::isfinite(c.position.x) && std::isfinite(c.position.y);
}

// What a message must not change on a creature the sender does not own.
struct Snapshot {
    explicit Snapshot(const Creature& c)
        : position(c.position), health(c.health), maxHealth(c.maxHealth), rotation(c.rotation), state(c.state),
          job(c.job), animation(c.animationIndex), bornInPortal(c.bornInPortal), remote(c.remote), id(c.id) {}
    bool operator==(const Snapshot& o) const {
        return position == o.position && health == o.health && maxHealth == o.maxHealth && rotation == o.rotation &&
               state == o.state && job == o.job && animation == o.animation && bornInPortal == o.bornInPortal &&
               remote == o.remote && id == o.id;
    }
    vec2<float> position;
    float health, maxHealth, rotation;
    int state, job, animation;
    uint8_t bornInPortal;
    bool remote;
    uint32_t id;
};

void Messages(const uint8_t* data, size_t size) {
    if (size < 1) return;
    const bool host = data[0] & 1;
    ++data;
    --size;
    Level level;
    LobbyInstance::Instance()->SetLobby(new ScriptedLobby(host));
    const int32_t sender = host ? 1 : 0;
    MonstersManager* monsters = MonstersManager::Instance();
    Ref<Creature> local = MakeCreature(1, false, host ? 0 : 1);
    Ref<Creature> owned = MakeCreature(2, true, sender);
    Ref<Creature> foreign = MakeCreature(3, true, 5);
    std::vector<Creature*> announced;
    static const uint8_t kinds[] = {MSG_CREATURE_STATE, MSG_CREATURE_POSITION, MSG_CREATURE_ANIMATION,
                                    MSG_CREATURE_ACTION, MSG_CREATURE_SPAWN,    MSG_PARAM};
    for (int records = 0; size >= 2 && records < 16; ++records) {
        const uint8_t kind = kinds[data[0] % sizeof(kinds)];
        const size_t length = std::min<size_t>(data[1], size - 2);
        const NetMessage message{data + 2, length, sender};
        data += 2 + length;
        size -= 2 + length;
        const Snapshot before[] = {Snapshot(*local), Snapshot(*foreign)};
        if (kind == MSG_CREATURE_SPAWN) {
            if (Creature* copy = monsters->ReceiveCreatureSpawn(message)) {
                if (!copy->remote || copy->ownerKey != sender || copy->id == local->id) __builtin_trap();
                announced.push_back(copy);
            }
        } else {
            for (Creature* creature : {local.Get(), owned.Get(), foreign.Get()}) creature->OnMessage(kind, &message);
            for (Creature* copy : announced) copy->OnMessage(kind, &message);
        }
        if (!(Snapshot(*local) == before[0]) || !(Snapshot(*foreign) == before[1])) __builtin_trap();
        for (int frame = 0; frame < 3; ++frame) {
            owned->UpdateCombat(1.0f / 60.0f);
            for (Creature* copy : announced) copy->UpdateCombat(1.0f / 60.0f);
        }
        if (!Finite(*owned)) __builtin_trap();
        for (Creature* copy : announced)
            if (!Finite(*copy)) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t pick = data[0] % 17;
    ++data;
    --size;
    if (pick >= 9) {
        fuzzsupport::World();
        if (pick == 15)
            ImpRecord(data, size);
        else if (pick == 16)
            LarvaRecord(data, size);
        else if (pick == 14)
            CaveGoblinRecord(data, size);
        else if (pick == 13)
            FrostlingRecords(data, size);
        else if (pick == 12)
            SheepRecord(data, size);
        else if (pick == 11)
            DragonSpawnerBlock(data, size);
        else
            FlyerRecord(data, size, pick == 10);
        return 0;
    }
    if (pick >= 6) {
        fuzzsupport::World();
        if (pick == 8)
            Messages(data, size);
        else
            Sections(data, size, pick == 7);
        return 0;
    }
    if (pick < 2) {
        Affects(data, size, pick == 0 ? SAVE_FORMAT_VERSION : 123);
        return 0;
    }
    EnemyManager::ClearInstance();
    {
        Target local(1, false, 0);
        Target owned(2, true, 1);
        Target foreign(3, true, 2);
        const NetMessage message{data, size, 1};
        if (pick == 2) {
            NetMsgEnemyAction action;
            if (action.Read(message) && (!std::isfinite(action.b) || !std::isfinite(action.c))) __builtin_trap();
        } else if (pick == 3) {
            for (Target* target : {&local, &owned, &foreign}) {
                NetMsgEnemyDamage damage;
                IEnemyBase* attacker = nullptr;
                if (!AcceptEnemyDamage(*target, message, damage, attacker)) continue;
                if (target->remote || !(damage.amount >= 0.0f) || damage.amount > target->GetMaxHealth() ||
                    (attacker && attacker != &owned))
                    __builtin_trap();
            }
        } else {
            const int kind = pick == 4 ? MSG_ENEMY_SIGNAL_BLOB : MSG_ENEMY_STATE_BLOB;
            for (Target* target : {&local, &owned, &foreign}) target->OnMessage(kind, &message);
            if (!local.state.empty() || !foreign.state.empty()) __builtin_trap();
        }
    }
    EnemyManager::ClearInstance();
    return 0;
}
