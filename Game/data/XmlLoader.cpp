/*
 * Loads the two documents and keeps a table of creature elements with an index from name hash to
 * position in it. LoadTemplates fills both and GetCreatureNode may add to them, so a position,
 * once given, stays the same until the next successful load.
 */
#include "data/XmlLoader.h"

#include "creatures/AIDescription.h"
#include "framework/core/XmlAttributeReaders.h"
#include "session/Messager.h"

XmlLoader::XmlLoader() { LoadTemplates(); }

XmlLoader::~XmlLoader() = default;

void XmlLoader::LoadTemplates() {
    aiDescriptions.clear();
    templates.LoadFile("data/templates.xml");
    if (!creatures.LoadFile("data/creatures.xml")) {
        Messager::Instance()->AddMessage(-1, "ERROR: Loading creatures.xml.", 2);
        return;
    }
    creatureNodes.clear();
    creatureIndex.clear();
    for (engXmlNode e = creatures.root.FirstChildElement("creature"); e.IsValid();
         e = e.NextSiblingElement("creature")) {
        const HashStringBase<32> name(ReadAttributeString(e, "name", ""));
        auto it = creatureIndex.find(name.hash);
        // A repeated name overwrites the element in its old slot, so the table does not grow.
        if (it != creatureIndex.end() && it->second >= 0) {
            creatureNodes[static_cast<size_t>(it->second)] = e;
            continue;
        }
        creatureIndex[name.hash] = static_cast<int32_t>(creatureNodes.size());
        creatureNodes.push_back(e);
    }
}

// With three creatures loaded, the first request for an unknown name adds an empty node at
// position 3 and the second finds it there. Callers must check the returned node with IsValid.
engXmlNode XmlLoader::GetCreatureNode(const HashStringBase<32>& name) {
    auto it = creatureIndex.find(name.hash);
    if (it != creatureIndex.end() && it->second >= 0 && static_cast<size_t>(it->second) < creatureNodes.size())
        return creatureNodes[static_cast<size_t>(it->second)];
    creatureIndex[name.hash] = static_cast<int32_t>(creatureNodes.size());
    creatureNodes.push_back(engXmlNode());
    return creatureNodes.back();
}

// Exclusion is tested first and wins over inclusion: a planet in both lists is not offered. With
// both lists empty the size is offered everywhere.
bool SizeOffersPlanet(const engXmlNode& size, const std::string& planet) {
    const auto holds = [&planet](const std::vector<std::string>& list) {
        for (const std::string& entry : list)
            if (entry == "all" || entry == planet) return true;
        return false;
    };
    if (holds(ReadAttributeList(size, "exclude", ','))) return false;
    const std::vector<std::string> include = ReadAttributeList(size, "include", ',');
    return include.empty() || holds(include);
}
