/*
 * Owns the creatures of the map: creates them by type name, steps, draws, queries, saves and loads
 * them. CreateCreature is the common way in for spawners, saved records and network messages, and
 * RemoveAt takes creatures out without keeping the order. Update first runs waves and spawners,
 * then steps the list while a search grid is open, and at intervals thins out crowds. Queries use
 * that grid when there is one and otherwise scan the list. Enabled creatures and bindings must be
 * loaded before the spawner parameters, which depend on them.
 */
#include "monsters/MonstersManager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Platform.h"

#include "creatures/BattleMessages.h"
#include "creatures/Creature.h"
#include "creatures/TargetSearchGrid.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "data/ParamReaders.h"
#include "data/PropertyKeywords.h"
#include "data/Scale.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "fauna/AltarShaman.h"
#include "fauna/AnimalSpawner.h"
#include "fauna/CaveBeast.h"
#include "fauna/CaveGoblin.h"
#include "fauna/CaveGoblinSpawner.h"
#include "fauna/Chicken.h"
#include "fauna/Elfs.h"
#include "fauna/Fish.h"
#include "fauna/FishSpawner.h"
#include "fauna/Frostling.h"
#include "fauna/FrostlingSpawner.h"
#include "fauna/Gargoyley.h"
#include "fauna/Imp.h"
#include "fauna/Larva.h"
#include "fauna/LarvaSpawner.h"
#include "fauna/LittleDragon.h"
#include "fauna/LittleDragonSpawner.h"
#include "fauna/Sheep.h"
#include "fauna/Yak.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engTextFile.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engLog.h"
#include "objects/GodAltarEntity.h"
#include "monsters/Beetle.h"
#include "monsters/Beholder.h"
#include "monsters/BlackFluffy.h"
#include "monsters/Ghost.h"
#include "monsters/Goblin.h"
#include "monsters/GoblinShaman.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/Mite.h"
#include "monsters/MonstersWaves.h"
#include "monsters/Octopus.h"
#include "monsters/Scorpion.h"
#include "monsters/SkeletonCreature.h"
#include "monsters/SkeletonSpawner.h"
#include "monsters/Slug.h"
#include "monsters/Spider.h"
#include "monsters/VampireGuard.h"
#include "monsters/Worm.h"
#include "monsters/YetiNew.h"
#include "monsters/Zombie.h"
#include "monsters/ZombieSpawner.h"
#include "session/DebugDisplay.h"
#include "session/EventsManager.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "session/ProfileAccess.h"
#include "world/DynamicLighting.h"
#include "world/World.h"
#include "world/water/WaterPond.h"

namespace {

// Whole kinds for exact comparison, where the KIND_ masks used further down test single bits.
// 0x8C0F contains the monster bit 0x8000 of Monster::KIND, while 0x0C09 does not, so a slug is
// passed over by the monster queries.
constexpr int KIND_SLUG = 0x0C09;
constexpr int KIND_BLACK_FLUFFY = 0x8C02;
constexpr int KIND_OCTOPUS = 0x4C1F;
constexpr int KIND_ZOMBIE = 0x8C03;
constexpr int KIND_SCORPION = 0x8C18;
constexpr int KIND_SPIDER = 0x8C0F;
constexpr int KIND_BEHOLDER = 0x8C0E;
constexpr int KIND_BEETLE = 0x8C11;
constexpr int KIND_LITTLE_DRAGON = 0x8C13;
constexpr int KIND_PIRANHA = 0x2407;

using Maker = Creature* (*)(const HashStringBase<32>& typeName);

template <class T>
Creature* Make(const HashStringBase<32>& typeName) {
    // The zero cell is provisional; CreateCreature puts the creature in its place once the
    // parameters are loaded.
    return new T(typeName, vec2<int>());
}

// "params/ai" to the class, in the order the values are compared.
struct FactoryEntry {
    const char* ai;
    Maker make;
};

// Matched against the "params/ai" text, not the type name, so several types can share a class. A
// value without an entry here makes CreateCreature return null.
const FactoryEntry kFactory[] = {
    {"yeti_new", &Make<YetiNew>},
    {"elf", &Make<Elfs>},
    {"altar_shaman", &Make<AltarShaman>},
    {"octopus", &Make<Octopus>},
    {"cave_goblin", &Make<CaveGoblin>},
    {"cave_beast", &Make<CaveBeast>},
    {"gargoyley", &Make<Gargoyley>},
    {"vampire_guard", &Make<VampireGuard>},
    {"frostling", &Make<Frostling>},
    {"black_fluffy", &Make<BlackFluffy>},
    {"zombie", &Make<Zombie>},
    {"ghost", &Make<Ghost>},
    {"slug", &Make<Slug>},
    {"skeleton", &Make<SkeletonCreature>},
    {"mite", &Make<Mite>},
    {"goblin", &Make<Goblin>},
    {"goblin_shaman", &Make<GoblinShaman>},
    {"worm", &Make<Worm>},
    {"beholder", &Make<Beholder>},
    {"spider", &Make<Spider>},
    {"beetle", &Make<Beetle>},
    {"larva", &Make<Larva>},
    {"chicken", &Make<Chicken>},
    {"sheep", &Make<Sheep>},
    {"yak", &Make<Yak>},
    {"fish", &Make<Piranha>},
    {"little_dragon", &Make<LittleDragon>},
    {"imp", &Make<Imp>},
    {"scorpion", &Make<Scorpion>},
};

// Closed intervals on both axes.
bool BoxesTouch(const BBox& a, const BBox& b) {
    // Boxes that merely share an edge touch: a right edge at 10 meets a left edge at 10.
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y;
}

bool IsLevelBiome() {
    // Without a level configuration the answer is false, and callers then treat the level as an
    // ordinary one.
    const LevelConfig* level = LevelConfig::PeekInstance();
    return level && level->isBiome;
}

int Sign(float v) { return (v > 0.0f) - (v < 0.0f); }

void LogSection(int level, const std::string& text) { engLog::Instance()->Write(engLog::Message(level, text)); }

// The cells of a pixel box, and one more on each side.
void CellsAround(const vec2<float>& min, const vec2<float>& max, float size, vec2<int>& low, vec2<int>& high) {
    // Rounds down rather than towards zero, which matters left of the origin: -5 / 40 must give
    // cell -1, not 0. With size 40, a box from 85 to 130 covers cells 2 to 3, and 1 to 4 with the
    // margin.
    low = vec2<int>(static_cast<int>(std::floor(min.x / size)) - 1, static_cast<int>(std::floor(min.y / size)) - 1);
    high = vec2<int>(static_cast<int>(std::floor(max.x / size)) + 1, static_cast<int>(std::floor(max.y / size)) + 1);
}

// Calls visit(creature, its place in the list), until it answers false, for
// the creatures the grid filed within the cells, or without a grid for every
// creature of the list in order: the callers test each one themselves.
template <class Visit>
void ForCreaturesNear(const std::vector<Ref<Creature>>& list, TargetSearchGrid* grid, const vec2<int>& low,
                      const vec2<int>& high, Visit visit) {
    // The grid need not deliver in list order. A caller that wants the first creature of the list
    // must compare the places it is given.
    if (grid) {
        grid->VisitCreatures(low, high, visit);
        return;
    }
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] && !visit(list[i].Get(), static_cast<int32_t>(i))) return;
}

}  // namespace

MonstersManager::MonstersManager() : world(CurrentWorld) {
    // Has to come before LoadSpawnerParams, which skips the spawners of creatures found disabled
    // here and looks them up under their bound names.
    LoadCreatureEnables();
    LoadSpawnerParams();
    // A new map starts its waves afresh.
    new MonstersWaves();
    spawnerSwitch = true;
    waveSwitch = true;
}

MonstersManager::~MonstersManager() { creatures.clear(); }

// --- the factory ---

Creature* MonstersManager::CreateCreature(const HashStringBase<32>& typeNameIn, const vec2<int>* cell, int rebind) {
    // Spawners pass a nonzero rebind to get the planet's variant of a type. Saved records and
    // network messages pass 0, since their name is already the final one.
    const HashStringBase<32> typeName = rebind ? ResolveCreatureBinding(typeNameIn) : typeNameIn;
    // A binding with an empty "bind" attribute resolves to an empty name, so it ends here and the
    // type does not appear.
    if (typeName.text[0] == 0 || !IsCreatureEnabled(typeName)) return nullptr;
    engXmlNode node = XmlLoader::Instance()->GetCreatureNode(typeName);
    if (!node.IsValid()) return nullptr;
    // The "disabled" element has an effect from save version 79 on; older maps still get such
    // creatures.
    if (SaveVersion >= 79 && node.FirstChildElement("disabled").IsValid()) return nullptr;
    const std::string ai = ReadChildValueString(node, "params/ai", "");
    Maker make = nullptr;
    for (const FactoryEntry& entry : kFactory)
        if (ai == entry.ai) {
            make = entry.make;
            break;
        }
    if (!make) return nullptr;
    Ref<Creature> creature(make(typeName));
    creature->LoadParams(node);
    // The list now shares ownership, so the raw pointer returned below is good as long as the
    // creature stays listed. The grid is told because its filing no longer matches the list.
    creatures.push_back(creature);
    if (TargetSearchGrid* grid = TargetSearchGrid::Open()) grid->CreaturesChanged();
    const vec2<int> at = cell ? *cell : vec2<int>();
    // Virtual, so a species can note its place; Mite records its home cell here.
    creature->SetCell(at.x, at.y);
    // Stands the creature on the lower edge of its cell. Row 4, cell size 40 and height 30 give 5
    // * 40 - 15 = 185 for its centre.
    creature->position.y = static_cast<float>((at.y + 1) * creature->CellSize() - creature->height / 2);
    // Announced once placed: the message carries the position the peer
    // makes its copy at.
    if (NetSendEnabled && creature->GetKind() != KIND_PIRANHA) creature->SendSpawnOrRemove(true, false);
    creature->OnPlaced();
    creature->ApplyDifficulty();
    return creature.Get();
}

Creature* MonstersManager::ReceiveCreatureSpawn(const NetMessage& message) {
    NetMsgCreatureSpawn spawn;
    // A message that does not ask for a creation is turned away here too, without a refusal being
    // reported.
    if (!spawn.Read(message) || !spawn.create) return nullptr;
    // A peer must not take over one of our own creatures or dwarves.
    const uint32_t identifier = static_cast<uint32_t>(spawn.identifier);
    for (IEnemyBase* target : EnemyManager::Instance()->byIdentifier)
        if (target->id == identifier && !target->remote) {
            RefuseNetMessage("NetMsgCreatureSpawn",
                             "identifier " + std::to_string(identifier) + " names a local object");
            return nullptr;
        }
    if (!Battle::IsInLevel(CurrentWorld, vec2<float>(spawn.x, spawn.y))) {
        RefuseNetMessage("NetMsgCreatureSpawn", "a position off the level");
        return nullptr;
    }
    // What a peer announces is not sent back to it.
    const bool echo = NetSendEnabled;
    // Switched off just for the creation and put back before any return, so a refused type cannot
    // leave sending disabled.
    NetSendEnabled = false;
    Creature* copy = CreateCreature(HashStringBase<32>(spawn.kindName), nullptr, 0);
    NetSendEnabled = echo;
    if (!copy) {
        RefuseNetMessage("NetMsgCreatureSpawn", std::string("unknown creature \"") + spawn.kindName + "\"");
        return nullptr;
    }
    // Replaces the identifier given at creation by the peer's, under which later messages will
    // name this creature.
    copy->id = identifier;
    // A peer's difficulty may make its creatures stronger than ours, never
    // more than the hardest row does.
    float hardest = 1.0f;
    for (const DifficultyRow& row : difficultyRows) hardest = std::max(hardest, row.health);
    const DifficultyRow* ours = CurrentDifficultyRow();
    const float ourFactor = ours && ours->health > 0.0f ? ours->health : 1.0f;
    // Takes our own difficulty factor out and puts the hardest one in: 150 health at a factor of
    // 1.5 is 100, and with a hardest row of 2 the ceiling is 200. It is set before the message is
    // handed to the creature.
    copy->netHealthCeiling = std::max(copy->GetMaxHealth() / ourFactor, 1.0f) * hardest;
    copy->OnMessage(MSG_CREATURE_SPAWN, &message);
    // From now on Update runs just UpdateCombat for this creature instead of its full step.
    copy->remote = true;
    copy->ownerKey = spawn.ownerKey;
    // Its cell first (which centres it there), then where the peer has it.
    const vec2<int> at = copy->CellOfPoint(vec2<float>(spawn.x, spawn.y));
    copy->SetCell(at.x, at.y);
    copy->SetPosition(vec2<float>(spawn.x, spawn.y));
    // The identifier was changed after the creature had been registered, so the list ordered by it
    // has to be sorted again.
    EnemyManager::Instance()->SortTargets();
    return copy;
}

// --- the frame ---

void MonstersManager::RemoveAt(size_t i) {
    // The last creature fills the gap, so its index changes. A loop that removes at i must look at
    // i again before moving on.
    creatures[i] = creatures.back();
    creatures.pop_back();
    if (TargetSearchGrid* grid = TargetSearchGrid::Open()) grid->CreaturesChanged();
}

bool MonstersManager::IsCreatureActive(Creature* creature, size_t i) {
    const int kind = creature->GetKind();
    // The octopus carries the animal bit but is not treated as a wild animal here or in Update.
    const bool wildAnimal = (kind & KIND_ANIMAL) && kind != KIND_OCTOPUS;
    const Game* game = Game::PeekInstance();
    const bool network = game && game->IsNetworkGame();
    // In a single game, off-screen animals away from the dwarves still get a step when updateTurn
    // points at them, so they do not stand still for good. The species flag takes an animal out of
    // this rule.
    if (!network && wildAnimal && !creature->speciesFlag)
        return creature->IsInView(0.55f, true) || creature->IsNearWorker(3) || updateTurn == static_cast<int32_t>(i);
    if (KindMatches(KIND_SLUG, kind) || KindMatches(KIND_FISH, kind))
        return creature->IsInView(0.55f, true) || creature->IsNearWorker(3);
    // These kinds sleep unless they are in view or a dwarf is within the wider range of 5.
    if (kind == KIND_SPIDER || kind == KIND_BEHOLDER || kind == KIND_BLACK_FLUFFY || kind == KIND_BEETLE)
        return creature->IsInView(0.55f, false) || creature->IsNearWorker(5);
    if (kind == KIND_LITTLE_DRAGON) return creature->IsInView(1.0f, false);
    World* w = world;
    const WorldCell* c = w ? w->CellAt(creature->cell.x, creature->cell.y) : nullptr;
    const BlockType* back = (c && w && c->bg >= 0 && c->bg < static_cast<int>(w->blockTypes.size()))
                                ? w->blockTypes[static_cast<size_t>(c->bg)]
                                : nullptr;
    // Other creatures are active everywhere except in front of a pyramid background. A non-null
    // back implies a non-null cell, so c can be used below without a test.
    if (!back || !HasAnyProperty(back->properties, {PROPERTY_PYRAMID_BLOCK})) return true;
    // Inside an unrevealed part of a pyramid nothing moves, even close to a dwarf.
    if (c->flags & CELL_UNREVEALED) return false;
    return creature->IsInView(0.55f, false) || creature->IsNearWorker(5);
}

void MonstersManager::NoteFirstSighting(Creature* creature) {
    const int kind = creature->GetKind();
    // Scorpions and spiders count without having moved; other creatures need movedFlag, and fish
    // are left out.
    if (!((!(kind & KIND_FISH) && creature->movedFlag) || kind == KIND_SCORPION || kind == KIND_SPIDER)) return;
    std::vector<int32_t>* met = g_ProfileAccess.metCreatures ? g_ProfileAccess.metCreatures() : nullptr;
    if (!met) return;
    // The boss counts as the kind it leads.
    static constexpr HashStringBase<32> kBoss{"orc_boss"};
    static constexpr HashStringBase<32> kLed{"orc"};
    const HashStringBase<32>& name = creature->name == kBoss ? kLed : creature->name;
    const int32_t hash = static_cast<int32_t>(name.hash);
    // The profile keeps name hashes, and a kind already among them raises no second event.
    if (std::find(met->begin(), met->end(), hash) != met->end()) return;
    const AIManager* board = AIManager::PeekInstance();
    if (!board) return;
    for (const Ref<Worker>& worker : board->workers) {
        // 16 is the squared distance, so four cells straight across still count, while 4 across
        // and 1 down makes 17 and does not.
        if (!worker || worker->CellDistanceSq(creature->cell) > 16) continue;
        met->push_back(hash);
        if (EventsManager* events = EventsManager::PeekInstance()) events->AddEvent(new NewCreatureEvent());
        // On a biome level the profile is saved at once. The return after the first dwarf close
        // enough keeps it to one entry and one event.
        if (IsLevelBiome() && g_ProfileAccess.save) g_ProfileAccess.save();
        return;
    }
}

void MonstersManager::CheckStuck(Creature* creature) {
    const int s = creature->state;
    if (!AI::IsMovingState(s) || s == 0 || s == AIAction::Arrive) return;
    const Config* config = Config::Instance();
    // Scales the time limits by speed. At speed 80 the factor is 1 and a timer counts as it is; at
    // 40 it is 0.5, so a slower creature gets twice as long.
    const float f = static_cast<float>(s == AIAction::Walk ? creature->walkSpeed : creature->climbSpeed) * 0.0125f;
    if (creature->moveTimer2 * f > static_cast<float>(config->workerruntotaltimelimit) ||
        creature->moveTimer1 * f > static_cast<float>(config->workerrunperpointtimelimit)) {
        // The job is dropped together with the walk, or the creature would take up the same
        // hopeless way again.
        creature->SetJob(AIAction::None);
        creature->SwitchState(AIAction::Arrive);
    }
}

void MonstersManager::Update(float dt) {
    if (waveSwitch && !IsLevelBiome())
        if (MonstersWaves* waves = MonstersWaves::PeekInstance()) waves->Update(dt);
    // Runs before the loop, so creatures spawned now are stepped in the same frame.
    UpdateSpawners(dt);
    // The list may have shrunk since the last frame, so the turn starts again at the front.
    if (updateTurn >= static_cast<int32_t>(creatures.size())) updateTurn = 0;
    // These lists hold plain pointers for one frame; they are emptied here because last frame's
    // creatures may be gone.
    frameSlugs.clear();
    frameFluffies.clear();
    // The creatures' searches look only at the cells around them while
    // they step.
    const TargetSearchGrid::Steps steps(world, creatures);
    for (size_t i = 0; i < creatures.size();) {
        // Holds a reference, so the creature outlives its own step even if something removes it
        // from the list.
        Ref<Creature> held = creatures[i];
        Creature* creature = held.Get();
        // Dead creatures leave the list here, in the frame after their death. i is not advanced,
        // because RemoveAt has put another creature in that place.
        if (!creature || creature->IsDead() || creature->removed) {
            if (creature) creature->SendSpawnOrRemove(false, true);
            RemoveAt(i);
            continue;
        }
        ++i;
        const size_t index = i - 1;
        // -1 means awake. A positive value is counted down while the creature is skipped, and when
        // it has run out the creature is tested for activity again.
        if (creature->dormancyTimer != -1.0f) {
            if (creature->dormancyTimer > 0.0f) {
                creature->dormancyTimer -= dt;
                continue;
            }
            creature->dormancyTimer = -1.0f;
        }
        const int kind = creature->GetKind();
        if (kind == KIND_SLUG) frameSlugs.push_back(creature);
        if (kind == KIND_BLACK_FLUFFY) frameFluffies.push_back(creature);
        const bool wildAnimal = (kind & KIND_ANIMAL) && kind != KIND_OCTOPUS;
        // Passes the turn on until it meets a wild animal that can be caught. With the turn at 2,
        // a goblin at 2 moves it to 3; a catchable sheep at 3 keeps it, gets its step from
        // IsCreatureActive, and the next frame begins at 4.
        if (updateTurn == static_cast<int32_t>(index) && !(wildAnimal && creature->canCatch)) updateTurn = index + 1;
        if (!IsCreatureActive(creature, index)) {
            // An inactive creature gets no step that could finish its death, so it is done here.
            if (creature->state == AIAction::Dead || creature->dead) creature->AI::Die();
            // One in the middle of a jump is stepped even when inactive, so that it does not hang
            // in the air asleep.
            if (creature->jumpVelocity.x == 0.0f && creature->jumpVelocity.y == 0.0f) {
                creature->dormancyTimer = DORMANT_SLEEP;
                continue;
            }
        }
        if (creature->remote)
            creature->UpdateCombat(dt);
        else
            creature->Update(dt);
        // The creature may have changed cells during its step, and those stepped after it search
        // through the grid.
        if (TargetSearchGrid* grid = TargetSearchGrid::Open()) grid->Refile(creature);
        NoteFirstSighting(creature);
        CheckStuck(creature);
    }
    ++updateTurn;
    cullTimer -= dt;
    if (cullTimer <= 0.0f) {
        cullTimer = CULL_INTERVAL;
        // The numbers are squared distances: slugs thin out within two cells, black fluffies
        // within one cell including diagonals.
        CullCrowd(frameSlugs, 4);
        CullCrowd(frameFluffies, 2);
    }
}

void MonstersManager::CullCrowd(std::vector<Creature*>& list, int maxDistanceSq) {
    const Frustum* view = Frustum::PeekInstance();
    // Without a view each creature counts as off screen.
    auto offScreen = [&](Creature* c) { return !view || !view->IsPointVisible(c->CellCentre(c->cell)); };
    for (size_t a = 0; a < list.size(); ++a) {
        Creature* first = list[a];
        if (!offScreen(first)) continue;
        for (size_t b = a + 1; b < list.size();) {
            Creature* other = list[b];
            // The earlier one survives and removes those around it. With slugs in columns 10, 12
            // and 14 of one row, 10 removes 12 at distance 4, while 14 is 16 away and stays.
            if (offScreen(other) && other->CellDistanceSq(first->cell) <= maxDistanceSq) {
                other->AI::Die();
                other->SendSpawnOrRemove(false, true);
                // Taken out of this list so that a removed creature cannot remove others in turn.
                // It leaves creatures itself at the next Update.
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(b));
            } else {
                ++b;
            }
        }
    }
}

void MonstersManager::UpdateSpawners(float dt) {
    using namespace CreatureSpawners;
    // The switch does not cover animals and fish, whose spawners at the end run in any case.
    if (spawnerSwitch) {
        BlackFluffy::UpdateSpawner(dt);
        Slug::UpdateSpawner(dt);
        UpdateZombieSpawner(dt);
        TickCaveGoblins(dt);
        TickElfWitch(dt);
        if (!IsLevelBiome()) {
            UpdateSkeletonSpawner(dt);
            Ghost::UpdateSpawner(dt);
            // Just the pause is counted here; the mite itself comes from Mite::TrySpawnFromTree
            // when a dwarf digs. On a biome level this pause stands still.
            miteCountdown -= dt;
            Goblin::UpdateSpawner(dt);
            wormCountdown -= dt;
            Spider::UpdateSpawner(dt);
            Beetle::UpdateSpawner(dt);
            LittleDragonSpawner::Update(dt);
            TickFrostling(dt);
            TickLarva(dt);
            scorpionCountdown -= dt;
            // The flag comes from the spawner parameters or from a save.
            if (vampireGuardEnabled) PlaceVampireGuards();
            octopusCountdown -= dt;
            if (octopusCountdown <= 0.0f) SpawnOctopus();
        }
    }
    AnimalSpawner::Update(dt);
    FishSpawner::Update(dt);
}

// --- drawing ---

void MonstersManager::DrawCreatures(int layer) {
    World* w = world;
    if (!w) return;
    const Scale* scale = Scale::PeekInstance();
    const bool reduced = scale && scale->IsDetailReduced();
    for (const Ref<Creature>& ref : creatures) {
        Creature* creature = ref.Get();
        if (!creature) continue;
        const int kind = creature->GetKind();
        // At reduced detail small fauna is left out. The octopus is exempt, though its animal bit
        // would match.
        if (reduced && kind != KIND_OCTOPUS &&
            (KindMatches(KIND_FISH, kind) || KindMatches(KIND_ANIMAL, kind) || KindMatches(KIND_SLUG, kind)))
            continue;
        if (creature->GetDrawLayer() != layer || !creature->IsOnScreen()) continue;
        // Black is kept for an unrevealed cell, so the darkness test below also hides creatures in
        // parts not yet uncovered.
        TBaseColor3<int> light(0, 0, 0);
        const WorldCell* c = w->CellAt(creature->cell.x, creature->cell.y);
        if (!c || !(c->flags & CELL_UNREVEALED)) {
            const float point[2] = {creature->position.x, creature->position.y};
            light = DynamicLighting::LightColorAt(*w, point, c ? c->flags : 0, c ? static_cast<int>(c->fg) : -1);
        }
        if (light.r <= 1 && light.g <= 1 && light.b <= 1) continue;
        // The light is the creature's alone: what is drawn next keeps the
        // colour it had.
        uint8_t before[4] = {255, 255, 255, 255};
        if (g_Engine) {
            g_Engine->GetColor(&before[0], &before[1], &before[2], &before[3]);
            g_Engine->SetColor(light.r, light.g, light.b, 255);
        }
        creature->DrawEffects(w->scroll);
        if (g_Engine) g_Engine->SetColor(before[0], before[1], before[2], before[3]);
    }
}

void MonstersManager::DrawCreatureOverlays() {
    World* w = world;
    if (!w) return;
    const Frustum* view = Frustum::PeekInstance();
    for (const Ref<Creature>& ref : creatures) {
        Creature* creature = ref.Get();
        if (!creature) continue;
        const WorldCell* c = w->CellAt(creature->cell.x, creature->cell.y);
        // Unlike the light test in DrawCreatures, this goes by the revealed flag alone, so a
        // creature in a dark but revealed cell keeps its overlay.
        if (c && (c->flags & CELL_UNREVEALED)) continue;
        if (view && !view->IsPointVisible(creature->position)) continue;
        creature->DrawOverlay(w->scroll.x, w->scroll.y);
        // A creature's own debug flag shows its label even when idle; the global switch shows
        // labels just for states other than 0. The label stands one creature height above the
        // position.
        if ((DebugDisplay && creature->state != 0) || creature->debug)
            DrawAgentLabel(creature->GetDebugText(),
                           creature->position + w->scroll - vec2<float>(0.0f, static_cast<float>(creature->height)));
    }
}

// --- queries ---

Creature* MonstersManager::FindCreatureAt(const vec2<int>& cell) const {
    // The first in list order of those there.
    Creature* first = nullptr;
    int32_t firstPlace = 0;
    ForCreaturesNear(creatures, TargetSearchGrid::Open(), cell, cell, [&](Creature* creature, int32_t place) {
        // The place decides, because the grid may visit in another order; with or without it the
        // answer is the same creature.
        if ((!first || place < firstPlace) && !creature->IsInactive() && creature->GetCell() == cell) {
            first = creature;
            firstPlace = place;
        }
        return true;
    });
    return first;
}

Creature* MonstersManager::FindOtherMonsterAt(const vec2<int>& cell, const Creature* excluded) const {
    // Monster::Die uses this to find an heir for its mark, which is why the dying one is excluded.
    for (const Ref<Creature>& creature : creatures)
        if (creature && creature.Get() != excluded && (creature->GetKind() & KIND_MONSTER) && !creature->IsInactive() &&
            creature->GetCell() == cell)
            return creature.Get();
    return nullptr;
}

Creature* MonstersManager::FindOtherOfKindAt(const vec2<int>& cell, int kindMask, const Creature* excluded,
                                             const std::vector<int>& states) const {
    // Flyers' path searches ask this for every step they weigh: over the
    // grid of the step only the creatures about the cell are looked at.
    TargetSearchGrid* grid = TargetSearchGrid::Open();
    Creature* first = nullptr;
    int32_t firstPlace = 0;
    ForCreaturesNear(creatures, grid, cell, cell, [&](Creature* creature, int32_t place) {
        // Once something is found, creatures later in the list cannot improve the answer and are
        // passed over early.
        if ((first && place >= firstPlace) || creature == excluded || creature->IsInactive()) return true;
        if (!KindMatches(kindMask, creature->GetKind()) || creature->GetCell() != cell) return true;
        // An empty list of states accepts any state.
        if (!states.empty() && std::find(states.begin(), states.end(), creature->state) == states.end()) return true;
        first = creature;
        firstPlace = place;
        // The whole list comes in order: the first found is the answer.
        return grid != nullptr;
    });
    return first;
}

Creature* MonstersManager::FindTouchingMonster(AI* dwarf) const {
    if (!dwarf) return nullptr;
    IEnemyBase* target = dynamic_cast<IEnemyBase*>(dwarf);
    // The box comes from the target interface when the dwarf offers it, and otherwise from the
    // agent's stored one.
    const BBox dwarfBox = target ? target->GetBoundingBox() : dwarf->box;
    for (const Ref<Creature>& creature : creatures) {
        if (!creature || !(creature->GetKind() & KIND_MONSTER) || creature->IsInactive()) continue;
        // Limits the box test to the dwarf's own cell and its four direct neighbours; a diagonal
        // one has distance 2 and is skipped even if the boxes touch.
        if (creature->CellDistanceSq(dwarf->cell) > 1) continue;
        if (BoxesTouch(creature->GetBoundingBox(), dwarfBox)) return creature.Get();
    }
    return nullptr;
}

void MonstersManager::CollectByKind(int mask, std::vector<Ref<Creature>>& out) const {
    // Adds to out without emptying it, so a caller can gather several masks in one list.
    for (const Ref<Creature>& creature : creatures)
        if (creature && !creature->IsInactive() && KindMatches(mask, creature->GetKind())) out.push_back(creature);
}

int MonstersManager::CountByKind(int mask) const {
    int count = 0;
    for (const Ref<Creature>& creature : creatures)
        if (creature && KindMatches(mask, creature->GetKind())) ++count;
    return count;
}

void MonstersManager::CollectZombiesAt(const vec2<int>& cell, std::vector<Ref<Creature>>& out) const {
    // Compares the whole kind, so related kinds do not match. Earlier entries in out are kept.
    for (const Ref<Creature>& creature : creatures)
        if (creature && !creature->IsInactive() && creature->GetKind() == KIND_ZOMBIE && creature->GetCell() == cell)
            out.push_back(creature);
}

namespace {

// A live, active fish swimming inside the pond.
bool SwimsIn(Creature* creature, const BlockWaterPond& pond) {
    if (!creature || creature->IsInactive() || !(creature->GetKind() & KIND_FISH)) return false;
    // Goes by the cell the fish is in, not by its box.
    const vec2<int> at = creature->GetCell();
    return pond.Contains(at.x, at.y);
}

}  // namespace

std::vector<Creature*> MonstersManager::FishInPond(const BlockWaterPond* pond) const {
    // The pointers do not keep the fish alive, so the result should be used before the creature
    // list changes.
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
        // On equal distance the earlier fish in the list stays.
        if (!nearest || distance < best) {
            nearest = creature;
            best = distance;
        }
    }
    // With no fish found nearest is null, the cast gives null as well and nothing happens.
    if (auto* fish = dynamic_cast<Fish*>(nearest)) fish->SwimTo(cell);
}

int MonstersManager::CountCloserAttackers(Battle* attacker) const {
    IEnemyBase* target = attacker ? attacker->target.Get() : nullptr;
    if (!target) return 0;
    const vec2<float> at = target->GetPosition();
    // Gives 1 right of the target, -1 left of it and 0 exactly at its x; attackers are compared
    // only with those on the same side.
    const auto side = [&](const vec2<float>& p) { return (p.x > at.x) - (p.x < at.x); };
    const int mySide = side(attacker->position);
    const float mine = target->PixelDistanceSq(attacker->position);
    int count = 0;
    const auto consider = [&](Creature* other) {
        if (!other || other == attacker || other->state == AIAction::Dead || other->dead ||
            other->target.Get() != target)
            return;
        if (side(other->position) != mySide) return;
        const float theirs = target->PixelDistanceSq(other->position);
        // On a tie an attacker already striking goes first. Two equally near ones that are both
        // still walking do not count against each other.
        if (theirs < mine || (theirs == mine && other->state == AIAction::Attack)) ++count;
    };
    TargetSearchGrid* grid = TargetSearchGrid::Open();
    const float size = world ? static_cast<float>(world->blockSize) : 0.0f;
    vec2<int> low, high;
    if (size > 0.0f && mine < 1.0e12f) {
        // Only those no farther from the target than the attacker count.
        const float reach = std::sqrt(mine) + 1.0f;
        CellsAround(at - vec2<float>(reach, reach), at + vec2<float>(reach, reach), size, low, high);
    } else {
        // Without a block size, or with a distance too large to turn into cells, the whole list is
        // scanned.
        grid = nullptr;
    }
    ForCreaturesNear(creatures, grid, low, high, [&](Creature* other, int32_t) {
        consider(other);
        return true;
    });
    return count;
}

bool MonstersManager::IsCreatureBlockingCell(const vec2<int>& cell) const {
    const World* w = world;
    const float size = w ? static_cast<float>(w->blockSize) : 0.0f;
    const vec2<float> centre((static_cast<float>(cell.x) + 0.5f) * size, (static_cast<float>(cell.y) + 0.5f) * size);
    const BBox square(centre, vec2<float>(0.85f * size, 0.85f * size));
    for (const Ref<Creature>& creature : creatures) {
        if (!creature || creature->IsInactive()) continue;
        const int kind = creature->GetKind();
        // Slugs do not block a cell, nor do creatures without the creature bit.
        if (!(kind & KIND_CREATURE) || kind == KIND_SLUG) continue;
        // A creature standing in a neighbouring cell blocks as well when its box reaches into the
        // test square. The full list is scanned, so large creatures from further off are included.
        if (creature->GetCell() == cell || BoxesTouch(creature->GetBoundingBox(), square)) return true;
    }
    return false;
}

bool MonstersManager::IsSupportCreatureAt(const vec2<int>& cell) const {
    bool found = false;
    ForCreaturesNear(creatures, TargetSearchGrid::Open(), cell, cell, [&](Creature* creature, int32_t) {
        found = creature->standOn && creature->GetCell() == cell;
        // Answering false ends the visit at the first match; otherwise a later creature would
        // overwrite found.
        return !found;
    });
    return found;
}

bool MonstersManager::IsCrowded(Creature* creature, int kindMask) {
    // During the cooldown the answer is false without looking, so false does not prove that the
    // way is free.
    if (!creature || creature->crowdCooldown > 0.0f) return false;
    const int s = creature->state;
    if (s != AIAction::Walk && s != AIAction::Climb && s != AIAction::TimedAction) return false;
    // Started by the check itself, whatever its result, so the search below runs at most once per
    // cooldown for each creature.
    creature->crowdCooldown = 1.0f;
    const int dx = Sign(creature->velocity.x);
    const int dy = Sign(creature->velocity.y);
    const BBox mine = creature->GetBoundingBox();
    const auto crowds = [&](Creature* other) {
        if (!other || other == creature || !KindMatches(kindMask, other->GetKind())) return false;
        if (other->velocity.x == 0.0f && other->velocity.y == 0.0f) return false;
        if (other->state != AIAction::Climb && other->state != AIAction::Walk) return false;
        // Both axes must agree in direction, so two creatures meeting head-on do not make each
        // other wait.
        if (Sign(other->velocity.x) != dx || Sign(other->velocity.y) != dy) return false;
        const bool ahead = (other->position.x - creature->position.x) * static_cast<float>(dx) >= 0.0f ||
                           (other->position.y - creature->position.y) * static_cast<float>(dy) >= 0.0f;
        return ahead && BoxesTouch(other->GetBoundingBox(), mine);
    };
    TargetSearchGrid* grid = TargetSearchGrid::Open();
    const float size = world ? static_cast<float>(world->blockSize) : 0.0f;
    vec2<int> low, high;
    if (grid && size > 0.0f) {
        // A box that touches ours lies within the largest creature's size
        // of it; a cell more covers a box not centred on its cell.
        const vec2<float> largest(static_cast<float>(grid->LargestCreature().x),
                                  static_cast<float>(grid->LargestCreature().y));
        CellsAround(mine.min - largest, mine.max + largest, size, low, high);
    } else {
        grid = nullptr;
    }
    bool crowded = false;
    ForCreaturesNear(creatures, grid, low, high, [&](Creature* other, int32_t) {
        crowded = crowds(other);
        return !crowded;
    });
    return crowded;
}

void MonstersManager::RemoveAllMonsters() {
    for (size_t i = 0; i < creatures.size();) {
        // Taken out directly: no death, no reward and no message to peers. i stays where it is
        // after a removal because another creature has moved there.
        if (creatures[i] && (creatures[i]->GetKind() & KIND_MONSTER))
            RemoveAt(i);
        else
            ++i;
    }
}

// --- the creature section ---

namespace {

// End offset and the type name's length field.
constexpr int kMinCreatureBytes = 4 + 4;

bool RefuseCreatures(const std::string& why) {
    // Returns false after logging, so that Load can report and give up in one statement.
    LogSection(engLog::LEVEL_ERROR, "MonstersManager::Load() " + why);
    return false;
}

}  // namespace

void MonstersManager::Save(engFile& stream) const {
    using namespace CreatureSpawners;
    WriteInt32(stream, static_cast<int32_t>(creatures.size()));
    for (const Ref<Creature>& creature : creatures) {
        const int start = stream.Tell();
        // Room for the record's end, filled in once that is known. A record from 100 to 260 gets
        // 260 written at 100, and the stream then returns to 260.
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
    // The blocks have no names or lengths, so their order is the format: a change here needs the
    // same change in Load.
    SaveZombieSpawnerState(stream);
    BlackFluffy::SaveSpawner(stream);
    // Written field by field with a closing marker, and read back as one block by
    // AnimalSpawner::Load.
    WriteUInt8(stream, AnimalSpawner::spawnedFlag);
    WriteFloat(stream, AnimalSpawner::countdown);
    WriteUInt8(stream, AnimalSpawner::populated);
    WriteInt32(stream, CreatureSpawners::MARKER);
    Ghost::SaveSpawner(stream);
    Slug::SaveSpawner(stream);
    SaveSkeletonSpawnerState(stream);
    Goblin::SaveSpawner(stream);
    // Load gives this stretch to Worm::LoadSpawner and reads one marker itself before the spider
    // block.
    WriteUInt8(stream, wormReserved);
    WriteFloat(stream, wormCountdown);
    WriteInt32(stream, CreatureSpawners::MARKER);
    WriteInt32(stream, CreatureSpawners::MARKER);
    SaveSwitchBlock(stream, spider);
    Beetle::SaveSpawner(stream);
    LittleDragonSpawner::Save(stream);
    FrostlingSpawner::Save(stream);
    WriteUInt8(stream, larvaFlag);
    WriteUInt8(stream, vampireGuardEnabled ? 1 : 0);
    CaveGoblinSpawner::Save(stream);
    WriteFloat(stream, octopusCountdown);
    if (MonstersWaves* waves = MonstersWaves::Instance()) waves->Save(stream);
    WriteInt32(stream, CreatureSpawners::MARKER);
}

bool MonstersManager::Load(engFile& stream) {
    using namespace CreatureSpawners;
    // Creatures already on the map are dropped first, so they do not mix with the saved ones.
    creatures.clear();
    int32_t count = 0;
    // Each record needs at least 8 bytes, which bounds the count by the file: 80 bytes can hold no
    // more than 10 records.
    if (!ReadRecordCount(stream, &count, kMinCreatureBytes))
        return RefuseCreatures("creature count does not fit the file");
    for (int32_t i = 0; i < count; ++i) {
        const int start = stream.Tell();
        int32_t end = 0;
        // Records carry their end from version 79 on. In older saves it stays 0, and a record that
        // cannot be made cannot be skipped either.
        if (SaveVersion >= 79 && !ReadInt32(stream, &end)) return RefuseCreatures("short creature record");
        std::string typeName;
        if (!ReadString(stream, typeName)) return RefuseCreatures("short or refused creature type");
        const int here = stream.Tell();
        // The end must lie after the record's head and inside the file: an
        // end behind would read the same records again.
        if (end != 0 && (end <= here || end <= start || end > stream.GetSize()))
            return RefuseCreatures("creature record end " + std::to_string(end) +
                                   " before its record or outside the file");
        // Cut to 31 characters to leave room for the terminator in a 32-byte name. The comparison
        // further down cuts in the same way.
        Creature* creature = CreateCreature(HashStringBase<32>(typeName.substr(0, 31)), nullptr, 0);
        if (!creature) {
            // Without an end to skip to, the rest of the record would be read
            // as the next one.
            if (end == 0) return RefuseCreatures("no creature of the type \"" + typeName + "\" and no record end");
            // Skips the whole record of a type that is unknown or disabled now, so the rest of the
            // map still loads.
            if (stream.Seek(end, engFile::SEEK_FROM_START) != end)
                return RefuseCreatures("creature record end " + std::to_string(end) + " outside the file");
            continue;
        }
        if (!static_cast<AI&>(*creature).Load(stream)) return RefuseCreatures("creature record is broken");
        // The agent record carries the type name again; one that differs
        // would be written back as a type no load can make.
        if (!(creature->name == HashStringBase<32>(typeName.substr(0, 31)))) {
            LogSection(engLog::LEVEL_ERROR, "remove creature of type \"" + typeName + "\": its record names \"" +
                                                std::string(creature->name.text) + "\".");
            // CreateCreature appended this creature, so it is the last one. Its record has been
            // read in full, and the stream already stands at the next.
            creatures.pop_back();
            continue;
        }
    }
    int32_t marker = 0;
    // After the first failure the remaining loaders are not called, since they would read from a
    // wrong place in the stream.
    bool ok = LoadZombieSpawnerState(stream);
    ok = ok && BlackFluffy::LoadSpawner(stream);
    ok = ok && AnimalSpawner::Load(stream);
    ok = ok && Ghost::LoadSpawner(stream);
    ok = ok && Slug::LoadSpawner(stream);
    ok = ok && LoadSkeletonSpawnerState(stream);
    ok = ok && Goblin::LoadSpawner(stream);
    ok = ok && Worm::LoadSpawner(stream);
    ok = ok && ReadInt32(stream, &marker);
    ok = ok && Spider::LoadSpawner(stream);
    ok = ok && Beetle::LoadSpawner(stream);
    if (!ok) return RefuseCreatures("short spawner block");
    if (!LittleDragonSpawner::Load(stream)) return RefuseCreatures("short little dragon block");
    // Blocks added over time are read only from the version that introduced them. A save of
    // version 160 has the frostling block and the larva flag, but none of the three that follow;
    // those keep their present values.
    if (SaveVersion >= 135 && !FrostlingSpawner::Load(stream)) return RefuseCreatures("short frostling block");
    if (SaveVersion >= 152 && !ReadUInt8(stream, &larvaFlag)) return RefuseCreatures("short larva flag");
    if (SaveVersion >= 167) {
        uint8_t enabled = 0;
        if (!ReadUInt8(stream, &enabled)) return RefuseCreatures("short vampire guard flag");
        // Replaces what LoadSpawnerParams set, so for these saves the map decides and not the data
        // file.
        vampireGuardEnabled = enabled != 0;
        RedistributePortalRecipes();
    }
    if (SaveVersion >= 252 && !CaveGoblinSpawner::Load(stream)) return RefuseCreatures("short cave goblin block");
    if (SaveVersion >= 256 && !ReadFloat(stream, &octopusCountdown)) return RefuseCreatures("short octopus countdown");
    if (!MonstersWaves::Instance()->Load(stream)) return RefuseCreatures("monster waves block is broken");
    // The closing marker is only required to be there; its value is not compared.
    if (!ReadInt32(stream, &marker)) return RefuseCreatures("short end mark");
    return true;
}

// --- enabling, bindings and difficulty ---

void MonstersManager::LoadCreatureEnables() {
    // Without the data documents (the program loads them at start-up) the
    // level has no fauna node and the planet no bindings.
    XmlLoader* xml = XmlLoader::PeekInstance();
    const engXmlNode root = xml ? xml->templates.root : engXmlNode();
    const LevelConfig* level = LevelConfig::PeekInstance();
    if (root.IsValid() && level) {
        const engXmlNode faunaNode = root.FindElement(("fauna/" + level->faunaTemplate).c_str());
        if (faunaNode.IsValid() && !level->faunaTemplate.empty()) {
            faunaTemplateName = HashStringBase<32>(faunaNode.GetName());
            // The answer for creatures the template does not list; see IsCreatureEnabled.
            enableAll = ReadAttributeBool(faunaNode, "enableAll", true);
            std::vector<FaunaRecord> list;
            for (engXmlNode child = faunaNode.FirstChildElement("creature"); child.IsValid();
                 child = child.NextSiblingElement()) {
                FaunaRecord record;
                record.name = HashStringBase<32>(ReadAttributeString(child, "name", ""));
                // A creature that is listed without the attribute is disabled, even when enableAll
                // is true.
                record.enabled = ReadAttributeBool(child, "enabled", false);
                list.push_back(record);
            }
            // The list is built aside and swapped in, so records from earlier do not remain.
            fauna.swap(list);
        }
        const engXmlNode planet =
            level->planetName.empty() ? engXmlNode() : root.FindElement(("creatures/" + level->planetName).c_str());
        for (engXmlNode child = planet.IsValid() ? planet.FirstChildElement() : engXmlNode(); child.IsValid();
             child = child.NextSiblingElement()) {
            CreatureBinding binding;
            // The element's name is the type asked for, and its "bind" attribute the type that is
            // created instead.
            binding.typeName = HashStringBase<32>(child.GetName());
            binding.boundName = HashStringBase<32>(ReadAttributeString(child, "bind", ""));
            std::string chance = ReadAttributeString(child, "chance", "100");
            // Turns a percentage into a fraction: "25" becomes 0.25, and a missing attribute 1.
            binding.chance = Platform::string_atof(chance.c_str()) * 0.01f;
            bindings.push_back(binding);
        }
    }
    engTextFile file(DIFFICULTY_FILE, engFile::MODE_MEMORY);
    // Without the file no rows exist, and CurrentDifficultyRow answers null.
    if (!file.IsOpen()) return;
    std::string text;
    std::string line;
    while (!file.IsEof()) {
        file.ReadLine(line, -1);
        text += line;
        text += '\n';
    }
    difficultyRows = ParseDifficultyRows(text);
}

std::vector<DifficultyRow> MonstersManager::ParseDifficultyRows(const std::string& text) {
    std::vector<DifficultyRow> rows;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The last line may lack its line break.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t split = line.find(';');
        // A line without a separator, an empty one included, still takes up a row with the default
        // values, so the rows after it keep their index.
        if (split == std::string::npos) {
            rows.push_back(DifficultyRow());
            continue;
        }
        const float first = Platform::string_atof(line.substr(0, split).c_str());
        std::string rest = line.substr(split + 1);
        const size_t next = rest.find(';');
        // Anything after a second separator is ignored: "1.5;2;x" gives attack 1.5 and health 2.
        if (next != std::string::npos) rest = rest.substr(0, next);
        const float second = Platform::string_atof(rest.c_str());
        // A zero in either column drops the line altogether. No row is added, so the following
        // lines move up one difficulty.
        if (first == 0.0f || second == 0.0f) continue;
        DifficultyRow row;
        row.attack = first;
        row.health = second;
        rows.push_back(row);
    }
    return rows;
}

const DifficultyRow* MonstersManager::CurrentDifficultyRow() const {
    const LevelConfig* level = LevelConfig::PeekInstance();
    if (!level || !level->header) return nullptr;
    const int d = level->header->difficulty;
    // A difficulty without a row gives null, which ReceiveCreatureSpawn treats as a factor of 1.
    // The pointer leads into the vector and is lost when the rows are loaded again.
    if (d < 0 || d >= static_cast<int>(difficultyRows.size())) return nullptr;
    return &difficultyRows[static_cast<size_t>(d)];
}

bool MonstersManager::IsCreatureEnabled(const HashStringBase<32>& name) const {
    for (const FaunaRecord& record : fauna)
        if (record.name == name) return record.enabled;
    return enableAll;
}

HashStringBase<32> MonstersManager::ResolveCreatureBinding(const HashStringBase<32>& name) const {
    for (const CreatureBinding& binding : bindings)
        if (binding.typeName.hash == name.hash) return binding.boundName;
    return name;
}

void MonstersManager::LoadSpawnerParams() {
    using namespace CreatureSpawners;
    const XmlLoader* xml = XmlLoader::PeekInstance();
    const engXmlNode root = xml ? xml->creatures.root : engXmlNode();
    if (!root.IsValid()) return;
    // Only the first element is looked up by "spawn"; after it the siblings are taken whatever
    // they are called, and the "name" attribute decides.
    for (engXmlNode element = root.FirstChildElement("spawn"); element.IsValid();
         element = element.NextSiblingElement()) {
        std::string nameText;
        if (!element.GetAttribute("name", nameText) || nameText.empty()) {
            // An element without a name would reload the kind before it.
            LogSection(engLog::LEVEL_WARNING, "MonstersManager: a spawn element without a name is skipped");
            continue;
        }
        // "animal" and "fish" are groups and not creature types, so they are handled before the
        // test for enabled creatures.
        if (nameText == "animal") {
            AnimalSpawner::LoadParams(element);
            continue;
        }
        if (nameText == "fish") {
            FishSpawner::LoadParams(element);
            continue;
        }
        // Tests the bound name, the one a rebinding CreateCreature would use. The parameters of a
        // disabled creature are not loaded at all.
        if (!IsCreatureEnabled(ResolveCreatureBinding(HashStringBase<32>(nameText)))) continue;
        if (nameText == "octopus")
            LoadOctopus(element);
        else if (nameText == "black_fluffy")
            BlackFluffy::LoadSpawnerParams(element);
        else if (nameText == "cave_goblin")
            CaveGoblinSpawner::LoadParams(element);
        else if (nameText == "zombie")
            LoadZombieSpawnerParams(element);
        else if (nameText == "ghost")
            Ghost::LoadSpawnerParams(element);
        else if (nameText == "slug")
            Slug::LoadSpawnerParams(element);
        else if (nameText == "skeleton")
            LoadSkeletonSpawnerParams(element);
        else if (nameText == "mite")
            LoadMite(element);
        else if (nameText == "goblin")
            Goblin::LoadSpawnerParams(element);
        else if (nameText == "worm")
            Worm::LoadSpawnerParams(element);
        else if (nameText == "spider")
            Spider::LoadSpawnerParams(element);
        else if (nameText == "beetle")
            Beetle::LoadSpawnerParams(element);
        else if (nameText == "little_dragon") {
            LittleDragonSpawner::eggInterval = ReadParamFloat(element, "params/egg_spawn_time", 0.0f);
            LittleDragonSpawner::riseDivisor = ReadParamFloat(element, "params/rise_ratio", 0.0f);
            // Starts with a full interval, so the first egg does not come at once.
            LittleDragonSpawner::eggTimer = LittleDragonSpawner::eggInterval;
        }
        else if (nameText == "frostling")
        {
            // The frostling needs both calls: its common spawner switch and its own parameters.
            LoadArmed(frostling, element);
            FrostlingSpawner::LoadParams(element);
        }
        else if (nameText == "scorpion")
            LoadScorpion(element);
        else if (nameText == "larva")
            LarvaSpawner::LoadParams(element);
        else if (nameText == "vampire_guard")
            vampireGuardEnabled = true;
    }
}
