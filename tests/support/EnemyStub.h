// A creature for tests: every answer of the enemy interface is a field the
// test sets. A class deriving from it that needs a fixed identifier names
// BaseIdentifierItem(id) in its own constructor: the most derived class
// builds the virtual base.
#pragma once

#include "creatures/IEnemyBase.h"
#include "session/BBox.h"

class EnemyStub : public IEnemyBase {
public:
    int GetKind() override { return kind; }
    int GetThreatClass() override { return 2; }
    int GetSide() override { return side; }
    vec2<float> GetPosition() override { return position; }
    vec2<int> GetCell() override { return cell; }
    int GetState() override { return 0; }
    int GetJob() override { return 0; }
    vec2<int> GetSize() override { return size; }
    int8_t GetDirection() override { return 1; }
    bool IsAlive() override { return alive && !removed; }
    float GetHealth() override { return health; }
    float GetMaxHealth() override { return maxHealth; }
    float GetAttack() override { return 1.0f; }
    BBox GetBoundingBox() override {
        return BBox(position, vec2<float>(static_cast<float>(size.x), static_cast<float>(size.y)));
    }
    void OnProjectileHit() override {}
    void DrawMarker(float, float) override {}

    int kind = 0x8C03;
    int side = SIDE_HOSTILE;
    vec2<float> position;
    vec2<int> cell;
    vec2<int> size;
    bool alive = true;
    float health = 1.0f;
    float maxHealth = 1.0f;
};

// A stub with a fixed identifier, for a peer's records that name it.
class IdentifiedEnemyStub : public EnemyStub {
public:
    explicit IdentifiedEnemyStub(uint32_t identifier) : BaseIdentifierItem(identifier) {}
};
