// Making a dwarf of the colony, and what the board loads for its dwarves
// when it is made: the bubble images, the wish types and the names.
#include <string>
#include <vector>

#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/Random.h"
#include "framework/core/TextConverter.h"
#include "framework/core/XmlAttributeReaders.h"
#include "net/Lobby.h"
#include "net/LobbyInstance.h"
#include "session/Game.h"
#include "world/World.h"

namespace {

// Gives -1 when there is no engine, so the board can be set up without graphics.
int LoadBoardTexture(const char* path) {
    if (!g_Engine) return -1;
    const std::wstring wide = TextConverter::Instance()->Utf8ToWide(path);
    return g_Engine->LoadTexture(wide.c_str(), 0);
}

// Adds the item to the stock and puts it on; nothing for -1.
void GiveStartingItem(World& world, Worker& w, int resource) {
    // This test is what lets the pick functions return -1 for no item.
    if (!IsValidTypeIndex(world.resources, resource)) return;
    world.ChangeResourceAmount(resource, 1, false);
    w.Equip(resource, world.resources[static_cast<size_t>(resource)].equipSlot);
}

// An empty list is caught first, since the modulo below would divide by zero. The unsigned cast
// keeps the index from being negative.
int PickPlatform(const std::vector<int>& choices) {
    if (choices.empty()) return -1;
    return choices[static_cast<size_t>(Platform::rand_int()) % choices.size()];
}

int ResourceIndexByName(const char* name) {
    const ResourceType* type = FindResourceByName(HashStringBase<32>(name));
    return type ? type->index : -1;
}

}  // namespace

// Should run before the first CreateWorker call, which draws from the name list and falls back to
// a fixed text while that list is empty.
void AIManager::LoadNamesAndWishes() {
    thoughtCloudImage = LoadBoardTexture("gfx/characters/Ico_Char_emot/cloud");
    speechCloudImage = LoadBoardTexture("gfx/characters/Ico_Char_emot/cloud_speach");
    LoadWishes("data/wishes.xml");
    LoadNames("data/names.txt");
}

// Builds the dwarf in stages: type check, parameters, skills, entry on the board, equipment, name.
// The returned pointer is borrowed, as the workers list holds the reference. Null comes back for a
// missing world or a type whose ai parameter is not "worker".
Worker* AIManager::CreateWorker(const std::string& typeName, const vec2<int>& cell) {
    if (!world) return nullptr;
    // The lookup uses the first 31 characters at most, while the Worker itself is given the full
    // name.
    std::string cut = typeName.substr(0, 31);
    const engXmlNode description = XmlLoader::Instance()->GetCreatureNode(HashStringBase<32>(cut));
    if (!description.IsValid() || ReadChildValueString(description, "params/ai", "") != "worker") return nullptr;

    Ref<Worker> w = new Worker(world, true, typeName);
    Lobby* lobby = LobbyInstance::Instance()->GetLobby();
    if (lobby) w->playerColor = lobby->GetPlayerColor();
    engXmlNode params = description;
    w->LoadParams(params);

    // The skill table is loaded when the first dwarf needs it, and must be filled before a skill
    // is picked below.
    if (SkillTypes().empty()) LoadSkills();
    std::vector<SkillType>& types = SkillTypes();
    Game* game = Game::PeekInstance();
    // A dwarf that travelled here keeps its name.
    bool named = false;
    if (!types.empty()) {
        if (lobby && game && game->IsBiomeLevel() && !lobby->travellingWorkers.empty()) {
            std::vector<TravellingWorker>& travellers = lobby->travellingWorkers;
            // Both ends of the range can come up, hence the minus one: four travellers give 0 to
            // 3.
            const size_t pick = static_cast<size_t>(RandomRange(0, static_cast<int>(travellers.size()) - 1));
            const TravellingWorker& traveller = travellers[pick];
            w->travelValue = traveller.value;
            w->nameIndex = traveller.nameIndex;
            named = traveller.nameIndex >= 0;
            // The increment is written only after a successful Add; otherwise entries.back() would
            // be some other skill, or no entry at all.
            for (const TravellingWorker::Skill& skill : traveller.skills)
                if (w->skills.Add(skill.typeHash, nullptr, skill.value)) w->skills.entries.back().increment = skill.increment;
            // The erase must come last, because traveller refers into this vector. It also ensures
            // that each traveller arrives only once.
            travellers.erase(travellers.begin() + static_cast<std::ptrdiff_t>(pick));
        } else {
            // A dwarf that did not travel here starts with one random skill at 10.
            const SkillType& type = types[static_cast<size_t>(RandomRange(0, static_cast<int>(types.size()) - 1))];
            w->skills.Add(type.name.hash, nullptr, 10.0f);
        }
    }

    w->SetCell(cell.x, cell.y);
    w->BroadcastState(1, 0);
    w->dwarfNumber = nextWorkerSerial++;
    // Joins the list before the living are counted below, so the new dwarf is part of that count.
    workers.push_back(w);
    if (game) game->NotifyPopulationChanged();

    // Starting equipment: a helmet or none (never the same twice in a row
    // while there is a choice), clothes, the dagger and a shirt.
    std::vector<int> helmets;
    std::vector<int> clothes;
    for (const ResourceType& type : world->resources) {
        if (!type.available) continue;
        if (type.properties.bits.Has(PROPERTY_BASE_HELMET)) helmets.push_back(type.index);
        if (type.properties.bits.Has(PROPERTY_BASE_CLOTH) && type.equipSlot == SLOT_BOOTS) clothes.push_back(type.index);
    }
    // The -1 stands for no helmet and also keeps the list from being empty.
    helmets.push_back(-1);
    // The redraw needs a second choice to end. When no helmet is available the list is just -1,
    // and the size test stops the loop from running forever.
    int helmet = PickPlatform(helmets);
    while (helmet == lastHelmetPick && helmets.size() > 1) helmet = PickPlatform(helmets);
    lastHelmetPick = helmet;
    GiveStartingItem(*world, *w, helmet);
    GiveStartingItem(*world, *w, PickPlatform(clothes));
    GiveStartingItem(*world, *w, ResourceIndexByName("stone_dagger"));
    std::vector<int> shirts;
    for (const char* name : {"ordinary_shirt", "ordinary_shirt1", "ordinary_shirt2"}) {
        const int index = ResourceIndexByName(name);
        // Shirts missing from the data are left out, so the pick falls among those that exist.
        if (index >= 0) shirts.push_back(index);
    }
    GiveStartingItem(*world, *w, PickPlatform(shirts));

    int living = 0;
    for (const Ref<Worker>& other : workers)
        if (other && other->GetSide() == SIDE_PLAYER && other->state != AIAction::Dead && !other->dead) ++living;
    // Welcomes a dwarf only when the colony grows past its record. With a record of 6, a newcomer
    // who brings the living from 5 back to 6 replaces a loss and gets no welcome. The record rises
    // by one per arrival.
    if (living > populationRecord) {
        ++populationRecord;
        WelcomeReaction(w.Get());
    }

    // In a network game no name is chosen here, and a traveller with a valid index keeps the one
    // it brought. Otherwise an index into the list is stored and the text is cleared.
    if (!(game && game->IsNetworkGame()) && !named) {
        if (names.empty()) {
            w->personalName = "Who am I?";
        } else {
            w->nameIndex = RandomRange(0, static_cast<int>(names.size()) - 1);
            w->personalName.clear();
        }
    }

    w->RefreshWarehousePaths();
    w->StartAnimation(true);
    world->RevealAround(cell, 5);
    return w.Get();
}
