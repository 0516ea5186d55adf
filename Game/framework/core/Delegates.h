// Member-function callbacks. A callback binds one object to one of its
// member functions and is invoked with an argument pack; the caller does not
// know the target's class, so the method's parameter types are matched
// against the pack's type when the call is made.
#pragma once

#include <type_traits>

// The empty pack, and the base of every pack.
class IArguments {
public:
    virtual ~IArguments() = default;
};

// Each pack derives from the pack with one value fewer, so a pack also
// reaches every method that takes a leading part of its values.
template <class A>
class Arguments1 : public IArguments {
public:
    explicit Arguments1(const A& a) : first(a) {}
    A first;
};

template <class A, class B>
class Arguments2 : public Arguments1<A> {
public:
    Arguments2(const A& a, const B& b) : Arguments1<A>(a), second(b) {}
    B second;
};

template <class A, class B, class C>
class Arguments3 : public Arguments2<A, B> {
public:
    Arguments3(const A& a, const B& b, const C& c) : Arguments2<A, B>(a, b), third(c) {}
    C third;
};

class IContainer {
public:
    virtual ~IContainer() = default;
    // A pack that does not fit the bound method calls nothing.
    virtual void Invoke(IArguments* args) = 0;
    // A new, independent copy owned by the caller; null when not copyable.
    virtual IContainer* Clone() const { return nullptr; }
};

namespace delegates_detail {

template <class P>
using Stored = std::remove_cv_t<std::remove_reference_t<P>>;

template <class Method>
struct MethodTraits;

template <class Class, class R>
struct MethodTraits<R (Class::*)()> {
    template <class T>
    static void Call(T* target, R (Class::*method)(), IArguments*) {
        (target->*method)();
    }
};

template <class Class, class R, class P1>
struct MethodTraits<R (Class::*)(P1)> {
    template <class T>
    static void Call(T* target, R (Class::*method)(P1), IArguments* args) {
        if (auto* pack = dynamic_cast<Arguments1<Stored<P1>>*>(args))
            (target->*method)(pack->first);
    }
};

template <class Class, class R, class P1, class P2>
struct MethodTraits<R (Class::*)(P1, P2)> {
    template <class T>
    static void Call(T* target, R (Class::*method)(P1, P2), IArguments* args) {
        if (auto* pack = dynamic_cast<Arguments2<Stored<P1>, Stored<P2>>*>(args))
            (target->*method)(pack->first, pack->second);
    }
};

template <class Class, class R, class P1, class P2, class P3>
struct MethodTraits<R (Class::*)(P1, P2, P3)> {
    template <class T>
    static void Call(T* target, R (Class::*method)(P1, P2, P3), IArguments* args) {
        if (auto* pack = dynamic_cast<Arguments3<Stored<P1>, Stored<P2>, Stored<P3>>*>(args))
            (target->*method)(pack->first, pack->second, pack->third);
    }
};

}  // namespace delegates_detail

// Binds target (not counted, not owned: it must outlive the callback) to a
// member function taking zero to three parameters.
template <class Class, class Method>
class Container : public IContainer {
public:
    Container(Class* target_, Method method_) : target(target_), method(method_) {}

    void Invoke(IArguments* args) override {
        if (!target || !method) return;
        delegates_detail::MethodTraits<Method>::Call(target, method, args);
    }

    IContainer* Clone() const override { return new Container(target, method); }

    Class* target;
    Method method;
};

// What OwnedPtr<IContainer>::Fire does: the callback with an empty pack.
inline void FireCallback(IContainer& callback) {
    IArguments none;
    callback.Invoke(&none);
}
