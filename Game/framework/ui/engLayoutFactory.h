// Layout files name the type of each object by a short word; the registry
// maps these words to factories, so that loading and cloning make the right
// class without knowing the widget classes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"

class engLayoutObject;

class engLayoutFactory {
public:
    explicit engLayoutFactory(const char* word) : typeWord(word ? word : "") {}
    engLayoutFactory(const engLayoutFactory&) = delete;
    engLayoutFactory& operator=(const engLayoutFactory&) = delete;
    virtual ~engLayoutFactory() = default;

    // A new object of the factory's class; the caller owns it.
    virtual engLayoutObject* Create(const char* name) = 0;
    // After a new object was named.
    virtual void OnCreated(engLayoutObject* /*object*/) {}

    // The object's class name becomes the type word and its name the given one.
    void Setup(engLayoutObject* object, const char* name);
    const std::string& GetTypeWord() const { return typeWord; }

protected:
    std::string typeWord;
};

template <class T>
class engLayoutFactoryConcrete : public engLayoutFactory {
public:
    using engLayoutFactory::engLayoutFactory;
    engLayoutObject* Create(const char* name) override {
        T* object = new T();
        Setup(object, name);
        return object;
    }
};

class LayoutFactoryRegistry : public ReferenceCount, public IInstance<LayoutFactoryRegistry> {
public:
    // Registers the framework's types.
    LayoutFactoryRegistry();
    LayoutFactoryRegistry(const LayoutFactoryRegistry&) = delete;
    LayoutFactoryRegistry& operator=(const LayoutFactoryRegistry&) = delete;
    ~LayoutFactoryRegistry() override;

    // Takes ownership. A word already known replaces the older factory (which
    // is deleted) at its position.
    void Register(engLayoutFactory* factory);
    // Null when the word has no factory.
    engLayoutFactory* Find(const char* word) const;

    // Words are cut to 15 characters and hashed ignoring letter case.
    static uint32_t KeyOf(const char* word);

    std::vector<engLayoutFactory*> factories;
    std::map<uint32_t, int> index;
};
