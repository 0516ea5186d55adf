// A dwarf's death and a dwarf's arrival: the dying dwarf gives back what it
// holds, tells the colony, leaves a ghost and lies a minute before it fades;
// an arriving one fades in and stands still a moment.
#include <vector>

#include "data/Config.h"
#include "data/Item.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "data/Recipe.h"
#include "data/Reciper.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "dwarves/WorkerEvents.h"
#include "framework/core/EntityMessage.h"
#include "framework/core/ValueAnimations.h"
#include "objects/ItemEntity.h"
#include "session/Effecter.h"
#include "session/EventsManager.h"
#include "session/Game.h"
#include "session/ProfileAccess.h"
#include "world/World.h"

namespace {

// The profile keeps the characters fallen on biome levels, newest last.
constexpr size_t MAX_FALLEN_CHARACTERS = 30;
constexpr float CORPSE_LIES = 60.0f;
constexpr float CORPSE_FADES = 2.0f;
constexpr float APPEAR_TIME = 2.5f;
constexpr float APPEAR_FADE = 2.0f;

// Holds the network announce flag at a value and gives the old one back.
class AnnounceFlag {
public:
    explicit AnnounceFlag(bool value) : saved_(NetSendEnabled) { NetSendEnabled = value; }
    ~AnnounceFlag() { NetSendEnabled = saved_; }
    AnnounceFlag(const AnnounceFlag&) = delete;
    AnnounceFlag& operator=(const AnnounceFlag&) = delete;

private:
    bool saved_;
};

}  // namespace

void Worker::Die() {
    // A copy follows its owner's messages; a body dies only once (a second
    // death would drop, count and haunt twice).
    if (remote || state == AIAction::Dead) return;
    sleepRequested = 0;
    freezePose = 0;
    for (bool& f : edgeFlags) f = false;
    for (bool& f : waitingForOthers) f = false;
    CancelCurrentTask();
    AIManager* board = AIManager::Instance();
    // A running countdown to the next dwarf goes on.
    if (board->respawnTimer <= 0.0f) board->respawnTimer = Config::Instance()->respawnworkertimeinterval;
    SetState(AIAction::Dead);
    {
        AnnounceFlag announce(true);
        drawLayer = 79;
        // The weapon in hand is one of the worn items when it is worn:
        // those go with the equipment, not a second time to the stock. Asked
        // before the equipment is given up, which empties the slots.
        bool worn = false;
        for (int32_t slot : equipment) worn = worn || slot == weaponIndex;
        DropEquipmentOnDeath();
        if (weaponIndex >= 0) {
            if (!worn && world) world->ChangeResourceAmount(weaponIndex, 1, false);
            weaponIndex = -1;
        }
        if (world) {
            std::vector<DynamicEntity*> dropped;
            for (int32_t resource : carried) world->SpawnResource(dropped, resource, 1, position.x, position.y, 0);
        }
        carried.clear();
    }
    if (Game* game = Game::PeekInstance()) game->NotifyPopulationChanged();
    if (effectSlot >= 0) {
        if (Effecter* effects = Effecter::PeekInstance()) effects->Stop(effectSlot, 0, 3.0f);
        effectSlot = -1;
    }
    animations.clear();
    AddAnimation(new AniFadeOut(CORPSE_FADES), CORPSE_LIES, false);
    SendAction(0, 0.0f, 0.0f);
    if (EventsManager* events = EventsManager::PeekInstance())
        events->AddEvent(new DieEvent(cell));
    CountRecipeRequireEvent("dead", "worker");
    if (!Game::InNetworkGame() || NetSendEnabled)
        if (Reciper* reciper = Reciper::PeekInstance()) reciper->OnResourceGained(cell, -1);
    if (world) {
        // The ghost is this side's own; the announce flag is given back once
        // it stands, so what follows the death still reaches the peer.
        AnnounceFlag quiet(false);
        if (const Item* spirit = world->FindItemWithProperty(PROPERTY_DWARF_SPIRIT)) {
            if (ItemEntity* ghost = world->CreateEntity(spirit, cell)) {
                ghost->Entity::position = position;
                ghost->HandleMessage("id", EntityMessage::FromInt(static_cast<int>(id)));
            }
        }
    }
    ++board->deathCounter;
    deathNumber = board->deathCounter;
    if (world && world->FindEntityWithProperty(PROPERTY_SOUL_KEEP)) {
        soulPhase = 1;
        soulTimer = 2.0f;
    }
    const LevelConfig* level = LevelConfig::PeekInstance();
    std::vector<int32_t>* fallen = g_ProfileAccess.pendingWorkers ? g_ProfileAccess.pendingWorkers() : nullptr;
    if (level && level->isBiome && fallen) {
        fallen->push_back(travelValue);
        if (fallen->size() > MAX_FALLEN_CHARACTERS) fallen->erase(fallen->begin());
        if (g_ProfileAccess.save) g_ProfileAccess.save();
    }
}

void Worker::StartAppear() {
    freezePose = 0;
    StartTimedAction(APPEAR_TIME, AIAction::None, AIAction::None, false);
    tint.a = 0;
    AddAnimation(new AniFadeIn(APPEAR_FADE), 0.0f, false);
    SendAction(3, APPEAR_FADE, 0.0f);
}
