// The process-wide current instance of a singleton class T, created on first
// use. T derives from ReferenceCount (not virtually: the count is taken while
// T is still being built) and then from IInstance<T>; every new T becomes the
// current instance and the holder keeps one count of it.
#pragma once

#include "framework/core/ReferenceCount.h"

template <class T>
class IInstance {
public:
    // Creates a T with its default constructor when there is none.
    static T* Instance() {
        if (!current_) new T();  // registers itself in IInstance()
        return current_;
    }

    // Makes p the current instance, dropping the holder's count on the last.
    static void SetInstance(T* p) {
        if (p == current_) return;
        if (p) static_cast<ReferenceCount*>(p)->AddReference();
        T* previous = current_;
        // The new instance is current before the previous one can be
        // deleted, so its destructor never finds itself through Instance().
        current_ = p;
        if (p) RegisterExitRelease();
        if (previous) static_cast<ReferenceCount*>(previous)->ReleaseReference();
    }

    static void ClearInstance() { SetInstance(nullptr); }

    // The current instance without creating one.
    static T* PeekInstance() { return current_; }

protected:
    IInstance() { SetInstance(static_cast<T*>(this)); }
    IInstance(const IInstance&) { SetInstance(static_cast<T*>(this)); }
    IInstance& operator=(const IInstance&) { return *this; }
    ~IInstance() = default;

private:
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

    static inline T* current_ = nullptr;
};
