// Intrusive reference counting, the ownership model of nearly every game
// object, plus a counted pointer for plain types and a single-owner pointer.
// Counts are plain ints: everything here lives on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

class ReferenceCount {
public:
    ReferenceCount() { lastBuilt_ = this; }
    // A copy is a new object: it starts without holders.
    ReferenceCount(const ReferenceCount&) : referenceCount(0) { lastBuilt_ = this; }
    ReferenceCount& operator=(const ReferenceCount&) { return *this; }
    virtual ~ReferenceCount() = default;

    // The count built last on this thread, once: a singleton's IInstance
    // base, built right after its ReferenceCount base, takes its count
    // through it, while the whole object may not yet be named as its class.
    static ReferenceCount* TakeLastBuilt() {
        ReferenceCount* built = lastBuilt_;
        lastBuilt_ = nullptr;
        return built;
    }

    void AddReference() { ++referenceCount; }
    // Drops one count; deletes the object when the count was 1. True when deleted.
    bool ReleaseReference() {
        if (referenceCount-- == 1) {
            delete this;
            return true;
        }
        return false;
    }
    int32_t GetReferenceCount() const { return referenceCount; }

    int32_t referenceCount = 0;

private:
    static inline thread_local ReferenceCount* lastBuilt_ = nullptr;
};

// Holds one count of its object while it holds it.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    // Implicit, so that a fresh object handed to a holder of Refs passes its
    // lifetime to it.
    Ref(T* p) : object_(p) { Acquire(); }
    Ref(const Ref& other) : object_(other.object_) { Acquire(); }
    Ref(Ref&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
    template <class U>
    Ref(const Ref<U>& other) : object_(other.Get()) { Acquire(); }
    ~Ref() { Release(); }

    Ref& operator=(const Ref& other) {
        if (this == &other) return *this;
        // The new object is counted before the old one goes: other may live
        // inside the old object (walking a chain with node = node->next).
        T* incoming = other.object_;
        if (incoming) static_cast<ReferenceCount*>(incoming)->AddReference();
        Release();
        object_ = incoming;
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept {
        if (this == &other) return *this;
        T* incoming = other.object_;
        other.object_ = nullptr;
        Release();
        object_ = incoming;
        return *this;
    }

    void Reset() { Release(); }
    bool IsValid() const { return object_ != nullptr; }

    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

    bool operator==(const Ref& other) const { return object_ == other.object_; }
    bool operator!=(const Ref& other) const { return object_ != other.object_; }
    bool operator==(const T* p) const { return object_ == p; }
    bool operator!=(const T* p) const { return object_ != p; }

private:
    void Acquire() {
        if (object_) static_cast<ReferenceCount*>(object_)->AddReference();
    }
    // The field is cleared before the count drops, so a destructor that
    // looks back at this Ref finds it empty.
    void Release() {
        T* old = object_;
        object_ = nullptr;
        if (old) static_cast<ReferenceCount*>(old)->ReleaseReference();
    }

    T* object_ = nullptr;
};

// A counted pointer for types without a count of their own: the count lives
// in a separately allocated counter, present even for a null object.
template <class T>
class SharedRef {
public:
    SharedRef() : SharedRef(nullptr) {}
    explicit SharedRef(T* p) : object_(p), counter_(new ReferenceCount) {
        counter_->AddReference();
    }
    SharedRef(const SharedRef& other) : object_(other.object_), counter_(other.counter_) {
        counter_->AddReference();
    }
    ~SharedRef() { Release(); }

    SharedRef& operator=(const SharedRef& other) {
        if (this == &other) return *this;
        // Take the other's pair before dropping ours: they may share a
        // counter, or other may live inside the object we release.
        T* object = other.object_;
        ReferenceCount* counter = other.counter_;
        counter->AddReference();
        Release();
        object_ = object;
        counter_ = counter;
        return *this;
    }

    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    bool IsValid() const { return object_ != nullptr; }
    int32_t GetCount() const { return counter_ ? counter_->referenceCount : 0; }

private:
    void Release() {
        if (!counter_) return;
        if (--counter_->referenceCount == 0) {
            delete object_;
            delete counter_;
        }
        object_ = nullptr;
        counter_ = nullptr;
    }

    T* object_ = nullptr;
    ReferenceCount* counter_ = nullptr;
};

// The only owner of a polymorphic object (callbacks, tasks).
template <class T>
class OwnedPtr {
public:
    OwnedPtr() = default;
    explicit OwnedPtr(T* p) : object_(p) {}
    OwnedPtr(const OwnedPtr&) = delete;
    OwnedPtr& operator=(const OwnedPtr&) = delete;
    OwnedPtr(OwnedPtr&& other) noexcept : object_(other.Detach()) {}
    OwnedPtr& operator=(OwnedPtr&& other) noexcept {
        if (this != &other) Reset(other.Detach());
        return *this;
    }
    ~OwnedPtr() { delete object_; }

    void Reset(T* p = nullptr) {
        T* old = object_;
        object_ = p;
        delete old;
    }
    // Gives the object up without deleting it.
    T* Detach() {
        T* p = object_;
        object_ = nullptr;
        return p;
    }

    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    bool IsValid() const { return object_ != nullptr; }

    // For a held callback (IContainer, Delegates.h): invokes it with the
    // empty pack, keeping it; nothing when empty.
    void Fire() const {
        if (object_) FireCallback(*object_);
    }

private:
    T* object_ = nullptr;
};
