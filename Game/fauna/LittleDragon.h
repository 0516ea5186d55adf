// The little dragon: a hostile flyer that hunts dwarves. It approaches to a
// ring about its target, spits a fire missile from its tongue and retreats
// to a wider ring; it stays by its eggs and on a dwarf who carries one. It
// grows up over "params/rise_time" (the spawner advances its clock) to
// fifteen times its health and twice its size.
#pragma once

#include <cstdint>
#include <string>

#include "creatures/IEnemyBase.h"
#include "fauna/Flyes.h"
#include "fauna/FlyPaths.h"

class LittleDragon : public Flyes {
public:
    static constexpr int32_t KIND = 0x8C13;

    LittleDragon(const HashStringBase<32>& typeName, const vec2<int>& cell);
    ~LittleDragon() override;

    void Update(float dt) override;
    void DrawEffects(const vec2<float>& offset) override;
    void LoadParams(engXmlNode& element) override;
    void Save(engFile& stream) override;
    bool Load(engFile& stream) override;
    bool CanEnterCell(int x, int y, const vec2<int>& from) override;
    Ref<IEnemyBase> FindCandidate() override;
    void ReturnToIdle() override { Engage(); }
    void OnDamage(IEnemyBase* attacker, float amount, int damageKind) override;
    int GetKind() override { return KIND; }
    int GetSide() override { return 2; }
    int GetThreatClass() override { return 2; }

    // Job 25 and, with a target, an approach to the ring about it.
    void Engage();
    void OnPathBuilt(bool found, PathMaker* maker);
    virtual void SpitFire();

    // How far it has grown: 1 at riseTimer 0, 2 when grown.
    float GrowthScale() const { return riseTime > 0.0f ? 1.0f + riseTimer / riseTime : 1.0f; }
    // The dwarves the last threat search found.
    int32_t FoundDwarves() const { return candidateCounter; }

    float riseTimer = 0.0f;
    float riseTime = 0.0f;
    float baseMaxHealth = 0.0f;
    float baseHealth = 0.0f;
    // The resource with the property "dragon_egg"; -1 none.
    int32_t eggResource = -1;
    std::string fireName;

private:
    void QueueRetreat(int32_t inner, int32_t outer, const vec2<int>& from);
    bool CarriesEgg(IEnemyBase* candidate) const;
};

// A free flight that settles in the ring inner..outer cells about the
// threat, preferring its nearer part, within sight of the threat; it never
// plans a cell farther than outer cells from the dragon.
class PathFlyRetreat : public PathFlyFree {
public:
    PathFlyRetreat(LittleDragon* dragon, IEnemyBase* threat, int32_t inner, int32_t outer);
    ~PathFlyRetreat() override;

    int Heuristic(PathPoint* node, PathPoint* goal) override;

    Ref<IEnemyBase> threat;
};
