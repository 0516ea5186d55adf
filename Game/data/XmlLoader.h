// The two data documents kept open for the whole run: "data/templates.xml"
// (planets, humidity classes, block replacements and what the generator
// reads) and "data/creatures.xml" (one "creature" element per kind, found by
// name).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <string>
#include <vector>

#include "framework/core/HashStringBase.h"
#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/engXml.h"

struct AIDescription;

class XmlLoader : public ReferenceCount, public IInstance<XmlLoader> {
public:
    // Loads both files.
    XmlLoader();
    ~XmlLoader() override;
    XmlLoader(const XmlLoader&) = delete;
    XmlLoader& operator=(const XmlLoader&) = delete;

    // Loads both files and indexes the creatures by name; a later
    // definition of a name replaces an earlier one.
    void LoadTemplates();
    // The element of a creature name; a name without one gets a slot with a
    // null handle, the same slot on every later call. A copy of the handle:
    // the table may grow.
    engXmlNode GetCreatureNode(const HashStringBase<32>& name);

    engXml creatures;
    engXml templates;
    std::vector<engXmlNode> creatureNodes;
    std::map<uint32_t, int32_t> creatureIndex;
    engXmlNode emptyNode;
    // The parsed creature descriptions by element; dropped whenever the
    // document is read again, since a new element may take an old address.
    std::unordered_map<const TiXmlElement*, std::shared_ptr<const AIDescription>> aiDescriptions;
};

// Whether a world size of the templates ("sizes" child) is offered on the
// planet: not excluded by name or "all", and, when it has an include list,
// included by name or "all". Both menus that offer sizes ask this.
bool SizeOffersPlanet(const engXmlNode& size, const std::string& planet);
