/*
 * Lets the player put together a single custom world from six options, each a list of choices with
 * one selected. Open fills the lists from the XML templates and from fixed entries, then presets
 * them from the loaded level if that was a custom game too. The size list depends on the chosen
 * world type, so SelectPlanet rebuilds it whenever that type changes. OnButton moves one option by
 * a step and ShowOption redraws it, while "start" returns HASH_START to the caller.
 */
#include "ui/CustomGameDialog.h"

#include <algorithm>

#include "data/LevelConfig.h"
#include "data/XmlLoader.h"
#include "framework/core/SharedNames.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engLocal.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutRequest.h"

namespace {

// A template without a "local" text shows nothing, not the missing-key text.
std::string LocalOf(const engXmlNode& element) {
    const std::string key = ReadAttributeString(element, "local", "");
    return key.empty() ? std::string() : LocalizeUtf8(key.c_str());
}

// Fixed choices carry an id and no name, while those from the templates carry a name and no id.
// PresetFromLevel therefore compares tech modes by id and worlds, humidities and sizes by name.
CustomGameChoice Fixed(int32_t id, const char* key) {
    CustomGameChoice choice;
    choice.id = id;
    choice.text = LocalizeUtf8(key);
    return choice;
}

engXmlNode Templates(const char* group) {
    return XmlLoader::Instance()->templates.root.FirstChildElement(group);
}

// The first choice that matches, or -1.
template <class Match>
int FindChoice(const CustomGameOption& option, Match match) {
    for (size_t i = 0; i < option.choices.size(); ++i)
        if (match(option.choices[i])) return static_cast<int>(i);
    return -1;
}

// Nothing found keeps the selection as it was, so a template that no longer exists does not clear
// the option.
void SelectIfFound(CustomGameOption& option, int found) {
    if (found >= 0) option.selected = found;
}

// A number read from a header is taken only where it names a choice.
void SelectIndex(CustomGameOption& option, int32_t index) {
    if (index >= 0 && static_cast<size_t>(index) < option.choices.size()) option.selected = index;
}

}  // namespace

CustomGameDialog::CustomGameDialog() : Dialog(true, "choose_cusgame") {
    // The order must follow the OPTION_ constants. The names are also the layout's: ShowOne finds
    // an option's row by them and OnButton recognises the row of a pressed arrow.
    const char* names[OPTION_COUNT] = {"size", "humidity", "world_type", "tech_mode", "game_mode", "difficulty"};
    // Humidity starts on its second choice and difficulty on index 2, "Normal". The lists are
    // still empty here, so Selected returns null until Open has filled them.
    const int32_t firstSelected[OPTION_COUNT] = {0, 1, 0, 0, 0, 2};
    for (int i = 0; i < OPTION_COUNT; ++i) {
        options[i].name = names[i];
        options[i].selected = firstSelected[i];
    }
}

CustomGameDialog::~CustomGameDialog() = default;

void CustomGameDialog::Open() {
    animated = false;
    Dialog::Open();

    CustomGameOption& humidity = options[OPTION_HUMIDITY];
    // Cleared so that opening again does not add the choices twice. The selected index is kept, so
    // an earlier choice survives.
    humidity.choices.clear();
    for (engXmlNode e = Templates("humidity").FirstChildElement(); e; e = e.NextSiblingElement()) {
        CustomGameChoice choice;
        choice.name = HashStringBase<32>(e.GetName());
        choice.text = LocalOf(e);
        humidity.choices.push_back(choice);
    }

    CustomGameOption& worlds = options[OPTION_WORLD_TYPE];
    worlds.choices.clear();
    for (engXmlNode e = Templates("planets").FirstChildElement(); e; e = e.NextSiblingElement()) {
        // Only the exact text "false" hides a planet; one without the attribute is listed.
        if (ReadAttributeString(e, "show", "") == "false") continue;
        CustomGameChoice choice;
        // Planets are named by their "name" attribute, whereas humidities and sizes take the name
        // of the element itself.
        choice.name = HashStringBase<32>(ReadAttributeString(e, "name", ""));
        choice.text = LocalOf(e);
        worlds.choices.push_back(choice);
    }
    const CustomGameChoice* planet = Selected(OPTION_WORLD_TYPE);
    // Needs the filled world list, because the sizes offered depend on the selected planet.
    SelectPlanet(planet ? planet->name.ToString() : std::string());

    // The ids start at 1 and so differ from the list positions. Game modes and difficulties have
    // ids equal to their positions, which is why PresetFromLevel can use those numbers as indexes
    // directly.
    options[OPTION_TECH_MODE].choices = {Fixed(1, "TechSandbox"), Fixed(2, "TechTree")};
    options[OPTION_GAME_MODE].choices = {Fixed(0, "GameNormal"), Fixed(1, "GamePermanentDeath")};
    options[OPTION_DIFFICULTY].choices = {Fixed(0, "VeryEasy"), Fixed(1, "Easy"),     Fixed(2, "Normal"),
                                          Fixed(3, "Hard"),     Fixed(4, "VeryHard"), Fixed(5, "Nightmare")};
    // Runs after the lists are filled, as it can select nothing in an empty one, and before
    // ShowOption draws the result.
    PresetFromLevel();
    ShowOption(ALL_OPTIONS);
}

void CustomGameDialog::SelectPlanet(const std::string& planet) {
    CustomGameOption& sizes = options[OPTION_SIZE];
    sizes.choices.clear();
    // The old index may point at another size or past the end of the new list, so the selection
    // returns to the first size.
    sizes.selected = 0;
    for (engXmlNode e = Templates("sizes").FirstChildElement(); e; e = e.NextSiblingElement()) {
        if (!SizeOffersPlanet(e, planet)) continue;
        CustomGameChoice choice;
        choice.name = HashStringBase<32>(e.GetName());
        choice.text = LocalOf(e);
        sizes.choices.push_back(choice);
    }
}

void CustomGameDialog::PresetFromLevel() {
    const LevelConfig* level = LevelConfig::PeekInstance();
    const GameSaveHeader* header = level ? level->header.Get() : nullptr;
    // Anything but a single custom level leaves the selections as they are, since campaign
    // settings are not a preset for this dialog.
    if (!header || header->singleLevel != 1) return;
    SelectIndex(options[OPTION_DIFFICULTY], header->difficulty);
    SelectIndex(options[OPTION_GAME_MODE], header->ruleMode);
    SelectIfFound(options[OPTION_TECH_MODE], FindChoice(options[OPTION_TECH_MODE], [&](const CustomGameChoice& c) {
                      // A techMode of 2 matches the second choice and selects index 1.
                      return c.id == header->techMode;
                  }));
    SelectIfFound(options[OPTION_WORLD_TYPE],
                  FindChoice(options[OPTION_WORLD_TYPE], [&](const CustomGameChoice& c) {
                      // The hashes rule out most names cheaply, and the text comparison then
                      // settles two names that share a hash.
                      return c.name.hash == level->planetType.hash &&
                             StringCompareNoCase(c.name.c_str(), level->planetType.c_str()) == 0;
                  }));
    SelectIfFound(options[OPTION_HUMIDITY], FindChoice(options[OPTION_HUMIDITY], [&](const CustomGameChoice& c) {
                      return StringCompareNoCase(c.name.c_str(), level->humidityTemplate.c_str()) == 0;
                  }));
    const CustomGameChoice* planet = Selected(OPTION_WORLD_TYPE);
    // The size is preset last: this call rebuilds the list for the preset planet and resets its
    // selection, so a size chosen earlier would be lost.
    SelectPlanet(planet ? planet->name.ToString() : std::string());
    SelectIfFound(options[OPTION_SIZE], FindChoice(options[OPTION_SIZE], [&](const CustomGameChoice& c) {
                      return StringCompareNoCase(c.name.c_str(), level->sizeTemplate.c_str()) == 0;
                  }));
}

// Null for an unknown option, an empty list or a selection outside it. The pointer leads into the
// choices and is valid until that list is rebuilt.
const CustomGameChoice* CustomGameDialog::Selected(int index) const {
    if (index < 0 || index >= OPTION_COUNT) return nullptr;
    const CustomGameOption& option = options[static_cast<size_t>(index)];
    if (option.selected < 0 || static_cast<size_t>(option.selected) >= option.choices.size()) return nullptr;
    return &option.choices[static_cast<size_t>(option.selected)];
}

// Does not check the index itself; ShowOption passes only valid ones.
void CustomGameDialog::ShowOne(int index) {
    const CustomGameOption& option = options[static_cast<size_t>(index)];
    if (index == OPTION_SIZE && layout) {
        // A planet that offers no size has nothing to start.
        if (engLayoutObject* start = layout->FindObject("start"))
            start->ApplyRequest(engLayoutRequest(nullptr, engLayoutRequest::KIND_ENABLED, "start",
                                                 TaggedValue::FromBool(!option.choices.empty())));
    }
    engLayoutObject* object = layout ? layout->FindObject(option.name) : nullptr;
    if (!object) return;
    const CustomGameChoice* choice = Selected(index);
    // The rows use the same names for their title and arrows, so these are searched for within the
    // row and not in the whole layout.
    if (engLayoutObject* title = object->FindByVar("title"))
        title->ApplyRequest(engLayoutRequest(nullptr, engLayoutRequest::KIND_VALUE, "title",
                                             TaggedValue::FromString(choice ? choice->text : std::string())));
    // With an empty list count is 0 and selected is 0, so neither 0 > 0 nor 0 < -1 holds and both
    // arrows are disabled.
    const int count = static_cast<int>(option.choices.size());
    if (engLayoutObject* prev = object->FindByVar("prev"))
        prev->ApplyRequest(
            engLayoutRequest(nullptr, engLayoutRequest::KIND_ENABLED, "prev", TaggedValue::FromBool(option.selected > 0)));
    if (engLayoutObject* next = object->FindByVar("next"))
        next->ApplyRequest(engLayoutRequest(nullptr, engLayoutRequest::KIND_ENABLED, "next",
                                            TaggedValue::FromBool(option.selected < count - 1)));
}

void CustomGameDialog::ShowOption(int index) {
    if (index == ALL_OPTIONS) {
        // Does not rebuild the sizes. Open has just done so and may have preset one, which a
        // rebuild would reset to the first.
        for (int i = 0; i < OPTION_COUNT; ++i) ShowOne(i);
    } else if (index >= 0 && index < OPTION_COUNT) {
        if (index == OPTION_WORLD_TYPE) {
            const CustomGameChoice* planet = Selected(OPTION_WORLD_TYPE);
            // A new world type may offer other sizes, so the list is rebuilt and its row redrawn,
            // which also updates the "start" button.
            SelectPlanet(planet ? planet->name.ToString() : std::string());
            ShowOne(OPTION_SIZE);
        }
        ShowOne(index);
    }
    // The texts are laid out at once.
    if (layout) layout->Update(0.0f);
}

int CustomGameDialog::OnButton(const engLayoutRequest& event) {
    if (!event.IsUnclick() || !event.sender || !event.sender->IsHovered()) return 0;
    const bool prev = event.IsFrom("prev");
    if (prev || event.IsFrom("next")) {
        // The arrows have the same names in each row, so the parent's name tells which option was
        // meant.
        const engLayoutObject* parent = event.sender->GetParent();
        const std::string owner = parent ? parent->GetVar() : std::string();
        for (int i = 0; i < OPTION_COUNT; ++i) {
            CustomGameOption& option = options[static_cast<size_t>(i)];
            if (option.name != owner) continue;
            const int count = static_cast<int>(option.choices.size());
            // The selection stops at both ends and does not wrap: with three choices "next" does
            // nothing at index 2.
            if (prev ? option.selected <= 0 : option.selected >= count - 1) continue;
            option.selected += prev ? -1 : 1;
            ShowOption(i);
            break;
        }
        return 0;
    }
    // Without a size there is no world to create, so the press is ignored, in line with the
    // disabled button.
    if (event.IsFrom("start") && !options[OPTION_SIZE].choices.empty()) return static_cast<int>(HASH_START);
    return 0;
}
