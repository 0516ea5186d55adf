// The shipped content of the save-slot choice and the planet choice: both
// layouts hold every object the dialogs address, with the widget each must
// be, load every picture, font, effect and skeleton they name and are kept in
// the layout writer's form; the picture rules name shipped pictures; the
// padlock has the animations the planet choice plays; the texts the two
// dialogs localise are there.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CoreFixtures.h"
#include "LogLines.h"
#include "TestSupport.h"
#include "framework/app/engGameApp.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/StringTable.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engFile.h"
#include "framework/core/engLocal.h"
#include "framework/core/engXml.h"
#include "framework/media/FontRegistry.h"
#include "framework/media/SoundManager.h"
#include "framework/media/SpineStateWrapper.h"
#include "framework/media/engParticleManager.h"
#include "framework/ui/LayoutAnimationLibrary.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutButton.h"
#include "framework/ui/engLayoutEffect.h"
#include "framework/ui/engLayoutFactory.h"
#include "framework/ui/engLayoutGroup.h"
#include "framework/ui/engLayoutImageHolder.h"
#include "framework/ui/engLayoutImageScroll.h"
#include "framework/ui/engLayoutInput.h"
#include "framework/ui/engLayoutSpine.h"
#include "framework/ui/engLayoutText.h"
#include "session/GameSaves.h"
#include "ui/ChooseLevelDialog.h"

namespace {

using testsupport::Narrow;
using testsupport::Wide;

// The tests run the shipped archives in a headless engine. The constructor builds engine, app and
// log collector and loads the fonts, the tests load layouts and dialogs on top of that, and most
// of them end by asking the collector for problems, so something that merely logs an error fails
// too.
class SlotAndPlanetContent : public ::testing::Test {
protected:
    // The initialiser list follows the member order: the engine needs dir, and bound needs the
    // engine. The old log is cleared before the app is made, and the collector exists before the
    // engine starts and the fonts load, so problems from those steps can be seen as well.
    SlotAndPlanetContent()
        : engine(testsupport::MakeEngineOverArchives(dir, TOLVANE_MAIN_PAK, TOLVANE_LANG_PAK)), bound(engine.get()) {
        engLog::ClearInstance();
        app = std::make_unique<engGameApp>(L"1.2.3");
        errors = std::make_unique<testsupport::LogLines>();
        testsupport::StartHeadless(*engine);
        FontRegistry::Instance()->Load();
    }
    // The shared instances are cleared in the body, while the engine member is still alive, as
    // members are destroyed only after it. The collector goes before the app, and the log is
    // cleared last, so the next test starts with fresh ones.
    ~SlotAndPlanetContent() override {
        LayoutFactoryRegistry::ClearInstance();
        LayoutAnimationLibrary::ClearInstance();
        FontRegistry::ClearInstance();
        SoundManager::ClearInstance();
        engParticleManager::ClearInstance();
        engLocal::ClearInstance();
        StringTable::ClearInstance();
        errors.reset();
        app.reset();
        engLog::ClearInstance();
    }

    // Reads a whole file into out. It returns false when the file does not open, leaving out as it
    // was, or when fewer bytes arrive than the size promised. An empty file counts as read, with
    // an empty string as the result.
    bool Read(const std::string& name, std::string* out) {
        engFile file;
        if (!file.OpenUtf8(name.c_str(), engFile::MODE_MEMORY)) return false;
        out->assign(static_cast<size_t>(file.GetSize()), '\0');
        return out->empty() || file.Read(&(*out)[0], static_cast<unsigned>(out->size())) == out->size();
    }

    // A negative handle means the picture did not load, while 0 is a valid one. The texture is
    // dropped at once, so checking many names does not pile them up.
    bool LoadsAsPicture(const std::string& name) {
        const int texture = engine->LoadTexture(Wide(name).c_str(), 0);
        if (texture >= 0) engine->DropTexture(texture);
        return texture >= 0;
    }

    // Members are destroyed from the bottom up, so bound goes before the engine it points to, and
    // the engine before the folder it was made over. Keep this order.
    testsupport::TempDir dir;
    std::unique_ptr<testsupport::TestEngine> engine;
    coretest::BoundEngine bound;
    std::unique_ptr<engGameApp> app;
    std::unique_ptr<testsupport::LogLines> errors;
};

// What a dialog finds under a var, and what it must be.
struct AddressedChoice {
    const char* var;
    std::function<bool(engLayoutObject*)> is;
    // Used only in the failure message, so it has to be kept in step with the check by hand.
    const char* what;
};

// Builds a check that passes for T and for types derived from it. A null object fails, since a
// dynamic_cast of null gives null.
template <class T>
std::function<bool(engLayoutObject*)> Is() {
    return [](engLayoutObject* object) { return dynamic_cast<T*>(object) != nullptr; };
}

// For objects that need only be present, whatever their type.
const auto kAny = [](engLayoutObject* object) { return object != nullptr; };

// The vars are matched by spelling against the layout, so "compaign" must stay as it is here for
// as long as the layout has it.
const std::vector<AddressedChoice> kSlotChoice = {
    {"slots", Is<engLayoutGroup>(), "group"},
    {"list", kAny, "object"},
    {"mode", kAny, "object"},
    {"del_req", kAny, "object"},
    {"tools", kAny, "object"},
    {"rendel", kAny, "object"},
    {"okcancel", kAny, "object"},
    {"input", Is<engLayoutInput>(), "input"},
    {"play", Is<engLayoutButton>(), "button"},
    {"compaign", Is<engLayoutButton>(), "button"},
    {"custom", Is<engLayoutButton>(), "button"},
    {"close_mode", Is<engLayoutButton>(), "button"},
    {"ren", Is<engLayoutButton>(), "button"},
    {"okay", Is<engLayoutButton>(), "button"},
    {"canc", Is<engLayoutButton>(), "button"},
    {"del", Is<engLayoutButton>(), "button"},
    {"del_yes", Is<engLayoutButton>(), "button"},
    {"del_no", Is<engLayoutButton>(), "button"},
    {"close", Is<engLayoutButton>(), "button"},
    {"shad", kAny, "object"},
};

// Where a type is named, another widget under the same var fails the test even though the lookup
// succeeds.
const std::vector<AddressedChoice> kPlanetChoice = {
    {"sky", kAny, "object"},
    {"stars1", Is<engLayoutImageScroll>(), "scroll"},
    {"stars2", Is<engLayoutImageScroll>(), "scroll"},
    {"stars3", Is<engLayoutImageScroll>(), "scroll"},
    {"planet", Is<engLayoutImage>(), "image"},
    {"padlock_spine", Is<engLayoutSpine>(), "spine"},
    {"eff", Is<engLayoutEffect>(), "effect"},
    {"start_eff", kAny, "object"},
    {"replay", Is<engLayoutButton>(), "button"},
    {"leave", kAny, "object"},
    {"restart", kAny, "object"},
    {"name", Is<engLayoutText>(), "text"},
    {"elapsed", Is<engLayoutText>(), "text"},
    {"prev", Is<engLayoutButton>(), "button"},
    {"next", Is<engLayoutButton>(), "button"},
    {"normal_but_bg", kAny, "object"},
    {"start_group", kAny, "object"},
    {"continue_group", kAny, "object"},
    {"start", Is<engLayoutButton>(), "button"},
    {"continue", Is<engLayoutButton>(), "button"},
    {"start_text", Is<engLayoutText>(), "text"},
    {"size", Is<engLayoutText>(), "text"},
    {"world_type", Is<engLayoutText>(), "text"},
    {"humidity", Is<engLayoutText>(), "text"},
    {"topo", Is<engLayoutText>(), "text"},
    {"fauna", Is<engLayoutText>(), "text"},
    {"diff", Is<engLayoutText>(), "text"},
    {"cancel", Is<engLayoutButton>(), "button"},
    {"center_align", kAny, "object"},
};

TEST_F(SlotAndPlanetContent, BothLayoutsHoldWhatTheDialogsAddressLoadWhatTheyNameAndKeepTheWritersForm) {
    const struct {
        // The name serves twice: for Load as it stands, and as "layouts/" + name + ".xml" when the
        // raw file is read for comparison.
        const char* name;
        const std::vector<AddressedChoice>& objects;
    } cases[] = {{"choose_game", kSlotChoice}, {"choose_level", kPlanetChoice}};
    // Used as a plain prefix: the file names are appended with no separator in between.
    const std::string folder = Narrow(engine->GetString(IEngine::STRING_USER_FOLDER));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // This layout has its own block, so it is gone before the writer check loads fresh
            // ones. It has been updated, and the comparison needs layouts that were only loaded
            // and saved.
            engLayout layout;
            ASSERT_TRUE(layout.Load(c.name));
            layout.LoadAll();
            layout.Update(1.0f / 60.0f);
            for (const AddressedChoice& object : c.objects) {
                engLayoutObject* found = layout.FindObject(object.var);
                EXPECT_TRUE(found && object.is(found)) << object.var << " is no " << object.what;
            }
            std::vector<std::string> names;
            layout.CollectResources(names);
            for (const std::string& name : names) {
                if (name.empty()) continue;
                // rfind with position 0 can match only at the start, so this is a prefix test.
                // Effects are named without their extension, hence the added ".xml", and are
                // checked for existence only.
                if (name.rfind("gfx/particles/", 0) == 0) {
                    EXPECT_TRUE(engine->FileExists(Wide(name + ".xml").c_str())) << name;
                } else if (name.rfind("sounds/", 0) == 0) {
                    const int sample = engine->LoadSound(Wide(name).c_str());
                    EXPECT_GE(sample, 0) << name;
                    if (sample >= 0) engine->ReleaseSound(sample);
                } else if (name.rfind("anim/", 0) != 0) {
                    // What is neither effect, sound nor "anim/" is taken to be a picture. Names
                    // under "anim/" go unchecked here; the padlock's skeleton is tried out in the
                    // next test.
                    EXPECT_TRUE(LoadsAsPicture(name)) << name;
                }
            }
            layout.Release();
        }
        // Loaded and saved by the writer, twice, the file stays as shipped.
        std::string shipped, first, second;
        ASSERT_TRUE(Read(std::string("layouts/") + c.name + ".xml", &shipped));
        // The first pass loads the shipped layout and writes first.xml; the second loads first.xml
        // and writes second.xml.
        for (std::string* out : {&first, &second}) {
            engLayout layout;
            if (out == &first) {
                ASSERT_TRUE(layout.Load(c.name));
            } else {
                engFile file;
                ASSERT_TRUE(file.OpenUtf8((folder + "first.xml").c_str(), engFile::MODE_READ));
                ASSERT_TRUE(layout.LoadFromFile(file));
            }
            const std::string path = folder + (out == &first ? "first.xml" : "second.xml");
            ASSERT_TRUE(layout.SaveToFile(path));
            ASSERT_TRUE(Read(path, out));
        }
        // The two comparisons tell different failures apart. If second differs from first, the
        // writer does not reproduce its own output. If only first differs from shipped, the writer
        // is stable but the shipped file is not in its form, as after an edit by hand that changed
        // the spacing.
        EXPECT_EQ(second, first);
        EXPECT_EQ(first, shipped) << "shipped in the writer's form";
    }
    EXPECT_EQ(errors->Problems(), std::vector<std::string>());
}

// The list: fifteen rows "sc" in a radio group, each with its three texts;
// the planet's padlock plays both its animations.
TEST_F(SlotAndPlanetContent, TheSlotListHasFifteenRowsAndThePadlockItsTwoAnimations) {
    engLayout slots;
    ASSERT_TRUE(slots.Load("choose_game"));
    auto* list = dynamic_cast<engLayoutGroup*>(slots.FindObject("slots"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetRole(), engLayoutGroup::ROLE_RADIO);
    // The count comes from GameSaves, so changing the number of slots there calls for the same
    // number of rows in the layout.
    ASSERT_EQ(list->GetChildCount(), GameSaves::SLOT_COUNT);
    for (int i = 0; i < list->GetChildCount(); ++i) {
        auto* row = dynamic_cast<engLayoutButton*>(list->GetChild(i));
        ASSERT_NE(row, nullptr) << i;
        EXPECT_EQ(row->GetVar(), "sc") << i;
        EXPECT_TRUE(row->IsCheckable()) << i;
        // The search starts at the row, not at the layout: every row uses the same three names,
        // and a search from the top could be satisfied by another row's text.
        for (const char* var : {"empty", "title", "desc"})
            EXPECT_NE(dynamic_cast<engLayoutText*>(row->FindByVar(var)), nullptr) << i << " " << var;
    }
    engLayout planets;
    ASSERT_TRUE(planets.Load("choose_level"));
    // Loading the layout alone is not relied on for the skeleton; LoadAll runs before the instance
    // is asked for.
    planets.LoadAll();
    auto* padlock = dynamic_cast<engLayoutSpine*>(planets.FindObject("padlock_spine"));
    ASSERT_NE(padlock, nullptr);
    ASSERT_NE(padlock->GetInstance(), nullptr) << "the padlock's skeleton did not load";
    // SetAnimation reports whether it could set the animation, so a renamed one fails here by
    // name.
    for (const char* animation : {"main", "unlock"})
        EXPECT_TRUE(padlock->GetInstance()->SetAnimation(animation, false)) << animation;
    EXPECT_EQ(errors->Problems(), std::vector<std::string>());
}

// Every rule names a shipped picture; each campaign planet gets one.
TEST_F(SlotAndPlanetContent, EveryPictureRuleNamesAShippedPictureAndEachPlanetGetsOne) {
    engXml icons;
    ASSERT_TRUE(icons.LoadFile(ChooseLevelDialog::ICONS_FILE));
    int rules = 0;
    // The counter moves along with the node, so it gives the index of the failing rule in the
    // message and the total after the loop.
    for (engXmlNode icon = icons.root.FirstChildElement("ico"); icon; icon = icon.NextSiblingElement(), ++rules)
        EXPECT_TRUE(LoadsAsPicture("gfx\\ui\\choose_level\\" + ReadAttributeString(icon, "file", ""))) << rules;
    // Without this, a file with no "ico" element would pass, as the loop would never run.
    EXPECT_GT(rules, 0);
    ChooseLevelDialog dialog(-1);
    // The picture rules are loaded ahead of the levels; once both calls are done, each level must
    // have its picturePath.
    dialog.LoadPlanetIcons();
    dialog.LoadLevels();
    ASSERT_EQ(dialog.levels.size(), 4u);
    for (const auto& level : dialog.levels) {
        EXPECT_FALSE(level->picturePath.empty()) << level->name;
        EXPECT_TRUE(level->sizeOffered) << level->name;
        // An empty name and one made only of blanks both give npos, so either fails.
        EXPECT_NE(level->name.find_first_not_of(' '), std::string::npos);
    }
    EXPECT_EQ(errors->Problems(), std::vector<std::string>());
}

// Texts of the layouts are rows of the string table: a row that moves (a
// text added or taken out above it) puts another caption on the button.
TEST_F(SlotAndPlanetContent, EveryFixedTextOfBothLayoutsShowsItsOwnCaption) {
    // These are the raw captions, before a dialog fills them in, so the placeholders such as %1
    // are part of the expected text.
    const struct {
        const char* layout;
        const char* var;
        const char* english;
    } cases[] = {
        {"choose_game", "caption", "Saved games"},
        {"choose_game", "empty", "Empty slot"},
        {"choose_game", "title", "%1"},
        {"choose_game", "desc", "%1"},
        {"choose_game", "ren_label", "Rename"},
        {"choose_game", "del_label", "Delete"},
        {"choose_game", "okay_label", "OK"},
        {"choose_game", "canc_label", "Cancel"},
        {"choose_game", "play_label", "Play"},
        {"choose_game", "close_label", "Back"},
        {"choose_game", "mode_caption", "New game"},
        {"choose_game", "compaign_label", "Campaign"},
        {"choose_game", "custom_label", "Custom game"},
        {"choose_game", "close_mode_label", "Back"},
        {"choose_game", "del_question", "Delete this saved game? Its files will be lost."},
        {"choose_game", "del_yes_label", "Yes"},
        {"choose_game", "del_no_label", "No"},
        {"choose_level", "name", "%1. %2"},
        {"choose_level", "elapsed", "Played %1:%2"},
        {"choose_level", "size", "Size: %1"},
        {"choose_level", "world_type", "World: %1"},
        {"choose_level", "humidity", "Humidity: %1"},
        {"choose_level", "topo", "Relief: %1"},
        {"choose_level", "fauna", "Vegetation: %1"},
        {"choose_level", "diff", "Difficulty: %1"},
        {"choose_level", "cancel_label", "Back"},
        {"choose_level", "start_text", "Start"},
        {"choose_level", "continue_label", "Continue"},
        {"choose_level", "replay_label", "Restart"},
        {"choose_level", "leave_label", "Back"},
    };
    StringTable* strings = StringTable::Instance();
    // The expected captions are English, so the language is chosen here rather than left to
    // whatever is current.
    strings->SelectLanguage("english");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " " + c.var);
        engLayout layout;
        ASSERT_TRUE(layout.Load(c.layout));
        // Every object of that name: the fifteen rows each have their own.
        std::vector<engLayoutObject*> found;
        // A std::function, because the lambda has to call itself by name. It visits an object
        // before its children and starts with the layout itself, so matches at any depth are
        // gathered.
        std::function<void(engLayoutObject*)> collect = [&](engLayoutObject* object) {
            if (object->GetVar() == c.var) found.push_back(object);
            for (int i = 0; i < object->GetChildCount(); ++i) collect(object->GetChild(i));
        };
        collect(&layout);
        // A var that matches nothing would otherwise pass, since the loop below would have no
        // object to check.
        ASSERT_FALSE(found.empty());
        for (engLayoutObject* object : found) {
            auto* text = dynamic_cast<engLayoutText*>(object);
            ASSERT_NE(text, nullptr);
            // The layout stores a row number, not the words. If a row were added above "Rename",
            // its number would bring up the text that used to stand one row higher, and the
            // comparison would fail for "ren_label".
            EXPECT_EQ(Narrow(strings->GetText(text->GetStringId())), c.english);
        }
        layout.Release();
    }
}

TEST_F(SlotAndPlanetContent, TheTextsBothDialogsLocaliseAreThere) {
    // These texts are looked up by key, so a moved row does no harm here, but a renamed key does.
    // The text for a damaged slot goes by the GameSaves constant, so the test follows a change
    // there.
    for (const char* key :
         {"CompaignSlot", "CustomSlot", "Compaign", "Custom", "TechRodadTree", "TechSandbox", "TechTree", "VeryEasy",
          "Easy", "Normal", "Hard", "VeryHard", "Nightmare", "HumLow", "HumHigh", "HumNormal", "TopoMountain",
          "TopoHills", "TopoPlain", GameSaves::DAMAGED_SLOT_TEXT, "planet_usual_medium", "size_normal"}) {
        const std::string text = LocalizeUtf8(key);
        // Both an empty text and the text "NOT_FOUND" count as a missing entry, hence two checks.
        EXPECT_FALSE(text.empty()) << key;
        EXPECT_NE(text, "NOT_FOUND") << key;
    }
    EXPECT_EQ(errors->Problems(), std::vector<std::string>());
}

}  // namespace
