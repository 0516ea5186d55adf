// The options dialog over its shipped layout, driven by pointer and keys
// through the recording engine: the resolutions it offers and steps through,
// the languages it reads, previews, keeps or takes back, what "ok" leaves
// alone, the volumes and switches, the controls each device class shows,
// and the complaint and prepared-save buttons.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SourceText.h"
#include "ButtonIds.h"
#include "LobbyFixtures.h"
#include "MediaFixtures.h"
#include "UiFixtures.h"
#include "data/GameSettings.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "framework/core/RatePromptSettings.h"
#include "framework/core/SharedNames.h"
#include "framework/core/StringTable.h"
#include "framework/core/engLocal.h"
#include "framework/media/FontRegistry.h"
#include "framework/media/engFont.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engLayoutBar.h"
#include "framework/ui/engLayoutButton.h"
#include "framework/ui/engLayoutText.h"
#include "net/Lobby.h"
#include "net/LobbyInstance.h"
#include "creatures/IEnemyBase.h"
#include "session/EventsManager.h"
#include "session/Game.h"
#include "session/Helper.h"
#include "session/Sounds.h"
#include "ui/FastPanelDialog.h"
#include "ui/OptionsDialog.h"
#include "ui/TechTreeDialog.h"
#include "world/World.h"

namespace {

using testsupport::SourceFile;

using namespace buttonid;

using Mode = testsupport::RecordingEngine::VideoModeAnswer;

// The languages of the shipped layout, in its order.
const std::vector<std::string> kLanguages = {"russian", "english", "german",   "french", "italian",
                                             "spanish", "japanese", "korean", "chinese"};

// Puts the singletons named here and three global flags back to their starting state. The fixture
// calls it before and after each test, so neither a test of another suite nor the previous one
// here can leave a language, a closed lobby or a raised save number behind. The game managers that
// a single test creates are not in this list and must be cleared by that test.
void ResetSingletons() {
    DialogManager::ClearInstance();
    Game::ClearInstance();
    Helper::ClearInstance();
    LobbyInstance::ClearInstance();
    GameSettings::ClearInstance();
    Sounds::ClearInstance();
    RatePromptSettings::ClearInstance();
    FontRegistry::ClearInstance();
    StringTable::ClearInstance();
    engLocal::ClearInstance();
    LanguageWrapsAnywhere = false;
    ClosedLobby = false;
    OptionsDialog::nextPakSave = 1;
}

// Holds one options dialog over a recording engine. Most tests prepare the engine's files, video
// modes and settings, call Open, clear the recorded calls and then act, so what they count comes
// from the action and not from the opening.
class OptionsTest : public ::testing::Test {
protected:
    // The starting state agrees with itself: English in the engine and in lang.txt, and 1280x1024
    // both in the settings and as the one offered mode. A dialog opened on it has nothing to
    // apply, so a change seen in a test comes from that test. The singletons are cleared first
    // because GameSettings is fetched afresh further down.
    OptionsTest() {
        ResetSingletons();
        engine.strings[IEngine::STRING_USER_FOLDER] = L"/user/";
        engine.strings[IEngine::STRING_LANGUAGE] = L"english";
        w.PutLayout("dialog_options", SourceFile("content/main/layouts/dialog_options.xml"));
        engine.PutFile(L"lang/strings.csv", SourceFile("content/lang/lang/strings.csv"));
        engine.PutFile(L"/user/lang.txt", "english");
        settings = GameSettings::Instance();
        settings->deviceClass = 0;
        settings->width = settings->width2 = 1280;
        settings->height = settings->height2 = 1024;
        engine.videoModes = {{1280, 1024, 32}};
    }
    // The dialog is released while DialogManager and the other singletons still exist, and those
    // are cleared after it.
    ~OptionsTest() override {
        dialog.Reset();
        ResetSingletons();
    }

    // The old dialog goes before the new one is built, so two never share the pointer. Modes,
    // language file and settings are read during the opening and must be in place before this
    // call. The returned reference ends with the next Open or dialog.Reset.
    OptionsDialog& Open() {
        dialog.Reset();
        dialog = new OptionsDialog();
        dialog->Open();
        return *dialog;
    }
    engLayoutObject* Object(const char* var) const { return dialog->GetLayout()->FindObject(var); }
    // An object missing from the layout reads as hidden, just like one whose visible flag is off.
    bool Visible(const char* var) const {
        engLayoutObject* object = Object(var);
        return object && object->GetFlag(engLayoutObject::FLAG_VISIBLE);
    }
    // A press let go over the object, then the dialog's update: its answer.
    int Click(const char* var) {
        // Returns 0 while the dialog stays open and OK when it closes with that answer; a missing
        // object fails the test and gives 0 too.
        engLayoutObject* object = Object(var);
        EXPECT_NE(object, nullptr) << var;
        if (!object) return 0;
        const vec2<int> at = vec2<int>::FromRounded(object->GetWorldPosition());
        // Move, press and release all happen at one point, and the pointer is placed before each
        // event, so the polled position and the event agree.
        for (int kind : {IEngine::MOUSE_MOVE, IEngine::MOUSE_LEFT_DOWN, IEngine::MOUSE_LEFT_UP}) {
            w.PointerAt(at.x, at.y);
            DialogManager::Instance()->OnPointer(kind, at.x, at.y);
        }
        return dialog->Update(0.0f);
    }
    // Unlike Click, this runs no update: the caller asks for the answer itself, and can send
    // several keys before a single update.
    void Key(int key) {
        DialogManager::Instance()->OnKey(key, true);
        DialogManager::Instance()->OnKey(key, false);
    }
    // A slider moved to the value, as the slider reports it.
    void Slide(const char* var, float value) {
        // A failed ASSERT leaves this helper and not the calling test, which goes on with its next
        // line.
        auto* slider = dynamic_cast<engLayoutSlider*>(Object(var));
        ASSERT_NE(slider, nullptr) << var;
        slider->SetValueNotify(value);
        dialog->Update(0.0f);
    }
    // The label is the second argument of the "cur_res" text, for example "1280x1024"; without
    // such a text the result is empty.
    std::string CurrentLabel() {
        auto* text = dynamic_cast<engLayoutText*>(Object("cur_res"));
        return text ? testsupport::Narrow(text->GetArgument(1)) : std::string();
    }
    // Collects all visible children of "langs" and not just the first, so a comparison with a
    // one-name list also catches two languages shown at once.
    std::vector<std::string> ShownLanguages() const {
        std::vector<std::string> shown;
        engLayoutObject* langs = Object("langs");
        for (int i = 0; langs && i < langs->GetChildCount(); ++i)
            if (langs->GetChild(i)->GetFlag(engLayoutObject::FLAG_VISIBLE)) shown.push_back(langs->GetChild(i)->GetName());
        return shown;
    }
    // The engine operations that change the display, the language or a file.
    std::vector<std::string> Changes() const {
        // Keeps the calls in the order they were made. Opening a file counts when its mode, the
        // first number of the call, is not reading, and the path is added so that a test can tell
        // which file was written. An empty list means that nothing was changed.
        std::vector<std::string> out;
        for (const testsupport::EngineCall& call : engine.Calls()) {
            if (call.name == "SetVideoMode" || call.name == "SetString" || call.name == "MoveFile" ||
                call.name == "DeleteFile" || call.name == "CopyFile")
                out.push_back(call.name);
            if (call.name == "OpenFile" && !call.numbers.empty() && call.numbers[0] != IEngine::FILE_READ)
                out.push_back("OpenFile " + (call.texts.empty() ? std::string() : call.texts[0]));
        }
        return out;
    }

    // Must stay above the engine reference: members are initialised in the order of declaration,
    // and the reference is bound to a part of this object.
    uitest::UiWorld w;
    testsupport::RecordingEngine& engine = w.engine;
    // The GameSettings singleton, not owned here; it is valid from the constructor until the final
    // reset.
    GameSettings* settings = nullptr;
    Ref<OptionsDialog> dialog;
};

// ---- Resolutions --------------------------------------------------------------------

TEST_F(OptionsTest, OffersModesOf32BitsFrom1024x768AndSelectsTheCurrentSize) {
    // In the first case 1023 is too narrow, 767 too low, and 16 and 24 bits too shallow, which
    // leaves two of six modes with 1280x1024 at index 1. Equal modes are both kept: 1920x1080
    // stands at 0 and 2, and the later index is selected.
    const struct Case {
        const char* name;
        std::vector<Mode> modes;
        int width, height;  // the settings' size
        std::vector<std::string> labels;
        int selected;
    } cases[] = {
        {"depth and size filter",
         {{1024, 768, 32}, {1023, 768, 32}, {1024, 767, 32}, {1280, 1024, 16}, {1280, 1024, 24}, {1280, 1024, 32}},
         1280, 1024, {"1024x768", "1280x1024"}, 1},
        {"the later of two equal modes", {{1920, 1080, 32}, {1600, 900, 32}, {1920, 1080, 32}}, 1920, 1080,
         {"1920x1080", "1600x900", "1920x1080"}, 2},
        {"no match: the settings' size in front", {{1024, 768, 32}, {1920, 1080, 32}}, 1366, 768,
         {"---", "1024x768", "1920x1080"}, 0},
        {"nothing offered", {{800, 600, 32}, {1920, 1080, 16}}, 1920, 1080, {"---"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before Open, which builds the list of modes from the engine and looks for the
        // settings' size in it.
        engine.videoModes = c.modes;
        settings->width = c.width;
        settings->height = c.height;
        Open();
        std::vector<std::string> labels;
        for (const DisplayModeEntry& entry : dialog->displayModes) labels.push_back(entry.label);
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(dialog->selectedDisplayMode, c.selected);
        EXPECT_EQ(CurrentLabel(), c.labels[static_cast<size_t>(c.selected)]);
        // The label "---" hides the numbers, but the entry still carries the settings' own size,
        // 1366x768 in the third case, although no mode of that size passed the filter.
        if (c.labels[0] == "---") {
            EXPECT_EQ(dialog->displayModes[0].width, c.width);
            EXPECT_EQ(dialog->displayModes[0].height, c.height);
        }
    }
}

TEST_F(OptionsTest, ResolutionButtonsWrapAroundAndShowTheLabel) {
    // The settings match the last of three modes, so the first "next_res" already wraps. The index
    // runs from 2 to 0, 1, 0, then back over the start to 2, and over the end to 0 again.
    engine.videoModes = {{1024, 768, 32}, {1280, 1024, 32}, {1920, 1080, 32}};
    settings->width = 1920;
    settings->height = 1080;
    Open();
    const struct {
        const char* button;
        int selected;
        const char* label;
    } steps[] = {
        {"next_res", 0, "1024x768"},  {"next_res", 1, "1280x1024"}, {"prev_res", 0, "1024x768"},
        {"prev_res", 2, "1920x1080"}, {"next_res", 0, "1024x768"},
    };
    for (const auto& step : steps) {
        // The answer 0 means that stepping through the sizes leaves the dialog open.
        EXPECT_EQ(Click(step.button), 0) << step.button;
        EXPECT_EQ(dialog->selectedDisplayMode, step.selected) << step.button;
        EXPECT_EQ(CurrentLabel(), step.label) << step.button;
    }
}

TEST_F(OptionsTest, OkAppliesAChangedSizeOrWindowModeAndNothingElse) {
    engine.videoModes = {{1280, 1024, 32}, {1920, 1080, 32}};
    engine.videoWindowed = true;
    const struct Case {
        const char* name;
        bool nextSize;
        bool tickFullscreen;
        // Width, height and window mode as the engine receives them, where 1 is windowed and 0 is
        // full screen. Ticking "fullscreen" at 1280x1024 therefore gives {1280, 1024, 0}.
        std::vector<double> videoMode;  // empty: no switch
    } cases[] = {
        {"unchanged", false, false, {}},
        {"another size, windowed", true, false, {1920, 1080, 1}},
        {"full screen at the same size", false, true, {1280, 1024, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for each case, because the one before may have applied its size: after the
        // second, settings and engine stand at 1920x1080.
        settings->width = settings->width2 = 1280;
        settings->height = settings->height2 = 1024;
        engine.videoWidth = 1280;
        engine.videoHeight = 1024;
        engine.videoWindowed = true;
        Open();
        EXPECT_FALSE(dialog->fullscreen);
        if (c.nextSize) Click("next_res");
        if (c.tickFullscreen) Click("fullscreen");
        // Cleared after the choices are made, so the calls checked below belong to "ok" alone.
        engine.ClearCalls();
        EXPECT_EQ(Click("ok"), OK);
        const auto switches = engine.CallsNamed("SetVideoMode");
        if (c.videoMode.empty()) {
            // Stricter than counting mode switches: with nothing chosen, "ok" must not write a
            // file or set a language either.
            EXPECT_EQ(Changes(), std::vector<std::string>());
            EXPECT_EQ(settings->width, 1280);
            continue;
        }
        // The engine's request, then the application's own, which reads
        // the window mode just asked for.
        ASSERT_EQ(switches.size(), 2u);
        // Both requests must carry the same numbers. If the second one used an old window mode or
        // size, it would undo the first.
        EXPECT_EQ(switches[0].numbers, c.videoMode);
        EXPECT_EQ(switches[1].numbers, c.videoMode);
        // The size is stored twice in the settings, and both copies have to follow the switch, as
        // does the application's screen size.
        EXPECT_EQ(settings->width, static_cast<int>(c.videoMode[0]));
        EXPECT_EQ(settings->width2, static_cast<int>(c.videoMode[0]));
        EXPECT_EQ(settings->height, static_cast<int>(c.videoMode[1]));
        EXPECT_EQ(settings->height2, static_cast<int>(c.videoMode[1]));
        EXPECT_EQ(g_App->GetScreenSize()[0], static_cast<int>(c.videoMode[0]));
    }
}

// ---- Languages ----------------------------------------------------------------------

TEST_F(OptionsTest, TheLanguageFileOnlySelectsALanguageOfTheList) {
    // The file counts up to its first line end, with outer blanks removed, and must then equal a
    // listed name exactly: "  german  " gives index 2, while "German" gives -1. The last case is
    // 5007 characters long and begins with a real name, so cutting it down to that name would
    // wrongly select index 1.
    const struct Case {
        const char* name;
        bool exists;
        std::string file;
        const char* engineLanguage;
        int selected;
        bool changed;
    } cases[] = {
        {"as the interface", true, "english", "english", 1, false},
        {"blanks around it", true, "  german  ", "english", 2, true},
        {"a line end after it", true, "french\r\nrussian", "french", 3, false},
        {"other letter case matches nothing", true, "German", "german", -1, true},
        {"no file: the interface language, lower-cased", false, "", "Italian", 4, false},
        {"a name of no language", true, "../../klingon", "english", -1, true},
        {"a first line longer than any name", true, "english" + std::string(5000, 'x'), "english", -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the file of the previous case; otherwise the case without a file would read that
        // one and not fall back to the interface language.
        engine.files.erase(L"/user/lang.txt");
        if (c.exists) engine.PutFile(L"/user/lang.txt", c.file);
        engLocal::Instance()->language = c.engineLanguage;
        engine.ClearCalls();
        Open();
        EXPECT_EQ(dialog->selectedLanguage, c.selected);
        EXPECT_EQ(dialog->languageChanged, c.changed);
        // Right after opening both names hold the same text, even where languageChanged is true.
        // At this point the flag tells that the file and the interface disagree, not that the
        // player has chosen something.
        EXPECT_EQ(dialog->initialLanguage, dialog->chosenLanguage);
        // A long first line is not kept whole: of the 5007 characters at most 256 may remain.
        EXPECT_LE(dialog->chosenLanguage.size(), 256u);
        // With no language selected the expected list is empty, so the dialog must show no
        // language at all instead of a default one.
        const std::vector<std::string> shown = c.selected < 0 ? std::vector<std::string>()
                                                              : std::vector<std::string>{kLanguages[static_cast<size_t>(c.selected)]};
        EXPECT_EQ(ShownLanguages(), shown);
        // Nothing the file names reaches the engine's language.
        EXPECT_EQ(engine.CountOf("SetString"), 0u);
    }
}

TEST_F(OptionsTest, NextAndPrevWrapAroundAndPreviewTheLanguage) {
    // Korean is index 7 of 0 to 8. Next gives 8, then wraps to 0; prev wraps back to 8, then gives
    // 7 and 6. The flag is false again at Korean although the engine's language is English, so
    // while stepping it is measured against the language read at opening.
    engine.PutFile(L"/user/lang.txt", "korean");
    Open();
    ASSERT_EQ(dialog->selectedLanguage, 7);
    const struct {
        const char* button;
        const char* shown;
        bool changed;
    } steps[] = {
        {"next", "chinese", true}, {"next", "russian", true}, {"prev", "chinese", true},
        {"prev", "korean", false}, {"prev", "japanese", true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.button + std::string(" to ") + step.shown);
        EXPECT_EQ(Click(step.button), 0);
        EXPECT_EQ(ShownLanguages(), std::vector<std::string>{step.shown});
        // The interface language changes with the click itself, before "ok" is pressed.
        EXPECT_EQ(engLocal::Instance()->language, step.shown);
        EXPECT_EQ(dialog->languageChanged, step.changed);
    }
    // The preview wraps lines as the language does.
    EXPECT_TRUE(LanguageWrapsAnywhere);
    // Previewing writes nothing.
    EXPECT_EQ(engine.FileContent(L"/user/lang.txt"), "korean");
}

TEST_F(OptionsTest, PrevWithNoLanguageSelectedTakesTheLastAndNextTheFirst) {
    // The index -1 needs its own handling for "prev": counting down and wrapping over nine
    // languages would give -2 + 9 = 7, Korean, instead of the last one at 8. For "next", -1 + 1
    // already gives the first.
    for (const char* button : {"prev", "next"}) {
        engine.PutFile(L"/user/lang.txt", "klingon");
        // Opened anew in each pass, because the click of the pass before has moved the selection
        // away from -1.
        Open();
        ASSERT_EQ(dialog->selectedLanguage, -1);
        Click(button);
        const std::string expected = std::string(button) == "prev" ? "chinese" : "russian";
        EXPECT_EQ(ShownLanguages(), std::vector<std::string>{expected}) << button;
    }
}

TEST_F(OptionsTest, OkWithoutChangesTouchesNeitherEngineNorFiles) {
    Open();
    // Opening the dialog makes engine calls of its own, and they are dropped here.
    engine.ClearCalls();
    EXPECT_EQ(Click("ok"), OK);
    EXPECT_EQ(Changes(), std::vector<std::string>());
    EXPECT_EQ(engine.FileContent(L"/user/lang.txt"), "english");
}

TEST_F(OptionsTest, APreviewEndedOnTheInitialLanguageWritesAndReloadsNothing) {
    // A loaded font gives a reload something to read. Without it, the count of zero opened files
    // at the end would say little about whether the reload was skipped.
    engine.PutFile(L"fonts/_fonts.txt", "1\n");
    mediatest::PutFont(engine, 1, mediatest::FontXml("system", {{'A', 0, 0, 8, 10, 0, 0, 9}}));
    FontRegistry::Instance()->Load();
    Open();
    // English at 1 goes to German, French, German and back to English, so the language was
    // previewed away from and ends where it began.
    Click("next");
    Click("next");
    Click("prev");
    Click("prev");
    ASSERT_EQ(engLocal::Instance()->language, "english");
    engine.ClearCalls();
    EXPECT_EQ(Click("ok"), OK);
    EXPECT_EQ(Changes(), std::vector<std::string>());
    // No font was read again: the reload of the language data did not run.
    EXPECT_EQ(engine.CountOf("OpenFile"), 0u);
    EXPECT_EQ(engine.FileContent(L"/user/lang.txt"), "english");
}

TEST_F(OptionsTest, AKeptLanguageIsWrittenThroughATemporaryFileWithoutALineEnd) {
    Open();
    Click("next");
    // The preview of German, one step after English, is already done here; what follows is what
    // "ok" does to keep it.
    engine.ClearCalls();
    EXPECT_EQ(Click("ok"), OK);
    EXPECT_EQ(engine.FileContent(L"/user/lang.txt"), "german");
    // The temporary file must be gone once the new text stands under the real name.
    EXPECT_FALSE(engine.FileContent(L"/user/lang.txt.tmp").has_value());
    const std::vector<std::string> writes = Changes();
    ASSERT_FALSE(writes.empty());
    // The first write goes to the temporary name, so the old lang.txt stays whole until the new
    // text is complete.
    EXPECT_EQ(writes.front(), "OpenFile /user/lang.txt.tmp");
    EXPECT_EQ(dialog->chosenLanguage, "german");
    EXPECT_EQ(engLocal::Instance()->language, "german");
}

TEST_F(OptionsTest, AnUnwritableLanguageFileKeepsTheOldOneAndTheLanguageStillChanges) {
    Open();
    Click("next");
    // Refused just before "ok", so that the opening and the preview run as usual and the failure
    // meets the saving of the language.
    engine.refuseWrite = 1;
    EXPECT_EQ(Click("ok"), OK);
    // File and interface part ways here: the file still says English while the running game speaks
    // German. The dialog closes with OK all the same, and one line in the log tells of the
    // failure.
    EXPECT_EQ(engine.FileContent(L"/user/lang.txt"), "english");
    EXPECT_EQ(engLocal::Instance()->language, "german");
    EXPECT_EQ(w.log.CountContaining(L"can't write 'lang.txt'"), 1u);
}

// What "ok" on another language reads again, and in which order: the dwarf
// names, the technology texts and the fonts from the new language's folder,
// then every open dialog's layout unloaded and loaded again, so that the
// panel under the options still draws, now with the new language's pictures.
TEST_F(OptionsTest, AKeptLanguageReadsEveryTextAgainInOrderAndTheLayoutsUnderItStillDraw) {
    // Lets the language folder move with the chosen language, here from lang/english/ to
    // lang/german/, which is where the German files below are put.
    engine.languageFolderFollows = true;
    engine.strings[IEngine::STRING_LANGUAGE_FOLDER] = L"lang/english/";
    // Builds a text file with two entries: the first is the title of a resource, the second the
    // hint shown for siege mode. Each language gets different words, so the result tells which
    // file was read.
    auto local = [](const char* wood, const char* siege) {
        return std::string("<local><wood_title>") + wood + "</wood_title><SiegeModeEnabled>" + siege +
               "</SiegeModeEnabled></local>";
    };
    engine.PutFile(L"data/local.xml", local("Wood", "Siege!"));
    engine.PutFile(L"lang/german/data/local.xml", local("Holz", "Belagerung!"));
    engine.PutFile(L"data/names.txt", "Borin\nDagna\n");
    // The blanks around the first name are there on purpose: the list expected at the end holds
    // "Hans" without them.
    engine.PutFile(L"lang/german/data/names.txt", "  Hans \nGrete\n");
    engine.PutFile(L"fonts/_fonts.txt", "1\n");
    // The first font file knows just 'A' and the German one just 0xE4, so the glyphs present later
    // show which file the font was filled from.
    mediatest::PutFont(engine, 1, mediatest::FontXml("system", {{'A', 0, 0, 8, 10, 0, 0, 9}}));
    engine.PutFile(L"lang/german/fonts/font_1.fnt", mediatest::FontXml("system", {{0xE4, 0, 0, 8, 10, 0, 0, 9}}));
    FontRegistry::Instance()->Load();
    // The pointer is kept to check that the reload refills this same object; a replaced font would
    // leave holders of the old pointer behind.
    engFont* font = FontRegistry::Instance()->GetFont("system");
    ASSERT_NE(font, nullptr);

    // Stand for names read earlier in English; they would still be here at the end if "ok" did not
    // read the list again.
    AIManager::Instance()->names = {"Borin", "Dagna"};
    // Filled so that its release can be seen: "ok" must leave this shared layout null.
    TechTreeDialog::sharedLayout = std::make_unique<engLayout>();
    // The in-game panel under the options, in siege mode.
    w.PutLayout("ui_game",
                "<root size=\"1280|720\"><obj class=\"image\" name=\"bar\" center=\"640|700\" size=\"1280|40\" "
                "visible=\"1\" enabled=\"1\" image0=\"gfx/ui/bar\" var=\"bar\" /></root>");
    // The picture exists in the plain folder and in the German one, so the panel finds it before
    // and after the change.
    engine.PutFile(L"gfx/ui/bar.png", "png");
    engine.PutFile(L"lang/german/gfx/ui/bar.png", "png");
    // Not deleted through this pointer: Game::ClearInstance releases it at the end of the test.
    Game* game = new Game();
    game->hud = new FastPanelDialog();
    game->hud->Open();
    // Set directly, without switching the mode on, so the German hint found later comes from the
    // reload.
    game->siegeMode = 1;
    World* world = CurrentWorld;
    ASSERT_NE(world, nullptr);
    world->resources.emplace_back();
    // The title is found again through its key: "%wood_title" leads to the entry wood_title, and
    // the old "Wood" has to give way to "Holz".
    world->resources.back().titleKey = "%wood_title";
    world->resources.back().title = "Wood";

    Open();
    Click("next");
    ASSERT_EQ(engLocal::Instance()->language, "german");
    engine.ClearCalls();
    EXPECT_EQ(Click("ok"), OK);

    // The order, by what each step reads from the engine.
    std::vector<std::string> steps;
    // Folds repeats in a row into one step, so the number of files read for it does not matter. A
    // step that came back after another would be noted twice and break the comparison.
    auto note = [&steps](const std::string& step) {
        if (steps.empty() || steps.back() != step) steps.push_back(step);
    };
    for (const testsupport::EngineCall& call : engine.Calls()) {
        const std::string path = call.texts.empty() ? std::string() : call.texts[0];
        if (call.name == "OpenFile" && path.find("names.txt") != std::string::npos) note("names");
        if (call.name == "OpenFile" && path.find("tech_locale") != std::string::npos) note("tech texts");
        if (call.name == "OpenFile" && path.find("font_1.fnt") != std::string::npos) note("fonts");
        if (call.name == "LoadTexture" && path.find("gfx/ui/bar") != std::string::npos) note("panel pictures");
    }
    // The panel's pictures come last because its layout is to be built from texts and fonts that
    // are already in the new language.
    EXPECT_EQ(steps, (std::vector<std::string>{"names", "tech texts", "fonts", "panel pictures"}));

    EXPECT_EQ(world->resources.back().title, "Holz");
    EXPECT_EQ(TechTreeDialog::sharedLayout, nullptr);
    EXPECT_EQ(AIManager::Instance()->names, (std::vector<std::string>{"Hans", "Grete"}));
    // The same font object, read again from the language's folder.
    EXPECT_EQ(FontRegistry::Instance()->GetFont("system"), font);
    EXPECT_TRUE(font->HasGlyph(0xE4));
    // The old glyphs must be gone and not merely joined by the new ones.
    EXPECT_FALSE(font->HasGlyph('A'));
    // The mode announced again in the new language.
    EXPECT_EQ(game->hud->hintTexts["siege_mode"], L"Belagerung!");
    EXPECT_EQ(game->siegeMode, 1);
    // Every layout that was loaded is loaded again before the next frame:
    // the panel and the options draw.
    EXPECT_TRUE(game->hud->GetLayout()->IsLoaded());
    EXPECT_TRUE(dialog->GetLayout()->IsLoaded());
    // Cleared so that the calls counted next come from drawing the two layouts and not from
    // loading them.
    engine.ClearCalls();
    game->hud->Draw();
    dialog->Draw();
    EXPECT_GT(engine.Calls().size(), 0u);

    // The dialog goes first, then the game under it. The enemy, event and worker managers have to
    // be cleared here because the fixture's reset does not cover them.
    dialog.Reset();
    Game::ClearInstance();
    EnemyManager::ClearInstance();
    EventsManager::ClearInstance();
    AIManager::ClearInstance();
    TechTreeDialog::sharedLayout.reset();
}

// ---- Volumes, switches, closing -----------------------------------------------------

TEST_F(OptionsTest, VolumesActAtOnceAndCancelOrEscapeTakesThemAndTheLanguageBack) {
    // Both ways of giving up must restore the same things. The volumes and the language are set
    // anew at the top of each pass, so the second does not depend on what the first left.
    for (bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Escape" : "cancel");
        Sounds* bank = Sounds::Instance();
        bank->musicVolume = 0.7f;
        bank->ambientVolume = 0.6f;
        engine.soundVolume = 0.9f;
        engLocal::Instance()->SetLanguage("english");
        Open();
        EXPECT_FLOAT_EQ(dynamic_cast<engLayoutSlider*>(Object("music"))->GetValue(), 0.7f);
        EXPECT_FLOAT_EQ(dynamic_cast<engLayoutSlider*>(Object("ambient"))->GetValue(), 0.6f);
        EXPECT_FLOAT_EQ(dynamic_cast<engLayoutSlider*>(Object("sound"))->GetValue(), 0.9f);
        Slide("music", 0.25f);
        Slide("ambient", 0.5f);
        Slide("sound", 0.1f);
        // The sliders reach the sound bank and the engine at once, before any answer, so
        // cancelling has to bring back the values held at opening.
        EXPECT_FLOAT_EQ(bank->musicVolume, 0.25f);
        EXPECT_FLOAT_EQ(bank->ambientVolume, 0.5f);
        EXPECT_FLOAT_EQ(engine.soundVolume, 0.1f);
        Click("next");
        ASSERT_EQ(engLocal::Instance()->language, "german");
        if (byKey) {
            Key(ESCAPE);
            // Key runs no update, so this first one already gives the answer.
            EXPECT_EQ(dialog->Update(0.0f), CANCEL);
        } else {
            // The update inside Click still answers 0, and CANCEL comes with the one after it.
            // "ok" differs: there the click's own update returns OK.
            EXPECT_EQ(Click("cancel"), 0);
            EXPECT_EQ(dialog->Update(0.0f), CANCEL);
        }
        EXPECT_FLOAT_EQ(bank->musicVolume, 0.7f);
        EXPECT_FLOAT_EQ(bank->ambientVolume, 0.6f);
        EXPECT_FLOAT_EQ(engine.soundVolume, 0.9f);
        EXPECT_EQ(engLocal::Instance()->language, "english");
        EXPECT_EQ(engine.FileContent(L"/user/lang.txt"), "english");
    }
}

TEST_F(OptionsTest, EnterKeepsTheLanguageAndTheSizeAsOkDoes) {
    // A second size is offered so that Enter has both a language and a resolution to keep.
    engine.videoModes = {{1280, 1024, 32}, {1920, 1080, 32}};
    Open();
    Click("next");
    Click("next_res");
    engine.ClearCalls();
    Key(ENTER);
    // A held key repeats: the second press changes nothing more.
    Key(ENTER);
    EXPECT_EQ(dialog->Update(0.0f), OK);
    EXPECT_EQ(engine.FileContent(L"/user/lang.txt"), "german");
    // Two calls make up one applied size, the engine's request and the application's own. Had the
    // second key press applied it again, there would be four.
    EXPECT_EQ(engine.CountOf("SetVideoMode"), 2u);
    EXPECT_EQ(settings->width, 1920);
}

TEST_F(OptionsTest, SwitchesFollowTheirCheckBoxes) {
    // Two-finger scrolling is a switch of touch devices.
    settings->twoTouchScroll = true;
    // Chosen because the two-finger box is hidden for classes 0 and 1 and could not be clicked
    // there.
    settings->deviceClass = 2;
    Open();
    EXPECT_TRUE(dynamic_cast<engLayoutButton*>(Object("two_touch"))->IsChecked());
    Click("two_touch");
    EXPECT_FALSE(settings->twoTouchScroll);

    settings->deviceClass = 0;
    engine.videoWindowed = false;
    Open();
    EXPECT_TRUE(dialog->fullscreen);
    EXPECT_TRUE(dynamic_cast<engLayoutButton*>(Object("fullscreen"))->IsChecked());
    Click("fullscreen");
    // The click changes the dialog's own flag and leaves the engine in full screen, since "ok" was
    // not pressed. That is why reading the window mode again ticks the box once more.
    EXPECT_FALSE(dialog->fullscreen);
    // The window mode read again, as after a switch.
    dialog->ShowFullscreen();
    EXPECT_TRUE(dialog->fullscreen);
    EXPECT_TRUE(dynamic_cast<engLayoutButton*>(Object("fullscreen"))->IsChecked());
}

TEST_F(OptionsTest, EachDeviceClassSeesItsControls) {
    // The display mode and the closed game belong to classes 0 and 1, two-finger scrolling to 2
    // and above, and feedback is missing from class 1 alone.
    const struct Case {
        int deviceClass;
        bool feedback, twoTouch, displayMode, closedGame;
    } cases[] = {
        {0, true, false, true, true},  {1, false, false, true, true}, {2, true, true, false, false},
        {3, true, true, false, false}, {4, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("device class " + std::to_string(c.deviceClass));
        settings->deviceClass = c.deviceClass;
        // True for class 1 and false for the others, so the check box is seen in both states, once
        // each among the two classes that show it.
        ClosedLobby = c.deviceClass == 1;
        Open();
        EXPECT_EQ(Visible("feedback"), c.feedback);
        EXPECT_EQ(Visible("two_touch"), c.twoTouch);
        EXPECT_EQ(Visible("disp_mode"), c.displayMode);
        EXPECT_EQ(Visible("closed_game"), c.closedGame);
        EXPECT_EQ(dynamic_cast<engLayoutButton*>(Object("closed_game"))->IsChecked(), ClosedLobby);
        // No lobby sends a complaint, so there is no button to send one.
        EXPECT_FALSE(Visible("claim"));
        // Phones see the whole window smaller.
        EXPECT_FLOAT_EQ(dialog->GetLayout()->GetScale().x, c.deviceClass >= 3 ? 0.8f : 1.0f);
    }
}

// ---- Service buttons ----------------------------------------------------------------

class ComplainingLobby : public nettest::TestLobby {
public:
    // Hands over the members in the order the test gave them, which matters because the complaint
    // goes to the first.
    void GetOtherMembers(std::vector<LobbyMember>& out) const override { out = members; }
    void ComplainAbout(uint64_t playerId) override { complaints.push_back(playerId); }
    std::vector<LobbyMember> members;
    std::vector<uint64_t> complaints;
};

TEST_F(OptionsTest, AComplaintGoesToTheFirstOtherMemberOnlyInANetworkMatch) {
    // The first case has a member but no network match, the second a match but no member; each
    // condition alone must stop the complaint. In the third, player 7 is named and player 9 is
    // not.
    const struct Case {
        const char* name;
        bool networkGame;
        std::vector<LobbyMember> members;
        std::vector<uint64_t> complaints;
    } cases[] = {
        {"outside a network match", false, {{7, "Ann"}}, {}},
        {"nobody else in the lobby", true, {}, {}},
        {"two others", true, {{7, "Ann"}, {9, "Bo"}}, {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh game for each case, so the network flag of the one before is gone.
        Game::ClearInstance();
        Game* game = new Game();
        game->multiplayer = c.networkGame ? 1 : 0;
        auto* lobby = new ComplainingLobby();
        lobby->members = c.members;
        // The lobby is handed over to LobbyInstance; the test keeps a plain pointer to read the
        // complaints and does not delete it.
        LobbyInstance::Instance()->SetLobby(lobby);
        // The log grows over all the cases, so the lines are counted before and after and the
        // difference is compared.
        const size_t before = w.log.CountContaining(L"Claim send.");
        Open();
        // The shipped dialog keeps the button hidden; shown, it does this.
        dialog->GetLayout()->ShowByVar("claim", true);
        Click("claim");
        EXPECT_EQ(lobby->complaints, c.complaints);
        // One log line for each complaint sent, and none where nothing was sent.
        EXPECT_EQ(w.log.CountContaining(L"Claim send.") - before, c.complaints.size());
    }
}

TEST_F(OptionsTest, APreparedSaveThatFailsToLoadKeepsItsNumber) {
    // The game is there for the loading to work on; the fixture's reset releases it.
    Game* game = new Game();
    (void)game;
    Open();
    dialog->GetLayout()->ShowByVar("load_pak_save", true);
    engine.ClearCalls();
    Click("load_pak_save");
    // The test provides no such save, so the load fails and the number must stay at 1; moving on
    // would skip a save that was not loaded.
    EXPECT_EQ(OptionsDialog::nextPakSave, 1);
    Click("load_pak_save");
    std::vector<std::string> read;
    for (const testsupport::EngineCall& call : engine.CallsNamed("OpenFile"))
        if (!call.texts.empty() && call.texts[0].find("pakslot") != std::string::npos) read.push_back(call.texts[0]);
    // Other files may be opened along the way, so just the save paths are compared. The second
    // click asks for number 1 again and not for pakslot2.
    EXPECT_EQ(read, (std::vector<std::string>{"saves/pakslot1.sav", "saves/pakslot1.sav"}));
}

}  // namespace
