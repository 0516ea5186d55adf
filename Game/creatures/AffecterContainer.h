// Timed influences on a creature or dwarf (a health change spread over a
// short time, a speed change, freezing, a damage multiplier) and the mix-in
// that holds them and the factors they produce each frame. A container
// holds at most one affect of each type: a second one merges into the first.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/ReferenceCount.h"

class AffecterContainer;
class engFile;

class IAffecter : public ReferenceCount {
public:
    ~IAffecter() override = default;
    // The hash of the type's name; saves identify the type by it.
    virtual int GetTypeId() = 0;
    virtual void Update(float dt) = 0;
    virtual bool IsFinished() = 0;
    // The amount still to come; 0 when asked for the applied part.
    virtual float GetValue(bool applied) = 0;
    // A newer affect of the same type arrived.
    virtual void Merge(IAffecter* newer) = 0;
    virtual bool Save(engFile& stream) = 0;
    // False at the first failed read or a value that is not finite.
    virtual bool Load(engFile& stream) = 0;

    // Set when the affect is added to a container.
    AffecterContainer* owner = nullptr;
};

template <class T>
class AffecterInterface : public IAffecter {
public:
    AffecterInterface() = default;
    AffecterInterface(T value_, float duration_) : value(value_), duration(duration_) {}

    bool IsFinished() override { return elapsed >= duration; }
    float GetValue(bool) override { return 0.0f; }
    void Merge(IAffecter*) override {}
    bool Save(engFile& stream) override;
    bool Load(engFile& stream) override;

    T value{};
    float elapsed = 0.0f;
    float duration = 0.0f;
};

// A health change of value spread evenly over the duration.
class AffHealt : public AffecterInterface<float> {
public:
    using AffecterInterface<float>::AffecterInterface;
    static int TypeId();
    int GetTypeId() override { return TypeId(); }
    void Update(float dt) override;
    float GetValue(bool applied) override { return applied ? 0.0f : value; }
    // The new amount plus what the older one has not applied yet, over the
    // new duration plus the older one's remaining time.
    void Merge(IAffecter* newer) override;
};

class AffecterContainer {
public:
    AffecterContainer() = default;
    AffecterContainer(const AffecterContainer&) = delete;
    AffecterContainer& operator=(const AffecterContainer&) = delete;
    virtual ~AffecterContainer();

    // Resets the factors, runs every affect and drops the finished ones.
    virtual void Update(float dt);
    // Agents apply it to their health.
    virtual void ChangeHealth(float /*delta*/) {}
    virtual void SetSpeedFactor(float factor) { speedFactor = factor; }
    virtual float GetSpeedFactor() { return speedFactor; }
    virtual void SetFrozen(bool value) { frozen = value; }
    virtual bool IsFrozen() { return frozen; }
    virtual void SetDamageFactor(float factor) { damageFactor = factor; }
    virtual float GetDamageFactor() { return damageFactor; }
    virtual void Save(engFile& stream);
    // Adds the stored affects; false with a log line on a short section, a
    // count the bytes left cannot hold, or a type it does not know.
    virtual bool Load(engFile& stream);

    // True when the affect was appended; false for null or when it merged
    // into the one of its type already held (a fresh affect nobody else
    // holds is then destroyed).
    bool Add(IAffecter* affect);
    // The health change still to come.
    float PendingValue();

    float speedFactor = 1.0f;
    bool frozen = false;
    float damageFactor = 1.0f;
    std::vector<Ref<IAffecter>> affects;
};
