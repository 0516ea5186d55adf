/*
 * Fills an item definition from its XML element and resolves its media later, on demand.
 * ParseDefinition keeps the animation, skeleton and layout as names; Precache turns the first two
 * into pointers and LoadLayout loads the third. GetState keeps the state list and its hash index
 * in step, and the parser goes through it for every state it reads.
 */
#include "data/Item.h"

#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engXml.h"
#include "framework/media/SpineAnimator.h"
#include "session/Animator.h"
#include "world/World.h"

// The reference points into a vector, so a later call that appends a state can leave it dangling.
// Use it before asking for another new name.
ItemState& Item::GetState(const std::string& stateName) {
    const uint32_t key = HashStringBase<32>(stateName).hash;
    auto found = stateIndex.find(key);
    if (found != stateIndex.end()) return states[static_cast<size_t>(found->second)];
    // The index is taken before the append, when the size equals the new element's position: 0 for
    // the first state.
    stateIndex.emplace(key, static_cast<int32_t>(states.size()));
    states.push_back(ItemState{stateName, false, "", ""});
    return states.back();
}

void Item::ParseDefinition(const engXmlNode& element) {
    name = HashStringBase<32>(ReadAttributeString(element, "name", ""));
    ParseProperties(*this, element);

    file = ReadAttributeString(element, "file", "");
    size = ReadAttributeVec2(element, "size", 0.0f, 0.0f);
    // Preset because the read's result is not checked; the same goes for the light, intensity and
    // scale below.
    offsetY = 0.0f;
    element.GetAttributeFloat("offsety", offsetY);
    int lightValue = 0;
    element.GetAttributeInt("light", lightValue);
    // Narrowed to 8 bits, so only -128 to 127 survive unchanged.
    light = static_cast<int8_t>(lightValue);
    lightIntensity = 1.0f;
    element.GetAttributeFloat("light_intensity", lightIntensity);
    spawn = ReadAttributeString(element, "spawn", "");
    effect = ReadAttributeString(element, "effect", "");
    effectScale = 1.0f;
    element.GetAttributeFloat("effect_scale", effectScale);
    animation = ReadAttributeString(element, "animation", "");
    spine = ReadAttributeString(element, "spine", "");
    spineAni = ReadAttributeString(element, "spine_ani", "");
    spineSkin = ReadAttributeString(element, "spine_skin", "");
    layout = ReadAttributeString(element, "layout", "");
    frameAnimation = nullptr;
    spineAnimation = nullptr;

    alignDown = ReadAttributeString(element, "align", "") == "down";
    drawToChunks = ReadAttributeBool(element, "draw_to_chunks", false);

    tags.clear();
    // Empty words are dropped, so "a,,b" gives two tags.
    for (const std::string& word : ReadAttributeList(element, "tags", ','))
        if (!word.empty()) tags.push_back(static_cast<int32_t>(HashStringBase<32>(word).hash));

    // Added before the children, so it takes the first place in a new item; with no file name, the
    // first listed image does.
    if (!file.empty()) images.push_back(Ref<iqMPImage>(new iqMPImage(file)));
    for (engXmlNode image = element.FirstChildElement("images").FirstChildElement("image"); image;
         image = image.NextSiblingElement("image")) {
        const std::string path = ReadAttributeString(image, "file", "");
        if (!path.empty()) images.push_back(Ref<iqMPImage>(new iqMPImage(path)));
    }

    for (engXmlNode param = element.FirstChildElement("params").FirstChildElement("param"); param;
         param = param.NextSiblingElement("param"))
        params.Get(HashStringBase<32>(ReadAttributeString(param, "name", ""))) = ReadAttributeString(param, "value", "");

    sounds.clear();
    for (engXmlNode sound = element.FirstChildElement("sounds").FirstChildElement("sound"); sound;
         sound = sound.NextSiblingElement("sound"))
        sounds.push_back({ReadAttributeString(sound, "play", ""), ReadAttributeString(sound, "on_event", "")});

    for (engXmlNode state = element.FirstChildElement("states").FirstChildElement("state"); state;
         state = state.NextSiblingElement("state")) {
        const std::string stateName = ReadAttributeString(state, "name", "");
        // Used up within this pass, before the next GetState can move the vector. A repeated name
        // overwrites the earlier record.
        ItemState& record = GetState(stateName);
        record.loop = ReadAttributeBool(state, "loop", false);
        record.nextState = ReadAttributeString(state, "next_state", "");
        record.ani = ReadAttributeString(state, "ani", "");
        // Runs after the params loop, so a state's animation replaces a param of the same name.
        params.Get(HashStringBase<32>(stateName)) = record.ani;
    }

    const engXmlNode partsElement = element.FirstChildElement("parts");
    partsComplete = ReadAttributeString(partsElement, "complete", "");
    for (engXmlNode part = partsElement.FirstChildElement("part"); part; part = part.NextSiblingElement("part")) {
        const HashStringBase<32> resourceName(ReadAttributeString(part, "resource", ""));
        // Resolved against the world that exists during parsing; without one, each part gets -1.
        const int resource = CurrentWorld ? CurrentWorld->FindResourceIndex(resourceName) : -1;
        parts.push_back({ReadAttributeString(part, "name", ""), resource, false});
    }
}

void Item::LoadLayout() {
    if (layoutRef.Get() || layout.empty()) return;
    // Stored before loading, so a layout that fails is not tried again on the next call.
    layoutRef = SharedRef<engLayout>(new engLayout());
    if (!layoutRef.Get()->Load(layout)) return;
    layoutRef.Get()->ClearEvents();
    if (engLayoutObject* root = layoutRef.Get()->GetRootObject()) layoutSize = root->GetSize();
}

// The frame animation has priority: if its lookup fails, the skeletal one is not tried. An item
// naming neither returns true without being marked precached.
bool Item::Precache() {
    if (!precacheWanted || precached) return true;
    bool found = true;
    if (!frameAnimation && !animation.empty()) {
        frameAnimation = Animator::Instance()->FindAnimation(HashStringBase<32>(animation));
        found = frameAnimation != nullptr;
    } else if (!spineAnimation && !spine.empty()) {
        spineAnimation = SpineAnimator::Instance()->FindAnimation(HashStringBase<32>(spine));
        found = spineAnimation != nullptr;
    } else {
        return true;
    }
    if (!found) {
        // Makes the first test return true from now on, so a missing animation is looked up and
        // reported once.
        precacheWanted = false;
        return false;
    }
    precached = true;
    return true;
}
