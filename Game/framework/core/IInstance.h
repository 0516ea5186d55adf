// The process-wide current instance of a singleton class T, created on first
// use. T derives from ReferenceCount (not virtually: the count is taken while
// T is still being built) and then from IInstance<T>; every new T becomes the
// current instance and the holder keeps one count of it.
#pragma once

#include <type_traits>

#include "framework/core/ReferenceCount.h"

template <class T>
class IInstance {
public:
    // Creates a T with its default constructor when there is none.
    static T* Instance() {
        if (!current_) new T();  // registers itself in IInstance()
        return PeekInstance();
    }

    // Makes p the current instance, dropping the holder's count on the last.
    static void SetInstance(T* p) { Replace(p, p); }

    static void ClearInstance() { Replace(nullptr, nullptr); }

    // The current instance without creating one.
    static T* PeekInstance() { return current_ ? static_cast<T*>(current_) : nullptr; }

    // The instance SetInstance or ClearInstance is letting go of, while its
    // destructor runs: what it holds may still look it up. The current one
    // then is its successor, not built yet, or none.
    static T* Releasing() { return releasing_ ? static_cast<T*>(releasing_) : nullptr; }
    static T* CurrentOrReleasing() { return releasing_ ? Releasing() : PeekInstance(); }

protected:
    // The new object is kept as its IInstance part and its count part: it
    // becomes a T only when its own constructor runs, so it is not converted
    // to one before then.
    IInstance() {
        static_assert(std::is_base_of_v<ReferenceCount, T>, "a singleton is counted");
        Replace(this, ReferenceCount::TakeLastBuilt());
    }
    IInstance(const IInstance&) : IInstance() {}
    IInstance& operator=(const IInstance&) { return *this; }
    ~IInstance() = default;

private:
    static void Replace(IInstance* instance, ReferenceCount* count) {
        if (instance == current_) return;
        if (count) count->AddReference();
        IInstance* previous = current_;
        ReferenceCount* previousCount = currentCount_;
        // The new instance is current before the previous one can be
        // deleted, so its destructor never finds itself through Instance().
        current_ = instance;
        currentCount_ = count;
        if (instance) RegisterExitRelease();
        if (!previousCount) return;
        IInstance* outer = releasing_;
        releasing_ = previous;
        previousCount->ReleaseReference();
        releasing_ = outer;
    }

    // At normal exit the holder gives its count back; an instance that is
    // still referenced elsewhere outlives it. The holder itself is a plain
    // pointer, so code running later at exit still finds a valid (empty) one.
    static void RegisterExitRelease() {
        struct ExitRelease {
            ~ExitRelease() { IInstance<T>::ClearInstance(); }
        };
        static ExitRelease release;
        (void)release;
    }

    static inline IInstance* current_ = nullptr;
    static inline ReferenceCount* currentCount_ = nullptr;
    static inline IInstance* releasing_ = nullptr;
};
