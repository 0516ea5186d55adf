/*
 * Keeps the factories in a vector and finds them through a map from a word's hash to a position in
 * it. The constructor fills in the framework's types, Register adds or replaces one, and Find
 * leads from a word to the factory whose Create makes the object. The concrete Create in turn
 * calls Setup, which gives the new object its type word and name. Words are compared only by key,
 * so two words with the same key count as one.
 */
#include "framework/ui/engLayoutFactory.h"

#include "framework/core/HashStringBase.h"
#include "framework/ui/engLayoutArrange.h"
#include "framework/ui/engLayoutBar.h"
#include "framework/ui/engLayoutButton.h"
#include "framework/ui/engLayoutEffect.h"
#include "framework/ui/engLayoutGroup.h"
#include "framework/ui/engLayoutImageHolder.h"
#include "framework/ui/engLayoutImageScroll.h"
#include "framework/ui/engLayoutInput.h"
#include "framework/ui/engLayoutObject.h"
#include "framework/ui/engLayoutSound.h"
#include "framework/ui/engLayoutSpine.h"
#include "framework/ui/engLayoutTarget.h"
#include "framework/ui/engLayoutText.h"

void engLayoutFactory::Setup(engLayoutObject* object, const char* name) {
    // Both names are set before OnCreated, so an override can rely on them.
    object->className = typeWord;
    object->SetName(name ? name : "");
    OnCreated(object);
}

LayoutFactoryRegistry::LayoutFactoryRegistry() {
    // Positions 0 to 14 in this order.
    Register(new engLayoutFactoryConcrete<engLayoutObject>("object"));
    Register(new engLayoutFactoryConcrete<engLayoutText>("text"));
    Register(new engLayoutFactoryConcrete<engLayoutInput>("input"));
    Register(new engLayoutFactoryConcrete<engLayoutImage>("image"));
    Register(new engLayoutFactoryConcrete<engLayoutButton>("button"));
    Register(new engLayoutFactoryConcrete<engLayoutBar>("bar"));
    Register(new engLayoutFactoryConcrete<engLayoutEffect>("effect"));
    Register(new engLayoutFactoryConcrete<engLayoutGroup>("group"));
    Register(new engLayoutFactoryConcrete<engLayoutCheckbox>("checkbox"));
    Register(new engLayoutFactoryConcrete<engLayoutSlider>("slider"));
    Register(new engLayoutFactoryConcrete<engLayoutTarget>("target"));
    Register(new engLayoutFactoryConcrete<engLayoutArrange>("arrange"));
    Register(new engLayoutFactoryConcrete<engLayoutImageScroll>("scroll"));
    Register(new engLayoutFactoryConcrete<engLayoutSound>("sound"));
    Register(new engLayoutFactoryConcrete<engLayoutSpine>("spine"));
}

LayoutFactoryRegistry::~LayoutFactoryRegistry() {
    // A replaced factory was deleted in Register and its slot taken over, so the vector holds only
    // the current ones.
    for (engLayoutFactory* factory : factories) delete factory;
}

uint32_t LayoutFactoryRegistry::KeyOf(const char* word) {
    return HashStringBase<16>(word ? word : "").hash;
}

void LayoutFactoryRegistry::Register(engLayoutFactory* factory) {
    if (!factory) return;
    const uint32_t key = KeyOf(factory->GetTypeWord().c_str());
    const auto found = index.find(key);
    if (found != index.end() && found->second >= 0) {
        // The newcomer takes the old slot, so the index and the positions of the others stay
        // valid. It must be another object than the one it replaces, which is deleted first.
        delete factories[static_cast<size_t>(found->second)];
        factories[static_cast<size_t>(found->second)] = factory;
        return;
    }
    // The size before push_back is the position the factory gets: after the 15 built-in types the
    // next new word gets 15.
    index[key] = static_cast<int>(factories.size());
    factories.push_back(factory);
}

engLayoutFactory* LayoutFactoryRegistry::Find(const char* word) const {
    const auto found = index.find(KeyOf(word));
    // A negative position counts as no factory, as it does in Register.
    if (found == index.end() || found->second < 0 ||
        found->second >= static_cast<int>(factories.size()))
        return nullptr;
    return factories[static_cast<size_t>(found->second)];
}
