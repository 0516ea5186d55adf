// What a save or a peer tells a creature: the first byte picks the reader.
// 0 and 1: an affecter section under the current save version or under 123
// (type names); what loads is stepped and written, and a second load and
// write must give the same bytes.
// 2 to 5: a target message of kind 36, 40, 48 or 49 from peer 1, handed to
// a local target, to a copy peer 1 owns and to one another peer owns;
// accepted damage is never negative, non-finite or above the maximum.
#include <cmath>
#include <cstdint>
#include <string>

#include "creatures/AffecterContainer.h"
#include "creatures/EnemyMessages.h"
#include "creatures/IEnemyBase.h"
#include "framework/core/engMemoryFile.h"
#include "session/GameSaveHeader.h"

namespace {

class Target : public IEnemyBase {
public:
    Target(uint32_t identifier, bool remote_, int32_t owner) : BaseIdentifierItem(identifier) {
        remote = remote_;
        ownerKey = owner;
    }
    int GetKind() override { return 0x8C03; }
    int GetThreatClass() override { return 2; }
    int GetSide() override { return 2; }
    vec2<float> GetPosition() override { return vec2<float>(); }
    vec2<int> GetCell() override { return vec2<int>(); }
    int GetState() override { return 0; }
    int GetJob() override { return 0; }
    vec2<int> GetSize() override { return vec2<int>(20, 20); }
    int8_t GetDirection() override { return 1; }
    bool IsAlive() override { return true; }
    float GetHealth() override { return 10.0f; }
    float GetMaxHealth() override { return 10.0f; }
    float GetAttack() override { return 1.0f; }
    BBox GetBoundingBox() override { return BBox(); }
    void OnProjectileHit() override {}
    void DrawMarker(float, float) override {}
    void ApplyStateBlob(const void* data, int size) override { state.assign(static_cast<const char*>(data), size); }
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t pick = data[0] % 6;
    ++data;
    --size;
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
