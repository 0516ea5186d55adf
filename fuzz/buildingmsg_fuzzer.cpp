// Messages a peer sends about attackable buildings: an object's state
// (kind 33, mode 2) and an arrow tower's state (kind 45). The input is cut
// into records: a first byte picks the kind (bit 0), whether the tower is the
// sender's copy (bit 1) and whether the message names the tower (bit 2); the
// message follows, cut at the kind's size. A tower on a small level receives
// them and takes a frame after each; its health must stay finite within its
// maximum and its state one it knows.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "FuzzLevel.h"
#include "net/NetMessage.h"
#include "objects/ArrowTowerEntity.h"
#include "objects/BattleEntity.h"
#include "world/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* level = fuzzsupport::NewSmallLevel();
    static ArrowTowerEntity* tower = [] {
        auto* made = new ArrowTowerEntity(nullptr);
        made->SetCell(12, 8);
        made->TargetInterface()->ownerKey = 3;
        level->objects.push_back(Ref<ItemEntity>(made));
        return made;
    }();
    tower->health = tower->maxHealth = 50.0f;
    tower->animationState = ArrowTowerEntity::STATE_IDLE;
    tower->removed = 0;
    size_t at = 0;
    while (at < size) {
        const uint8_t choice = data[at++];
        const bool object = (choice & 1) == 0;
        const size_t kindSize = object ? NET_MSG_OBJECT_SIZE : NET_MSG_ARROW_TOWER_SIZE;
        const size_t take = std::min(size - at, kindSize);
        std::vector<uint8_t> bytes(data + at, data + at + take);
        at += take;
        tower->remote = (choice & 2) != 0;
        if ((choice & 4) && bytes.size() >= 8) PutNetInt32(bytes, 4, static_cast<int32_t>(tower->id));
        NetMessage message;
        message.data = bytes.data();
        message.size = bytes.size();
        message.sender = 3;
        if (object)
            ApplyObjectStateMessage(message);
        else
            ApplyArrowTowerMessage(message);
        if (!std::isfinite(tower->health) || tower->health < 0.0f || tower->health > tower->maxHealth) __builtin_trap();
        if (tower->animationState < 0 || tower->animationState > ArrowTowerEntity::STATE_ATTACK_DOWN2) __builtin_trap();
        tower->Update(1.0f / 60.0f);
        tower->removed = 0;
    }
    return 0;
}
