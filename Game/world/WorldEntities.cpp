// The entity factory: every placed world object is built here from its item
// type, announced to the peer, given its sound and light and registered;
// and the lookups over the World's object list.
#include <functional>

#include "creatures/Creature.h"
#include "fauna/CaveGoblinsHatchEntity.h"
#include "fauna/CaveGoblinsMainBuildingEntity.h"
#include "fauna/FrostlingCampEntity.h"
#include "monsters/MonstersManager.h"
#include "net/Lobby.h"
#include "net/LobbyInstance.h"
#include "objects/AnimalTrapEntity.h"
#include "objects/ArrowTowerEntity.h"
#include "objects/Biome1CrystalEntity.h"
#include "objects/CaveGodEntity.h"
#include "objects/ChestEntity.h"
#include "objects/DeviceEntity.h"
#include "objects/DragonEgg.h"
#include "objects/DwarfGhost.h"
#include "objects/ElevatorEntity.h"
#include "objects/GoblinsCampEntity.h"
#include "objects/GodAltarEntity.h"
#include "objects/LevelPortal.h"
#include "objects/MCollect.h"
#include "objects/MCompas.h"
#include "objects/MExplosion.h"
#include "objects/MFireball.h"
#include "objects/MForest.h"
#include "objects/MHorn.h"
#include "objects/MIceArrow.h"
#include "objects/MLight.h"
#include "objects/MPortal.h"
#include "objects/MPortalBiome.h"
#include "objects/MSpark.h"
#include "objects/MainWarehouseEntity.h"
#include "objects/MsgControlledEntity.h"
#include "objects/MsgStateEntity.h"
#include "objects/OctopusNestBuildingEntity.h"
#include "objects/ParcelEntity.h"
#include "objects/PyramidSpawnerEntity.h"
#include "objects/ShopEntity.h"
#include "objects/SignEntity.h"
#include "objects/StandartEnemyBuilding.h"
#include "objects/StayTower.h"
#include "objects/TeslaTowerEntity.h"
#include "objects/TotemEntity.h"
#include "objects/TrapEntity.h"
#include "objects/TrolleyEntity.h"
#include "objects/TrolleySwitchEntity.h"
#include "objects/UserEntity.h"
#include "session/Game.h"
#include "session/Sounds.h"
#include "world/AnimatedItemEntity.h"
#include "world/World.h"
#include "world/nature/TornadoEntity.h"

namespace {

using Maker = ItemEntity* (*)(const Item*);

// Constructors have no address in C++, so this wraps `new T(type)` in a plain function that a
// table row can point to. The object comes back as a raw pointer that nothing owns yet.
template <class T>
ItemEntity* Make(const Item* type) {
    return new T(type);
}

// One row of the keyword-to-class mapping that ConstructEntity scans. A type matches when it has
// either keyword, so one class can serve two keywords without a second row.
struct ClassRow {
    int property;
    // A second keyword that selects the same class; -1 none.
    int alternative;
    Maker make;
};

// Tested in order, the first property the type has decides: a type with
// several keywords gets the class of the earliest row.
const ClassRow kClassTable[] = {
    {PROPERTY_MSG_CONTROLLED_V2, -1, Make<MsgStateEntity>},
    {PROPERTY_MSG_CONTROLLED, -1, Make<MsgControlledEntity>},
    {PROPERTY_DWARF_SPIRIT, -1, Make<DwarfGhost>},
    {PROPERTY_CHEST, -1, Make<ChestEntity>},
    {PROPERTY_STD_BUILDING, -1, Make<StandartEnemyBuilding>},
    {PROPERTY_STAY_TOWER, -1, Make<StayTower>},
    {PROPERTY_BIOME1_CRYSTAL, -1, Make<Biome1CrystalEntity>},
    {PROPERTY_MAGIC_PORTAL_BIOME, PROPERTY_MAGIC_PORTAL_BIOME_GREEN, Make<MPortalBiome>},
    {PROPERTY_GOD_ALTAR, -1, Make<GodAltarEntity>},
    {PROPERTY_CAVE_GOD, -1, Make<CaveGodEntity>},
    {PROPERTY_OCTOPUS_NEST, -1, Make<OctopusNestBuildingEntity>},
    {PROPERTY_ANIMAL_TRAP, -1, Make<AnimalTrapEntity>},
    {PROPERTY_MAGIC_ICEARROW, -1, Make<MIceArrow>},
    {PROPERTY_TRAP, -1, Make<TrapEntity>},
    {PROPERTY_ANIMATED_ENTITY, -1, Make<AnimatedItemEntity>},
    {PROPERTY_PYRAMID_SPAWNER, -1, Make<PyramidSpawnerEntity>},
    {PROPERTY_ARROW_TOWER, -1, Make<ArrowTowerEntity>},
    {PROPERTY_DEVICE, -1, Make<DeviceEntity>},
    {PROPERTY_MAGIC_SPARK, -1, Make<MSpark>},
    {PROPERTY_MAIN_PORTAL, -1, Make<MainWarehouseEntity>},
    {PROPERTY_ELEVATOR, -1, Make<ElevatorEntity>},
    {PROPERTY_TROLLEY_SWITCH, -1, Make<TrolleySwitchEntity>},
    {PROPERTY_TROLLEY, -1, Make<TrolleyEntity>},
    {PROPERTY_GOBLINS_CAMP, -1, Make<GoblinsCampEntity>},
    {PROPERTY_CAVE_GOBLINS_CAMP, -1, Make<CaveGoblinsMainBuildingEntity>},
    {PROPERTY_CAVE_GOBLINS_HATCH, -1, Make<CaveGoblinsHatchEntity>},
    {PROPERTY_FROSTLING_CAMP, -1, Make<FrostlingCampEntity>},
    {PROPERTY_MAGIC_PORTAL, -1, Make<MPortal>},
    {PROPERTY_USER_ENTITY, -1, Make<UserEntity>},
    {PROPERTY_SIGN, -1, Make<SignEntity>},
    {PROPERTY_MAGIC_LIGHT, -1, Make<MLight>},
    {PROPERTY_MAGIC_FIREBALL, -1, Make<MFireball>},
    {PROPERTY_MAGIC_FOREST, -1, Make<MForest>},
    {PROPERTY_LEVEL_PORTAL, -1, Make<LevelPortal>},
    {PROPERTY_TESLA_TOWER, -1, Make<TeslaTowerEntity>},
    {PROPERTY_MAGIC_COMPAS, -1, Make<MCompas>},
    {PROPERTY_MAGIC_HORN, -1, Make<MHorn>},
    {PROPERTY_PARCEL, -1, Make<ParcelEntity>},
    {PROPERTY_MAGIC_COLLECT, -1, Make<MCollect>},
    {PROPERTY_MAGIC_EXPLOSION, -1, Make<MExplosion>},
    {PROPERTY_DRAGON_EGG, -1, Make<DragonEgg>},
    {PROPERTY_SHOP, -1, Make<ShopEntity>},
    {PROPERTY_TOTEM, -1, Make<TotemEntity>},
    {PROPERTY_TORNADO, -1, Make<TornadoEntity>},
};
// Checks the number of rows only. A swapped order or a repeated keyword still compiles, although
// order decides the class of a type with several keywords. Adding or removing a row means changing
// the 44 as well.
static_assert(sizeof(kClassTable) / sizeof(kClassTable[0]) == 44, "one row per object class");

}  // namespace

// Picks the class and constructs the object, nothing more: no cell, sound, light or entry in the
// object list. The caller has to take ownership of the result, as CreateEntity does by putting it
// straight into a Ref.
ItemEntity* World::ConstructEntity(const Item* type) {
    if (!type) return nullptr;
    // The test for `alternative >= 0` keeps the -1 marker from being looked up as a property
    // number. A type with both PROPERTY_MSG_CONTROLLED_V2 and PROPERTY_MSG_CONTROLLED stops at the
    // first row and becomes a MsgStateEntity.
    for (const ClassRow& row : kClassTable)
        if (type->bits.Has(row.property) || (row.alternative >= 0 && type->bits.Has(row.alternative)))
            return row.make(type);
    // A type without a matching keyword is still valid and becomes a plain ItemEntity.
    return new ItemEntity(type);
}

// Builds an object and runs its placement effects in order: peer record, sound, cell, light, then
// registration. Null comes back for a null type, and also for a valid type that spawns a creature
// instead, so callers must check the result.
ItemEntity* World::CreateEntity(const Item* type, const vec2<int>& cell) {
    if (!type) return nullptr;
    Ref<ItemEntity> object(ConstructEntity(type));
    // Cell (0, 0) means "not placed": such an object gets no creation sound and no light, but it
    // is still announced, given its cell and registered.
    const bool placed = cell != vec2<int>(0, 0);
    const float b = static_cast<float>(blockSize);
    // World position of the middle of the cell. With a blockSize of 32, cell (3, 2) gives (3 * 32
    // + 16, 2 * 32 + 16) = (112, 80).
    const vec2<float> centre(static_cast<float>(cell.x) * b + b * 0.5f, static_cast<float>(cell.y) * b + b * 0.5f);

    // Only a sending side in a network game queues a record, and signs, user entities and horns
    // are left out.
    if (NetSendEnabled && Game::InNetworkGame() &&
        !HasAnyProperty(*type, {PROPERTY_SIGN, PROPERTY_USER_ENTITY, PROPERTY_MAGIC_HORN})) {
        // The peer builds the "_fake" twin of a type when one is defined.
        const Item* twin = FindItem(HashStringBase<32>(std::string(type->name.text) + "_fake"));
        object->announcedType = twin ? twin->name.hash : type->name.hash;
        object->announcedPosition = centre;
        EnemyBuildingRecord record;
        // The unsigned id is stored as a signed number. FindEntityById casts the other way, so
        // large ids survive the round trip.
        record.identifier = static_cast<int32_t>(object->id);
        record.typeHash = static_cast<int32_t>(object->announcedType);
        record.x = centre.x;
        record.y = centre.y;
        record.mode = 0;
        enemyBuildings.push_back(record);
    }

    if (placed && type->bits.Has(PROPERTY_CREATE_SOUND)) {
        Sounds* bank = Sounds::Instance();
        bank->Play(bank->GetSound(type->FindValue(PROPERTY_CREATE_SOUND).value.text.c_str()), centre);
    }

    object->SetCell(cell.x, cell.y);

    if (placed && type->light > 0) {
        StaticLight light;
        light.x = cell.x;
        light.y = cell.y;
        light.radius = type->light;
        Lobby* lobby = LobbyInstance::Instance()->GetLobby();
        // The peer kind needs both conditions: sending is off and the lobby's co-op bit is not
        // set. Having no lobby counts as not co-op.
        const bool peerLight = !NetSendEnabled && !(lobby && (lobby->gameModeChoice & LOBBY_CHOICE_COOP));
        light.kind = peerLight ? STATIC_LIGHT_PEER : STATIC_LIGHT_BLOCK;
        light.color = type->GetColor();
        light.intensity = type->lightIntensity;
        light.centreX = centre.x;
        light.centreY = centre.y;
        // The record goes in before the rebuild, so that the rebuild can include it.
        staticLightRecords.push_back(light);
        RebuildStaticLights();
    }

    // In game mode a type with a spawn name yields a creature at the cell. The object built above
    // is never added to the list, though the earlier steps have already run for it.
    if (gameMode && !type->spawn.empty()) {
        MonstersManager::Instance()->CreateCreature(HashStringBase<32>(type->spawn), &cell, 1);
        return nullptr;
    }

    // The list's Ref keeps the object alive after the local one goes; the returned pointer is
    // borrowed.
    objects.push_back(object);
    return object.Get();
}

// Id 0 stands for "no object" and returns null without a search. The scan is linear and skips
// empty slots.
ItemEntity* World::FindEntityById(int id) const {
    if (id == 0) return nullptr;
    for (const Ref<ItemEntity>& object : objects)
        if (object && object->id == static_cast<uint32_t>(id)) return object.Get();
    return nullptr;
}

// An empty name finds nothing. Otherwise only hashes are compared, not the text, and the first
// object in list order wins when several share an item type.
ItemEntity* World::FindEntityByItem(const HashStringBase<32>& name) const {
    if (name.text[0] == '\0') return nullptr;
    for (const Ref<ItemEntity>& object : objects)
        if (object && object->item && object->item->name.hash == name.hash) return object.Get();
    return nullptr;
}

// Returns the first object in list order whose type has the property; objects without an item are
// passed over.
ItemEntity* World::FindEntityWithProperty(int id) const {
    for (const Ref<ItemEntity>& object : objects)
        if (object && object->item && object->item->bits.Has(id)) return object.Get();
    return nullptr;
}
