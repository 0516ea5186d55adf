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
    static void SetInstance(T* p) { Replace(p, p, true); }

    static void ClearInstance() { Replace(nullptr, nullptr, true); }

    // The current instance without creating one. While a new instance that
    // is not built yet lets its predecessor go there is none to give.
    static T* PeekInstance() { return current_ && !unbuilt_ ? static_cast<T*>(current_) : nullptr; }

    // The instance being let go of, while its destructor runs: what it holds
    // may still look it up. The current one then is its successor (none
    // while the successor is still being built), or none.
    static T* Releasing() { return releasing_ ? static_cast<T*>(releasing_) : nullptr; }
    static T* CurrentOrReleasing() { return releasing_ ? Releasing() : PeekInstance(); }

protected:
    // The new object is kept as its IInstance part and its count part: it
    // becomes a T only when its own constructor runs, so it is not converted
    // to one before then.
    IInstance() {
        static_assert(std::is_base_of_v<ReferenceCount, T>, "a singleton is counted");
        Replace(this, ReferenceCount::TakeLastBuilt(), false);
    }
    IInstance(const IInstance&) : IInstance() {}
    IInstance& operator=(const IInstance&) { return *this; }
    ~IInstance() = default;

private:
    static void Replace(IInstance* instance, ReferenceCount* count, bool built) {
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
        const bool outerUnbuilt = unbuilt_;
        releasing_ = previous;
        unbuilt_ = !built;
        previousCount->ReleaseReference();
        releasing_ = outer;
        unbuilt_ = outerUnbuilt;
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
    // Set while a successor that is not yet a T releases its predecessor.
    static inline bool unbuilt_ = false;
};
