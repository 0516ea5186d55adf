/*
 * Shows the level properties of a world as rows and writes each edit back at once. Open turns the
 * stored values into check and number rows; OnPropertyChanged finds the edited row by its index
 * and picks the property from the row's name. The names given to the rows in Open must therefore
 * agree with those tested in OnPropertyChanged, and a planet's row name must lead back to its id.
 */
#include "ui/PropertiesDialog.h"

#include <string>
#include <vector>

#include "framework/core/EntityMessage.h"
#include "framework/core/engLocal.h"
#include "world/World.h"
#include "world/generation/PlanetTypes.h"

namespace {

uint32_t Key(const std::string& name) { return HashStringBase<32>(name.c_str()).hash; }

std::string PlanetKey(int id) { return "planet_" + std::to_string(id); }

// A value of another kind reads as false, so its row opens unticked.
bool IsTrue(const EntityMessage& value) { return value.kind == EntityMessage::KIND_BOOL && value.GetBool(); }

// Truncated toward zero; a value outside the int range is held at its end
// and a NaN reads as 0, as a corrupt map may carry either.
int Truncate(float value) { return EntityMessage::FromFloat(value).GetInt(0); }

// Both ends of the band share one point, so an edit of one end reads the point first and writes
// the other end back with it.
vec2<float> StoredRange(const TaggedValueMap& properties) {
    const EntityMessage& range = properties.Get("height_range");
    return range.kind == EntityMessage::KIND_POINT ? range.GetPoint() : vec2<float>(0.0f, 0.0f);
}

}  // namespace

PropertiesDialog::PropertiesDialog(World* world_) : EditPropertiesDialog("ui_editor_properties"), world(world_) {}

void PropertiesDialog::Open() {
    EditPropertiesDialog::Open();
    static const TaggedValueMap none;
    // Without a world the rows are still built, from an empty map that lives on between calls.
    const TaggedValueMap& properties = world ? world->levelProperties : none;

    const std::vector<PlanetType> planets = PlanetTypes::Instance()->planets;
    for (const PlanetType& planet : planets) {
        const std::string name = planet.name.ToString();
        // The literal holds %1, so find cannot fail and replace gets a valid position.
        std::string label = "Attach to planet '%1'";
        label.replace(label.find("%1"), 2, name);
        AddCheckRow(IsTrue(properties.Get(HashStringBase<32>(PlanetKey(planet.id).c_str()))), name, label);
    }

    // Only the int, float and id kinds are read; anything else shows as 0.
    const EntityMessage& radius = properties.Get("min_radius_from_start");
    const int minRadius = radius.kind == EntityMessage::KIND_INT || radius.kind == EntityMessage::KIND_FLOAT ||
                                  radius.kind == EntityMessage::KIND_ID
                              ? radius.GetInt(0)
                              : 0;
    int from = 5;
    int to = 80;
    const EntityMessage& range = properties.Get("height_range");
    if (range.kind == EntityMessage::KIND_POINT) {
        // A stored (12.7, 60.2) fills the two rows with 12 and 60.
        from = Truncate(range.FloatAt(0));
        to = Truncate(range.FloatAt(1));
    }
    AddIntRow(minRadius, 0, 999, "minRadius", "Min. radius from start point");
    AddIntRow(from, 0, 999, "beginDeep", "Occurrence depth, from %");
    AddIntRow(to, 0, 999, "endDeep", "Occurrence depth, to %");
    AddCheckRow(IsTrue(properties.Get("ready")), "ready", "Ready");
    AddCheckRow(IsTrue(properties.Get("required")), "required", "Required");
}

void PropertiesDialog::OnPropertyChanged(int index) {
    if (!world || index < 0 || index >= static_cast<int>(rows.size())) return;
    const PropertyRow& row = rows[static_cast<size_t>(index)];
    TaggedValueMap& properties = world->levelProperties;
    const auto is = [&row](const char* name) { return StringCompareNoCase(row.name, name) == 0; };
    if (is("minRadius")) {
        properties.Set(Key("min_radius_from_start"), EntityMessage::FromInt(row.value));
    } else if (is("beginDeep")) {
        const vec2<float> stored = StoredRange(properties);
        properties.Set(Key("height_range"), EntityMessage::FromPoint(vec2<float>(static_cast<float>(row.value), stored.y)));
    } else if (is("endDeep")) {
        const vec2<float> stored = StoredRange(properties);
        properties.Set(Key("height_range"), EntityMessage::FromPoint(vec2<float>(stored.x, static_cast<float>(row.value))));
    } else if (is("ready") || is("required")) {
        // Both flags are stored under their lower-case keys, since the name test ignores case.
        properties.Set(Key(is("ready") ? "ready" : "required"), EntityMessage::FromBool(row.ticked));
    } else {
        // Whatever matched no fixed name is taken for a planet row; an id of 3 gives the key
        // planet_3.
        const int id = PlanetTypes::Instance()->FindByName(HashStringBase<32>(row.name.c_str()));
        properties.Set(Key(PlanetKey(id)), EntityMessage::FromBool(row.ticked));
    }
}
