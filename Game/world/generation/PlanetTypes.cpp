/*
 * Reads the planet list from the XML file into a plain vector when the object is built, and
 * answers lookups by walking that vector. Lookups by id all go through Find, and an unknown id
 * ends in an empty text instead of an error. The template and local name getters return references
 * into the vector, so these hold only until Load runs again or the object goes away.
 */
#include "world/generation/PlanetTypes.h"

#include "framework/core/StringHelpers.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engLocal.h"
#include "framework/core/engXml.h"

namespace {

// Static, so that a getter can return a reference to it after the call has ended.
const std::string& EmptyText() {
    static const std::string empty;
    return empty;
}

}  // namespace

PlanetTypes::PlanetTypes() { Load(); }

void PlanetTypes::Load() {
    // Cleared before the file is opened: a failed load leaves an empty list, not the old one.
    planets.clear();
    engXml document;
    if (!document.LoadFile("data/templates.xml")) return;
    // Counts every planet element, with or without an id of its own. If the second element has id
    // 7, a third one without an id still gets 3.
    int32_t ordinal = 1;
    for (engXmlNode e = document.root.FindElement("planets/planet"); e.IsValid();
         e = e.NextSiblingElement(), ++ordinal) {
        PlanetType planet;
        planet.id = ordinal;
        e.GetAttributeInt("id", planet.id);
        planet.name = HashStringBase<32>(ReadAttributeString(e, "name", ""));
        planet.temperatureTemplate = ReadAttributeString(e, "temp", "");
        planet.faunaTemplate = ReadAttributeString(e, "fauna", "");
        planet.landscapeTemplate = ReadAttributeString(e, "landscape", "hills");
        planet.localName = ReadAttributeString(e, "local", "");
        planet.dataName = ReadAttributeString(e, "use", "");
        planet.isDefault = ReadAttributeBool(e, "default", false);
        planets.push_back(planet);
    }
}

const PlanetType* PlanetTypes::Find(int id) const {
    // With duplicate ids the first element in the file wins.
    for (const PlanetType& planet : planets)
        if (planet.id == id) return &planet;
    return nullptr;
}

int PlanetTypes::FindByName(const HashStringBase<32>& name) const {
    // Differing hashes settle the matter without a text compare; the text compare then guards
    // against two names sharing a hash.
    for (const PlanetType& planet : planets)
        if (planet.name.hash == name.hash && StringCompareNoCase(planet.name.text, name.text) == 0)
            return planet.id;
    return -1;
}

std::string PlanetTypes::GetPlanetName(int id) const {
    const PlanetType* planet = Find(id);
    if (!planet) return std::string();
    return planet->dataName.empty() ? planet->name.ToString() : planet->dataName;
}

const std::string& PlanetTypes::GetTemperatureTemplate(int id) const {
    const PlanetType* planet = Find(id);
    return planet ? planet->temperatureTemplate : EmptyText();
}

const std::string& PlanetTypes::GetFaunaTemplate(int id) const {
    const PlanetType* planet = Find(id);
    return planet ? planet->faunaTemplate : EmptyText();
}

const std::string& PlanetTypes::GetLandscapeTemplate(int id) const {
    const PlanetType* planet = Find(id);
    return planet ? planet->landscapeTemplate : EmptyText();
}

const std::string& PlanetTypes::GetLocalName(int id) const {
    const PlanetType* planet = Find(id);
    return planet ? planet->localName : EmptyText();
}

std::string PlanetTypes::FindPlanetText(const std::string& text) const {
    if (text.empty()) return std::string();
    for (const PlanetType& planet : planets) {
        // The list holds temporary copies, so the match has to be returned by value.
        for (const std::string& known : {planet.name.ToString(), planet.localName, planet.dataName})
            if (!known.empty() && StringCompareNoCase(known, text) == 0) return known;
    }
    return std::string();
}
