// The easing functions by name and the named layout animations, read from
// "data/animation.xml" and then "data/animations/*.xml" when the library is
// first used. Layouts start copies of the animations.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "framework/core/HashStringBase.h"
#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/ui/LayoutEasing.h"

class engLayoutAnimation;

class LayoutAnimationLibrary : public ReferenceCount, public IInstance<LayoutAnimationLibrary> {
public:
    static constexpr const char* MAIN_FILE = "data/animation.xml";
    static constexpr const char* FOLDER = "data/animations/";

    // Registers the easings, then reads the animation files.
    LayoutAnimationLibrary();
    LayoutAnimationLibrary(const LayoutAnimationLibrary&) = delete;
    LayoutAnimationLibrary& operator=(const LayoutAnimationLibrary&) = delete;
    ~LayoutAnimationLibrary() override;

    // A known name has its function replaced.
    void AddEasing(const char* name, EasingFunction function);
    // Letter case ignored; Linear for an empty or unknown name.
    EasingFunction FindEasing(const std::string& name) const;
    // -1 when the function is not registered.
    int FindEasingIndex(EasingFunction function) const;
    // "" for a position no name has.
    const char* GetEasingName(int index) const;

    // Takes ownership. An empty name stores nothing (the animation is
    // deleted, -1); a known name replaces the older animation in place.
    int AddAnimation(const std::string& name, engLayoutAnimation* animation);
    // Letter case ignored; -1 for an empty or unknown name.
    int FindAnimation(const std::string& name) const;
    // Null for a position outside the list.
    engLayoutAnimation* GetAnimation(int index) const;

    std::vector<engLayoutAnimation*> animations;
    std::map<HashStringBase<32>, int> animationIndex;
    std::vector<EasingFunction> easings;
    std::map<HashStringBase<32>, int> easingIndex;

private:
    void LoadAnimations();
};
