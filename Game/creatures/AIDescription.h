// What the creature loaders take from one creature description, read once
// per description element: every creature of a kind makes the same table and
// decorations from it, so only the per-creature work is left for each one.
#pragma once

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

struct AIDescription {
    // The element "params/<name>" finds, found without walking the list:
    // creatures read dozens of them each. Null when there is none.
    engXmlNode Param(const char* name) const;

    std::vector<AIAnimationEntry> animations;
    std::vector<AISpineElement> spineElements;
    // The children of the first "params", ordered by name, the first of a
    // name ahead of its namesakes.
    std::vector<TiXmlElement*> params;
};

// The parsed form of a creature description. Those of the loader's document
// are kept by the loader until it reads the descriptions again; any other
// element is parsed anew.
std::shared_ptr<const AIDescription> DescribeAI(const engXmlNode& element);
