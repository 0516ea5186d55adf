#include "session/Animator.h"

#include <algorithm>

#include "framework/core/StringHelpers.h"
#include "framework/core/engLocal.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engXml.h"
#include "session/AnimationEntity.h"

std::vector<int32_t> ParseAnimationOrder(const std::string& text, int frames) {
    std::vector<int32_t> order;
    std::vector<std::string> items;
    SplitString(text, ',', items, 0, false);
    if (items.size() >= 2) {
        for (const std::string& number : items) order.push_back(StringToInt(number));
    } else {
        for (char c : text) {
            if (c < '0' || c > '9') continue;
            order.push_back(c == '0' ? 10 : c - '0');
        }
    }
    // An entity's position in the order is a signed byte: a longer default
    // order could never be played, and a hostile frame count would only
    // cost memory.
    if (order.empty())
        for (int i = 1; i <= frames && i <= MAX_ORDER_LENGTH; ++i) order.push_back(i);
    return order;
}

void Animation::LoadXml(const engXmlNode& element) {
    name = HashStringBase<32>(ReadAttributeString(element, "name", ""));
    frames = 0;
    frameRate = 0;
    element.GetAttributeInt("frames", frames);
    element.GetAttributeInt("framerate", frameRate);
    continuously = ReadAttributeBool(element, "continuously", true);
    remove = ReadAttributeBool(element, "remove", false);
    scale = 1.0f;
    element.GetAttributeFloat("ani_scale", scale);
    order = ParseAnimationOrder(ReadAttributeString(element, "order", ""), frames);
    layers.clear();
    const std::string file = ReadAttributeString(element, "file", "");
    if (!file.empty()) {
        AnimationLayer layer;
        layer.file = file;
        layer.mask = ReadAttributeString(element, "mask", "");
        layer.frames = frames;
        layer.sprite = CreateMaskSprite(layer.file, layer.mask);
        layers.push_back(layer);
    }
    int position = static_cast<int>(layers.size());
    for (engXmlNode child = element.FindElement("layers/layer"); child; child = child.NextSiblingElement("layer")) {
        ++position;
        AnimationLayer layer;
        layer.name = HashStringBase<32>(ReadAttributeString(child, "name", ("layer" + std::to_string(position)).c_str()));
        layer.file = ReadAttributeString(child, "file", "");
        layer.mask = ReadAttributeString(child, "mask", "");
        layer.frames = frames;
        child.GetAttributeInt("frames", layer.frames);
        layer.show = ReadAttributeBool(child, "show", true);
        if (!layer.file.empty()) layer.sprite = CreateMaskSprite(layer.file, layer.mask);
        layers.push_back(layer);
    }
}

Animator::~Animator() {
    // Entities outlive the registry only as orphans.
    entities.clear();
}

Animation* Animator::FindAnimation(const HashStringBase<32>& name) const {
    if (name.text[0] == 0) return nullptr;
    for (const Ref<Animation>& animation : animations)
        if (animation->name.hash == name.hash && StringCompareNoCase(animation->name.text, name.text) == 0)
            return animation.Get();
    return nullptr;
}

Animation* Animator::AddAnimation(const engXmlNode& element) {
    Ref<Animation> animation(new Animation());
    animation->LoadXml(element);
    animation->index = static_cast<int32_t>(animations.size());
    animations.push_back(animation);
    return animation.Get();
}

Animation* Animator::ReplaceAnimation(const engXmlNode& element) {
    Animation* existing = FindAnimation(HashStringBase<32>(ReadAttributeString(element, "name", "")));
    if (!existing) return AddAnimation(element);
    existing->LoadXml(element);
    return existing;
}

AnimationEntity* Animator::CreateEntity(Animation* animation) {
    if (!animation) return nullptr;
    AnimationEntity* entity = new AnimationEntity(animation);
    AddEntity(entity);
    return entity;
}

void Animator::AddEntity(AnimationEntity* entity) {
    if (entity && std::find(entities.begin(), entities.end(), entity) == entities.end()) entities.push_back(entity);
}

void Animator::RemoveEntity(AnimationEntity* entity) {
    auto found = std::find(entities.begin(), entities.end(), entity);
    if (found != entities.end()) entities.erase(found);
}

void Animator::UpdateAll(float dt) {
    for (size_t i = 0; i < entities.size();) {
        AnimationEntity* entity = entities[i];
        if (entity->playing) entity->Update(dt);
        if (entity->removeWhenFinished && entity->IsFinished()) {
            entities.erase(entities.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
}
