/*
 * Reads the XML list of skeletal animations into entries, loads each skeleton when it is first
 * needed, and keeps the list of live entities to advance. Read records only attributes and whether
 * the skeleton file exists; EnsureLoaded parses the file later, and GetMixTable builds on the
 * parsed data. Unload drops that data together with what was derived from it. The registry holds
 * its entries by counted reference but its entities by bare pointer, so an entity has to be taken
 * off the list before it dies.
 */
#include "framework/media/SpineAnimator.h"

#include <algorithm>

#include "framework/core/FileSystemHelper.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engXml.h"
#include "framework/media/SpineAniWrapper.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineRuntime.h"
#include "skeleton/AnimationState.h"
#include "skeleton/SkeletonData.h"
#include "skeleton/SkeletonJson.h"

namespace {

// The fallback is put in value beforehand, so it stands whenever the attribute call writes
// nothing.
float ReadFloat(const engXmlNode& node, const char* name, float fallback) {
    float value = fallback;
    node.GetAttributeFloat(name, value);
    return value;
}

// Strips c from both ends only: "/a/b/" gives first 1 and last 3, so three characters, "a/b". Text
// that is empty or all c becomes empty.
void TrimAll(std::string& text, char c) {
    const size_t first = text.find_first_not_of(c);
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    text = text.substr(first, text.find_last_not_of(c) - first + 1);
}

}  // namespace

SpineAnimation::SpineAnimation() = default;

SpineAnimation::~SpineAnimation() = default;

void SpineAnimation::Read(const engXmlNode& node) {
    name.AssignString(node.GetName());
    path = ReadAttributeString(node, "path", "");
    json = ReadAttributeString(node, "json", "");
    scale = ReadFloat(node, "scale", 1.0f);
    mirror = ReadAttributeBool(node, "mirror", false);
    timeScale = ReadFloat(node, "time_scale", 1.0f);
    node.GetAttributeInt("for_speed", forSpeed);
    offset = ReadAttributeVec2(node, "offset", 0.0f, 0.0f);

    for (engXmlNode item = node.FirstChildElement("settings").FirstChildElement(); item;
         item = item.NextSiblingElement()) {
        // A repeated tag lands on the same record and overwrites it. The reference points into a
        // vector, so it is good only until another name is added.
        SpineAnimationSettings& s = GetSettings(item.GetName().c_str());
        s.timeScale = ReadFloat(item, "time_scale", 0.0f);
        s.forSpeed = ReadFloat(item, "for_speed", 0.0f);
        const vec2<float> at = ReadAttributeVec2(item, "offset", 0.0f, 0.0f);
        s.offsetX = at.x;
        s.offsetY = at.y;
    }
    // The first "event" and every element after it, whatever its tag.
    for (engXmlNode item = node.FindElement("events/event"); item; item = item.NextSiblingElement()) {
        SpineEventDef event;
        event.name = ReadAttributeString(item, "name", "");
        item.GetAttributeInt("frame", event.frame);
        event.forAnimation = ReadAttributeString(item, "for", "");
        events.push_back(event);
    }
    // Without this element the defaults stay: no pairs, and mixAll off.
    if (engXmlNode mixing = node.FirstChildElement("mixing")) {
        mixAll = ReadAttributeBool(mixing, "all", false);
        mixTime = ReadFloat(mixing, "time", 0.2f);
        if (!mixAll) {
            for (engXmlNode mix = mixing.FirstChildElement("mix"); mix; mix = mix.NextSiblingElement())
                mixes.emplace_back(ReadAttributeString(mix, "from", ""), ReadAttributeString(mix, "to", ""));
        }
    }
    // Checked once here. EnsureLoaded refuses while this is false, so a file that appears later is
    // not noticed.
    exists = FileSystemHelper::Instance()->FileExists(SkeletonFileName().c_str());
}

std::string SpineAnimation::SkeletonFileName() const {
    std::string folder = path;
    TrimAll(folder, '/');
    TrimAll(folder, '\\');
    return folder + "/" + json;
}

bool SpineAnimation::EnsureLoaded() {
    if (!exists) return false;
    if (loaded) return true;
    // The reader opens files through these hooks, so they must be in place before it runs.
    InstallSpineRuntimeHooks();
    skel::AttachmentLoader* loader = CreateGameSpineAttachmentLoader(path.c_str());
    {
        // The block ends the reader before the loader it was given is disposed.
        skel::SkeletonJson reader(loader);
        skeletonData = reader.ReadSkeletonDataFile(SkeletonFileName());
    }
    loader->Dispose();
    if (!skeletonData) {
        // Clearing exists keeps later calls from parsing a bad file again.
        exists = false;
        return false;
    }
    loaded = true;
    return true;
}

// exists is left alone, so the next EnsureLoaded may read again. Raw pointers into the old data
// die here, so entities must have released their skeletons first.
void SpineAnimation::Unload() {
    eventTable.reset();
    mixTable.reset();
    skeletonData.reset();
    loaded = false;
}

std::shared_ptr<skel::AnimationStateData> SpineAnimation::GetMixTable() {
    // When loading fails this returns the still null table.
    if (mixTable || !EnsureLoaded()) return mixTable;
    skel::SkeletonData& data = *skeletonData;
    mixTable = std::make_shared<skel::AnimationStateData>(data);
    if (mixAll) {
        // Sets both directions of each pair but no animation to itself: 3 animations give 6 mixes.
        for (const auto& from : data.animations)
            for (const auto& to : data.animations)
                if (from != to) mixTable->SetMix(from.get(), to.get(), mixTime);
    } else {
        for (const auto& mix : mixes) mixTable->SetMixByName(mix.first.c_str(), mix.second.c_str(), mixTime);
    }
    return mixTable;
}

SpineAnimationSettings& SpineAnimation::GetSettings(const char* animationName) {
    const HashStringBase<32> key(animationName ? animationName : "");
    for (auto& entry : settings)
        if (SpineNamesMatch(entry.first, key)) return entry.second;
    settings.emplace_back(key, SpineAnimationSettings());
    return settings.back().second;
}

const SpineAnimationSettings* SpineAnimation::FindSettings(const char* animationName) const {
    const HashStringBase<32> key(animationName ? animationName : "");
    for (const auto& entry : settings)
        if (SpineNamesMatch(entry.first, key)) return &entry.second;
    return nullptr;
}

SpineAnimator::SpineAnimator() {
    engXml document;
    if (!document.LoadFile(FILE_NAME)) return;
    for (engXmlNode item = document.root.FirstChildElement("animations").FirstChildElement(); item;
         item = item.NextSiblingElement()) {
        // The mere presence of the child skips the entry, whatever it contains.
        if (item.FirstChildElement("disabled")) continue;
        Ref<SpineAnimation> entry(new SpineAnimation());
        entry->Read(item);
        animations.push_back(entry);
    }
}

SpineAnimator::~SpineAnimator() = default;

SpineAnimation* SpineAnimator::FindAnimation(const HashStringBase<32>& name) const {
    if (name.text[0] == 0) return nullptr;
    for (const Ref<SpineAnimation>& entry : animations)
        if (SpineNamesMatch(entry->name, name)) return entry.Get();
    return nullptr;
}

SpineAnimationEntity* SpineAnimator::CreateEntity(SpineAnimation* data) {
    if (!data) return nullptr;
    auto* entity = new SpineAnimationEntity(data);
    entities.push_back(entity);
    return entity;
}

// The size is read again each turn, so an entity created during the pass is updated in the same
// pass.
void SpineAnimator::UpdateAll(float dt) {
    // By index: an update may create entities, which grows the list.
    for (size_t i = 0; i < entities.size(); ++i) entities[i]->Update(false, dt);
}

// Keeps the order of the others; an entity that is not listed changes nothing.
void SpineAnimator::RemoveEntity(SpineAnimationEntity* entity) {
    entities.erase(std::remove(entities.begin(), entities.end(), entity), entities.end());
}
