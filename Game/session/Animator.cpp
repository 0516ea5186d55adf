/*
 * Turns "ani" elements of the XML file into Animation descriptions and back, and steps the
 * entities that play them. Loading fills every gap: a missing order becomes 1..frames and each
 * layer's move table is padded to the frame count. Saving leaves out what loading fills in again,
 * so the read and write helpers have to change in pairs. The registry counts its descriptions
 * through Ref but lists entities by plain pointer, so being listed keeps no entity alive. Control
 * runs from Load to CreateEntity, then UpdateAll once a frame.
 */
#include "session/Animator.h"

#include <algorithm>
#include <cmath>

#include "framework/core/StringHelpers.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engLocal.h"
#include "framework/core/engLog.h"
#include "framework/core/engXml.h"
#include "session/AnimationEntity.h"

namespace {

void LogRefused(const std::string& name, const std::string& why) {
    engLog::Instance()->Write(
        engLog::Message(engLog::LEVEL_ERROR, "Animator: animation '" + name + "' refused: " + why));
}

// Zero passes, so an animation may have no frames. Negative counts must fail here, because the
// count is later cast to size_t to size a move table and would become huge.
bool FrameCountInRange(int frames) { return frames >= 0 && frames <= Animation::MAX_FRAMES; }

// Reads the "move" children into the table, padding gaps with the previous
// move and the end with the last one up to frames. False for a frame number
// too large to pad to.
bool ReadMoves(const engXmlNode& moves, int frames, std::vector<AnimationMove>& table) {
    table.clear();
    // The 1-based frame of the last stored move; while the frame numbers rise it equals the
    // table's size. With frames 6, a move A without a number and a move B with frame 4 give A,
    // then two copies of A, then B, and the end is padded with two more B: A A A B B B.
    int running = 0;
    for (engXmlNode element = moves.FirstChildElement("move"); element; element = element.NextSiblingElement("move")) {
        AnimationMove move;
        const vec2<float> pos = ReadAttributeVec2(element, "pos", 0.0f, 0.0f);
        move.x = pos.x;
        move.y = pos.y;
        element.GetAttributeInt("angle", move.angle);
        move.show = ReadAttributeBool(element, "show", true);
        float alpha = 1.0f;
        element.GetAttributeFloat("alpha", alpha);
        // Rounded: the six decimals written would otherwise lose one step of
        // alpha on every save.
        move.alpha = static_cast<uint8_t>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f);
        int frame = 0;
        // A move without a usable frame number takes the frame after the previous move, so a plain
        // list needs no numbers.
        if (!element.GetAttributeInt("frame", frame) || frame < 1) frame = running + 1;
        // Tested before the gap is filled, so a broken number cannot grow the table without bound.
        if (frame > Animation::MAX_FRAMES) return false;
        if (frame > running + 1) {
            // A gap before the first move is filled with default moves: no shift, no turn, shown
            // and opaque.
            const AnimationMove previous = table.empty() ? AnimationMove() : table.back();
            table.insert(table.end(), static_cast<size_t>(frame - running - 1), previous);
        }
        table.push_back(move);
        running = frame;
    }
    // Without any moves the table still gets one default entry per animation frame.
    const AnimationMove last = table.empty() ? AnimationMove() : table.back();
    while (static_cast<int>(table.size()) < frames) table.push_back(last);
    return true;
}

// Run-length form of the table: a move equal to the one before it is not written, and the next
// different one carries its frame number. A A A B B B becomes A, then B with frame 4; the trailing
// copies of B need no mark because ReadMoves pads the end up to the animation's frames.
void WriteMoves(engXmlNode& layerElement, const std::vector<AnimationMove>& table) {
    if (table.empty()) return;
    engXmlNode moves = layerElement.AddChildElement("moves");
    bool skipped = false;
    for (size_t i = 0; i < table.size(); ++i) {
        const AnimationMove& move = table[i];
        if (i > 0 && move == table[i - 1]) {
            skipped = true;
            continue;
        }
        engXmlNode element = moves.AddChildElement("move");
        element.SetAttribute("pos", FloatToString(move.x) + "," + FloatToString(move.y));
        if (move.angle != 0) element.SetAttributeInt("angle", move.angle);
        if (!move.show) element.SetAttribute("show", "false");
        // An alpha of 127 is written as 0.498039, which times 255 is just under 127; the rounding
        // in ReadMoves brings it back to 127 instead of 126.
        if (move.alpha != 255) element.SetAttributeFloat("alpha", static_cast<float>(move.alpha) / 255.0f);
        if (skipped) element.SetAttributeInt("frame", static_cast<int>(i) + 1);
        skipped = false;
    }
}

}  // namespace

// Two or more comma items are read as whole numbers. Anything else is read digit by digit, with 0
// standing for 10 and other characters skipped, so "12" is frames 1 and 2 and "1-3" is 1 and 3.
// The numbers are not checked against frames.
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
    if (order.empty())
        for (int i = 1; i <= frames; ++i) order.push_back(i);
    return order;
}

// A negative frames equals no order's size, so the full text is then written even for 1..n;
// SaveXml relies on this for layer orders.
std::string AnimationOrderText(const std::vector<int32_t>& order, int frames) {
    // Only exactly 1..frames is left out: any other order would read back
    // as a different one.
    bool plain = static_cast<int>(order.size()) == frames;
    for (size_t i = 0; plain && i < order.size(); ++i) plain = order[i] == static_cast<int32_t>(i) + 1;
    if (plain) return std::string();
    // One digit can express only 1 to 10, so a single larger number switches the whole text to the
    // comma form: 1, 2, 10 is "120", while 1, 12 is "1,12,". The empty test must come first, as
    // max_element of an empty order has nothing to dereference.
    const bool large = !order.empty() && *std::max_element(order.begin(), order.end()) > 10;
    std::string text;
    for (int32_t frame : order) {
        if (large)
            text += std::to_string(frame) + ",";
        else
            text += frame == 10 ? std::string("0") : std::to_string(frame);
    }
    return text;
}

// Fields are overwritten as they are read, so a refusal leaves the object partly changed; Reload
// therefore reads into a spare one. index and bounds are not touched here.
bool Animation::LoadXml(const engXmlNode& element, bool editor) {
    name = HashStringBase<32>(ReadAttributeString(element, "name", ""));
    // Reset first, so loading into an animation already in use cannot keep the old numbers.
    frames = 0;
    frameRate = 0;
    element.GetAttributeInt("frames", frames);
    element.GetAttributeInt("framerate", frameRate);
    if (!FrameCountInRange(frames)) {
        LogRefused(name.text, "frames " + std::to_string(frames));
        frames = 0;
        return false;
    }
    continuously = ReadAttributeBool(element, "continuously", true);
    remove = ReadAttributeBool(element, "remove", false);
    isNew = ReadAttributeBool(element, "isnew", true);
    needDone = ReadAttributeBool(element, "needDone", false);
    scale = 1.0f;
    element.GetAttributeFloat("ani_scale", scale);
    order = ParseAnimationOrder(ReadAttributeString(element, "order", ""), frames);
    layers.clear();
    events.clear();
    // The short form: a picture named on the "ani" element itself becomes the first layer, with
    // default moves. Here "scale" belongs to that layer, while "ani_scale" above belongs to the
    // whole animation. SaveXml writes it back as an ordinary child of "layers".
    const std::string file = ReadAttributeString(element, "file", "");
    if (!file.empty()) {
        AnimationLayer layer;
        layer.file = file;
        layer.mask = ReadAttributeString(element, "mask", "");
        float layerScale = 1.0f;
        element.GetAttributeFloat("scale", layerScale);
        layer.scale = vec2<float>(layerScale, layerScale);
        layer.frames = frames;
        layer.sprite = CreateMaskSprite(layer.file, layer.mask);
        layer.moves.assign(static_cast<size_t>(frames), AnimationMove());
        layers.push_back(layer);
    }
    int position = static_cast<int>(layers.size());
    for (engXmlNode child = element.FindElement("layers/layer"); child; child = child.NextSiblingElement("layer")) {
        // Counted before the preview test, so an unnamed layer gets the same default name whether
        // or not preview layers are loaded.
        ++position;
        AnimationLayer layer;
        layer.preview = ReadAttributeBool(child, "preview", false);
        if (layer.preview && !editor) continue;
        layer.name = HashStringBase<32>(ReadAttributeString(child, "name", ("layer" + std::to_string(position)).c_str()));
        layer.file = ReadAttributeString(child, "file", "");
        layer.mask = ReadAttributeString(child, "mask", "");
        layer.scale = ReadAttributeVec2(child, "scale", 1.0f, 1.0f);
        // The animation's count is the default; a strip with another number of frames states its
        // own.
        layer.frames = frames;
        child.GetAttributeInt("frames", layer.frames);
        if (!FrameCountInRange(layer.frames)) {
            LogRefused(name.text, "layer frames " + std::to_string(layer.frames));
            layers.clear();
            return false;
        }
        layer.show = ReadAttributeBool(child, "show", true);
        layer.mirror = ReadAttributeBool(child, "mirror", false);
        child.GetAttributeFloat("height", layer.height);
        std::string orderText;
        // Parsed only when the attribute exists. Without it the order stays empty and the layer
        // follows the animation's frame, whereas an attribute with no digits in it gives
        // 1..layer.frames.
        if (child.GetAttribute("order", orderText)) layer.order = ParseAnimationOrder(orderText, layer.frames);
        // Padded to the animation's frames, not the layer's, because the moves are looked up by
        // animation frame.
        if (!ReadMoves(child.FirstChildElement("moves"), frames, layer.moves)) {
            LogRefused(name.text, "a move frame above " + std::to_string(MAX_FRAMES));
            layers.clear();
            return false;
        }
        if (!layer.file.empty()) layer.sprite = CreateMaskSprite(layer.file, layer.mask);
        layers.push_back(layer);
    }
    for (engXmlNode child = element.FindElement("events/event"); child; child = child.NextSiblingElement("event")) {
        AnimationEvent event;
        event.name = ReadAttributeString(child, "name", "");
        child.GetAttributeInt("frame", event.frame);
        events.push_back(event);
    }
    return true;
}

// An optional attribute is left out when its value is the one LoadXml assumes for a missing
// attribute. Changing a default there means changing the matching condition here, or saved
// animations read back differently.
void Animation::SaveXml(engXmlNode& element) const {
    element.SetAttribute("name", name.text);
    element.SetAttributeInt("frames", frames);
    element.SetAttributeInt("framerate", frameRate);
    element.SetAttribute("continuously", continuously ? "true" : "false");
    if (scale != 1.0f) element.SetAttributeFloat("ani_scale", scale);
    if (remove) element.SetAttribute("remove", "true");
    if (!isNew) element.SetAttribute("isnew", "false");
    if (needDone) element.SetAttribute("needDone", "true");
    const std::string orderText = AnimationOrderText(order, frames);
    if (!orderText.empty()) element.SetAttribute("order", orderText);
    engXmlNode layersElement = element.AddChildElement("layers");
    for (const AnimationLayer& layer : layers) {
        engXmlNode child = layersElement.AddChildElement("layer");
        child.SetAttribute("name", layer.name.text);
        if (!layer.file.empty()) child.SetAttribute("file", layer.file);
        if (!layer.mask.empty()) child.SetAttribute("mask", layer.mask);
        if (layer.scale.x != 1.0f) child.SetAttributeFloat("scale", layer.scale.x);
        child.SetAttributeInt("frames", layer.frames);
        if (layer.preview) child.SetAttribute("preview", "true");
        child.SetAttribute("show", layer.show ? "true" : "false");
        if (layer.height > 0.0f) child.SetAttributeFloat("height", layer.height);
        if (layer.mirror) child.SetAttribute("mirror", "true");
        // A layer's order is written even when it is 1..frames: left out, it
        // would read back as none, which follows the animation's frames.
        const std::string layerOrder = layer.order.empty() ? std::string() : AnimationOrderText(layer.order, -1);
        if (!layerOrder.empty()) child.SetAttribute("order", layerOrder);
        WriteMoves(child, layer.moves);
    }
    engXmlNode eventsElement = element.AddChildElement("events");
    for (const AnimationEvent& event : events) {
        engXmlNode child = eventsElement.AddChildElement("event");
        child.SetAttribute("name", event.name);
        child.SetAttributeInt("frame", event.frame);
    }
}

Animator::Animator(bool editor_) : editor(editor_) { Load(); }

Animator::~Animator() {
    // Entities outlive the registry only as orphans.
    entities.clear();
}

void Animator::Load() {
    // Entities hold their own Ref, so a description still being played survives this; such an
    // entity stays on the old object and does not move to the newly read one.
    animations.clear();
    engXml document;
    if (!document.LoadFile(FILE_NAME) || !document.root.IsValid()) return;
    for (engXmlNode element = document.root.FirstChildElement("ani"); element; element = element.NextSiblingElement()) {
        // A child element named "disabled" keeps the animation out of the list.
        if (element.FirstChildElement("disabled")) continue;
        AddAnimation(element);
    }
}

// Writes what is in memory and nothing else: elements that Load passed over, and preview layers
// read without the editor flag, are not in the new file.
bool Animator::Save() {
    engXml document;
    engXmlNode& root = document.CreateRoot("root");
    for (const Ref<Animation>& animation : animations) {
        engXmlNode element = root.AddChildElement("ani");
        animation->SaveXml(element);
    }
    return document.Save(FILE_NAME);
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
    if (!animation->LoadXml(element, editor)) return nullptr;
    // Taken before the append, so index is the animation's position in the list. Names are not
    // checked for duplicates: a second animation of the same name is appended, but FindAnimation
    // goes on returning the first.
    animation->index = static_cast<int32_t>(animations.size());
    animations.push_back(animation);
    return animation.Get();
}

Animation* Animator::ReplaceAnimation(const engXmlNode& element) {
    // Matched through FindAnimation, so case is ignored here, unlike in Reload. An element without
    // a name matches nothing and is appended.
    Animation* existing = FindAnimation(HashStringBase<32>(ReadAttributeString(element, "name", "")));
    if (!existing) return AddAnimation(element);
    existing->LoadXml(element, editor);
    return existing;
}

// Changes only the shared description. Entities draw from their own layer copies and need
// RebuildLayers before they show the new layers.
bool Animator::Reload(Animation* animation) {
    if (!animation) return false;
    engXml document;
    if (!document.LoadFile(FILE_NAME) || !document.root.IsValid()) return false;
    for (engXmlNode element = document.root.FirstChildElement("ani"); element; element = element.NextSiblingElement()) {
        if (ReadAttributeString(element, "name", "") != animation->name.text) continue;
        // Read aside: a refused element must not empty the animation in use.
        Ref<Animation> fresh(new Animation());
        if (!fresh->LoadXml(element, editor)) return false;
        // The assignment copies every member, including the spare object's index of 0, so the list
        // position is carried across it.
        const int32_t keptIndex = animation->index;
        *animation = *fresh;
        animation->index = keptIndex;
        return true;
    }
    return false;
}

// The list does not count the entity, so whoever receives the pointer has to hold it and see that
// it leaves the list before it is destroyed.
AnimationEntity* Animator::CreateEntity(Animation* animation) {
    if (!animation) return nullptr;
    AnimationEntity* entity = new AnimationEntity(animation);
    AddEntity(entity);
    return entity;
}

AnimationEntity* Animator::CreateEntity(const HashStringBase<32>& name) { return CreateEntity(FindAnimation(name)); }

AnimationEntity* Animator::PlayBeetleNestDie(const vec2<float>& position) {
    AnimationEntity* entity = CreateEntity(FindAnimation(HashStringBase<32>("beetle_nest_die")));
    if (!entity) return nullptr;
    entity->removeWhenFinished = true;
    entity->origin = position;
    // Play writes its loop flag into the shared animation, so this turns repeating off for every
    // entity of the same description.
    entity->Play(false);
    return entity;
}

void Animator::AddEntity(AnimationEntity* entity) {
    // An entity listed twice would be stepped twice per update, and RemoveEntity would take out
    // only one of the two entries.
    if (entity && std::find(entities.begin(), entities.end(), entity) == entities.end()) entities.push_back(entity);
}

void Animator::RemoveEntity(AnimationEntity* entity) {
    auto found = std::find(entities.begin(), entities.end(), entity);
    if (found != entities.end()) entities.erase(found);
}

void Animator::UpdateAll(float dt) {
    for (size_t i = 0; i < entities.size();) {
        // The pointer is used again after Update, so an entity must not be destroyed from within
        // its own update.
        AnimationEntity* entity = entities[i];
        if (entity->playing) entity->Update(dt);
        if (entity->removeWhenFinished && entity->IsFinished()) {
            // Erasing moves the next entity into slot i, so i stays put. With A, B, C and A
            // leaving, B is now at 0 and is still stepped in this update.
            entities.erase(entities.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
}
