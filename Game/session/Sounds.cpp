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
