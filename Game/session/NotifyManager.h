// Deferred notifications: a refresh that many events of one frame ask for is
// posted here, folded into an equal pending one, and called once its delay
// has run out. The Game update drives it.
#pragma once

#include <typeinfo>
#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/iqArray.h"

class INotify : public ReferenceCount {
public:
    explicit INotify(float delay_) : delay(delay_) {}
    ~INotify() override = default;
    // Calls the operation on the target; nothing when either is missing.
    virtual void Fire() = 0;
    // Same instance type, same target, same operation.
    virtual bool SameAs(const INotify& other) const = 0;
    // Folds the other, newer notification into this one.
    virtual void Merge(INotify& other) = 0;

    // Seconds until the call; 0 is the next update.
    float delay = 0.0f;
};

template <class T>
class Notify : public INotify {
public:
    using Operation = void (T::*)();
    Notify(T* target_, Operation operation_, float delay_ = 0.0f)
        : INotify(delay_), target(target_), operation(operation_) {}

    void Fire() override {
        if (target && operation) (target.Get()->*operation)();
    }
    bool SameAs(const INotify& other) const override {
        if (typeid(other) != typeid(*this)) return false;
        const auto& o = static_cast<const Notify&>(other);
        return o.target.Get() == target.Get() && o.operation == operation;
    }
    // The newer one is dropped.
    void Merge(INotify&) override {}

    Ref<T> target;
    Operation operation;
};

template <class T, class D>
class NotifyData : public INotify {
public:
    using Operation = void (T::*)(const iqArray<D>&);
    NotifyData(T* target_, Operation operation_, float delay_ = 0.0f)
        : INotify(delay_), target(target_), operation(operation_) {}
    NotifyData(T* target_, Operation operation_, const D& value, float delay_ = 0.0f)
        : NotifyData(target_, operation_, delay_) {
        data.push_back(value);
    }

    void Fire() override {
        if (target && operation) (target.Get()->*operation)(data);
    }
    bool SameAs(const INotify& other) const override {
        if (typeid(other) != typeid(*this)) return false;
        const auto& o = static_cast<const NotifyData&>(other);
        return o.target.Get() == target.Get() && o.operation == operation;
    }
    // Every value arrives, duplicates included.
    void Merge(INotify& other) override { data.Append(static_cast<NotifyData&>(other).data); }

    Ref<T> target;
    Operation operation;
    iqArray<D> data;
};

class NotifyManager : public ReferenceCount, public IInstance<NotifyManager> {
public:
    NotifyManager() = default;
    NotifyManager(const NotifyManager&) = delete;
    NotifyManager& operator=(const NotifyManager&) = delete;

    // Takes ownership of a new notification. An equal pending one either
    // takes in its data (replace false) or gives way to it (replace true).
    void Post(INotify* notify, bool replace);
    void Update(float dt);

    // In posting order.
    std::vector<Ref<INotify>> pending;
};
