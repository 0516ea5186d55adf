// The transformation spell: the weakest creatures near a point fade and,
// two seconds later, become creatures of another kind.
#pragma once

#include <string>

#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"
#include "quests/TaskManager.h"

class IEnemyBase;
class Item;

// Casts the spell of the item type at the pixel point with the power;
// false without a type.
bool CastTransform(const vec2<float>& point, const Item* spell, float power);

// Replaces one creature the spell took once the delay has run out. Only
// the finished flag is kept in a saved game, so a task read back from one
// makes nothing.
class AddSlugTask : public ITask {
public:
    static constexpr float DELAY = 2.0f;
    // The upward and sideways speed of the throw, pixels a second.
    static constexpr float THROW = 250.0f;

    // The empty task a saved game is read into.
    AddSlugTask() = default;
    AddSlugTask(IEnemyBase* source_, const std::string& destKind_);
    ~AddSlugTask() override;

    void Update(float dt) override;
    std::string GetTypeName() override { return "AddSlugTask"; }
    void Save(engFile& stream) override;
    bool Load(engFile& stream) override;

    Ref<IEnemyBase> source;
    float delay = 0.0f;
    std::string destKind;
};
