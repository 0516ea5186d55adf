// What a peer sends about the fighting: the weapon in hand (kind 29), the
// description that creates, updates or removes a dwarf's copy (kind 30),
// the visual events (kind 36), an object's state (kind 33, mode 2) and an
// arrow tower's state (kind 45), received in a running network game that
// holds a dwarf of its own, two copies (one of the sender and one of another
// player) and an arrow tower. Each record is a kind byte, a sender byte and
// the message; the sender byte's bit 2 makes a building message name the
// tower and bit 3 makes the tower a copy. The dwarves' copies follow for a
// few frames, the tower takes a frame after each record.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "FuzzLevel.h"
#include "LobbyFixtures.h"
#include "creatures/EnemyMessages.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "dwarves/WorkerMessages.h"
#include "net/NetworkHelper.h"
#include "objects/ArrowTowerEntity.h"
#include "objects/BattleEntity.h"
#include "session/Game.h"
#include "world/World.h"

namespace {

constexpr int32_t kOwnKey = 1;
constexpr int32_t kPeerKey = 2;
constexpr int32_t kOtherKey = 3;

bool Sane(const World& level, const Worker& w) {
    for (int32_t slot : w.equipment)
        if (slot != -1 && !level.GetResource(slot)) return false;
    for (int32_t resource : w.carried)
        if (!level.GetResource(resource)) return false;
    return std::isfinite(w.position.x) && std::isfinite(w.position.y) && std::isfinite(w.timedActionTimer) &&
           w.timedActionTimer <= 10.5f;
}

Worker* Announce(AIManager& board, int32_t identifier, int32_t owner) {
    NetMsgCreateOrMarkEntity m;
    m.identifier = identifier;
    m.create = 1;
    m.owner = owner;
    const std::vector<uint8_t> bytes = m.Write();
    ApplyCreateOrMarkEntityMessage(NetMessage{bytes.data(), bytes.size(), owner});
    return board.remoteWorkers.Size() ? board.remoteWorkers[board.remoteWorkers.Size() - 1].Get() : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* level = fuzzsupport::NewSmallLevel();
    level->blockSize = 40;
    Game* game = new Game();
    game->multiplayer = 1;
    nettest::InstallPlayingLobby(false, kOwnKey);
    CurrentWorld = level;
    AIManager* board = AIManager::Instance();
    Ref<Worker> own(new Worker(level, true, "worker"));
    own->id = 10;
    board->workers.push_back(own);
    EnemyManager::Instance()->SortTargets();
    Announce(*board, 20, kPeerKey);
    Announce(*board, 30, kOtherKey);
    Ref<ArrowTowerEntity> tower(new ArrowTowerEntity(nullptr));
    tower->SetCell(12, 8);
    tower->TargetInterface()->ownerKey = kOtherKey;
    tower->health = tower->maxHealth = 50.0f;
    level->objects.push_back(Ref<ItemEntity>(tower.Get()));

    static const size_t sizes[] = {NetMsgWorkerState::SIZE, NetMsgCreateOrMarkEntity::SIZE, NetMsgEnemyAction::SIZE,
                                   NET_MSG_OBJECT_SIZE, NET_MSG_ARROW_TOWER_SIZE};
    for (int records = 0; size >= 2 && records < 32; ++records) {
        const size_t pick = data[0] % (sizeof(sizes) / sizeof(sizes[0]));
        const int32_t sender = data[1] % 4;
        const bool namesTower = (data[1] & 4) != 0;
        tower->remote = (data[1] & 8) != 0;
        const size_t length = std::min(sizes[pick], size - 2);
        std::vector<uint8_t> bytes(data + 2, data + 2 + length);
        if (pick >= 3 && namesTower && bytes.size() >= 8) PutNetInt32(bytes, 4, static_cast<int32_t>(tower->id));
        const NetMessage message{bytes.data(), bytes.size(), sender};
        data += 2 + length;
        size -= 2 + length;
        const int32_t ownWeapon = own->weaponIndex;
        if (pick == 0) ApplyWorkerStateMessage(message);
        if (pick == 1) ApplyCreateOrMarkEntityMessage(message);
        if (pick == 2) ApplyEnemyActionMessage(message);
        if (pick == 3) ApplyObjectStateMessage(message);
        if (pick == 4) ApplyArrowTowerMessage(message);
        if (!std::isfinite(tower->health) || tower->health < 0.0f || tower->health > tower->maxHealth) __builtin_trap();
        if (tower->animationState < 0 || tower->animationState > ArrowTowerEntity::STATE_ATTACK_DOWN2) __builtin_trap();
        tower->Update(1.0f / 60.0f);
        tower->removed = 0;
        // This side's dwarf is never the peer's to change.
        if (own->weaponIndex != ownWeapon || own->remote) __builtin_trap();
        for (const Ref<Worker>& copy : board->remoteWorkers)
            if (copy && (!copy->remote || !Sane(*level, *copy))) __builtin_trap();
    }
    for (int frame = 0; frame < 5; ++frame)
        for (int i = 0; i < board->remoteWorkers.Size(); ++i)
            if (Worker* copy = board->remoteWorkers[i].Get()) copy->UpdateCombat(0.1f);
    for (const Ref<Worker>& copy : board->remoteWorkers)
        if (copy && !Sane(*level, *copy)) __builtin_trap();

    for (auto at = level->objects.begin(); at != level->objects.end(); ++at)
        if (at->Get() == tower.Get()) {
            level->objects.erase(at);
            break;
        }
    tower.Reset();
    own.Reset();
    AIManager::ClearInstance();
    NetworkHelper::ClearInstance();
    EnemyManager::ClearInstance();
    LobbyInstance::ClearInstance();
    Game::ClearInstance();
    XmlLoader::ClearInstance();
    return 0;
}
