/*
 * Fills two name tables when the library is constructed, easing functions first and then layout
 * animations parsed from XML, and answers lookups by name or position. Each table pairs a vector
 * of values with a map from hashed name to vector position. The methods here replace an entry in
 * place and remove none, so a position keeps naming the same entry while its content may change.
 */
#include "framework/ui/LayoutAnimationLibrary.h"

#include "framework/core/FileSystemHelper.h"
#include "framework/core/engXml.h"
#include "framework/ui/engLayoutAnimation.h"

LayoutAnimationLibrary::LayoutAnimationLibrary() {
    // Easings go in before any file is read, since animation files refer to them by name. Starting
    // from an empty table, Linear gets position 0 and ELASTICINOUT position 12.
    for (const LayoutEasing::Named& easing : LayoutEasing::ALL)
        AddEasing(easing.name, easing.function);
    LoadAnimations();
}

LayoutAnimationLibrary::~LayoutAnimationLibrary() {
    for (engLayoutAnimation* animation : animations) delete animation;
}

void LayoutAnimationLibrary::LoadAnimations() {
    const auto read = [this](const std::string& name, const engXmlNode& element) {
        engLayoutAnimation* animation = new engLayoutAnimation();
        animation->LoadFromXml(element);
        // Ownership passes on here, so the lambda has nothing to delete even when the name is
        // empty.
        AddAnimation(name, animation);
    };
    engXml main;
    // In the main file each child of the root is one animation, named by its tag. If the file
    // can't be read, the folder is still tried.
    if (main.LoadFile(MAIN_FILE)) {
        for (engXmlNode element = main.root.FirstChildElement(); element;
             element = element.NextSiblingElement())
            read(element.GetName(), element);
    }
    // The folder's files come later, so they replace the main file's.
    std::vector<std::string> names;
    FileSystemHelper::Instance()->ListFiles(names, std::string(FOLDER) + "*.xml");
    for (const std::string& file : names) {
        engXml document;
        if (!document.LoadFile(FOLDER + file)) continue;
        // Cuts the four characters of ".xml": "fade.xml" has 8, so the name is "fade". A shorter
        // name gives 0, not a wrapped-around size, and AddAnimation then refuses the empty name.
        const size_t dot = file.size() >= 4 ? file.size() - 4 : 0;
        // Here the whole document is one animation, so the root itself is read.
        read(file.substr(0, dot), document.root);
    }
}

void LayoutAnimationLibrary::AddEasing(const char* name, EasingFunction function) {
    const HashStringBase<32> key(name);
    const auto found = easingIndex.find(key);
    if (found != easingIndex.end()) {
        // Overwriting the slot keeps the position that callers may already hold.
        easings[static_cast<size_t>(found->second)] = function;
        return;
    }
    easingIndex[key] = static_cast<int>(easings.size());
    easings.push_back(function);
}

EasingFunction LayoutAnimationLibrary::FindEasing(const std::string& name) const {
    const auto found = easingIndex.find(HashStringBase<32>(name));
    if (name.empty() || found == easingIndex.end()) return LayoutEasing::Linear;
    return easings[static_cast<size_t>(found->second)];
}

int LayoutAnimationLibrary::FindEasingIndex(EasingFunction function) const {
    // A function registered under two names yields the lower position.
    for (size_t i = 0; i < easings.size(); ++i)
        if (easings[i] == function) return static_cast<int>(i);
    return -1;
}

const char* LayoutAnimationLibrary::GetEasingName(int index) const {
    for (const auto& [name, position] : easingIndex)
        if (position == index) return name.text;
    return "";
}

int LayoutAnimationLibrary::AddAnimation(const std::string& name, engLayoutAnimation* animation) {
    if (name.empty()) {
        delete animation;
        return -1;
    }
    const HashStringBase<32> key(name);
    const auto found = animationIndex.find(key);
    if (found != animationIndex.end()) {
        // The old animation dies here, so a pointer got earlier from GetAnimation for this
        // position must not be used afterwards.
        delete animations[static_cast<size_t>(found->second)];
        animations[static_cast<size_t>(found->second)] = animation;
        return found->second;
    }
    const int position = static_cast<int>(animations.size());
    animationIndex[key] = position;
    animations.push_back(animation);
    return position;
}

int LayoutAnimationLibrary::FindAnimation(const std::string& name) const {
    if (name.empty()) return -1;
    const auto found = animationIndex.find(HashStringBase<32>(name));
    return found == animationIndex.end() ? -1 : found->second;
}

engLayoutAnimation* LayoutAnimationLibrary::GetAnimation(int index) const {
    if (index < 0 || index >= static_cast<int>(animations.size())) return nullptr;
    return animations[static_cast<size_t>(index)];
}
