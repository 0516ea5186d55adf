/*
 * Packs block hits and block changes into fixed-size byte arrays and applies those arriving from a
 * peer. A local hit waits in the manager's pendingAttacks until SendPendingAttacks queues it; the
 * receiving peer checks it and replays it through BlocksManager::OnAttack. A block change ends in
 * GetOrCreate, called as local so that it is not sent on. Write and Read must use the same
 * offsets, since nothing in the bytes describes the layout.
 */
#include "world/nature/BlockMessages.h"

#include "creatures/IEnemyBase.h"
#include "net/NetworkHelper.h"
#include "world/World.h"

// Bytes 1 to 7 stay zero. The record's six integers fill bytes 8 to 31: the last starts at 8 + 20
// = 28 and ends exactly at SIZE.
std::vector<uint8_t> NetMsgBlockInstanceState::Write() const {
    std::vector<uint8_t> data(SIZE, 0);
    data[0] = MSG_BLOCK_INSTANCE_STATE;
    PutNetInt32(data, RECORD, record.attacker);
    PutNetInt32(data, RECORD + 4, record.zero);
    PutNetInt32(data, RECORD + 8, record.x);
    PutNetInt32(data, RECORD + 12, record.y);
    PutNetInt32(data, RECORD + 16, record.unused[0]);
    PutNetInt32(data, RECORD + 20, record.unused[1]);
    return data;
}

bool NetMsgBlockInstanceState::Read(const NetMessage& message) {
    if (!NetMessageHasSize(message, SIZE, "NetMsgBlockInstanceState")) return false;
    record.attacker = GetNetInt32(message.data, RECORD);
    record.zero = GetNetInt32(message.data, RECORD + 4);
    record.x = GetNetInt32(message.data, RECORD + 8);
    record.y = GetNetInt32(message.data, RECORD + 12);
    record.unused[0] = GetNetInt32(message.data, RECORD + 16);
    record.unused[1] = GetNetInt32(message.data, RECORD + 20);
    return true;
}

std::vector<uint8_t> NetMsgSetBlock::Write() const {
    std::vector<uint8_t> data(SIZE, 0);
    data[0] = MSG_SET_BLOCK;
    PutNetInt32(data, 4, x);
    PutNetInt32(data, 8, y);
    PutNetInt32(data, 12, typeIndex);
    data[16] = foreground;
    data[17] = instance;
    data[18] = fall;
    PutNetInt32(data, 20, player);
    return data;
}

bool NetMsgSetBlock::Read(const NetMessage& message) {
    if (!NetMessageHasSize(message, SIZE, "NetMsgSetBlock")) return false;
    x = GetNetInt32(message.data, 4);
    y = GetNetInt32(message.data, 8);
    typeIndex = GetNetInt32(message.data, 12);
    foreground = message.data[16];
    instance = message.data[17];
    fall = message.data[18];
    player = GetNetInt32(message.data, 20);
    return true;
}

void BlocksManager::SendPendingAttacks() {
    for (const PendingBlockAttack& record : pendingAttacks) {
        NetMsgBlockInstanceState message;
        message.record = record;
        NetworkHelper::Instance()->Queue(true, message.Write());
    }
    pendingAttacks.clear();
}

bool ReceiveBlockInstanceState(const NetMessage& message) {
    NetMsgBlockInstanceState in;
    if (!in.Read(message)) return false;
    const PendingBlockAttack& record = in.record;
    // A default record has x and y both 0, so that pair means no hit; (0, 5) passes.
    if (record.zero != 0 || (record.x == 0 && record.y == 0))
        return RefuseNetMessage("NetMsgBlockInstanceState", "no hit recorded");
    if (!CurrentWorld || !CurrentWorld->IsInGrid(record.x, record.y))
        return RefuseNetMessage("NetMsgBlockInstanceState", "the cell is outside the world");
    IEnemyBase* attacker = nullptr;
    if (record.attacker != 0) {
        const EnemyManager* enemies = EnemyManager::PeekInstance();
        attacker = enemies ? enemies->FindTarget(static_cast<uint32_t>(record.attacker)) : nullptr;
        if (!attacker || !attacker->IsOwnedBy(message.sender))
            return RefuseNetMessage("NetMsgBlockInstanceState", "the attacker is not the sender's");
    }
    const bool send = NetSendEnabled;
    // With sending on, OnAttack could append this hit to pendingAttacks and it would travel back.
    // The earlier value is restored rather than true, because sending may already have been off.
    NetSendEnabled = false;
    BlocksManager::Instance()->OnAttack(attacker, vec2<int>(record.x, record.y));
    NetSendEnabled = send;
    return true;
}

bool ReceiveBlockInstanceChange(const NetMessage& message, bool fromHost, int senderPlayer) {
    NetMsgSetBlock in;
    if (!in.Read(message)) return false;
    if (!in.instance) return RefuseNetMessage("NetMsgSetBlock", "not a block-instance change");
    World* world = CurrentWorld;
    if (!world || !world->IsInGrid(in.x, in.y)) return RefuseNetMessage("NetMsgSetBlock", "the cell is outside the world");
    const WorldCell* cell = world->CellAt(in.x, in.y);
    // The low three bits of owner name the player: an owner of 10 gives 10 & 7 = 2. The host skips
    // this test.
    if (!fromHost && (!cell || (cell->owner & 7) != senderPlayer))
        return RefuseNetMessage("NetMsgSetBlock", "the cell is not the sender's");
    // GetOrCreate ignores a type index outside the world's list, so true here does not mean that
    // an instance was made.
    BlocksManager::Instance()->GetOrCreate(vec2<int>(in.x, in.y), in.typeIndex, true);
    return true;
}
