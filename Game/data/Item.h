// Item definitions: one kind of world object (building, device, trap, chest,
// portal, decoration) with its name, properties, look, light, states, sounds
// and build parts, read from the "item" elements of "data/items.xml". World
// objects hold a counted reference to their definition.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/Properties.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/KeyedTables.h"
#include "framework/core/ReferenceCount.h"
#include "framework/media/iqMPImage.h"
#include "framework/ui/engLayout.h"

class Animation;
class SpineAnimation;
class engXmlNode;

// Something that looks up its media once, on first need.
class SimplyPrecache {
public:
    virtual ~SimplyPrecache() = default;
    // True when nothing is left to do.
    virtual bool Precache() = 0;

    bool precached = false;
    bool precacheWanted = true;
};

struct ItemState {
    std::string name;
    bool loop = false;
    std::string nextState;
    std::string ani;
};

struct ItemPart {
    std::string name;
    // The resource the part needs; -1 when the name matches none.
    int32_t resource = -1;
    bool done = false;
};

struct ItemSound {
    std::string play;
    std::string onEvent;
};

class Item : public ReferenceCount, public SimplyPrecache, public Properties {
public:
    Item() = default;
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    void ParseDefinition(const engXmlNode& element);
    // Looks the frame animation up, else the skeletal one; a lookup that
    // finds nothing turns precaching off (false once).
    bool Precache() override;
    // Loads the layout once and takes its root object's size; a layout that
    // does not load stays, empty.
    void LoadLayout();
    // The state of that name, appended empty when absent.
    ItemState& GetState(const std::string& stateName);

    HashStringBase<32> name;
    std::string file;
    std::string animation;
    std::string spine;
    float offsetY = 0.0f;
    std::string spawn;
    vec2<float> size;
    vec2<float> layoutSize;
    std::string layout;
    bool alignDown = false;
    // Kept in 8 bits as written.
    int8_t light = 0;
    float lightIntensity = 1.0f;
    std::string partsComplete;
    float effectScale = 1.0f;
    Animation* frameAnimation = nullptr;
    SpineAnimation* spineAnimation = nullptr;
    std::string spineAni;
    std::string spineSkin;
    // The "file" image first, then the "images" children.
    std::vector<Ref<iqMPImage>> images;
    std::vector<ItemPart> parts;
    SharedRef<engLayout> layoutRef;
    // "param" values by name, and each state's animation by the state's name.
    KeyedStrings params;
    std::string effect;
    std::vector<ItemState> states;
    // Name hash to position in states.
    std::map<uint32_t, int32_t> stateIndex;
    std::vector<ItemSound> sounds;
    // Lower-case hashes of the "tags" words.
    std::vector<int32_t> tags;
    bool drawToChunks = false;
    // The block type that names this item.
    int32_t blockTypeIndex = -1;
};
