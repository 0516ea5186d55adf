// A small level for the tests of the enemy buildings, the biome crystal, the
// dwarf ghost and the devices: a skeleton "hut" with a red and a blue skin
// and timed animations, a crystal skeleton "cryst" with "quake" and "prize"
// events in its death, and their item types.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "SpineFixtures.h"
#include "WorldFixtures.h"
#include "framework/media/SpineAnimator.h"
#include "net/NetMessage.h"
#include "objects/BattleEntity.h"
#include "session/Effecter.h"

namespace enemyobjecttest {

// The timed skeleton of those animations with "red" and "blue" skins.
inline std::string SkinnedSkeletonJson(const std::vector<std::pair<std::string, float>>& animations) {
    // The skins are spliced in by text search: the "default" skin block is found and the new ones
    // are inserted directly behind its closing brace, so they become its siblings in the same JSON
    // object.
    std::string json = spinetest::TimedSkeletonJson(animations);
    // This must match the output of TimedSkeletonJson character for character, spaces included. If
    // it doesn't, the skeleton comes back without the red and blue skins and no error is raised
    // here.
    const std::string plain = "\"default\": { \"body\": { \"torso\": { \"width\": 20, \"height\": 10 } } }";
    const size_t at = json.find(plain);
    if (at != std::string::npos)
        json.insert(
            at + plain.size(),
            ", \"red\": { \"body\": { \"torso\": { \"name\": \"torso_red\", \"width\": 20, \"height\": 10 } } },"
            " \"blue\": { \"body\": { \"torso\": { \"name\": \"torso_blue\", \"width\": 20, \"height\": 10 } } }");
    return json;
}

// The constructor writes the skeletons, pictures and item types into the recording engine's memory
// files and loads them. A test then creates an object with Place, moves its time on with Run, and
// feeds it network data built by ObjectMessage.
class EnemyObjectTest : public worldtest::WorldTest {
protected:
    static constexpr float kStep = 1.0f / 30.0f;

    EnemyObjectTest() {
        LoadFixtureBlocks();
        world->blockSize = 40;
        Map({"................", "................", "................", "................", "................",
             "................", "................", "................", "................", "................",
             "................", "................", "................", "................", "................",
             "################"});
        CurrentWorld = world.Get();
        // The map is 16 by 16 cells of 40 pixels, so 640 by 640 shows the whole level.
        world->viewportSize = vec2<int>(640, 640);
        world->UpdateViewport();
        world->scroll = vec2<float>();
        // Both events are tied to c_death, so the crystal's other animations carry none.
        spinetest::PutRegistry(engine.engine,
                               "<hut path='anim/hut' json='hut.json'/>"
                               "<cryst path='anim/cryst' json='cryst.json'><events>"
                               "<event name='quake' frame='3' for='c_death'/>"
                               "<event name='prize' frame='9' for='c_death'/></events></cryst>");
        // At kStep the 0.3 s hit lasts 9 updates and the 0.5 s death 15.
        engine.engine.PutFile(
            L"anim/hut/hut.json",
            SkinnedSkeletonJson({{"h_idle", 1.0f}, {"h_hit", 0.3f}, {"h_die", 0.5f}, {"h_ruin", 1.0f}}));
        // The contents are only the word "png", not image data. The red and blue files match the
        // attachment names that SkinnedSkeletonJson inserts, so a renamed skin part needs its
        // picture renamed here too.
        for (const wchar_t* picture :
             {L"anim/hut/torso.png", L"anim/hut/torso_red.png", L"anim/hut/torso_blue.png", L"anim/cryst/torso.png"})
            engine.engine.PutFile(picture, "png");
        engine.engine.PutFile(L"anim/cryst/cryst.json", spinetest::TimedSkeletonJson({{"c_idle", 1.0f},
                                                                                      {"c_dmg1", 0.3f},
                                                                                      {"c_dmg1_idle", 1.0f},
                                                                                      {"c_dmg2", 0.3f},
                                                                                      {"c_dmg2_idle", 1.0f},
                                                                                      {"c_death", 0.5f},
                                                                                      {"c_death_idle", 1.0f}}));
        // Shared by the hut types and the tower. The two resting states loop, while the hit and
        // the death have no loop attribute.
        const std::string hutStates =
            "<states><state name='idle' ani='h_idle' loop='true'/><state name='on_attack' ani='h_hit'/>"
            "<state name='death' ani='h_die'/><state name='death_idle' ani='h_ruin' loop='true'/></states>";
        // Beside the complete types stand deliberately sparse or odd ones: bare_hut and
        // bare_crystal have no skeleton, odd_hut names an animation that hut.json lacks,
        // random_skin has empty entries between its commas, and the machine's effects list mixes
        // three-part entries with empty, two-part and four-part ones.
        PutFile("data/items.xml",
                "<items>"
                "<item name='hut' spine='hut' size='120.4,79.6' properties='std_building,healt=40'>" +
                    hutStates +
                    "<params><param name='random_skin' value='red,,blue,'/></params></item>"
                    "<item name='plain_hut' spine='hut' properties='std_building'>" +
                    hutStates +
                    "</item>"
                    "<item name='bare_hut' properties='std_building'/>"
                    "<item name='odd_hut' spine='hut' properties='std_building'><states>"
                    "<state name='idle' ani='h_missing' loop='true'/></states></item>"
                    "<item name='tower' spine='hut' size='40,120' properties='stay_tower,healt=30'>" +
                    hutStates +
                    "</item>"
                    "<item name='crystal' spine='cryst' properties='biome1_crystal,healt=90'><params>"
                    "<param name='idle' value='c_idle'/><param name='damage1' value='c_dmg1'/>"
                    "<param name='damage1_idle' value='c_dmg1_idle'/><param name='damage2' value='c_dmg2'/>"
                    "<param name='damage2_idle' value='c_dmg2_idle'/><param name='death' value='c_death'/>"
                    "<param name='death_idle' value='c_death_idle'/><param name='earthquake_event' value='quake'/>"
                    "<param name='prize_event' value='prize'/><param name='back_effect' value='glow'/>"
                    "<param name='back_effect_bone' value='body'/></params></item>"
                    "<item name='bare_crystal' properties='biome1_crystal'/>"
                    "<item name='spirit' spine='hut' properties='dwarf_spirit'><states>"
                    "<state name='arrive' ani='h_hit'/><state name='fly' ani='h_idle' loop='true'/></states></item>"
                    "<item name='keeper' properties='soul_keep'/>"
                    "<item name='machine' properties='device'><params>"
                    "<param name='front_spine' value='hut'/><param name='front_on' value='h_idle'/>"
                    "<param name='front_off' value='h_hit'/><param name='back_spine' value='cryst'/>"
                    "<param name='back_on' value='c_idle'/><param name='back_off' value='c_dmg1'/>"
                    "<param name='effects' value='body\\glow\\on,,body\\glow,body\\glow\\on\\x,"
                    "body\\glow\\off,root\\glow\\lit'/></params></item>"
                    "</items>");
        // Reads the file put in memory just above, so the items must be written before this call.
        world->LoadItems("data/items.xml");
        PutEffect("glow");
    }
    // Runs before the base fixture's destructor, while the world still exists. The placed objects
    // are dropped first, so that those using skeletons go before the animator singleton does.
    ~EnemyObjectTest() override {
        world->objects.clear();
        SpineAnimator::ClearInstance();
        Frustum::ClearInstance();
    }

    const Item* Type(const char* name) { return world->FindItem(HashStringBase<32>(name)); }
    template <class T>
    Ref<T> Place(const char* type, int x = 4, int y = 10) {
        // The name should be one from items.xml, since the lookup's result goes to the constructor
        // unchecked.
        Ref<T> object(new T(Type(type)));
        object->SetCell(x, y);
        // The world's list and the returned Ref share one object, so it stays alive in the level
        // even if the test ignores the result.
        world->objects.push_back(Ref<ItemEntity>(object.Get()));
        return object;
    }
    static void Run(ItemEntity& object, float seconds) {
        // The small tolerance keeps rounding in the summed time from adding a step: 0.1 s gives 3
        // updates, not 4. Durations between steps round up, so 0.05 s gives 2. Only this object is
        // updated, not the world.
        for (float t = 0.0f; t < seconds - 1e-4f; t += kStep) object.Update(kStep);
    }
    static HashStringBase<32> ByHash(const char* name) {
        // Only the hash is filled in, as when a state is known by its number and not by its text.
        HashStringBase<32> state;
        state.hash = HashStringBase<32>(name).hash;
        return state;
    }
    // A kind 33 mode 2 message naming the object, with its data.
    static std::vector<uint8_t> ObjectMessage(uint32_t identifier, const std::vector<uint8_t>& data) {
        // Bytes not set below stay zero. The data must fit between NET_OBJECT_DATA_OFFSET and the
        // fixed message size, because the copy does not check its length.
        std::vector<uint8_t> message(NET_MSG_OBJECT_SIZE, 0);
        message[0] = NET_MSG_OBJECT;
        PutNetInt32(message, 4, static_cast<int32_t>(identifier));
        PutNetInt32(message, 24, NET_OBJECT_MODE_APPLY);
        for (size_t i = 0; i < data.size(); ++i) message[NET_OBJECT_DATA_OFFSET + i] = data[i];
        return message;
    }
    static std::vector<uint8_t> HashBytes(uint32_t hash) {
        // Uses the same integer writer as the message header, so the four bytes can be passed to
        // ObjectMessage as its data.
        std::vector<uint8_t> bytes(4, 0);
        PutNetInt32(bytes, 0, static_cast<int32_t>(hash));
        return bytes;
    }
};

}  // namespace enemyobjecttest
