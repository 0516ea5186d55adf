// The planet types of "data/templates.xml": each names the default
// temperature, fauna and landscape templates of its levels and the name
// under which per-planet data is found.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/HashStringBase.h"
#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"

struct PlanetType {
    // The "id" attribute, else the element's ordinal from 1.
    int32_t id = 0;
    HashStringBase<32> name;
    std::string temperatureTemplate;
    std::string faunaTemplate;
    std::string landscapeTemplate;
    // Localisation key of the display name.
    std::string localName;
    // The planet whose data this one uses.
    std::string dataName;
    bool isDefault = false;
};

class PlanetTypes : public ReferenceCount, public IInstance<PlanetTypes> {
public:
    // Loads the list.
    PlanetTypes();
    PlanetTypes(const PlanetTypes&) = delete;
    PlanetTypes& operator=(const PlanetTypes&) = delete;

    void Load();
    // Drops the list; the next use loads the file again.
    static void ReleaseInstance() { ClearInstance(); }
    // The id of the first planet of that name (letter case ignored); -1.
    int FindByName(const HashStringBase<32>& name) const;
    // The data name when set, else the name; empty for an unknown id.
    std::string GetPlanetName(int id) const;
    // Empty texts for an unknown id.
    const std::string& GetTemperatureTemplate(int id) const;
    const std::string& GetFaunaTemplate(int id) const;
    const std::string& GetLandscapeTemplate(int id) const;
    const std::string& GetLocalName(int id) const;
    // The table's own spelling of a planet's name, local name or data name
    // equal to text (letter case ignored); empty when no planet has it.
    // Texts from files and peers become file names only through this.
    std::string FindPlanetText(const std::string& text) const;

    std::vector<PlanetType> planets;

private:
    const PlanetType* Find(int id) const;
};
