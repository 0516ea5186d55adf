// The block-world data files: the input is read as the blocks, items,
// borders, sound-binding and creatures file of a level (each reader takes
// what it knows of it), the borders are read again, the farm blocks make a
// farm area that steps, and the "backgrounds" element gives background
// layers. Property lists, drop lists, side lists and names are all parsed
// from the input.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "data/Backgrounds.h"
#include "data/BlockType.h"
#include "data/Border.h"
#include "data/Farms.h"
#include "data/SoundBinder.h"
#include "data/XmlLoader.h"
#include "framework/core/engXml.h"
#include "framework/media/SpineAnimator.h"
#include "session/Animator.h"
#include "session/Messager.h"
#include "session/Render.h"
#include "world/World.h"

namespace {

void Put(const std::wstring& path, const std::string& text) { fuzzsupport::World().world.engine.PutFile(path, text); }

// A level of 32 × 4 cells with three resources and two planets.
World& Level() {
    static World* level = [] {
        Put(L"data/templates.xml",
            "<templates><planets><planet id='0' name='usual_medium' default='true'/>"
            "<planet id='1' name='desert'/></planets></templates>");
        Put(L"data/resource_bind.xml", "<binds/>");
        Put(L"data/rodad_resources.xml",
            "<resources><resource name='stone' application='block'/><resource name='coal'/>"
            "<resource name='dirt' build='dirt'/></resources>");
        World* made = new World();
        made->gameMode = 1;
        made->blockSize = 40;
        made->viewportSize = vec2<int>(1920, 1080);
        made->parallaxName = HashStringBase<32>("usual_medium");
        made->InitGrid(32, 4);
        CurrentWorld = made;
        made->LoadResourceBinds("data/rodad_resources.xml");
        return made;
    }();
    return *level;
}

// Ten farm cells of each of the first farm types on row 1 over a row of the
// same type, stepped, then taken away one by one.
void StepFarms(World& level) {
    int row = 1;
    for (BlockType* type : level.blockTypes) {
        if (row > 2) break;
        if (!type->properties.bits.Has(PROPERTY_FARM)) continue;
        for (int x = 0; x < 10; ++x) level.CellAt(x, row + 1)->fg = static_cast<int16_t>(type->index);
        std::vector<Ref<Farm>> farms;
        for (int x = 0; x < 10; ++x) farms.push_back(Ref<Farm>(new Farm(vec2<int>(x, row), type->index)));
        FarmManager::Instance()->UpdateAll(30.0f);
        for (const Ref<Farm>& farm : farms) farm->DrawToLayers(vec2<float>());
        ++row;
    }
    for (WorldCell& cell : level.cells) cell.fg = -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::World();
    World& level = Level();
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const wchar_t* path : {L"data/blocks.xml", L"data/items.xml", L"data/borders.xml", L"data/sound_bind.xml",
                                L"data/creatures.xml"})
        Put(path, text);
    // Every reader starts afresh, as for a new level.
    FarmManager::ClearInstance();
    SoundBinder::ClearInstance();
    Borderer::ClearInstance();
    Animator::ClearInstance();
    SpineAnimator::ClearInstance();
    XmlLoader::ClearInstance();
    Messager::ClearInstance();

    level.LoadItems("data/items.xml");
    for (const Ref<Item>& item : level.items) item->Precache();
    level.LoadBlocks("data/blocks.xml");
    Borderer::Instance()->Reload();
    StepFarms(level);

    engXml document;
    if (document.LoadFile("data/blocks.xml")) {
        Backgrounds& backgrounds = *new Backgrounds();
        for (engXmlNode planet = document.root.FirstChildElement("backgrounds").FirstChildElement(); planet;
             planet = planet.NextSiblingElement()) {
            backgrounds.LoadLayers(planet.FirstChildElement("layers"));
            backgrounds.SetPhase("day", true, 0.5f);
            backgrounds.Update(1.0f);
        }
    }
    Render::ClearInstance();
    return 0;
}
