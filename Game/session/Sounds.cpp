#include "session/Sounds.h"

#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engLocal.h"
#include "framework/core/engXml.h"

void Sound::Load(const engXmlNode& element) {
    name = HashStringBase<32>(ReadAttributeString(element, "name", ""));
    files = ReadAttributeList(element, "file", ',');
    ParseProperties(properties, element);
    ambient = properties.bits.Has(PROPERTY_AMBIENT);
}

void Sounds::LoadBank() {
    loaded_ = true;
    engXml document;
    if (!document.LoadFile(FILE_NAME)) return;
    for (engXmlNode element = document.root.FirstChildElement("sound"); element;
         element = element.NextSiblingElement()) {
        if (ReadAttributeBool(element, "disable", false)) continue;
        Ref<Sound> sound(new Sound());
        sound->Load(element);
        sounds.push_back(sound);
    }
}

Sound* Sounds::GetSound(const char* name) {
    if (!loaded_) LoadBank();
    const HashStringBase<32> wanted(name ? name : "");
    for (const Ref<Sound>& sound : sounds)
        if (sound->name.hash == wanted.hash) return sound.Get();
    for (const Ref<Sound>& sound : sounds)
        if (StringCompareNoCase(sound->name.text, wanted.text) == 0) return sound.Get();
    return nullptr;
}

SoundInstance* Sounds::Play(Sound* sound, const vec2<float>& position, float hearingBoxX, float hearingBoxY) {
    if (!sound || sound->files.empty()) return nullptr;
    if (sound->properties.bits.Has(PROPERTY_COUNT)) {
        const int limit = static_cast<int>(sound->properties.GetFloat(PROPERTY_COUNT, 1.0f, 0.0f));
        const bool replace = sound->properties.bits.Has(PROPERTY_REPLACE);
        int count = 0;
        for (const Ref<SoundInstance>& live : instances) {
            if (live->state == SoundInstance::STOPPED) continue;
            if (live->sound.Get() == sound) {
                if (replace)
                    StopInstance(live.Get(), 0.5f);
                else
                    ++count;
            }
            if (!replace && count >= limit) return nullptr;
        }
    }
    Ref<SoundInstance> instance(new SoundInstance());
    instance->sound = sound;
    instance->position = position;
    instance->hearingBox = vec2<float>(hearingBoxX, hearingBoxY);
    instance->ownedByBank = true;
    instance->timer = sound->properties.GetFloat(PROPERTY_TIME, 1.0f, 0.0f);
    instance->state = instance->timer > 0.0f ? SoundInstance::WAITING : SoundInstance::PLAYING;
    instances.push_back(instance);
    return instance.Get();
}

void Sounds::StopInstance(SoundInstance* instance, float fadeTime) {
    for (const Ref<SoundInstance>& live : instances) {
        if (live.Get() != instance) continue;
        if (instance->state == SoundInstance::STOPPED) return;
        instance->state = SoundInstance::FADING_OUT;
        instance->timer = instance->fadeOutTime = fadeTime;
        return;
    }
}
