// The task board's wish types.
#include "dwarves/AIManager.h"
#include "framework/core/engLog.h"
#include "framework/core/engXml.h"

void AIManager::LoadWishes(const std::string& path) {
    engXml document;
    if (!document.LoadFile(path) || !document.root.IsValid()) {
        engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "wishes: " + path + " not read; no wishes"));
        return;
    }
    for (engXmlNode element = document.root.FirstChildElement("wish"); element.IsValid();
         element = element.NextSiblingElement("wish")) {
        Ref<Wish> wish = new Wish();
        // A wish with unusable times is left out rather than shown forever.
        if (wish->LoadXml(element)) wishes.push_back(wish);
    }
}
