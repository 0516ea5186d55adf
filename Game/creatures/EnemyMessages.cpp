/*
 * Turns four messages about a creature into fixed-size byte buffers and back, and decides whether
 * a peer's damage may be applied. A Write and its Read share one layout, the kind in byte 0, three
 * zero bytes and the fields from offset 4, so an offset changed on one side must change on the
 * other. AcceptEnemyDamage runs the damage reader first, then checks ownership and range against
 * the live targets.
 */
#include "creatures/EnemyMessages.h"

#include <cmath>
#include <cstring>
#include <string>

#include "creatures/IEnemyBase.h"

std::vector<uint8_t> NetMsgEnemyAction::Write() const {
    std::vector<uint8_t> data(SIZE, 0);
    data[0] = MSG_ENEMY_ACTION;
    PutNetInt32(data, 4, identifier);
    PutNetInt32(data, 8, action);
    PutNetFloat(data, 12, b);
    PutNetFloat(data, 16, c);
    return data;
}

bool NetMsgEnemyAction::Read(const NetMessage& message) {
    if (!NetMessageHasSize(message, SIZE, "NetMsgEnemyAction")) return false;
    identifier = GetNetInt32(message.data, 4);
    action = GetNetInt32(message.data, 8);
    b = GetNetFloat(message.data, 12);
    c = GetNetFloat(message.data, 16);
    // The fields are already overwritten when this refuses, so a caller must not use them after
    // false.
    if (!std::isfinite(b) || !std::isfinite(c)) return RefuseNetMessage("NetMsgEnemyAction", "a value is not finite");
    return true;
}

std::vector<uint8_t> NetMsgEnemyDamage::Write() const {
    std::vector<uint8_t> data(SIZE, 0);
    data[0] = MSG_ENEMY_DAMAGE;
    // The identifier travels twice: the handler finds the target by the
    // first, the target reads the second.
    PutNetInt32(data, 4, identifier);
    PutNetInt32(data, 8, identifier);
    PutNetInt32(data, 12, attacker);
    PutNetFloat(data, 16, amount);
    PutNetInt32(data, 20, damageKind);
    PutNetFloat(data, 24, time);
    return data;
}

bool NetMsgEnemyDamage::Read(const NetMessage& message) {
    if (!NetMessageHasSize(message, SIZE, "NetMsgEnemyDamage")) return false;
    identifier = GetNetInt32(message.data, 8);
    attacker = GetNetInt32(message.data, 12);
    amount = GetNetFloat(message.data, 16);
    damageKind = GetNetInt32(message.data, 20);
    time = GetNetFloat(message.data, 24);
    if (!std::isfinite(amount) || !std::isfinite(time)) return RefuseNetMessage("NetMsgEnemyDamage", "a value is not finite");
    return true;
}

std::vector<uint8_t> NetMsgEnemyStateBlob::Write() const {
    std::vector<uint8_t> data(SIZE, 0);
    data[0] = MSG_ENEMY_STATE_BLOB;
    PutNetInt32(data, 4, identifier);
    // With a HEAD of 8 and a BLOB of 50 the copy ends at byte 58; the last two of the 60 bytes
    // stay zero.
    std::memcpy(data.data() + HEAD, blob, BLOB);
    return data;
}

bool NetMsgEnemyStateBlob::Read(const NetMessage& message) {
    if (!NetMessageHasSize(message, HEAD + BLOB, "NetMsgEnemyStateBlob")) return false;
    identifier = GetNetInt32(message.data, 4);
    std::memcpy(blob, message.data + HEAD, BLOB);
    return true;
}

std::vector<uint8_t> NetMsgCreatureOwner::Write() const {
    std::vector<uint8_t> data(SIZE, 0);
    data[0] = MSG_CREATURE_OWNER;
    PutNetInt32(data, 4, identifier);
    PutNetInt32(data, 8, owner);
    return data;
}

bool NetMsgCreatureOwner::Read(const NetMessage& message) {
    if (!NetMessageHasSize(message, SIZE, "NetMsgCreatureOwner")) return false;
    identifier = GetNetInt32(message.data, 4);
    owner = GetNetInt32(message.data, 8);
    return true;
}

bool AcceptEnemyDamage(IEnemyBase& target, const NetMessage& message, NetMsgEnemyDamage& out,
                       IEnemyBase*& attacker) {
    attacker = nullptr;
    if (!out.Read(message)) return false;
    if (target.remote) return RefuseNetMessage("NetMsgEnemyDamage", "the target is not ours");
    // Read has already refused NaN, which would slip through both this comparison and the cut
    // below.
    if (out.amount < 0.0f) return RefuseNetMessage("NetMsgEnemyDamage", "negative damage");
    if (out.attacker != 0) {
        EnemyManager* manager = EnemyManager::PeekInstance();
        attacker = manager ? manager->FindTarget(static_cast<uint32_t>(out.attacker)) : nullptr;
        // The attacker must be a remote copy whose ownerKey is the sender; one of our own
        // creatures or another peer's is refused.
        if (!attacker || !attacker->IsOwnedBy(message.sender)) {
            attacker = nullptr;
            return RefuseNetMessage("NetMsgEnemyDamage", "the attacker is not the sender's");
        }
    }
    const float most = target.GetMaxHealth();
    // With a maximum of 40, an amount of 55 becomes 40 and 15 stays 15; a maximum that is not
    // finite leaves the amount uncut.
    if (std::isfinite(most) && out.amount > most) out.amount = most;
    return true;
}
