/*
 * Holds the shared behaviour of targets and the registry that finds them. A target enters the
 * registry in its constructor and leaves in its destructor; the registry keeps plain pointers in
 * two sorted lists, one by identifier for lookups from messages and signals, one by address for
 * scans. Damage to a remote copy goes out as a message to its owner, while state and signals come
 * in through OnMessage from that owner. After identifiers change, SortTargets must run before
 * FindTarget can be relied on.
 */
#include "creatures/IEnemyBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "creatures/EnemyMessages.h"
#include "data/PropertyKeywords.h"
#include "framework/core/engLog.h"
#include "session/Game.h"
#include "session/Sprite.h"
#include "world/World.h"

namespace {

// The octopus nest building, which the octopuses look for.
constexpr int KIND_OCTOPUS_NEST = 0x1820;

// Compares the identifier alone, so targets with equal identifiers count as equivalent and keep
// their order of arrival in the list.
bool IdentifierLess(const IEnemyBase* a, const IEnemyBase* b) { return a->id < b->id; }

bool AnyMaskMatches(const int* first, const int* last, int kind) {
    return std::any_of(first, last, [kind](int mask) { return KindMatches(mask, kind); });
}

void LogRefusedMessage(const std::string& why) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "IEnemyBase::OnMessage() " + why));
}

}  // namespace

bool KindMatches(int mask, int kind) {
    // The nest kind 0x1820 has species bits 0x20, so as a mask it matches itself and nothing else;
    // the mask 0x0800 has category bits alone and matches the nest through the shared bit.
    if (mask & ~KIND_CLASS_BITS) return mask == kind;
    return (mask & kind) != 0;
}

// Runs before the derived class is built: AddTarget may use the identifier and the address, but
// must not call the pure virtual methods.
IEnemyBase::IEnemyBase() { EnemyManager::Instance()->AddTarget(this); }

IEnemyBase::~IEnemyBase() {
    // The registry may already be gone, for example after a Reset, so it is peeked at and a null
    // is skipped.
    if (EnemyManager* manager = EnemyManager::PeekInstance()) manager->RemoveTarget(this);
}

const HashStringBase<32>& IEnemyBase::GetName() {
    static const HashStringBase<32> none;
    return none;
}

void IEnemyBase::OnDamage(IEnemyBase* attacker, float amount, int damageKind) {
    // The attacker is told for local and remote targets alike, before the return that ends the
    // work for a local one.
    if (attacker) attacker->OnDamageDealt(this, amount, damageKind);
    if (!NetSendEnabled || !remote) return;
    NetMsgEnemyDamage message;
    message.identifier = static_cast<int32_t>(id);
    // 0 stands for no attacker; AcceptEnemyDamage then skips its ownership check.
    message.attacker = attacker ? static_cast<int32_t>(attacker->id) : 0;
    message.amount = amount;
    message.damageKind = damageKind;
    message.time = GameClock;
    NetworkHelper::Instance()->QueuePosition(false, message.Write());
}

bool IEnemyBase::ContainsPoint(const vec2<float>& point, bool) { return GetBoundingBox().Contains(point); }

bool IEnemyBase::WriteIdentifier(engFile& file) { return BaseIdentifierItem::WriteIdentifier(file); }

bool IEnemyBase::ReadIdentifier(engFile& file) {
    // Returns true so that loading an old save goes on, with the identifier the object already
    // has.
    if (SaveVersion < 155) return true;
    return BaseIdentifierItem::ReadIdentifier(file);
}

// Squared, which is enough to compare distances and saves the root: an offset of (3, 4) gives 25.
float IEnemyBase::PixelDistanceSq(const vec2<float>& p) {
    const vec2<float> at = GetPosition();
    return (at.x - p.x) * (at.x - p.x) + (at.y - p.y) * (at.y - p.y);
}

int IEnemyBase::CellDistanceSq(const vec2<int>& c) {
    const vec2<int> at = GetCell();
    return (at.x - c.x) * (at.x - c.x) + (at.y - c.y) * (at.y - c.y);
}

TargetInfo IEnemyBase::GetTargetInfo() {
    TargetInfo info;
    info.identifier = static_cast<int32_t>(id);
    info.health = GetHealth();
    info.maxHealth = GetMaxHealth();
    return info;
}

void IEnemyBase::OnMessage(int kind, const NetMessage* message) {
    if (kind != MSG_ENEMY_SIGNAL_BLOB && kind != MSG_ENEMY_STATE_BLOB) return;
    // Checked before the blob is read, so a local target, or a copy owned by another peer, takes
    // no state from this sender.
    if (!message || !IsOwnedBy(message->sender)) {
        LogRefusedMessage("state of a copy the sender does not own");
        return;
    }
    NetMsgEnemyStateBlob blob;
    if (!blob.Read(*message)) return;
    if (kind == MSG_ENEMY_SIGNAL_BLOB) {
        // The text ends within the blob even when the sender left no end.
        const char* text = reinterpret_cast<const char*>(blob.blob);
        OnSignal(std::string(text, strnlen(text, NetMsgEnemyStateBlob::BLOB)));
    }
    ApplyStateBlob(blob.blob, static_cast<int>(NetMsgEnemyStateBlob::BLOB));
}

int IEnemyBase::GetStateBlob(void** out, int) {
    // The base has no state to share, so SyncOut sends nothing unless a class overrides this.
    if (out) *out = nullptr;
    return 0;
}

void IEnemyBase::SyncOut() {
    if (!NetSendEnabled || !Game::InNetworkGame()) return;
    void* data = nullptr;
    const int size = GetStateBlob(&data, static_cast<int>(NetMsgEnemyStateBlob::BLOB));
    if (size <= 0 || !data) return;
    NetMsgEnemyStateBlob message;
    message.identifier = static_cast<int32_t>(id);
    // A longer state is cut to the 50 bytes of the blob; after a shorter one the rest stays zero,
    // as the message was initialised.
    std::memcpy(message.blob, data, std::min<size_t>(static_cast<size_t>(size), NetMsgEnemyStateBlob::BLOB));
    NetworkHelper::Instance()->Queue(true, message.Write());
}

void IEnemyBase::SendAction(int a, float b, float c) {
    // A remote copy stays silent: its actions are reported by the side where it is local.
    if (remote || !Game::InNetworkGame()) return;
    NetMsgEnemyAction message;
    message.identifier = static_cast<int32_t>(id);
    message.action = a;
    message.b = b;
    message.c = c;
    EnemyManager::Instance()->OutgoingMessages.push_back({true, message.Write()});
}

bool IEnemyBase::IsKindAny(std::initializer_list<int> masks) {
    return AnyMaskMatches(masks.begin(), masks.end(), GetKind());
}

bool IEnemyBase::IsKindIn(const std::vector<int>& masks) {
    return AnyMaskMatches(masks.data(), masks.data() + masks.size(), GetKind());
}

void IEnemyBase::ClearMark() {
    // Without a mark nothing changes, so a second clear does not overwrite previouslyMarked.
    if (!marked) return;
    markList.clear();
    previouslyMarked = marked;
    marked = false;
    markKind = MARK_ATTACK;
}

void IEnemyBase::PlaceMark(int kind) {
    markList.clear();
    // Taken before marked is set: false for a fresh mark, true when an existing mark is replaced.
    previouslyMarked = marked;
    marked = true;
    markCounter = 0;
    markKind = kind;
}

EnemyManager::EnemyManager() { LoadMarkerSprites(); }

// Defined here, where Sprite is a complete type; the header only forward-declares it.
EnemyManager::~EnemyManager() = default;

void EnemyManager::LoadMarkerSprites() {
    // The first four names stand in the order of the MarkKind values, so a mark kind serves
    // directly as the index.
    static const char* const names[MARKER_SPRITE_COUNT] = {"gfx/extra/target",  "gfx/extra/scissors",
                                                           "gfx/extra/lasso",   "gfx/extra/release",
                                                           "gfx/extra/shield", "gfx/extra/shield_02"};
    for (int i = 0; i < MARKER_SPRITE_COUNT; ++i) {
        markerSprites[i] = new Sprite();
        markerSprites[i]->SetImage(std::string(names[i]));
    }
}

Sprite* EnemyManager::GetMarkerSprite(int index) const {
    return index >= 0 && index < MARKER_SPRITE_COUNT ? markerSprites[index].Get() : nullptr;
}

void EnemyManager::AddTarget(IEnemyBase* target) {
    if (!target) return;
    ++generation;
    // upper_bound puts a target after those with an equal identifier and keeps the list sorted for
    // the binary search in FindTarget.
    byIdentifier.insert(std::upper_bound(byIdentifier.begin(), byIdentifier.end(), target, IdentifierLess),
                        target);
    byAddress.insert(std::upper_bound(byAddress.begin(), byAddress.end(), target, std::less<IEnemyBase*>()),
                     target);
}

void EnemyManager::RemoveTarget(IEnemyBase* target) {
    if (!target) return;
    ++generation;
    // Searched one by one, because an identifier may have changed since the insertion and left
    // this list unsorted; addresses do not change, so the other list allows a binary search.
    auto listed = std::find(byIdentifier.begin(), byIdentifier.end(), target);
    if (listed != byIdentifier.end()) byIdentifier.erase(listed);
    auto placed = std::lower_bound(byAddress.begin(), byAddress.end(), target, std::less<IEnemyBase*>());
    if (placed != byAddress.end() && *placed == target) byAddress.erase(placed);
}

void EnemyManager::SortTargets() {
    ++generation;
    std::stable_sort(byIdentifier.begin(), byIdentifier.end(), IdentifierLess);
}

IEnemyBase* EnemyManager::FindTarget(uint32_t identifier) const {
    if (identifier == 0) return nullptr;
    // Finds the first identifier not below the wanted one, which may belong to another target,
    // hence the equality test after it.
    auto found = std::lower_bound(byIdentifier.begin(), byIdentifier.end(), identifier,
                                  [](const IEnemyBase* target, uint32_t value) { return target->id < value; });
    return found != byIdentifier.end() && (*found)->id == identifier ? *found : nullptr;
}

IEnemyBase* EnemyManager::FindTargetAt(const vec2<float>& point, int sideMask, int kindMask) const {
    // A side mask of 0 accepts any side, but a kind mask of 0 matches no kind and so finds
    // nothing.
    return NearestTargetAt(byAddress, point, [&](IEnemyBase& target) {
        return (sideMask == 0 || (sideMask & target.GetSide()) != 0) && KindMatches(kindMask, target.GetKind());
    });
}

void EnemyManager::ClearAllMarks() {
    for (IEnemyBase* target : byAddress) target->ClearMark();
}

int EnemyManager::CountAttackersOnSide(IEnemyBase* victim, const vec2<float>& point) const {
    if (!victim) return 0;
    const auto sign = [](float v) { return (v > 0.0f) - (v < 0.0f); };
    const float x = victim->GetPosition().x;
    // With the victim at x 100 and the point at 140 the side is 1: an attacker at 120 counts, one
    // at 80 does not, and one at exactly 100 has sign 0 and does not either.
    const int side = sign(point.x - x);
    int count = 0;
    for (IEnemyBase* target : byAddress)
        if (target->GetTarget() == victim && sign(target->GetPosition().x - x) == side) ++count;
    return count;
}

void EnemyManager::CollectNests(std::vector<IEnemyBase*>& out) const {
    for (IEnemyBase* target : byAddress)
        if (target->GetKind() == KIND_OCTOPUS_NEST) out.push_back(target);
}

int EnemyManager::CountOfKind(int kindMask, IEnemyBase* const* first, IEnemyBase* const* last) {
    int count = 0;
    for (; first != last; ++first)
        if (*first && KindMatches(kindMask, (*first)->GetKind())) ++count;
    return count;
}

void EnemyManager::SendSignal(uint32_t identifier, const std::string& key) const {
    // A signal for an identifier that is not registered is dropped silently.
    if (IEnemyBase* target = FindTarget(identifier)) target->OnSignal(key);
}
