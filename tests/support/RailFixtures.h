// A rail row over a floor with trolleys and switches placed the way the
// World holds them, shared by the rail network and trolley tests.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "WorldFixtures.h"
#include "net/OnlineAchievements.h"
#include "objects/RailManager.h"
#include "objects/TrolleyEntity.h"
#include "objects/TrolleySwitchEntity.h"

namespace railtest {

class RailTest : public worldtest::WorldTest {
protected:
    RailTest() {
        LoadTables("<resource name='iron'/><resource name='plank'/>");
        PutFile("data/items.xml",
                "<items>"
                "<item name='trolley' size='40' properties='trolley'/>"
                "<item name='fast_trolley' size='40' properties='trolley,speed=150'>"
                "<params><param name='wheelspark' value='wheelspark'/></params></item>"
                "<item name='switch' file='gfx/switch0' properties='trolley_switch'>"
                "<images><image file='gfx/switch1'/><image file='gfx/switch2'/></images></item>"
                "<item name='crate' size='40'/>"
                "</items>");
        world->LoadItems("data/items.xml");
        LoadFixtureBlocks(
            "<block name='rail' file='gfx/rail' through='true' properties='rail'/>"
            "<block name='trolleyblock' resource='iron' item='trolley'/>"
            "<block name='switchblock' resource='plank' item='switch'/>");
        legend['r'] = worldtest::MapSymbol{"rail", "", 0, 0};
        world->blockSize = 40;
        CurrentWorld = world.Get();
        new Water();
        world->InitSpecialBlocks();
        RailManager::ClearInstance();
        OnlineAchievements::ClearState();
    }
    ~RailTest() override {
        RailManager::ClearInstance();
        world->objects.clear();
        world->dynamicObjects.clear();
        OnlineAchievements::ClearState();
    }

    // A map of the width with rail blocks on row 1 over a stone floor; the
    // cells are registered with the network as the rail blocks would.
    void RailRow(int width, int first, int last) {
        std::string rails(static_cast<size_t>(width), '.');
        for (int x = first; x <= last; ++x) rails[static_cast<size_t>(x)] = 'r';
        Map({std::string(static_cast<size_t>(width), '.'), rails, std::string(static_cast<size_t>(width), '#')});
        for (int x = first; x <= last; ++x) Network()->AddRail({x, 1});
    }
    static RailManager* Network() { return RailManager::Instance(); }

    const Item* Type(const char* name) const { return world->FindItem(HashStringBase<32>(name)); }
    // Placed as a player's build places it: into the World's list, then on
    // its cell, which lists it on its segment.
    template <class T>
    Ref<T> Place(const char* type, int x, int y = 1) {
        Ref<T> object(new T(Type(type)));
        world->objects.push_back(Ref<ItemEntity>(object.Get()));
        object->SetCell(x, y);
        return object;
    }
    Ref<TrolleyEntity> Trolley(int x, const char* type = "trolley") { return Place<TrolleyEntity>(type, x); }
    Ref<TrolleySwitchEntity> Switch(int x) { return Place<TrolleySwitchEntity>("switch", x); }

    // "row:[first,last]" for every segment, in list order.
    static std::string Segments() {
        std::ostringstream out;
        for (const Ref<Rails>& s : Network()->rails)
            out << (out.tellp() > 0 ? " " : "") << s->row << ":[" << s->first << "," << s->last << "]";
        return out.str();
    }
    static void Run(TrolleyEntity& trolley, float seconds, float step = 0.02f) {
        for (float t = 0.0f; t < seconds - 1e-4f; t += step) trolley.Update(step);
    }
};

}  // namespace railtest
