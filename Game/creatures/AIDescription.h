// What the creature loaders take from one creature description, read once
// per description element: every creature of a kind makes the same table and
// decorations from it, so only the per-creature work is left for each one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/Colors.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/engXml.h"

// One "animations/ani" element.
struct AIAnimationEntry {
    HashStringBase<32> slotName;
    // The frame animation's name, or the skeleton file's key.
    HashStringBase<32> key;
    bool skeletal = false;
    bool random = false;
    // The skeleton's animations; empty makes no animation.
    std::vector<std::string> names;
};

// One child of "spine_elements".
struct AISpineElement {
    enum Kind { OTHER, RANDOM, HIDE, SHOW, SHOW_HIDE, RANDOM_COLOR };
    Kind kind = OTHER;
    HashStringBase<32> name;
    // "slots", then for a hide or show its "slot".
    std::vector<std::string> slots;
    std::vector<HashStringBase<32>> slotKeys;
    // A random pick: a present count only counts when above zero.
    bool hasCount = false;
    int count = 0;
    bool canHide = false;
    std::string attachment;
    float hit = 50.0f;
    std::vector<TBaseColor3<int>> colors;
};

// The sound names a description gives, in the order of this list.
inline constexpr const char* kAISoundPaths[] = {"sounds/ambient", "sounds/extreme_fall", "sounds/scary",  "sounds/die",
                                                "sounds/attack",  "sounds/step",         "sounds/battle", "sounds/dig"};
inline constexpr size_t kAISoundCount = sizeof(kAISoundPaths) / sizeof(kAISoundPaths[0]);

struct AIDescription {
    // The element "params/<name>" finds, found without walking the list:
    // creatures read dozens of them each. Null when there is none.
    engXmlNode Param(const char* name) const;
    // ReadParamFloat and ReadChildValueInt of Param(name), their numbers
    // read once per description rather than once per creature.
    float ParamFloat(const char* name, float fallback) const;
    int ParamInt(const char* name, int fallback) const;

    std::vector<AIAnimationEntry> animations;
    std::vector<AISpineElement> spineElements;
    // The children of the first "params", ordered by the hash of their
    // names (paramKeys, alike), the first of a name ahead of its namesakes.
    std::vector<TiXmlElement*> params;
    std::vector<uint32_t> paramKeys;
    std::vector<float> paramFloats;
    std::vector<int> paramInts;
    // The map icon's file ("params/ico", else the creature's name), looked
    // for once: empty when the picture is missing.
    std::wstring mapIcon;
    // One per kAISoundPaths entry; empty where the description names none.
    HashStringBase<32> soundNames[kAISoundCount];
};

// The parsed form of a creature description. Those of the loader's document
// are kept by the loader until it reads the descriptions again; any other
// element is parsed anew.
std::shared_ptr<const AIDescription> DescribeAI(const engXmlNode& element);
