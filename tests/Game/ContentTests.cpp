// The content the build ships, loaded as the game loads it: both archives
// mounted by the real engine, every XML file in them parsed, the localised
// texts and the string table read, every name the game spells resolved, the
// generated fonts read back against their format, the pictures compared
// across the scale modes, the sounds decoded, and the version file read.
//
// Issues that make the game read a new file add its name to kNamedByTheGame.
#include <gtest/gtest.h>

#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CoreFixtures.h"
#include "LogLines.h"
#include "ShippedSkeletons.h"
#include "TestSupport.h"
#include "creatures/AI.h"
#include "creatures/Wish.h"
#include "data/Config.h"
#include "data/Item.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "data/XmlLoader.h"
#include "monsters/SkeletonCreature.h"
#include "monsters/Zombie.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "dwarves/WorkerLooks.h"
#include "net/Lobby.h"
#include "net/LobbyInstance.h"
#include "framework/app/engGameApp.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/StringTable.h"
#include "framework/core/engFile.h"
#include "framework/core/engLocal.h"
#include "framework/core/engLog.h"
#include "framework/core/engXml.h"
#include "framework/media/FontRegistry.h"
#include "framework/media/SoundManager.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "framework/media/SpineStateWrapper.h"
#include "framework/media/engFont.h"
#include "framework/media/engImage.h"
#include "framework/media/engImagePack.h"
#include "framework/media/engParticleEmitterRef.h"
#include "framework/media/engParticleManager.h"
#include "framework/media/engSpineSkeletonData.h"
#include "framework/media/engSprite.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/LayoutAnimationLibrary.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutAnimation.h"
#include "framework/ui/engLayoutBar.h"
#include "framework/ui/engLayoutButton.h"
#include "framework/ui/engLayoutEffect.h"
#include "framework/ui/engLayoutFactory.h"
#include "framework/ui/engLayoutHint.h"
#include "framework/ui/engLayoutSound.h"
#include "framework/ui/engLayoutText.h"
#include "objects/AnimalTrapEntity.h"
#include "objects/TrapEntity.h"
#include "objects/TrolleyEntity.h"
#include "session/Animator.h"
#include "session/GameSaves.h"
#include "session/Sounds.h"
#include "session/Sprite.h"
#include "skeleton/Atlas.h"
#include "skeleton/Skeleton.h"
#include "skeleton/SkeletonData.h"
#include "sound/Decoder.h"
#include "ui/FastPanelDialog.h"
#include "world/World.h"

namespace {

using testsupport::Narrow;
using testsupport::Wide;

// Entry names of a zip archive, as stored.
std::vector<std::string> EntryNames(const std::string& archivePath) {
    std::vector<std::string> names;
    int error = 0;
    zip_t* archive = zip_open(archivePath.c_str(), ZIP_RDONLY, &error);
    if (!archive) return names;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i)
        if (const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0))
            names.emplace_back(name);
    zip_close(archive);
    return names;
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// An entry read whole through the engine's files, as the game opens it.
bool ReadThroughEngine(IEngine& engine, const std::string& name, std::string* out) {
    const int file = engine.OpenFile(Wide(name).c_str(), IEngine::FILE_READ);
    if (file < 0) return false;
    out->assign(static_cast<size_t>(std::max(engine.GetFileSize(file), 0)), '\0');
    const int read = out->empty() ? 0 : engine.ReadFile(file, &(*out)[0], 1, static_cast<int>(out->size()));
    engine.CloseFile(file);
    return read == static_cast<int>(out->size());
}

class ShippedContent : public ::testing::Test {
protected:
    ShippedContent()
        : engine(testsupport::MakeEngineOverArchives(dir, TOLVANE_MAIN_PAK, TOLVANE_LANG_PAK)),
          bound(engine.get()) {
        engLog::ClearInstance();
        app = std::make_unique<engGameApp>(L"1.2.3");
        errors = std::make_unique<testsupport::LogLines>();
    }
    ~ShippedContent() override {
        engLocal::ClearInstance();
        StringTable::ClearInstance();
        errors.reset();
        app.reset();
        engLog::ClearInstance();
    }

    void Start() { testsupport::StartHeadless(*engine); }

    testsupport::TempDir dir;
    std::unique_ptr<testsupport::TestEngine> engine;
    coretest::BoundEngine bound;
    std::unique_ptr<engGameApp> app;
    std::unique_ptr<testsupport::LogLines> errors;
};

TEST_F(ShippedContent, EveryXmlFileInTheArchivesParses) {
    std::vector<std::string> xmlFiles;
    for (const char* pak : {TOLVANE_MAIN_PAK, TOLVANE_LANG_PAK})
        for (const std::string& name : EntryNames(pak))
            if (EndsWith(name, ".xml")) xmlFiles.push_back(name);
    ASSERT_GE(xmlFiles.size(), 2u) << "the archives hold no localisation files";
    for (const std::string& name : xmlFiles) {
        SCOPED_TRACE(name);
        engXml xml;
        EXPECT_TRUE(xml.LoadFile(name));
        EXPECT_TRUE(xml.root.IsValid());
    }
    EXPECT_EQ(errors->Problems(), std::vector<std::string>());
}

TEST_F(ShippedContent, ArchiveEntryNamesAreLowerCaseRelativePaths) {
    for (const char* pak : {TOLVANE_MAIN_PAK, TOLVANE_LANG_PAK}) {
        const std::vector<std::string> names = EntryNames(pak);
        ASSERT_FALSE(names.empty()) << pak;
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            EXPECT_NE(name.front(), '/');
            EXPECT_EQ(name.find('\\'), std::string::npos);
            for (char c : name) EXPECT_FALSE(c >= 'A' && c <= 'Z');
        }
    }
    // The language tree and the rest never mix.
    for (const std::string& name : EntryNames(TOLVANE_LANG_PAK))
        EXPECT_EQ(name.rfind("lang/", 0), 0u) << name;
    for (const std::string& name : EntryNames(TOLVANE_MAIN_PAK))
        EXPECT_NE(name.rfind("lang/", 0), 0u) << name;
}

TEST_F(ShippedContent, LocalisedTextsTheGameAsksForAreThere) {
    struct Case {
        const char* key;
        const char* text;
    };
    for (const Case& c : {Case{"play", "Play"}, Case{"options", "Options"}, Case{"quit", "Quit"},
                          Case{"back", "Back"}}) {
        EXPECT_EQ(LocalizeUtf8(c.key), c.text) << c.key;
    }
    // The rating prompt's texts, as RatePromptSettings asks for them, and
    // the slot list's text of a damaged slot.
    for (const char* key : {"RateTitle", "RateText", "RateNo", "RateOk", "RateLater", GameSaves::DAMAGED_SLOT_TEXT}) {
        const std::string text = LocalizeUtf8(key);
        EXPECT_FALSE(text.empty()) << key;
        EXPECT_NE(text, "NOT_FOUND") << key;
    }
    // The summoning spells' refusals; the portal's names the dwarves it needs.
    for (const char* key : {"MaxImps", "TooFar", "UpgradeNeed"}) EXPECT_NE(LocalizeUtf8(key), "NOT_FOUND") << key;
    EXPECT_NE(LocalizeUtf8("DwarfsSoFew").find("%1"), std::string::npos);
    EXPECT_EQ(errors->Problems(), std::vector<std::string>());
}

TEST_F(ShippedContent, StringTableHasAnEnglishColumnWithEveryRowFilled) {
    StringTable* table = StringTable::Instance();
    ASSERT_FALSE(table->columns.empty());
    EXPECT_EQ(table->columns.front().language, "english");
    ASSERT_NE(table->current, nullptr) << "the engine's language selects no column";
    EXPECT_EQ(table->currentIndex, 0);
    ASSERT_GE(table->GetRowCount(), 3);
    // A stray line end or separator would add a row or a text that is empty.
    for (int row = 0; row < table->GetRowCount(); ++row) {
        const std::string text = Narrow(table->GetText(row));
        EXPECT_FALSE(text.empty()) << "row " << row;
        EXPECT_EQ(text.find_first_of("\r\n;"), std::string::npos) << "row " << row;
    }
    EXPECT_EQ(Narrow(table->GetText(0)), "OK");
}

TEST_F(ShippedContent, CursorImageLoadsWithItsSizeAndShape) {
    Start();
    const int image = engine->LoadImage(L"gfx/ui/cursor");
    ASSERT_GE(image, 0);
    int width = 0;
    int height = 0;
    ASSERT_TRUE(engine->GetImageSize(image, &width, &height));
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 32);

    const auto* pixels = static_cast<const uint32_t*>(engine->LockImage(image));
    ASSERT_NE(pixels, nullptr);
    auto at = [&](int x, int y) { return pixels[y * width + x]; };
    // Hot spot at the tip: the top-left pixel is the opaque dark outline.
    EXPECT_EQ(at(0, 0) >> 24, 0xFFu);
    EXPECT_LT(at(0, 0) & 0xFFu, 0x80u);
    // Inside the arrow: opaque and light.
    EXPECT_EQ(at(3, 10) >> 24, 0xFFu);
    EXPECT_GT(at(3, 10) & 0xFFu, 0xC0u);
    // Beside the arrow: transparent.
    EXPECT_EQ(at(20, 3) >> 24, 0u);
    EXPECT_EQ(at(31, 31) >> 24, 0u);
    engine->UnlockImage(image);
    engine->DropImage(image);
}

TEST_F(ShippedContent, VersionFileHoldsTheVersionWithoutLineEnd) {
    std::string text;
    ASSERT_TRUE(ReadThroughEngine(*engine, "version.txt", &text));
    EXPECT_EQ(text, "1.2.005");
}

// ---- Names as the game spells them ---------------------------------------------

enum class EntryKind { File, Image, Sound, Music, Font };

const char* KindName(EntryKind kind) {
    switch (kind) {
        case EntryKind::File:
            return "file";
        case EntryKind::Image:
            return "image";
        case EntryKind::Sound:
            return "sound";
        case EntryKind::Music:
            return "music";
        case EntryKind::Font:
            return "font";
    }
    return "?";
}

struct Named {
    EntryKind kind;
    std::string name;
};

// Every file, picture, sound and font the code names today, spelled as the
// code spells it (the engine lower-cases; the content is stored lower case).
const std::vector<Named> kNamedByTheGame = {
    {EntryKind::File, "version.txt"},                     // TolvaneApp reads the version
    {EntryKind::File, "data/local.xml"},                  // engLocal
    {EntryKind::File, "data/animation.xml"},              // LayoutAnimationLibrary
    {EntryKind::File, "lang/strings.csv"},                // StringTable
    {EntryKind::File, "fonts/_fonts.txt"},                // FontRegistry: the font list
    {EntryKind::File, "data/colors.xml"},                 // FontRegistry: the colour tags
    {EntryKind::Image, "gfx/ui/cursor"},                  // TolvaneApp: the mouse pointer
    {EntryKind::Font, "system"},                          // TolvaneApp: its own text
    {EntryKind::File, "data/SpineAnimations.xml"},        // SpineAnimator
    {EntryKind::File, "data/blocks.xml"},                 // World::LoadBlocks
    {EntryKind::File, "data/items.xml"},                  // World::LoadItems
    {EntryKind::File, "data/borders.xml"},                // Borderer
    {EntryKind::File, "data/sound_bind.xml"},             // SoundBinder
    {EntryKind::File, "data/sounds.xml"},                 // Sounds
    {EntryKind::File, "data/masks.xml"},                  // World::LoadMasks
    {EntryKind::Image, "gfx/level_tiles/cracks/crack1"},  // World::LoadMasks: the crack frames
    {EntryKind::Image, "gfx/level_tiles/cracks/crack4"},
    {EntryKind::Image, "gfx/templates/day_night"},       // World::LoadMasks: the day and night gradient
    {EntryKind::File, "maps/original.map"},              // the shipped map-file fixture
    {EntryKind::Image, "gfx/level_tiles/BG/sky_storm"},  // World::LoadSkyTextures
    {EntryKind::Image, "gfx/level_tiles/BG/sky_day"},
    {EntryKind::Image, "gfx/level_tiles/BG/sky_sunset"},
    {EntryKind::Image, "gfx/level_tiles/BG/sky_night"},
    {EntryKind::Image, "gfx/extra/activity_ban"},  // World::LoadSkyTextures: the cell markers
    {EntryKind::Image, "gfx/extra/lock_ban_up"},
    {EntryKind::Image, "gfx/ui/base/mark"},                   // Game::InitUi: the target marker
    {EntryKind::Image, "gfx/characters/extra/heart"},         // EnergyUI: the heart rows of dwarves,
    {EntryKind::Image, "gfx/characters/extra/heart_green"},   // monsters,
    {EntryKind::Image, "gfx/characters/extra/heart_yellow"},  // animals
    {EntryKind::Image, "gfx/characters/extra/build_hp"},      // and battle buildings
    {EntryKind::Image, "gfx/extra/target"},                   // the attack-target marks
    {EntryKind::Image, "gfx/extra/scissors"},
    {EntryKind::Image, "gfx/extra/lasso"},
    {EntryKind::Image, "gfx/extra/release"},
    {EntryKind::Image, "gfx/extra/shield"},
    {EntryKind::Image, "gfx/extra/shield_02"},
    {EntryKind::Image, "gfx/extra/shadow"},                       // AI::Draw: the shadow under a lit agent
    {EntryKind::Image, "gfx/level_tiles/map_obj/mini/skeleton"},  // AI::LoadParams: the skeleton's map icon
    {EntryKind::File, "gfx/particles/dead_eff.xml"},              // a creature's death effect
    {EntryKind::Sound, "sounds/arrow_hit"},                       // an arrow's hit
    {EntryKind::Image, "gfx/level_tiles/weather/rain_drope"},     // Rain::LoadImages, two drops
    {EntryKind::Image, "gfx/level_tiles/weather/rain_drope1"},
    {EntryKind::Image, "gfx/level_tiles/weather/snow"},  // Snow::LoadImages, two flakes
    {EntryKind::Image, "gfx/level_tiles/weather/snow1"},
    {EntryKind::File, "gfx/particles/fog.xml"},                       // the morning fog
    {EntryKind::File, "gfx/particles/rain_splash.xml"},               // a drop bursting on the ground
    {EntryKind::File, "data/wishes.xml"},                             // AIManager::LoadWishes
    {EntryKind::Image, "gfx/characters/Ico_Char_emot/cloud"},         // the task board's thought bubble
    {EntryKind::Image, "gfx/characters/Ico_Char_emot/cloud_speach"},  // and its speech bubble
    {EntryKind::File, "data/skills.xml"},                             // LoadSkills
    {EntryKind::File, "data/names.txt"},                              // AIManager::LoadNames
    {EntryKind::File, "data/exp.xml"},                                // CharLevels::LoadData: the rules
    {EntryKind::File, "data/char_levels.txt"},                        // and the level thresholds
    {EntryKind::Sound, "sounds/select_dig"},                          // a dig marked
    {EntryKind::Sound, "sounds/water_dig"},                           // a dig in water
    {EntryKind::Sound, "sounds/gnome_soul"},                          // a dwarf's soul rising
    {EntryKind::Sound, "sounds/gnome_breath"},                        // a dwarf holding its breath
    {EntryKind::Sound, "sounds/gnome_step_dirt"},                     // a dwarf's footsteps by the ground
    {EntryKind::Sound, "sounds/gnome_step_stone"},
    {EntryKind::Sound, "sounds/gnome_step_snow"},
    {EntryKind::Sound, "sounds/gnome_step_wood"},
    {EntryKind::Sound, "sounds/gnome_swim"},               // a swimming dwarf's stroke
    {EntryKind::Sound, "sounds/population_up"},            // a new dwarf arrives
    {EntryKind::File, "anim/animal_bag/animal_bag.json"},  // the bag a dwarf carries an animal in
    {EntryKind::File, "anim/animal_bag_back/animal_bag_back.json"},
    {EntryKind::File, "gfx/particles/ground.xml"},  // dust at a dwarf's feet
    {EntryKind::Sound, "sounds/rodad_metall"},      // work at the stations
    {EntryKind::Sound, "sounds/rodad_food"},
    {EntryKind::Sound, "sounds/rodad_wood"},
    {EntryKind::Sound, "sounds/gnome_fishing"},           // a line cast
    {EntryKind::Sound, "sounds/gnome_catch_fish"},        // a fish pulled out
    {EntryKind::Sound, "sounds/haircut"},                 // a sheep shorn
    {EntryKind::Image, "gfx/resources/release_process"},  // over a dwarf freeing a captive
    {EntryKind::File, "gfx/particles/work_eff.xml"},      // the smithy's sparks
    {EntryKind::Image, "gfx/level_tiles/blocks/workbench"},
    {EntryKind::Image, "gfx/level_tiles/blocks/workshop"},
    {EntryKind::Image, "gfx/level_tiles/blocks/anvil"},
    {EntryKind::Image, "gfx/level_tiles/blocks/millstone"},
    {EntryKind::Image, "gfx/level_tiles/blocks/stove"},
    {EntryKind::Image, "gfx/level_tiles/blocks/lab_table"},
    {EntryKind::Image, "gfx/particles/lightining"},       // a spark's stroke
    {EntryKind::Sound, "sounds/tesla"},                   // a spark's discharge
    {EntryKind::File, "data/wave.xml"},                   // MonstersWaves::LoadWaves
    {EntryKind::Image, "gfx/items/hell_portal"},          // a wave's portal
    {EntryKind::File, "gfx/particles/portal_telep.xml"},  // a monster out of a portal
    {EntryKind::File, "gfx/particles/fire_death.xml"},    // a zombie burning at dawn
    {EntryKind::File, "anim/zombie/zombie.json"},         // the zombie
    {EntryKind::File, "anim/parashute/parashute.json"},   // the parachute monsters come down by
    {EntryKind::Sound, "sounds/monster_teleport"},
    {EntryKind::Sound, "sounds/monster_portal"},  // a portal opening
    {EntryKind::File, "anim/cave_goblin/cave_goblin.json"},  // the cave goblin
    {EntryKind::File, "anim/frostling/frostling.json"},      // the frostling
    {EntryKind::Sound, "sounds/goblin_speak"},               // a goblin saying its line
    {EntryKind::Sound, "sounds/gnome_collect"},              // goods picked up
    {EntryKind::Sound, "sounds/bow"},                        // a frostling's shot
};

// The font numbers of "fonts/_fonts.txt" as the registry reads them (to the
// first empty line), and every line of the file.
struct FontList {
    std::vector<int> numbers;
    std::vector<std::string> lines;
};

FontList ReadFontList(IEngine& engine) {
    FontList list;
    std::string text;
    if (!ReadThroughEngine(engine, "fonts/_fonts.txt", &text)) return list;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        list.lines.push_back(line);
        start = end + 1;
    }
    for (const std::string& line : list.lines) {
        if (line.empty()) break;
        list.numbers.push_back(std::atoi(line.c_str()));
    }
    return list;
}

std::string FontPath(int number) { return "fonts/font_" + std::to_string(number) + ".fnt"; }

// The description a font file gives itself; empty when it does not load.
std::string FontDescription(int number) {
    engXml xml;
    std::string description;
    if (xml.LoadFile(FontPath(number))) xml.root.GetAttribute("Description", description);
    return description;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Whether the engine finds the name the way the game asks for it: files
// opened, pictures as textures (atlas and scale variants included), sounds
// and music decoded, fonts by the description of a listed font.
bool Resolves(IEngine& engine, const Named& named) {
    const std::wstring wide = Wide(named.name);
    switch (named.kind) {
        case EntryKind::File: {
            std::string bytes;
            return engine.FileExists(wide.c_str()) && ReadThroughEngine(engine, named.name, &bytes);
        }
        case EntryKind::Image: {
            const int texture = engine.LoadTexture(wide.c_str(), 0);
            if (texture >= 0) engine.DropTexture(texture);
            return texture >= 0;
        }
        case EntryKind::Sound: {
            const int sample = engine.LoadSound(wide.c_str());
            if (sample >= 0) engine.ReleaseSound(sample);
            return sample >= 0;
        }
        case EntryKind::Music: {
            const int music = engine.LoadMusic(wide.c_str());
            if (music >= 0) engine.ReleaseMusic(music);
            return music >= 0;
        }
        case EntryKind::Font:
            for (int number : ReadFontList(engine).numbers)
                if (SameIgnoringCase(FontDescription(number), named.name)) return true;
            return false;
    }
    return false;
}

// Success, or a failure naming every name that does not resolve.
::testing::AssertionResult AllResolve(IEngine& engine, const std::vector<Named>& names) {
    std::string missing;
    for (const Named& named : names)
        if (!Resolves(engine, named))
            missing += " '" + named.name + "' (" + KindName(named.kind) + ")";
    if (missing.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not found in the shipped content:" << missing;
}

TEST_F(ShippedContent, EveryNameTheGameSpellsResolves) {
    Start();
    ASSERT_EQ(engine->GetOption(IEngine::OPTION_NO_SOUND), 0) << "no sound device to decode with";
    EXPECT_TRUE(AllResolve(*engine, kNamedByTheGame));
}

TEST_F(ShippedContent, APlantedMissingNameFailsWithThatNameInTheMessage) {
    Start();
    for (const Named& planted :
         {Named{EntryKind::File, "data/planted_missing.xml"}, Named{EntryKind::Image, "gfx/ui/planted_missing"},
          Named{EntryKind::Sound, "sounds/planted_missing"}, Named{EntryKind::Music, "music/planted_missing"},
          Named{EntryKind::Font, "planted_missing"}}) {
        std::vector<Named> names = kNamedByTheGame;
        names.push_back(planted);
        const ::testing::AssertionResult result = AllResolve(*engine, names);
        EXPECT_FALSE(result) << planted.name;
        const std::string message = result.message();
        EXPECT_NE(message.find("'" + planted.name + "'"), std::string::npos) << message;
        // Only the planted name is reported.
        EXPECT_EQ(message.find("cursor"), std::string::npos) << message;
    }
}

// The named animations load, the folder's file replacing the main file's,
// and the first layout loads with its objects and saves back unchanged.
TEST_F(ShippedContent, LayoutAnimationsAndTheFirstLayoutLoad) {
    Start();
    LayoutAnimationLibrary::ClearInstance();
    LayoutAnimationLibrary* library = LayoutAnimationLibrary::Instance();
    for (const char* name : {"fadein", "fadeout", "popup", "slidedown", "pulse", "glow", "wobble"}) {
        const engLayoutAnimation* animation = library->GetAnimation(library->FindAnimation(name));
        ASSERT_NE(animation, nullptr) << name;
        EXPECT_GT(animation->GetValueCount(), 0) << name;
    }
    EXPECT_EQ(library->GetAnimation(library->FindAnimation("fadein"))->GetDuration(), 0.5f);

    engLayout layout;
    ASSERT_TRUE(layout.Load("panel"));
    for (const char* var : {"frame", "header", "slot", "close"})
        EXPECT_NE(layout.FindObject(var), nullptr) << var;
    std::vector<engLayoutObject*> slots;
    EXPECT_EQ(layout.FindAllByVar("slot", slots), 3);
    std::string shipped;
    ASSERT_TRUE(ReadThroughEngine(*engine, "layouts/panel.xml", &shipped));
    const std::string copy = Narrow(engine->GetString(IEngine::STRING_USER_FOLDER)) + "panel.xml";
    ASSERT_TRUE(layout.SaveToFile(copy));
    std::string saved;
    ASSERT_TRUE(ReadThroughEngine(*engine, copy, &saved));
    EXPECT_EQ(saved, shipped);
    layout.Release();
    LayoutAnimationLibrary::ClearInstance();
    LayoutFactoryRegistry::ClearInstance();
    EXPECT_EQ(errors->Problems(), std::vector<std::string>());
}

// The yes/no question loads as a dialog: its text, its two buttons and its
// shadow, with their fonts, pictures, slice descriptions and sound; the file
// is kept in the layout writer's form.
TEST_F(ShippedContent, TheQuestionLayoutLoadsWithEveryPictureFontAndSoundItNames) {
    Start();
    FontRegistry::Instance()->Load();
    {
        YesNoDialog question("mess_quit");
        engLayout* layout = question.GetLayout();
        ASSERT_TRUE(layout->IsValid());
        std::string shipped;
        ASSERT_TRUE(ReadThroughEngine(*engine, "layouts/mess_quit.xml", &shipped));
        const std::string copy =
            Narrow(engine->GetString(IEngine::STRING_USER_FOLDER)) + "mess_quit.xml";
        ASSERT_TRUE(layout->SaveToFile(copy));
        std::string saved;
        ASSERT_TRUE(ReadThroughEngine(*engine, copy, &saved));
        EXPECT_EQ(saved, shipped);

        // Opening hides the shadow, which shows only while the dialog draws.
        question.Open();
        for (const char* var : {"shad", "frame", "question", "yes", "yes_label", "no", "no_label"}) {
            engLayoutObject* object = layout->FindObject(var);
            ASSERT_NE(object, nullptr) << var;
            EXPECT_TRUE(object->IsLoaded()) << var;
        }
        auto* question_text = dynamic_cast<engLayoutText*>(layout->FindObject("question"));
        ASSERT_NE(question_text, nullptr);
        EXPECT_GT(question_text->GetRuns().size(), 1u) << "the question wraps";
        auto* yes = dynamic_cast<engLayoutButton*>(layout->FindObject("yes"));
        ASSERT_NE(yes, nullptr);
        const float* metrics = yes->GetSliceMetrics(0);
        EXPECT_EQ(std::vector<float>(metrics, metrics + 6),
                  (std::vector<float>{12, 12, 104, 20, 12, 12}))
            << "from gfx/ui/base/button.txt";
        EXPECT_EQ(yes->GetPartCount(), 9);

        std::vector<std::string> names;
        layout->CollectResources(names);
        std::vector<Named> named;
        for (const std::string& name : names)
            named.push_back({name.rfind("sounds/", 0) == 0 ? EntryKind::Sound : EntryKind::Image, name});
        EXPECT_GE(named.size(), 10u);
        EXPECT_TRUE(AllResolve(*engine, named));

    }
    DialogManager::ClearInstance();
    LayoutFactoryRegistry::ClearInstance();
    FontRegistry::ClearInstance();
    SoundManager::ClearInstance();
    EXPECT_EQ(errors->Problems(), std::vector<std::string>());
}

// The widget gallery holds every type word of the factory, loads with every
// picture, effect, skeleton and sound it names, lays out, and is kept in the
// layout writer's form: load, save, load, save gives the same file.
// The Game's questions and notices: each layout loads with the buttons its
// dialog answers, and its question is a text of the string table.
TEST_F(ShippedContent, TheGameQuestionLayoutsHoldTheirButtonsAndTexts) {
    Start();
    const struct {
        const char* name;
        std::vector<const char*> buttons;
        const char* text;
    } cases[] = {
        {"mess_restart", {"yes", "no"}, "Start this world over?"},
        {"mess_portal_exit", {"yes", "no"}, "The portal is open."},
        {"mess_restart_world", {"yes", "no"}, "Leave this world for good?"},
        {"mess_biome_enter", {"yes", "retry", "no"}, "Enter the new biome now?"},
        {"mess_save_corrupt", {"ok"}, "This saved game could not be read."},
        {"mess_beta", {"ok"}, "You have reached the end of this version"},
    };
    StringTable* table = StringTable::Instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engLayout layout;
        ASSERT_TRUE(layout.Load(c.name));
        for (const char* var : c.buttons)
            EXPECT_NE(dynamic_cast<engLayoutButton*>(layout.FindObject(var)), nullptr) << var;
        std::string xml;
        ASSERT_TRUE(ReadThroughEngine(*engine, std::string("layouts/") + c.name + ".xml", &xml));
        const size_t at = xml.find("\" var=\"question\"");
        ASSERT_NE(at, std::string::npos);
        const size_t id = xml.rfind("string=\"", at);
        const int row = std::stoi(xml.substr(id + 8));
        EXPECT_EQ(Narrow(table->GetText(row)).rfind(c.text, 0), 0u) << row;
        layout.Release();
    }
    EXPECT_EQ(errors->Problems(), std::vector<std::string>());
}

TEST_F(ShippedContent, TheGalleryHoldsEveryWidgetAndSavesBackUnchanged) {
    Start();
    FontRegistry::Instance()->Load();
    {
        engLayout layout;
        ASSERT_TRUE(layout.Load("gallery"));
        layout.LoadAll();
        for (int frame = 0; frame < 3; ++frame) layout.Update(1.0f / 60.0f);
        std::set<std::string> words;
        layout.ForEachObject(
            [](engLayoutObject* object, void* user) {
                static_cast<std::set<std::string>*>(user)->insert(object->GetClassName());
                return true;
            },
            &words);
        std::set<std::string> all;
        for (engLayoutFactory* factory : LayoutFactoryRegistry::Instance()->factories)
            all.insert(factory->GetTypeWord());
        EXPECT_EQ(all.size(), 15u);
        EXPECT_EQ(words, all);
        // Every object that shows something has loaded it; the sound object
        // holds the name code gives it.
        for (const char* var : {"frame", "title", "name", "ok", "progress", "volume", "first", "gem1",
                                "strip", "sparks", "dwarf", "tip_back"}) {
            engLayoutObject* object = layout.FindObject(var);
            ASSERT_NE(object, nullptr) << var;
            EXPECT_TRUE(object->IsLoaded()) << var;
        }
        auto* tune = dynamic_cast<engLayoutSound*>(layout.FindObject("tune"));
        ASSERT_NE(tune, nullptr);
        tune->SetSoundName("sounds/click");
        EXPECT_TRUE(layout.ThrowRequest(engLayoutRequest::KIND_VALUE, "tune", TaggedValue::FromBool(true)));
        EXPECT_TRUE(tune->IsPlaying());
        // The arrange sized itself round its three pictures.
        EXPECT_EQ(layout.FindObject("row")->GetSize(), vec2<float>(3 * 28 + 2 * 8 + 16, 28 + 16));
        // The hint's tooltip is there to be found.
        engLayoutHint hint(&layout, "tip", 0.5f, engLayoutHint::TRIGGER_REST);
        hint.RegisterHints();
        ASSERT_NE(hint.GetTextObject(), nullptr);
        EXPECT_EQ(hint.GetEntries().size(), 1u) << "the button's hint";

        std::vector<std::string> names;
        layout.CollectResources(names);
        std::vector<Named> named;
        for (const std::string& name : names) {
            if (name.rfind("gfx/particles/", 0) == 0)
                named.push_back({EntryKind::File, name + ".xml"});
            else
                named.push_back({name.rfind("sounds/", 0) == 0 ? EntryKind::Sound : EntryKind::Image, name});
        }
        named.push_back({EntryKind::File, "anim/dwarf/dwarf.json"});
        EXPECT_TRUE(AllResolve(*engine, named));
        layout.Release();
    }
    const std::string folder = Narrow(engine->GetString(IEngine::STRING_USER_FOLDER));
    std::string shipped, first, second;
    ASSERT_TRUE(ReadThroughEngine(*engine, "layouts/gallery.xml", &shipped));
    {
        engLayout layout;
        ASSERT_TRUE(layout.Load("gallery"));
        ASSERT_TRUE(layout.SaveToFile(folder + "gallery1.xml"));
        ASSERT_TRUE(ReadThroughEngine(*engine, folder + "gallery1.xml", &first));
    }
    {
        engLayout layout;
        engFile file;
        ASSERT_TRUE(file.OpenUtf8((folder + "gallery1.xml").c_str(), engFile::MODE_READ));
        ASSERT_TRUE(layout.LoadFromFile(file));
        ASSERT_TRUE(layout.SaveToFile(folder + "gallery2.xml"));
        ASSERT_TRUE(ReadThroughEngine(*engine, folder + "gallery2.xml", &second));
    }
    EXPECT_EQ(second, first);
    EXPECT_EQ(first, shipped) << "shipped in the writer's form";
    LayoutFactoryRegistry::ClearInstance();
    FontRegistry::ClearInstance();
    SoundManager::ClearInstance();
    engParticleManager::ClearInstance();
    EXPECT_EQ(errors->Problems(), std::vector<std::string>());
}

// The engine lower-cases what it is asked for: a capitalised spelling finds
// the lower-case content, and the same object as the lower-case one.
TEST_F(ShippedContent, NamesSpelledWithCapitalsResolveToTheLowerCaseContent) {
    Start();
    for (const char* name : {"Fonts/_Fonts.txt", "Data/Local.xml", "VERSION.TXT"}) {
        std::string capitals, lower;
        std::string lowered = name;
        std::transform(lowered.begin(), lowered.end(), lowered.begin(), ::tolower);
        ASSERT_TRUE(ReadThroughEngine(*engine, name, &capitals)) << name;
        ASSERT_TRUE(ReadThroughEngine(*engine, lowered, &lower)) << lowered;
        EXPECT_EQ(capitals, lower) << name;
    }
    // A picture of its own and one on an atlas sheet.
    for (const auto& [capitals, lower] :
         {std::pair<const wchar_t*, const wchar_t*>{L"GFX/UI/Cursor", L"gfx/ui/cursor"},
          {L"Gfx/UI/Icons/Groups/Ico_Res", L"gfx/ui/icons/groups/ico_res"}}) {
        const int first = engine->LoadTexture(capitals, 0);
        ASSERT_GE(first, 0) << Narrow(capitals);
        EXPECT_EQ(engine->LoadTexture(lower, 0), first) << Narrow(capitals);
    }
    const int sample = engine->LoadSound(L"Sounds/Click");
    ASSERT_GE(sample, 0);
    EXPECT_EQ(engine->LoadSound(L"sounds/click"), sample);
    EXPECT_GE(engine->LoadMusic(L"Music/Theme"), 0);
    EXPECT_TRUE(Resolves(*engine, {EntryKind::Font, "SYSTEM"}));
}

// ---- Media read through the media classes ------------------------------------------

// The fonts, colour tags, the frame animation and the particle effect load as
// the game loads them, with every picture they name and no warning.
TEST_F(ShippedContent, FontsTagsAnimationAndEffectLoadThroughTheMediaClasses) {
    Start();
    FontRegistry* fonts = FontRegistry::Instance();
    fonts->Load();
    ASSERT_GE(fonts->GetFontCount(), 5);
    ASSERT_NE(fonts->GetDefaultFont(), nullptr);
    EXPECT_STREQ(fonts->GetDefaultFont()->GetDescription(), "system");
    for (engFont* font : fonts->fonts) {
        EXPECT_TRUE(font->IsValid()) << font->GetDescription();
        EXPECT_TRUE(font->Load()) << font->GetDescription();
    }
    EXPECT_GT(fonts->GetDefaultFont()->GetTextWidth("0123456789"), 0);
    for (const char* tag : {"red", "green", "gold", "title"})
        EXPECT_NE(fonts->FindColorTag(tag), nullptr) << tag;

    std::unique_ptr<engSprite> torch(engAnimation::LoadAnimation(L"gfx/anim/torch"));
    auto* animation = dynamic_cast<engAnimation*>(torch.get());
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->GetFrameCount(), 4);
    EXPECT_EQ(animation->GetImage()->GetSize(), vec2<int>(32, 48));
    EXPECT_FLOAT_EQ(animation->GetFrameDuration(3), 0.1f);

    std::unique_ptr<engParticleEmitterRef> sparks(
        engParticleManager::Instance()->CreateEmitter("sparks"));
    ASSERT_NE(sparks, nullptr);
    ASSERT_TRUE(sparks->Load());
    ASSERT_EQ(sparks->GetStates().size(), 2u);
    for (const auto& state : sparks->GetStates()) {
        ASSERT_NE(state.picture, nullptr);
        EXPECT_TRUE(state.picture->IsLoaded()) << state.emitter->Texture;
    }
    EXPECT_EQ(sparks->GetStates()[0].frames.size(), 4u);
    sparks->Start(vec2<float>(100, 100));
    for (int i = 0; i < 30; ++i) sparks->Step();
    EXPECT_GT(sparks->GetLiveCount(), 10);

    sparks.reset();
    engParticleManager::ClearInstance();
    FontRegistry::ClearInstance();
    EXPECT_EQ(errors->Problems(), std::vector<std::string>());
}

// Every effect the game starts loads with each picture it draws, and runs:
// a few steps leave live particles.
TEST_F(ShippedContent, EveryEffectTheGameStartsLoadsWithItsPicturesAndRuns) {
    Start();
    for (const char* name : {"tile_breaking",
                             "tile_highlight",
                             "tile_highlight_fishing",
                             "tile_highlight_harvest",
                             "tile_highlight_water",
                             "tile_building",
                             "tile_break_ground",
                             "res_glow",
                             "screen_touch",
                             "water_splash",
                             "water_splash_big",
                             "bubbles",
                             "water",
                             "water_fall",
                             "steam",
                             "rain_drop",
                             "star",
                             "star_red",
                             "portal_small",
                             "spell_imps",
                             "fog",
                             "rain_splash",
                             "ground",
                             "scroll_glow",
                             "res_glow_invent",
                             "work_eff"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<engParticleEmitterRef> effect(engParticleManager::Instance()->CreateEmitter(name));
        ASSERT_NE(effect, nullptr);
        ASSERT_TRUE(effect->Load());
        ASSERT_FALSE(effect->GetStates().empty());
        for (const auto& state : effect->GetStates()) {
            ASSERT_NE(state.picture, nullptr);
            EXPECT_TRUE(state.picture->IsLoaded()) << state.emitter->Texture;
        }
        effect->Start(vec2<float>(100, 100));
        for (int i = 0; i < 30; ++i) effect->Step();
        EXPECT_GT(effect->GetLiveCount(), 0);
    }
    engParticleManager::ClearInstance();
    EXPECT_EQ(errors->Problems(), std::vector<std::string>());
}

// The bird, the sky, the block behaviours' and the animal bag's skeletons
// load through the registry with every picture and the animations the game
// plays.
TEST_F(ShippedContent, TheBirdSkyAndBlockSkeletonsHaveTheAnimationsTheGamePlays) {
    Start();
    SpineAnimator* animator = SpineAnimator::Instance();
    const struct {
        const char* name;
        std::vector<std::string> animations;
    } cases[] = {{"bird", {"fly_forw"}},
                 {"sky", {"day", "day_night", "night", "night_day"}},
                 {"pyramid_trap", {"open"}},
                 {"spike_trap", {"idle", "attack"}},
                 {"cage_trap", {"open", "closing", "closed", "opening"}},
                 {"idol", {"idle", "hit", "storm", "alarm"}},
                 {"wheat", {"sprout", "young", "growing", "grown", "ripe"}},
                 {"animal_bag", {"side"}},
                 {"biome_portal", {"waiting"}},
                 {"animal_bag_back", {"back"}},
                 {"arrow_tower", {"idle", "attack", "attack_up1", "attack_up2", "attack_down1", "attack_down2"}},
                 {"main_portal",
                  {"arrival", "portaling", "idle", "biome_search_begin", "biome_search", "biome_search_end"}}};
    for (const auto& c : cases) contenttest::ExpectSkeletonWhole(*animator, c.name, c.animations);
    // The home warehouse's two looks, the point its dwarves step out at and
    // the moments of its arrivals.
    Ref<SpineAnimationEntity> home(animator->CreateEntity(animator->FindAnimation("main_portal")));
    ASSERT_NE(home.Get(), nullptr);
    ASSERT_TRUE(home->EnsureCreated());
    const std::vector<std::string> skins = home->GetSkinNames();
    for (const char* skin : {"normal", "biom"})
        EXPECT_NE(std::find(skins.begin(), skins.end(), skin), skins.end()) << skin;
    const std::vector<std::string> events = home->GetEventNames();
    for (const char* event : {"e", "p"})
        EXPECT_NE(std::find(events.begin(), events.end(), event), events.end()) << event;
    EXPECT_LT(home->GetBonePosition("portal", 1, 1.0f).y, 0.0f) << "the gate stands above the ground";
    home.Reset();
    SpineAnimator::ClearInstance();
    EXPECT_EQ(errors->Problems(), std::vector<std::string>());
}

// The bed's sign layout holds what the bed moves, with its picture.
TEST_F(ShippedContent, TheBedSignLayoutHoldsItsTargetAndPicture) {
    Start();
    engLayout sign;
    ASSERT_TRUE(sign.Load("extra_sign"));
    sign.LoadAll();
    ASSERT_NE(sign.FindObject("target"), nullptr);
    engLayoutObject* picture = sign.FindObject("sign");
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->IsLoaded());
    EXPECT_EQ(errors->Problems(), std::vector<std::string>());
}

// Picked-up objects fly to the HUD's inventory and characters buttons: both
// stand in the screen's bottom right corner, apart.
TEST_F(ShippedContent, TheHudHoldsTheButtonsPickUpsFlyTo) {
    Start();
    Ref<FastPanelDialog> hud(new FastPanelDialog());
    hud->Open();
    hud->GetLayout()->Update(0.0f);
    vec2<float> inventory, characters;
    hud->GetInventoryButtonPosition(inventory);
    hud->GetCharactersButtonPosition(characters);
    // The layout spans the screen in its own units.
    const vec2<float> screen = hud->GetLayout()->GetSize();
    ASSERT_GT(screen.x, 0.0f);
    for (const vec2<float>& at : {inventory, characters}) {
        EXPECT_GT(at.x, screen.x * 0.5f);
        EXPECT_LE(at.x, screen.x);
        EXPECT_GT(at.y, screen.y * 0.5f);
        EXPECT_LE(at.y, screen.y);
    }
    EXPECT_NE(inventory, characters);
    EXPECT_EQ(errors->Problems(), std::vector<std::string>());
}

// The in-game panel's layouts, desktop and phone, hold every object the panel
// addresses as the kind of object it needs: texts that take one value show
// "%1", texts that take two values show "%1" and "%2", the nine slot buttons
// switch on and off and carry their marks, the mark rows carry their text,
// the badges sit round their counts, the crafting icon's cancel button is
// found from the icon two levels up; the tooltip finds its objects and the
// hinted buttons; every picture, font and effect named loads.
TEST_F(ShippedContent, TheInGamePanelLayoutsHoldEveryObjectThePanelAddresses) {
    Start();
    FontRegistry::Instance()->Load();
    enum class Is { Object, Text, TwoValues, Button, Checkable, Bar, Effect };
    struct Addressed {
        const char* var;
        Is is;
        const char* within = nullptr;  // lies below the object of this var; null: anywhere
    };
    std::vector<Addressed> wanted = {
        {"ui", Is::Object}, {"fpanel", Is::Object}, {"downpanel", Is::Object}, {"buttons", Is::Object},
        {"panel", Is::Object}, {"hit_p", Is::Object}, {"hit_p1", Is::Object}, {"black_screen", Is::Object},
        {"char_info", Is::Object}, {"target", Is::Object}, {"char_target", Is::Object, "target"},
        {"char_name", Is::Text, "char_info"}, {"char_work", Is::Text, "char_info"}, {"leave", Is::Button},
        {"take_control", Is::Checkable, "char_info"}, {"go_home", Is::Checkable, "char_info"},
        {"go_rest", Is::Checkable, "char_info"}, {"go_eat", Is::Checkable, "char_info"},
        {"close", Is::Button, "char_info"}, {"next", Is::Button, "char_info"}, {"prev", Is::Button, "char_info"},
        {"showme", Is::Button, "char_info"}, {"characters1", Is::Button, "char_info"},
        {"siege_mode", Is::Button}, {"inventory", Is::Button}, {"characters", Is::Button},
        {"rodad_tree", Is::Button}, {"marks", Is::Button}, {"diary", Is::Button}, {"menu", Is::Button},
        {"free", Is::Button}, {"money_b", Is::Button}, {"population", Is::Button},
        {"population_biome", Is::Button}, {"call_dwarf", Is::Button}, {"change_sp", Is::Button},
        {"minimap_but", Is::Button}, {"close_minimap", Is::Button}, {"minimap", Is::Object},
        {"minimap_border", Is::Object}, {"sp15", Is::Object}, {"sp2", Is::Object}, {"slow", Is::Object},
        {"daytime", Is::Object}, {"events", Is::Object}, {"HelpHint", Is::Object},
        {"marks_list", Is::Object}, {"mark_buttons", Is::Object, "marks_list"},
        {"marks_count", Is::Text}, {"new_sign", Is::Checkable, "marks_list"},
        {"prevm", Is::Button, "butts"}, {"nextm", Is::Button, "butts"}, {"butts", Is::Object, "marks_list"},
        {"new_sign_cursor", Is::Object}, {"build_group", Is::Object}, {"ico", Is::Object, "build_group"},
        {"bar", Is::Bar, "build_group"}, {"build_cancel", Is::Button, "build_group"},
        {"money", Is::Text}, {"mana_count", Is::TwoValues}, {"mana_timer", Is::Object},
        {"mana_up", Is::Effect}, {"manaHint", Is::Object}, {"up_panel", Is::Object}, {"all_count", Is::Text},
        {"char_count", Is::TwoValues}, {"char_count_biome", Is::TwoValues}, {"PopHint", Is::Object},
        {"PopHint_biome", Is::Object}, {"quest_count", Is::Text}, {"exp_bar", Is::Bar},
        {"exp_bar_fake", Is::Bar}, {"level", Is::Text}, {"level_up", Is::Effect}, {"exp_up", Is::Effect},
        {"biome_timer_bar", Is::Bar}, {"biome_timer", Is::TwoValues, "biome_timer_bar"},
        {"biome_coop_icon", Is::Object}, {"biome_pvp_icon", Is::Object}, {"char_timer", Is::TwoValues},
        {"char_timer_biome", Is::TwoValues}, {"wave_bar", Is::Bar}, {"wave_timer", Is::TwoValues},
        {"wave_bar_eff", Is::Effect}};
    for (const char* holder : {"spine_siege", "spine_marks", "spine_ctree", "spine_diary", "spine_rest", "spine_eat",
                               "spine_control", "spine_equip", "spine_equip1", "spine_inv", "spine_minimap"})
        wanted.push_back({holder, Is::Object});
    for (const char* gain : {"small_exp", "normal_exp", "big_exp"}) {
        wanted.push_back({gain, Is::Object});
        wanted.push_back({"exp", Is::Text, gain});
    }
    for (const char* button : {"inventory", "characters"}) wanted.push_back({"first_time", Is::Text, button});

    StringTable* table = StringTable::Instance();
    const auto rowOf = [&](engLayoutObject* object) {
        auto* text = dynamic_cast<engLayoutText*>(object);
        return text ? Narrow(table->GetText(text->GetStringId())) : std::string("(not a text)");
    };
    const auto holds = [](const std::string& row, const char* piece) { return row.find(piece) != std::string::npos; };
    for (const char* name : {"ui_game", "ui_game_iphone"}) {
        SCOPED_TRACE(name);
        engLayout layout;
        ASSERT_TRUE(layout.Load(name));
        layout.LoadAll();
        for (const Addressed& a : wanted) {
            SCOPED_TRACE(a.var);
            engLayoutObject* within = a.within ? layout.FindObject(a.within) : &layout;
            ASSERT_NE(within, nullptr);
            engLayoutObject* object = within->FindByVar(a.var);
            ASSERT_NE(object, nullptr);
            switch (a.is) {
                case Is::Object: break;
                case Is::Text: EXPECT_TRUE(holds(rowOf(object), "%1")) << rowOf(object); break;
                case Is::TwoValues:
                    EXPECT_TRUE(holds(rowOf(object), "%1") && holds(rowOf(object), "%2")) << rowOf(object);
                    break;
                case Is::Button: EXPECT_NE(dynamic_cast<engLayoutButton*>(object), nullptr); break;
                case Is::Checkable: {
                    auto* button = dynamic_cast<engLayoutButton*>(object);
                    ASSERT_NE(button, nullptr);
                    EXPECT_TRUE(button->IsCheckable());
                    break;
                }
                case Is::Bar: EXPECT_NE(dynamic_cast<engLayoutBar*>(object), nullptr); break;
                case Is::Effect: EXPECT_NE(dynamic_cast<engLayoutEffect*>(object), nullptr); break;
            }
        }
        // Hearts and food, one to three.
        for (const char* kind : {"char_h", "char_f"})
            for (int i = 1; i <= 3; ++i)
                EXPECT_NE(layout.FindObject("char_info")->FindByVar((kind + std::to_string(i)).c_str()), nullptr)
                    << kind << i;
        // Nine slot buttons that switch on and off, each with its marks.
        engLayoutObject* slots = layout.FindObject("buttons");
        ASSERT_EQ(slots->GetChildCount(), 9);
        for (int i = 0; i < 9; ++i) {
            SCOPED_TRACE(i);
            auto* button = dynamic_cast<engLayoutButton*>(slots->GetChild(i));
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->IsCheckable());
            for (const char* child : {"ico1", "tex1", "build", "infinity", "m"})
                EXPECT_NE(button->FindByVar(child), nullptr) << child;
            EXPECT_TRUE(holds(rowOf(button->FindByVar("tex1")), "%1"));
            ASSERT_NE(button->FindByVar("build"), nullptr);
            EXPECT_TRUE(holds(rowOf(button->FindByVar("build")->FindByVar("num")), "%1"));
            ASSERT_NE(button->FindByVar("m"), nullptr);
            EXPECT_TRUE(holds(rowOf(button->FindByVar("m")->FindByVar("c")), "%1"));
        }
        // Six mark rows "1" to "6" react to clicks through their parent.
        engLayoutObject* rows = layout.FindObject("mark_buttons");
        for (int row = 1; row <= 6; ++row) {
            engLayoutObject* object = rows->FindByVar(std::to_string(row).c_str());
            ASSERT_NE(dynamic_cast<engLayoutButton*>(object), nullptr) << row;
            EXPECT_EQ(object->GetParent(), rows) << row;
            EXPECT_TRUE(holds(rowOf(object->FindByVar("t")), "%1")) << row;
        }
        // The badge is the parent of the count; the cancel button's
        // grandparent is the crafting icon.
        for (const char* button : {"inventory", "characters"}) {
            engLayoutObject* count = layout.FindObject(button)->FindByVar("first_time");
            EXPECT_NE(count->GetParent(), layout.FindObject(button)) << button;
            EXPECT_FALSE(count->GetParent()->GetFlag(engLayoutObject::FLAG_VISIBLE)) << "shown only with a count";
        }
        engLayoutObject* cancel = layout.FindObject("build_group")->FindByVar("build_cancel");
        EXPECT_EQ(cancel->GetParent()->GetParent(), layout.FindObject("build_group"));
        // The panel's tooltip: no prefix, its three objects, and the hinted
        // siege button whose text is filled in by the game.
        engLayoutHint hint(&layout, "", 0.3f, engLayoutHint::TRIGGER_REST);
        hint.RegisterHints();
        ASSERT_NE(hint.GetHintObject(), nullptr);
        EXPECT_NE(hint.GetTextObject(), nullptr);
        EXPECT_NE(hint.GetTargetObject(), nullptr);
        EXPECT_GE(hint.GetEntries().size(), 20u);
        EXPECT_EQ(Narrow(layout.FindObject("siege_mode")->GetHintText()), "%1");
        for (const char* hinted : {"PopHint", "PopHint_biome", "manaHint", "exp_bar"})
            EXPECT_TRUE(holds(Narrow(layout.FindObject(hinted)->GetHintText()), "%1")) << hinted;

        std::vector<std::string> names;
        layout.CollectResources(names);
        std::vector<Named> named;
        for (const std::string& resource : names) {
            if (resource.rfind("gfx/particles/", 0) == 0)
                named.push_back({EntryKind::File, resource + ".xml"});
            else if (!resource.empty())
                named.push_back({resource.rfind("sounds/", 0) == 0 ? EntryKind::Sound : EntryKind::Image, resource});
        }
        EXPECT_GT(named.size(), 20u);
        EXPECT_TRUE(AllResolve(*engine, named));
        layout.Release();
        // Kept in the writer's form: loading and saving changes nothing.
        engLayout fresh;
        ASSERT_TRUE(fresh.Load(name));
        const std::string copy = Narrow(engine->GetString(IEngine::STRING_USER_FOLDER)) + name + ".xml";
        ASSERT_TRUE(fresh.SaveToFile(copy));
        std::string shipped, saved;
        ASSERT_TRUE(ReadThroughEngine(*engine, std::string("layouts/") + name + ".xml", &shipped));
        ASSERT_TRUE(ReadThroughEngine(*engine, copy, &saved));
        EXPECT_EQ(saved, shipped);
    }
    LayoutFactoryRegistry::ClearInstance();
    FontRegistry::ClearInstance();
    SoundManager::ClearInstance();
    engParticleManager::ClearInstance();
    EXPECT_EQ(errors->Problems(), std::vector<std::string>());
}

// The panel's skeleton buttons, its fireflies, its sounds and the names of
// the selected dwarf's work are shipped.
TEST_F(ShippedContent, ThePanelsButtonsEffectSoundsAndWorkNamesAreShipped) {
    Start();
    SpineAnimator* animator = SpineAnimator::Instance();
    for (const char* name : {"siege_mode_button", "map_button", "ctree_button", "marks_button", "diary_button",
                             "rest_button", "eat_button", "equip_button", "control_button", "equip1_button",
                             "inv_button"})
        contenttest::ExpectSkeletonWhole(*animator, name,
                                         {"idle", "push", "on", "off", "1", "2", "1_idle", "2_idle"});
    SpineAnimator::ClearInstance();

    std::unique_ptr<engParticleEmitterRef> fireflies(engParticleManager::Instance()->CreateEmitter("ui_firefly"));
    ASSERT_NE(fireflies, nullptr);
    ASSERT_TRUE(fireflies->Load());
    for (const auto& state : fireflies->GetStates()) {
        ASSERT_NE(state.picture, nullptr);
        EXPECT_TRUE(state.picture->IsLoaded()) << state.emitter->Texture;
    }
    fireflies->Start(vec2<float>(450, 315));
    for (int i = 0; i < 60; ++i) fireflies->Step();
    EXPECT_GT(fireflies->GetLiveCount(), 0);
    fireflies.reset();
    engParticleManager::ClearInstance();

    std::vector<Named> files;
    for (const char* name : {"item_move", "release", "take_control"}) {
        const Sound* sound = Sounds::Instance()->GetSound(name);
        ASSERT_NE(sound, nullptr) << name;
        ASSERT_FALSE(sound->files.empty()) << name;
        for (const std::string& file : sound->files)
            files.push_back({EntryKind::Sound, file.substr(0, file.rfind('.'))});
    }
    EXPECT_TRUE(AllResolve(*engine, files));
    Sounds::ClearInstance();

    std::set<std::string> texts;
    for (const char* key : {"Digs", "DoBuild", "GoHome", "GoStore", "GoSleep", "GoResources", "DoEscape",
                            "CollectResources", "AttackEnemy", "CalculatePath", "Fishing", "DoWorking", "Sleep",
                            "WaitingElevator", "Lifting", "Waiting", "DoNothing"}) {
        const std::string text = LocalizeUtf8(key);
        EXPECT_FALSE(text.empty()) << key;
        EXPECT_NE(text, "NOT_FOUND") << key;
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), 17u) << "every work has its own words";
    EXPECT_EQ(errors->Problems(), std::vector<std::string>());
}

// The dwarf loads as the game loads it: through the registry with one picture
// per part, and as a skeleton resource over its atlas page; every picture is
// there and nothing is logged.
TEST_F(ShippedContent, DwarfSkeletonLoadsThroughTheRegistryAndThroughItsAtlas) {
    Start();
    SpineAnimator* animator = SpineAnimator::Instance();
    SpineAnimation* entry = animator->FindAnimation("dwarf");
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->EnsureLoaded());
    {
        Ref<SpineAnimationEntity> dwarf(animator->CreateEntity(entry));
        // The four the first dwarves played, then one for each of the dwarf's
        // own animation slots.
        const std::vector<std::string> animations = dwarf->GetAnimationNames();
        ASSERT_EQ(animations.size(), 96u);
        EXPECT_EQ(std::vector<std::string>(animations.begin(), animations.begin() + 4),
                  (std::vector<std::string>{"idle", "walk", "dig", "action"}));
        EXPECT_EQ(dwarf->GetSkinNames(), (std::vector<std::string>{"default", "miner", "elder"}));
        const skel::SkeletonData& data = *entry->GetSkeletonData();
        int pictures = 0;
        for (const auto& skin : data.skins) {
            for (size_t slot = 0; slot < data.slots.size(); ++slot) {
                for (const std::string& name : skin->GetAttachmentNames(static_cast<int>(slot))) {
                    SCOPED_TRACE(skin->name + "/" + name);
                    auto* image =
                        static_cast<engImage*>(skin->GetAttachment(static_cast<int>(slot), name)->rendererObject);
                    ASSERT_NE(image, nullptr);
                    EXPECT_TRUE(image->Load());
                    ++pictures;
                }
            }
        }
        EXPECT_EQ(pictures, 20);
        // The skeleton viewer dresses the dwarf: faces to pick from, and
        // crown and side hair that match one for one, none worn at first.
        EXPECT_EQ(dwarf->GetAttachmentNames("head").size(), 3u);
        EXPECT_EQ(dwarf->GetAttachmentNames("hair_c"),
                  (std::vector<std::string>{"hair_c_short", "hair_c_long", "hair_c_braid"}));
        EXPECT_EQ(dwarf->GetAttachmentNames("hair_s"),
                  (std::vector<std::string>{"hair_s_short", "hair_s_long", "hair_s_braid"}));
        for (const char* hair : {"hair_c", "hair_s"})
            EXPECT_EQ(dwarf->GetSkeleton()->FindSlot(hair)->attachment, nullptr) << hair;
        EXPECT_TRUE(dwarf->SetSkin("miner"));
        EXPECT_TRUE(dwarf->SetAnimationByName("dig", true));
    }
    SpineAnimator::ClearInstance();

    engSpineSkeletonData resource;
    resource.SetFileName(std::string("anim/dwarf/dwarf.json"));
    ASSERT_TRUE(resource.Load());
    EXPECT_TRUE(resource.UsesAtlas());
    std::unique_ptr<SpineStateWrapper> instance(resource.CreateInstance());
    ASSERT_NE(instance, nullptr);
    instance->SetSkin("elder");
    instance->Update(0.0f);
    ASSERT_FALSE(instance->GetTriangles().empty());
    for (const ColoredTriangle& triangle : instance->GetTriangles()) EXPECT_GE(triangle.texture, 0);
    instance.reset();
    resource.Unload();
    EXPECT_EQ(errors->Problems(), std::vector<std::string>());
}

// ---- Generated fonts ------------------------------------------------------------

// Reads a ".fnt" description back and lists every way it breaks the font
// format: missing attributes, values beyond their field widths, glyph
// rectangles outside the glyph image, kerning out of (c1, c2) order.
std::vector<std::string> FontProblems(IEngine& engine, int number) {
    std::vector<std::string> problems;
    const std::string path = FontPath(number);
    auto problem = [&](const std::string& what) { problems.push_back(path + ": " + what); };
    engXml xml;
    if (!xml.LoadFile(path) || !xml.root) {
        problem("does not load");
        return problems;
    }
    std::vector<std::string> rootNames = {
        "FontName",       "Description",     "charBorderLeft", "charBorderRight",
        "charBorderUp",   "charBorderDown",  "fontHeight",     "fontWidth",
        "fontWeight",     "charDx",          "lineDy",         "imgWidth",
        "imgHeight",      "spaceWidth"};
    for (int i = 0; i < 16; ++i) rootNames.push_back("CharFlag" + std::to_string(i));
    for (const std::string& name : rootNames) {
        std::string value;
        if (!xml.root.GetAttribute(name.c_str(), value)) problem("no root attribute " + name);
    }
    int spaceWidth = 0, imgWidth = 0, imgHeight = 0;
    xml.root.GetAttributeInt("spaceWidth", spaceWidth);
    xml.root.GetAttributeInt("imgWidth", imgWidth);
    xml.root.GetAttributeInt("imgHeight", imgHeight);
    if (spaceWidth <= 0) problem("space width " + std::to_string(spaceWidth));

    // The glyph image has the same base name; its real size bounds the glyphs.
    const std::string base = path.substr(0, path.size() - 4);
    const int image = engine.LoadImage(Wide(base).c_str());
    int width = 0, height = 0;
    if (image < 0 || !engine.GetImageSize(image, &width, &height)) problem("no glyph image");
    if (image >= 0) engine.DropImage(image);
    if (width != imgWidth || height != imgHeight)
        problem("image is " + std::to_string(width) + "x" + std::to_string(height) +
                ", the description says " + std::to_string(imgWidth) + "x" +
                std::to_string(imgHeight));

    struct Field {
        const char* name;
        int low, high;
    };
    const Field fields[] = {{"code", 0, 65535}, {"x", 0, 65535}, {"y", 0, 65535},
                            {"w", 0, 255},      {"h", 1, 255},   {"advx", 0, 255},
                            {"dx", -255, 255},  {"dy", -255, 255}};
    int glyphs = 0;
    for (engXmlNode c = xml.root.FirstChildElement("char"); c; c = c.NextSiblingElement("char")) {
        ++glyphs;
        std::map<std::string, int> v;
        for (const Field& f : fields) {
            int value = 0;
            if (!c.GetAttributeInt(f.name, value)) {
                problem("a char without " + std::string(f.name));
            } else if (value < f.low || value > f.high) {
                problem("char " + std::to_string(v["code"]) + ": " + f.name + " " +
                        std::to_string(value) + " beyond its field");
            }
            v[f.name] = value;
        }
        if (v["x"] + v["w"] > width || v["y"] + v["h"] > height)
            problem("char " + std::to_string(v["code"]) + " lies outside the glyph image");
    }
    if (glyphs == 0) problem("no glyphs");

    long previous = -1;
    for (engXmlNode k = xml.root.FirstChildElement("kerning"); k;
         k = k.NextSiblingElement("kerning")) {
        int c1 = -1, c2 = -1, offset = 0;
        if (!k.GetAttributeInt("c1", c1) || !k.GetAttributeInt("c2", c2) ||
            !k.GetAttributeInt("offset", offset)) {
            problem("a kerning pair without c1, c2 or offset");
            continue;
        }
        const long key = static_cast<long>(c1) * 65536 + c2;
        if (c1 < 0 || c1 > 65535 || c2 < 0 || c2 > 65535 || key <= previous)
            problem("kerning " + std::to_string(c1) + "," + std::to_string(c2) +
                    " out of ascending (c1, c2) order");
        previous = key;
    }
    return problems;
}

TEST_F(ShippedContent, GeneratedFontsStayWithinTheFontFormat) {
    Start();
    const FontList list = ReadFontList(*engine);
    // The registry stops at the first empty line: none may come before the end.
    size_t filled = 0;
    for (const std::string& line : list.lines) {
        if (line.empty()) continue;
        ++filled;
        EXPECT_EQ(line.find_first_not_of("0123456789"), std::string::npos) << "'" << line << "'";
    }
    EXPECT_EQ(list.numbers.size(), filled) << "an empty line hides fonts from the registry";
    // Callers take the first font, or the fifth when there are five.
    ASSERT_GE(list.numbers.size(), 5u);

    int systemFonts = 0;
    std::vector<std::string> problems;
    for (int number : list.numbers) {
        if (SameIgnoringCase(FontDescription(number), "system")) ++systemFonts;
        for (const std::string& p : FontProblems(*engine, number)) problems.push_back(p);
    }
    EXPECT_EQ(systemFonts, 1);
    EXPECT_EQ(problems, std::vector<std::string>());
}

// Code points of UTF-8 text; the engine's wide text is UTF-32 here.
std::set<uint32_t> CharactersOf(const std::string& utf8) {
    std::set<uint32_t> codes;
    for (wchar_t c : Wide(utf8)) codes.insert(static_cast<uint32_t>(c));
    return codes;
}

TEST_F(ShippedContent, EveryCharacterOfTheShippedTextsHasAGlyphInEveryFont) {
    Start();
    std::set<uint32_t> wanted;
    for (const char* pak : {TOLVANE_MAIN_PAK, TOLVANE_LANG_PAK})
        for (const std::string& name : EntryNames(pak))
            if (EndsWith(name, ".xml") || EndsWith(name, ".csv") || EndsWith(name, ".txt")) {
                std::string text;
                ASSERT_TRUE(ReadThroughEngine(*engine, name, &text)) << name;
                for (uint32_t c : CharactersOf(text)) wanted.insert(c);
            }
    // Characters the font moves the pen for or skips without a glyph.
    for (uint32_t c : {0x0Au, 0x0Du, 0x13u, 0x20u, 0xFEFFu, 0x3000u, 0x09u}) wanted.erase(c);
    ASSERT_TRUE(wanted.count('P'));

    for (int number : ReadFontList(*engine).numbers) {
        engXml xml;
        ASSERT_TRUE(xml.LoadFile(FontPath(number)));
        std::set<uint32_t> glyphs;
        for (engXmlNode c = xml.root.FirstChildElement("char"); c; c = c.NextSiblingElement("char")) {
            int code = 0;
            if (c.GetAttributeInt("code", code)) glyphs.insert(static_cast<uint32_t>(code));
        }
        std::string missing;
        for (uint32_t c : wanted) {
            char code[16];
            std::snprintf(code, sizeof code, " U+%04X", c);
            if (!glyphs.count(c)) missing += code;
        }
        EXPECT_EQ(missing, "") << FontPath(number);
    }
}

// ---- Sounds -----------------------------------------------------------------------

TEST_F(ShippedContent, EverySoundAndMusicFileDecodesThroughTheEngine) {
    Start();
    ASSERT_EQ(engine->GetOption(IEngine::OPTION_NO_SOUND), 0) << "no sound device to decode with";
    std::vector<Named> sounds;
    for (const std::string& name : EntryNames(TOLVANE_MAIN_PAK)) {
        const size_t dot = name.rfind('.');
        if (!EndsWith(name, ".ogg") && !EndsWith(name, ".wav")) continue;
        // Music is streamed, effects are loaded whole.
        sounds.push_back({name.rfind("music/", 0) == 0 ? EntryKind::Music : EntryKind::Sound, name.substr(0, dot)});
    }
    ASSERT_GE(sounds.size(), 5u);
    EXPECT_TRUE(AllResolve(*engine, sounds));
}

// The gameplay music, found through the sound bank and decoded as the engine
// streams it, plays a minute or more, and its last frame runs into its first
// without a jump a listener would hear as a click at every loop.
TEST_F(ShippedContent, TheGameplayMusicPlaysAMinuteOrMoreAndLoopsWithoutAJump) {
    Start();
    ASSERT_EQ(engine->GetOption(IEngine::OPTION_NO_SOUND), 0) << "no sound device to decode with";
    // The ends meet within about 0.06 of full scale (the encoder's noise
    // around the first notes); the day's loop cut off while its notes still
    // ring, its tail not folded onto its start, jumps by 0.2.
    constexpr int kLargestJoin = 32768 / 10;
    for (const char* name : {"day_gameplay", "night_gameplay"}) {
        SCOPED_TRACE(name);
        const Sound* sound = Sounds::Instance()->GetSound(name);
        ASSERT_NE(sound, nullptr);
        ASSERT_EQ(sound->files.size(), 1u);
        const std::string& file = sound->files.front();
        ASSERT_TRUE(EndsWith(file, ".ogg")) << file;

        const int music = engine->LoadMusic(Wide(file).c_str());
        ASSERT_GE(music, 0) << file;
        const double seconds = engine->GetMusicLength(music);
        engine->ReleaseMusic(music);
        EXPECT_GE(seconds, 60.0) << file;

        std::string bytes;
        ASSERT_TRUE(ReadThroughEngine(*engine, file, &bytes)) << file;
        sound::PcmFormat format;
        std::vector<int16_t> pcm;
        ASSERT_TRUE(sound::Decoder::DecodeMemory(bytes.data(), bytes.size(), 600 * 48000, &format, &pcm)) << file;
        ASSERT_GT(format.rate, 0);
        const double decoded = static_cast<double>(format.frames) / format.rate;
        EXPECT_GE(decoded, 60.0) << file;
        EXPECT_NEAR(decoded, seconds, 0.01) << file;
        const size_t channels = static_cast<size_t>(format.channels);
        const size_t last = (static_cast<size_t>(format.frames) - 1) * channels;
        for (size_t c = 0; c < channels; ++c)
            EXPECT_LE(std::abs(pcm[last + c] - pcm[c]), kLargestJoin) << file << " channel " << c;
    }
    Sounds::ClearInstance();
}

// The weather's sounds are in the bank, each with files that decode.
TEST_F(ShippedContent, TheWeatherSoundsAreInTheBankWithTheirFiles) {
    Start();
    std::vector<Named> files;
    for (const char* name : {"rain", "medium_rain", "strong_rain", "cave_water", "spell_thunder", "amb_cave",
                             "amb_nature", "amb_night", "amb_desert", "amb_winter", "dungeons_ambient"}) {
        const Sound* sound = Sounds::Instance()->GetSound(name);
        ASSERT_NE(sound, nullptr) << name;
        ASSERT_FALSE(sound->files.empty()) << name;
        for (const std::string& file : sound->files)
            files.push_back({EntryKind::Sound, file.substr(0, file.rfind('.'))});
    }
    EXPECT_TRUE(AllResolve(*engine, files));
    Sounds::ClearInstance();
}

// Every shipped level has weather: a pause between weathers and some chance
// of rain, so that a level rains.
TEST_F(ShippedContent, EveryShippedLevelRains) {
    Start();
    XmlLoader::Instance()->LoadTemplates();
    for (const char* level : {"levels/default.xml", "levels/1.xml", "levels/2.xml", "levels/3.xml", "levels/4.xml"}) {
        SCOPED_TRACE(level);
        LevelConfig* config = new LevelConfig(level);
        EXPECT_GT(config->lightRainPercent + config->rainPercent + config->stormPercent, 0);
        EXPECT_GT(config->rainInterval.low, 0);
        EXPECT_GE(config->rainDuration.low, 1);
        LevelConfig::ClearInstance();
    }
    XmlLoader::ClearInstance();
    Config::ClearInstance();
}

// ---- Pictures in the three scale modes ---------------------------------------------

// What one scale mode shows of a picture: its logical size and its mean
// premultiplied colour.
struct Look {
    int width = 0, height = 0;
    double red = 0, green = 0, blue = 0, alpha = 0;
};

// Each picture is drawn once and its files are made from that one drawing:
// in every scale mode the game gets the same logical size and, up to
// rounding, the same colours; atlas pictures the same region size.
TEST(ShippedPictures, EveryPictureLooksTheSameInEveryScaleMode) {
    testsupport::TempDir dir;
    namespace fs = std::filesystem;
    fs::copy_file(TOLVANE_MAIN_PAK, fs::path(dir.path()) / "main.pak");
    fs::copy_file(TOLVANE_LANG_PAK, fs::path(dir.path()) / "lang.pak");
    setenv("XDG_DATA_HOME", (dir.path() + "/xdg").c_str(), 1);

    const std::vector<std::string> entries = EntryNames(TOLVANE_MAIN_PAK);
    std::set<std::string> pictures;  // game names: no extension, no variant tag
    std::vector<std::string> indexes;
    for (const std::string& name : entries) {
        if (name.rfind("gfx_atlas/", 0) == 0) {
            if (EndsWith(name, ".xml") && name.find("@sd") == std::string::npos)
                indexes.push_back(name);
        } else if (EndsWith(name, ".png") && name.rfind("fonts/", 0) != 0) {
            std::string base = name.substr(0, name.size() - 4);
            if (EndsWith(base, "@hd") || EndsWith(base, "@sd")) base.resize(base.size() - 3);
            pictures.insert(base);
        }
    }
    ASSERT_FALSE(pictures.empty());
    ASSERT_FALSE(indexes.empty());

    const int modes[] = {IEngine::SCALE_NORMAL, IEngine::SCALE_HD, IEngine::SCALE_SD};
    std::map<int, std::map<std::string, Look>> looks;
    std::map<int, std::map<std::string, std::pair<int, int>>> regions;
    for (int mode : modes) {
        auto engine = testsupport::MakeTestEngine(dir.path());
        coretest::BoundEngine bound(engine.get());
        engine->SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
        engine->SetOption(IEngine::OPTION_NO_SOUND, 1);
        engine->SetScaleMode(mode);
        engine->Init();
        ASSERT_EQ(engine->chosenScaleMode(), mode);
        for (const std::string& name : pictures) {
            // The game draws textures, whose size is logical whatever file
            // is behind them; the image holds that file's own pixels.
            Look look;
            const int texture = engine->LoadTexture(Wide(name).c_str(), 0);
            ASSERT_GE(texture, 0) << name << " in mode " << mode;
            engine->GetTextureSize(texture, &look.width, &look.height);
            engine->DropTexture(texture);
            const int image = engine->LoadImage(Wide(name).c_str());
            ASSERT_GE(image, 0) << name << " in mode " << mode;
            int w = 0, h = 0;
            ASSERT_TRUE(engine->GetImageSize(image, &w, &h));
            const auto* pixels = static_cast<const uint32_t*>(engine->LockImage(image));
            ASSERT_NE(pixels, nullptr) << name;
            for (int i = 0; i < w * h; ++i) {
                const double a = (pixels[i] >> 24) / 255.0;
                look.alpha += a;
                look.red += a * ((pixels[i] >> 16) & 0xFF) / 255.0;
                look.green += a * ((pixels[i] >> 8) & 0xFF) / 255.0;
                look.blue += a * (pixels[i] & 0xFF) / 255.0;
            }
            for (double* part : {&look.alpha, &look.red, &look.green, &look.blue}) *part /= w * h;
            engine->UnlockImage(image);
            engine->DropImage(image);
            looks[mode][name] = look;
        }
        for (const std::string& index : indexes) {
            engXml xml;
            ASSERT_TRUE(xml.LoadFile(index)) << index;
            for (engXmlNode list = xml.root.FirstChildElement("list"); list;
                 list = list.NextSiblingElement("list"))
                for (engXmlNode image = list.FirstChildElement("image"); image;
                     image = image.NextSiblingElement("image")) {
                    std::string path;
                    int w = 0, h = 0;
                    image.GetAttribute("path", path);
                    image.GetAttributeInt("w", w);
                    image.GetAttributeInt("h", h);
                    const int texture = engine->LoadTexture(Wide(path).c_str(), 0);
                    ASSERT_GE(texture, 0) << path << " in mode " << mode;
                    std::pair<int, int> size;
                    engine->GetTextureSize(texture, &size.first, &size.second);
                    EXPECT_EQ(size, std::make_pair(w, h)) << path << " in mode " << mode;
                    regions[mode][path] = size;
                    engine->DropTexture(texture);
                }
        }
    }
    for (const std::string& name : pictures) {
        const Look& normal = looks[IEngine::SCALE_NORMAL][name];
        for (int mode : {IEngine::SCALE_HD, IEngine::SCALE_SD}) {
            SCOPED_TRACE(name + " in mode " + std::to_string(mode));
            const Look& other = looks[mode][name];
            EXPECT_EQ(other.width, normal.width);
            EXPECT_EQ(other.height, normal.height);
            constexpr double kRounding = 3.0 / 255.0;
            EXPECT_NEAR(other.alpha, normal.alpha, kRounding);
            EXPECT_NEAR(other.red, normal.red, kRounding);
            EXPECT_NEAR(other.green, normal.green, kRounding);
            EXPECT_NEAR(other.blue, normal.blue, kRounding);
        }
    }
    EXPECT_EQ(regions[IEngine::SCALE_HD], regions[IEngine::SCALE_NORMAL]);
    EXPECT_EQ(regions[IEngine::SCALE_SD], regions[IEngine::SCALE_NORMAL]);
}

// The skeleton creature as its description makes it: every animation it
// names plays from its skeleton (its own walks and shield included), its
// sounds are in the bank, its map icon loads and its slot decorations are
// chosen.
TEST_F(ShippedContent, TheSkeletonCreatureComesWithEverythingItsDescriptionNames) {
    Start();
    Ref<World> level(new World());
    level->blockSize = 40;
    World* const before = CurrentWorld;
    CurrentWorld = level.Get();
    Ref<AI> skeleton(new SkeletonCreature(HashStringBase<32>("skeleton"), vec2<int>(2, 2)));
    CurrentWorld = before;
    engXmlNode element;
    skeleton->LoadParams(element);
    ASSERT_TRUE(element.IsValid());
    EXPECT_EQ(skeleton->walkSpeed, 50);
    EXPECT_FLOAT_EQ(skeleton->maxHealth, 45.0f);
    EXPECT_TRUE(skeleton->useJumpBegin);
    EXPECT_NE(skeleton->Marker(), nullptr);
    for (int i = 0; i < AI::SOUND_COUNT; ++i) EXPECT_TRUE(skeleton->sounds[i].IsValid()) << "sound " << i;
    ASSERT_EQ(skeleton->keyedAnimations.size(), 1u);
    SpineAnimationEntity* entity = skeleton->keyedAnimations[0].second.Get();
    ASSERT_TRUE(entity->EnsureCreated());
    const std::vector<std::string> names = entity->GetAnimationNames();
    int named = 0;
    for (engXmlNode ani = element.FindElement("animations").FirstChildElement("ani"); ani;
         ani = ani.NextSiblingElement("ani")) {
        std::string slot, source;
        ani.GetAttribute("name", slot);
        ani.GetAttribute("ani", source);
        SCOPED_TRACE(slot);
        EXPECT_NE(skeleton->AnimationAt(AI::AnimationIndexOf(HashStringBase<32>(slot.c_str()))), nullptr);
        std::vector<std::string> wanted;
        SplitString(source.substr(source.find('\\') + 1), '|', wanted, 2, false);
        for (const std::string& name : wanted)
            EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
        ++named;
    }
    EXPECT_GE(named, 15);
    for (const char* event : {"jump_begin", "jump", "step", "attack", "breath"}) {
        const std::vector<std::string> events = entity->GetEventNames();
        EXPECT_NE(std::find(events.begin(), events.end(), event), events.end()) << event;
    }
    const std::vector<std::string> skins = entity->GetSkinNames();
    for (const char* skin : {"bone", "moss"}) EXPECT_NE(std::find(skins.begin(), skins.end(), skin), skins.end());
    EXPECT_EQ(skeleton->animationSlots[0].size(), 2u);
    EXPECT_EQ(skeleton->animationSlots[1].size(), 1u);
    EXPECT_EQ(skeleton->animationSlots[2].size(), 1u);
    EXPECT_EQ(errors->Problems(), std::vector<std::string>());
    skeleton.Reset();
    XmlLoader::ClearInstance();
    Sounds::ClearInstance();
    Animator::ClearInstance();
    SpineAnimator::ClearInstance();
}

// The dwarf as its description makes it: every animation slot but the two
// the core's names keep, its looks, the tables that dress it, the bag and
// the glow slots only the other player's dwarves show.
TEST_F(ShippedContent, TheDwarfComesWithEverythingItsDescriptionNames) {
    Start();
    Ref<World> level(new World());
    level->blockSize = 40;
    SharedWorkerLooks() = WorkerLooks();
    Ref<Lobby> lobby = new Lobby();
    LobbyInstance::Instance()->SetLobby(lobby.Get());
    auto make = [&](bool remote) {
        Ref<Worker> dwarf(new Worker(level.Get(), true, "worker"));
        dwarf->remote = remote ? 1 : 0;
        engXmlNode element;
        dwarf->LoadParams(element);
        EXPECT_TRUE(element.IsValid());
        return dwarf;
    };
    Ref<Worker> dwarf = make(false);
    ASSERT_GE(dwarf->animationTable.size(), 102u);
    for (int slot = 1; slot <= 101; ++slot) {
        if (slot == 79 || slot == 80) {
            EXPECT_EQ(dwarf->AnimationAt(slot), nullptr) << slot;
            continue;
        }
        EXPECT_NE(dwarf->AnimationAt(slot), nullptr) << slot;
    }
    EXPECT_FLOAT_EQ(dwarf->restHealth, 60.0f);
    EXPECT_EQ(dwarf->glowSlots, std::vector<std::string>{"glow"});
    EXPECT_NE(dwarf->animalBags[0].Get(), nullptr);
    EXPECT_NE(dwarf->animalBags[1].Get(), nullptr);
    const WorkerLooks& looks = SharedWorkerLooks();
    EXPECT_EQ(looks.skinColors.size(), 4u);
    EXPECT_EQ(looks.hairColors.size(), 4u);
    for (int table = 0; table < LOOK_TABLE_COUNT; ++table) EXPECT_FALSE(looks.tableSlots[table].empty()) << table;
    EXPECT_EQ(looks.bootsHiddenSlots, std::vector<std::string>{"leg_back"});

    // The glow slot of the skeleton: hidden on an own dwarf, in the enemy's
    // or the friend's colour on the other player's.
    auto shown = [](Worker& w) {
        for (const SpineSlotSettings& slot : w.keyedAnimations[0].second->slotSettings)
            if (slot.name == HashStringBase<32>("glow"))
                return std::string(slot.visible ? "shown " : "hidden ") + std::to_string(slot.tint.r) + "," +
                       std::to_string(slot.tint.g) + "," + std::to_string(slot.tint.b);
        return std::string("none");
    };
    EXPECT_EQ(shown(*dwarf), "hidden 255,255,255");
    Ref<Worker> enemy = make(true);
    EXPECT_EQ(shown(*enemy), "shown 230,40,30");
    lobby->gameModeChoice = LOBBY_CHOICE_COOP;
    Ref<Worker> ally = make(true);
    EXPECT_EQ(shown(*ally), "shown 40,220,60");
    EXPECT_EQ(errors->Problems(), std::vector<std::string>());
    dwarf.Reset();
    enemy.Reset();
    ally.Reset();
    LobbyInstance::ClearInstance();
    SharedWorkerLooks() = WorkerLooks();
    XmlLoader::ClearInstance();
    Sounds::ClearInstance();
    Animator::ClearInstance();
    SpineAnimator::ClearInstance();
}

TEST_F(ShippedContent, TheRoomMapsReadWithTheirLevelParameters) {
    Start();
    Ref<World> level(new World());
    CurrentWorld = level.Get();
    level->LoadItems("data/items.xml");
    level->LoadBlocks("data/blocks.xml");
    std::vector<std::wstring> names;
    FileSystemHelper::Instance()->ListFilesWide(names, L"levels/*.map");
    ASSERT_GE(names.size(), 3u);
    int required = 0;
    std::set<int> optionalPlanets;
    for (const std::wstring& name : names) {
        SCOPED_TRACE(Narrow(name));
        Ref<World> room(new World());
        ASSERT_TRUE(room->LoadMapFilePreview(L"levels/" + name));
        const TaggedValueMap& params = room->levelProperties;
        EXPECT_TRUE(params.Get(HashStringBase<32>("ready")).GetBool());
        EXPECT_EQ(params.Get(HashStringBase<32>("height_range")).kind, EntityMessage::KIND_POINT);
        const bool isRequired = params.Get(HashStringBase<32>("required")).GetBool();
        required += isRequired ? 1 : 0;
        for (int planet = 0; planet < 8; ++planet)
            if (!isRequired && params.Get(HashStringBase<32>(("planet_" + std::to_string(planet)).c_str())).GetBool())
                optionalPlanets.insert(planet);
        ASSERT_TRUE(room->LoadMapFile(level.Get(), L"levels/" + name));
        EXPECT_GT(room->GetUsedAreaMax().x, room->GetUsedAreaMin().x);
    }
    EXPECT_GE(required, 1);
    EXPECT_GE(optionalPlanets.size(), 2u);
    EXPECT_EQ(errors->Problems(), std::vector<std::string>());
    CurrentWorld = nullptr;
}

// The shipped traps: the spike trap and the cage are made as the trap
// objects by the world's factory, with the animation names their states ask
// for, which their skeletons hold.
TEST_F(ShippedContent, TheShippedTrapsAreMadeAsTrapObjectsWithTheirAnimations) {
    Start();
    Ref<World> level(new World());
    CurrentWorld = level.Get();
    level->InitGrid(8, 8);
    level->LoadItems("data/items.xml");
    Item* spikes = level->FindItem(HashStringBase<32>("spike_trap"));
    Item* cage = level->FindItem(HashStringBase<32>("cage_trap"));
    ASSERT_NE(spikes, nullptr);
    ASSERT_NE(cage, nullptr);
    EXPECT_NE(dynamic_cast<TrapEntity*>(level->CreateEntity(spikes, vec2<int>(2, 6))), nullptr);
    EXPECT_NE(dynamic_cast<AnimalTrapEntity*>(level->CreateEntity(cage, vec2<int>(4, 6))), nullptr);
    EXPECT_FALSE(spikes->FindValue(PROPERTY_CREATURE).creatureKinds.empty());
    EXPECT_LT(spikes->GetFloat(PROPERTY_HEALT, 0.0f, 0.0f), 0.0f);
    EXPECT_GE(spikes->GetFloat(PROPERTY_COUNT, 0.0f, 0.0f), 1.0f);
    EXPECT_FALSE(spikes->FindValue(PROPERTY_SOUND_ACTION).value.ToString().empty());
    EXPECT_EQ(spikes->params.Get(HashStringBase<32>("attack")), "attack");
    EXPECT_EQ(spikes->spineAni, "idle");
    for (const char* state : {"open", "closing", "closed", "opening"})
        EXPECT_EQ(cage->params.Get(HashStringBase<32>(state)), state);
    // The rail's trolley, which the dwarves ride.
    Item* trolley = level->FindItem(HashStringBase<32>("trolley"));
    ASSERT_NE(trolley, nullptr);
    EXPECT_NE(dynamic_cast<TrolleyEntity*>(level->CreateEntity(trolley, vec2<int>(6, 6))), nullptr);
    level->objects.clear();
    CurrentWorld = nullptr;
    EXPECT_EQ(errors->Problems(), std::vector<std::string>());
}

// The shipped wishes: each with a name, finite times, a limit it can reach
// or none, and an icon that loads.
TEST_F(ShippedContent, EveryShippedWishLoadsWithItsIcon) {
    Start();
    Ref<AIManager> board(new AIManager());
    board->LoadWishes("data/wishes.xml");
    EXPECT_GE(board->wishes.size(), 3u);
    for (const Ref<Wish>& wish : board->wishes) {
        SCOPED_TRACE(wish->name);
        EXPECT_FALSE(wish->name.empty());
        EXPECT_GE(wish->showCounts, 0);
        EXPECT_GT(wish->show.low, 0.0f);
        ASSERT_NE(wish->icon->GetImage(), nullptr);
        EXPECT_TRUE(wish->icon->IsLoaded());
        EXPECT_GE(wish->icon->GetImageHandle(), 0);
    }
    board.Reset();
    AIManager::ClearInstance();
    EXPECT_EQ(errors->Problems(), std::vector<std::string>());
}

// Both zombies as their descriptions make them: every animation they name
// plays from the zombie's skeleton (its own walks, kick, flight and landing
// at its own slots), their sounds are in the bank, they come down by
// parachute, whose skeleton floats, lands and has the point they hang from,
// and the fire they burn with is there.
TEST_F(ShippedContent, TheZombiesComeWithEverythingTheirDescriptionsName) {
    Start();
    Ref<World> level(new World());
    level->blockSize = 40;
    SpineAnimator* animator = SpineAnimator::Instance();
    contenttest::ExpectSkeletonWhole(*animator, "parashute", {"main", "landing"});
    for (const char* type : {"zombie", "zombie_boss"}) {
        SCOPED_TRACE(type);
        World* const before = CurrentWorld;
        CurrentWorld = level.Get();
        Ref<Zombie> zombie(new Zombie(HashStringBase<32>(type), vec2<int>(2, 2)));
        CurrentWorld = before;
        engXmlNode element;
        zombie->LoadParams(element);
        ASSERT_TRUE(element.IsValid());
        EXPECT_TRUE(zombie->inUse);
        EXPECT_GT(zombie->healthRegen, 0.0f);
        EXPECT_EQ(zombie->GetKind(), std::string(type) == "zombie" ? 0x8C03 : 0x8C2B);
        for (int i = 0; i < AI::SOUND_COUNT; ++i) EXPECT_TRUE(zombie->sounds[i].IsValid()) << "sound " << i;
        for (int slot : {1, 2, 8, Zombie::SLOT_MOVE1, Zombie::SLOT_MOVE2, Zombie::SLOT_MOVE3, Zombie::SLOT_KICK,
                         Zombie::SLOT_FLY, Zombie::SLOT_LANDING})
            EXPECT_NE(zombie->AnimationAt(slot), nullptr) << slot;
        ASSERT_EQ(zombie->keyedAnimations.size(), 1u);
        SpineAnimationEntity* entity = zombie->keyedAnimations[0].second.Get();
        ASSERT_TRUE(entity->EnsureCreated());
        const std::vector<std::string> names = entity->GetAnimationNames();
        for (engXmlNode ani = element.FindElement("animations").FirstChildElement("ani"); ani;
             ani = ani.NextSiblingElement("ani")) {
            std::string slot, source;
            ani.GetAttribute("name", slot);
            ani.GetAttribute("ani", source);
            std::vector<std::string> wanted;
            SplitString(source.substr(source.find('\\') + 1), '|', wanted, 2, false);
            for (const std::string& name : wanted)
                EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << slot << " " << name;
        }
        // The parachute hangs from the zombie's "end" point.
        vec2<float> hands;
        zombie->GetAnimationPoint(hands, "end", 2);
        EXPECT_NE(hands, vec2<float>());
        Ref<SpineAnimationEntity> chute(animator->CreateEntity(animator->FindAnimation("parashute")));
        ASSERT_NE(chute.Get(), nullptr);
        ASSERT_TRUE(chute->EnsureCreated());
        EXPECT_GE(chute->GetSkeletonData()->FindBoneIndex("end"), 0);
    }
    EXPECT_NE(Sounds::Instance()->GetSound("fire"), nullptr);
    EXPECT_EQ(errors->Problems(), std::vector<std::string>());
    XmlLoader::ClearInstance();
    Sounds::ClearInstance();
    Animator::ClearInstance();
    SpineAnimator::ClearInstance();
}

}  // namespace
