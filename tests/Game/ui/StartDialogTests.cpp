// The main menu over its shipped layouts, with skeletons of known lengths
// under the menu's names: its buttons by device class, what each release
// starts and what each push leads to, the social pages, the "play" or
// "continue" label, the version label, the phone layout's scaling, and what
// it leaves behind when it goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "SourceText.h"
#include "DataFixtures.h"
#include "MediaFixtures.h"
#include "SpineFixtures.h"
#include "app/Profile.h"
#include "framework/core/SharedNames.h"
#include "framework/core/StringTable.h"
#include "framework/core/engFile.h"
#include "framework/media/FontRegistry.h"
#include "framework/media/engFont.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/engImage.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayout.h"
#include "net/LobbyInstance.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "session/GameSaves.h"
#include "session/NotifyManager.h"
#include "session/ProfileAccess.h"
#include "session/Render.h"
#include "session/Sounds.h"
#include "skeleton/AnimationState.h"
#include "skeleton/Attachments.h"
#include "skeleton/Skeleton.h"
#include "ui/SelectSlotDialog.h"
#include "ui/SpineLayoutManager.h"
#include "ui/StartDialog.h"

namespace {

using testsupport::SourceFile;

// Drives a StartDialog by hand over a recording engine. The fixture supplies files, hooks and a
// Game; a test sets the device class, slot or saves, calls OpenMenu, sends input with Click and
// moves time with Frame, then reads animations, sounds, engine calls or the dialog's answer. State
// has to be set before OpenMenu, because the dialog takes most of it in while opening. Time moves
// in steps of 0.25 s, which a float holds exactly, so frame counts add up without rounding: eight
// frames are 2.0 s.
constexpr float FRAME_STEP = 0.25f;
constexpr int KEY_ENTER = 13;

// An application whose screen size the test sets.
class ScreenApp : public engGameApp {
public:
    ScreenApp() : engGameApp(L"1.2.3") {}
    // Changes the stored size alone; the tests call it before OpenMenu so that the new menu is
    // laid out for it.
    void SetScreen(int width, int height) {
        screenSize[0] = width;
        screenSize[1] = height;
    }
};

// File-scope because the profile hooks hand out the addresses of these two. A test that assigns
// them changes what the menu reads next, and the fixture's constructor puts the start values back
// since they outlive each test.
int32_t g_slot = 0;
int32_t g_planet = 1;

// Holds one menu at a time in a reference of its own, next to a Game whose own menu is closed
// unless a test opens it. The helpers work on that one menu, so OpenMenu, or an assignment to it,
// has to come before any of them that read the menu.
class MainMenu : public datatest::DataTest {
protected:
    MainMenu() {
        // The settings choose a video mode when they are made.
        GameSettings::Instance();
        // The old application is destroyed before the new one is constructed, so the two never
        // exist side by side.
        engine.app.reset();
        auto* screen = new ScreenApp();
        screen->SetScreen(1024, 768);
        // The engine fixture owns the application from here on; the member "app" is a plain
        // pointer for SetScreen.
        engine.app.reset(screen);
        app = screen;
        engine.engine.strings[IEngine::STRING_USER_FOLDER] = L"/user/";
        // Dropped so that their next use builds them anew, with the replaced application and the
        // files put below.
        DialogManager::ClearInstance();
        SpineLayoutManager::ClearInstance();
        GameSaves::ClearInstance();
        FontRegistry::ClearInstance();
        PutFile("layouts/start.xml", SourceFile("content/main/layouts/start.xml"));
        PutFile("layouts/start_ios.xml", SourceFile("content/main/layouts/start_ios.xml"));
        PutFile("lang/strings.csv", SourceFile("content/lang/lang/strings.csv"));
        // Cleared after the string file is in place, so that the table is built again with it.
        StringTable::ClearInstance();
        // The menu's skeletons, each animation a known length.
        spinetest::PutTimedSkeleton(engine.engine, "anim/main_menu", "main_menu",
                                    {{"occurrence", 1.0f}, {"centre_push", 0.5f}, {"left_push", 0.5f},
                                     {"right_push", 0.5f}});
        // With steps of 0.25 s, the goblin's 0.5 s animations take two frames and its idle loop of
        // 1.0 s takes four.
        spinetest::PutTimedSkeleton(engine.engine, "anim/menu_goblin", "menu_goblin",
                                    {{"occur", 0.5f}, {"main", 1.0f}, {"gobl_push", 0.5f}, {"disapier", 0.5f}});
        spinetest::PutTimedSkeleton(engine.engine, "anim/menu_twit_face", "menu_twit_face",
                                    {{"occur", 0.5f}, {"f_push", 0.5f}, {"t_push", 0.5f}, {"disapier", 0.5f}});
        // Links each skeleton name the menu asks for to the folder and json file put above.
        spinetest::PutRegistry(engine.engine,
                               "<main_menu path='anim/main_menu' json='main_menu.json'/>"
                               "<menu_goblin path='anim/menu_goblin' json='menu_goblin.json'/>"
                               "<menu_twit_face path='anim/menu_twit_face' json='menu_twit_face.json'/>");
        // The names are what SoundsPlayed reports, so the tests compare against these and not
        // against file names.
        PutFile("data/sounds.xml",
                "<sounds><sound name='main_menu_gear' file='sounds/menu_gear.ogg'/>"
                "<sound name='main_menu_button' file='sounds/menu_button.ogg' properties='count=2'/>"
                "<sound name='menu' file='music/menu.ogg' properties='ambient,music'/></sounds>");
        PutFile("sounds/menu_gear.ogg", "ogg");
        PutFile("sounds/menu_button.ogg", "ogg");
        PutFile("music/menu.ogg", "ogg");
        g_slot = 0;
        g_planet = 1;
        // Starts from empty hooks, then fills in the three that these tests rely on.
        g_ProfileAccess = ProfileAccess();
        // Returns a pointer and not a copy, so a later change of g_slot is seen without setting
        // the hook again.
        g_ProfileAccess.currentSlot = [] { return &g_slot; };
        g_ProfileAccess.gameNumber = [] { return &g_planet; };
        // Goes to the real Profile code, so whether an old save exists is decided by the files a
        // test puts into the engine.
        g_ProfileAccess.HasGameFile = [](int n) { return Profile::HasGameFile(n); };
        g_SocialPages = SocialPages();
        new LevelConfig();
        // Released through Game::ClearInstance in the destructor; the member is a plain pointer.
        game = new Game();
        game->world->InitGrid(60, 40);
        game->world->horizonRow = 20;
        game->loading = false;
    }
    // The test's own menu goes first, then the Game with the dialogs it holds, and after them the
    // managers those dialogs use. With the other order a dialog would be destroyed after its
    // manager.
    ~MainMenu() override {
        menu.Reset();
        Game::ClearInstance();
        NotifyManager::ClearInstance();
        LobbyInstance::ClearInstance();
        DialogManager::ClearInstance();
        SpineLayoutManager::ClearInstance();
        GameSaves::ClearInstance();
        FontRegistry::ClearInstance();
        StringTable::ClearInstance();
        engInput::ClearInstance();
        g_ProfileAccess = ProfileAccess();
        g_SocialPages = SocialPages();
    }

    void SetDeviceClass(int deviceClass) { GameSettings::Instance()->deviceClass = deviceClass; }

    // A main menu of its own (the Game's stays closed), open and laid out.
    StartDialog* OpenMenu() {
        // The old menu goes before the new one is built. Both use the keys "main", "quit" and "tf"
        // in the same manager, and a menu removes its buttons when it goes.
        menu.Reset();
        menu = new StartDialog();
        menu->Open();
        // A step of no time brings the objects' world positions up to date, which PointOf and
        // Click read, without moving any animation.
        menu->GetLayout()->Update(0.0f);
        // The fixture keeps the reference; the returned pointer is good until the next OpenMenu.
        return menu.Get();
    }
    // One frame as the Game runs it: the buttons, then the dialog.
    int Frame(float dt = FRAME_STEP) {
        // The order matters to the frame counts in the tests: an animation that ends in this
        // update can be answered by the menu in the same frame.
        SpineLayoutManager::Instance()->Update(dt);
        return menu->Update(dt);
    }
    // Returns the answer of the last frame alone, so an answer given earlier in the run is lost; a
    // count of zero gives 0.
    int Frames(int count) {
        int result = 0;
        for (int i = 0; i < count; ++i) result = Frame();
        return result;
    }
    vec2<int> PointOf(const char* var) {
        engLayoutObject* object = menu->GetLayout()->FindObject(var);
        EXPECT_NE(object, nullptr) << var;
        // A missing object has already failed the test above; the origin is returned so that the
        // caller can go on without a null pointer.
        if (!object) return vec2<int>();
        const vec2<float> at = object->GetWorldPosition();
        return vec2<int>(static_cast<int>(at.x), static_cast<int>(at.y));
    }
    // A press and release over the object, with the pointer resting on it.
    void Click(const char* var) {
        const vec2<int> at = PointOf(var);
        // The events carry the position, but the shared input state has a pointer of its own. It
        // stays on the object after the release, which is what makes the click count.
        engInput::Instance()->pointer = at;
        menu->OnInput(IEngine::MOUSE_MOVE, at.x, at.y);
        menu->OnInput(IEngine::MOUSE_LEFT_DOWN, at.x, at.y);
        menu->OnInput(IEngine::MOUSE_LEFT_UP, at.x, at.y);
    }
    // Empty when nothing plays under the key, which includes a button still waiting for its delay.
    std::string Animation(const char* key) { return SpineLayoutManager::Instance()->GetAnimation(key).c_str(); }
    SpineButton* Button(const char* key) { return SpineLayoutManager::Instance()->Find(key); }
    // Lists the voices in the order the sound manager holds them. A test that wants just the
    // sounds of one action clears the list first.
    std::vector<std::string> SoundsPlayed() {
        std::vector<std::string> names;
        for (const Ref<SoundInstance>& voice : Sounds::Instance()->instances)
            if (voice->sound) names.push_back(voice->sound->name.c_str());
        return names;
    }
    // A missing object counts as not visible, so a false result alone does not prove that the
    // object exists.
    bool Visible(const char* var) {
        engLayoutObject* object = menu->GetLayout()->FindObject(var);
        return object && object->GetFlag(engLayoutObject::FLAG_VISIBLE);
    }
    void ClearSaves() {
        // Erasing returns the next entry, so the loop goes on without touching the iterator it has
        // just removed.
        for (auto file = engine.engine.files.begin(); file != engine.engine.files.end();)
            file = file->first.find(L"saves/") != std::wstring::npos ? engine.engine.files.erase(file) : std::next(file);
    }
    // Writes a default header as the slot's "info" file, which is enough for the slot to count as
    // holding a game. Slots are counted from zero, so slot 14 is the fifteenth.
    void PutSave(int slot) {
        GameSaveHeader header;
        engFile file((GameSaves::SlotFolder(slot) + L"info").c_str(), engFile::MODE_WRITE);
        // In a helper this ends the helper alone; the calling test runs on, though it is marked as
        // failed.
        ASSERT_TRUE(header.Save(file));
        file.Close();
    }
    // The version label's font ("system", the first) and the labels' font
    // ("large"): one glyph per character, each 8 wide.
    void PutFonts() {
        std::vector<mediatest::Glyph> glyphs;
        int x = 0;
        // The position is raised before it is used, so "v" starts at 8 and "." at 16. The space
        // has no glyph, which leaves eight drawn letters in "v 1.2.005".
        for (const char c : std::string("v.0125Play")) glyphs.push_back({c, x += 8, 0, 8, 10, 0, 0, 9});
        engine.engine.PutFile(L"fonts/_fonts.txt", "1\n2\n");
        // The numbers follow the lines of the list above, so "system" is the font at index 0 and
        // "large" comes second.
        mediatest::PutFont(engine.engine, 1, mediatest::FontXml("system", glyphs));
        mediatest::PutFont(engine.engine, 2, mediatest::FontXml("large", glyphs));
        FontRegistry::Instance()->Load();
    }

    // Owned by the engine fixture, not by this class.
    ScreenApp* app = nullptr;
    Game* game = nullptr;
    // A counted reference: in one test it shares the Game's own menu and keeps that alive until
    // the destructor resets it.
    Ref<StartDialog> menu;
};

TEST_F(MainMenu, EachDeviceClassGetsItsLayoutAndItsButtons) {
    // Class 2 is the mixed case: it uses the "start" layout, which has the goblin's objects, yet
    // gets no quit button.
    const struct {
        int deviceClass;
        const char* layout;
        bool quit;
    } cases[] = {{0, "start", true}, {1, "start", true}, {2, "start", false}, {3, "start_ios", false},
                 {4, "start_ios", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deviceClass);
        SetDeviceClass(c.deviceClass);
        StartDialog* dialog = OpenMenu();
        EXPECT_EQ(dialog->GetLayoutName(), c.layout);
        EXPECT_STREQ(dialog->GetLayout()->GetName().c_str(), c.layout);
        const struct {
            const char* key;
            const char* anchor;
            const char* skeleton;
            const char* animation;
            float delay;
        } buttons[] = {{"main", "menu", "main_menu", "occurrence", 0.0f},
                       {"quit", "quit_menu", "menu_goblin", "occur", 2.0f},
                       {"tf", "twit_face", "menu_twit_face", "occur", 2.0f}};
        for (const auto& b : buttons) {
            SCOPED_TRACE(b.key);
            SpineButton* button = Button(b.key);
            if (std::string(b.key) == "quit" && !c.quit) {
                EXPECT_EQ(button, nullptr);
                continue;
            }
            ASSERT_NE(button, nullptr);
            ASSERT_NE(button->anchor, nullptr);
            // Compares addresses, so an anchor left over from an earlier case's layout would fail
            // even with the right name.
            EXPECT_EQ(button->anchor, dialog->GetLayout()->FindObject(b.anchor));
            ASSERT_TRUE(button->skeleton);
            EXPECT_STREQ(button->skeleton->GetEntry()->name.c_str(), b.skeleton);
            EXPECT_EQ(button->callbackOwner, dialog);
            // A button with a delay is inactive and keeps its animation as pending; one without is
            // active and plays at once.
            if (b.delay > 0.0f) {
                EXPECT_FALSE(button->active);
                EXPECT_FLOAT_EQ(button->delay, b.delay);
                EXPECT_STREQ(button->pendingAnimation.c_str(), b.animation);
                EXPECT_FALSE(button->pendingLoop);
            } else {
                EXPECT_TRUE(button->active);
                EXPECT_STREQ(button->currentAnimation.c_str(), b.animation);
                EXPECT_FALSE(button->skeleton->IsLooping());
            }
        }
        // "occur" starts after 2.0 s.
        Frames(7);
        // Seven frames are 1.75 s, so the 2.0 s delay is still running; the eighth frame ends it.
        EXPECT_EQ(Animation("tf"), "");
        Frame();
        EXPECT_EQ(Animation("tf"), "occur");
    }
}

// The releases over the menu's objects: a sound, a push on one button, and
// for the three choices of the menu the side buttons disappear.
TEST_F(MainMenu, EachReleaseOverAnObjectStartsItsPush) {
    // "sidesHide" marks the three choices after which the goblin and the badges make room.
    const struct {
        const char* object;
        bool sound;
        const char* key;
        const char* animation;
        bool sidesHide;
    } cases[] = {
        {"options", true, "main", "right_push", true}, {"facebook", false, "tf", "f_push", false},
        {"twitter", false, "tf", "t_push", false},     {"quit", false, "quit", "gobl_push", false},
        {"go", true, "main", "centre_push", true},     {"choose", true, "main", "left_push", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.object);
        OpenMenu();
        // Twelve frames are 3.0 s: the delay of 2.0 s plus the appearance of 0.5 s, with time to
        // spare.
        Frames(12);  // every button has appeared; the goblin idles
        ASSERT_EQ(Animation("quit"), "main");
        // Drops the voices started by the opening, so that the comparison below sees the click's
        // sound alone.
        Sounds::Instance()->instances.clear();
        Click(c.object);
        // A frame of zero length lets the menu take in the click while the push stays at its
        // beginning.
        EXPECT_EQ(Frame(0.0f), 0) << "the menu answers nothing on the click";
        EXPECT_EQ(Animation(c.key), c.animation);
        // Compares the whole list, so a second voice or an unexpected sound fails as well.
        EXPECT_EQ(SoundsPlayed(), c.sound ? std::vector<std::string>{"main_menu_button"} : std::vector<std::string>{});
        if (c.sidesHide) {
            EXPECT_EQ(Animation("quit"), "disapier");
            EXPECT_EQ(Animation("tf"), "disapier");
        } else {
            // Not compared with the idle, because in the "quit" case the goblin is busy with its
            // own push.
            EXPECT_NE(Animation("quit"), "disapier");
        }
        EXPECT_TRUE(Sounds::Instance()->muted) << "the world behind stays silent";
    }
}

TEST_F(MainMenu, OnlyAReleaseOverTheStillHoveredObjectCounts) {
    OpenMenu();
    Frames(12);
    const vec2<int> go = PointOf("go");
    menu->OnInput(IEngine::MOUSE_MOVE, go.x, go.y);
    menu->OnInput(IEngine::MOUSE_LEFT_DOWN, go.x, go.y);
    // The shared pointer is moved away along with the drag event, so neither source still places
    // it over "go".
    engInput::Instance()->pointer = vec2<int>(2, 2);
    menu->OnInput(IEngine::MOUSE_DRAG, 2, 2);
    menu->OnInput(IEngine::MOUSE_LEFT_UP, 2, 2);
    Frame(0.0f);
    // The name stays after the appearance has run its 1.0 s, so finding it here shows that no push
    // began.
    EXPECT_EQ(Animation("main"), "occurrence");
    EXPECT_EQ(Animation("quit"), "main");
}

TEST_F(MainMenu, GoContinuesOnlyASlotThatHoldsAGame) {
    // "slot" is the index from zero and "saves" lists the slots that get a file. "savedAfterOpen"
    // writes those files after the save table was built, so a menu that trusted the table alone
    // would miss the game.
    const struct {
        const char* name;
        int slot;
        std::vector<int> saves;
        bool savedAfterOpen;
        bool continues;
        bool damaged = false;
    } cases[] = {
        {"no slot in use", -1, {}, false, false},
        {"slot 1 with its game", 0, {0}, false, true},
        {"slot 15 with its game", 14, {14}, false, true},
        {"past the last slot", 15, {14}, false, false},
        {"another slot holds a game", 3, {2}, false, false},
        {"a game saved after the table was read", 4, {4}, true, true},
        // The slot choice shows it as damaged; it is never loaded.
        {"a damaged slot", 5, {}, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearSaves();
        // The slot and files are set before the table is built again, so nothing of the previous
        // case remains in it.
        g_slot = c.slot;
        GameSaves::ClearInstance();
        if (!c.savedAfterOpen)
            for (int slot : c.saves) PutSave(slot);
        // Text that cannot be read as a header marks the slot as damaged; the assertion below
        // makes sure the case tests that and not an empty slot.
        if (c.damaged) engine.engine.PutFile(GameSaves::SlotFolder(c.slot) + L"info", "not a header");
        GameSaves::Instance();
        if (c.damaged) {
            ASSERT_TRUE(GameSaves::Instance()->IsDamaged(c.slot));
        }
        if (c.savedAfterOpen)
            for (int slot : c.saves) PutSave(slot);
        // Undoes what the previous case may have left: the slot choice open and the mode switched
        // to it.
        game->mode = GameMode::MainMenu;
        game->selectSlotDialog.Reset();
        OpenMenu();
        Click("go");
        int answer = 0;
        // Stops at the first answer, so that a later frame cannot replace it. Four frames are 1.0
        // s, twice the push of 0.5 s.
        for (int i = 0; i < 4 && answer == 0; ++i) answer = Frame();
        if (c.continues) {
            EXPECT_EQ(answer, static_cast<int>(HASH_OK));
            EXPECT_TRUE(menu->IsShown()) << "shown until the Game closes it";
            EXPECT_FALSE(game->selectSlotDialog);
        } else {
            // The menu gives no answer of its own here: it hides and hands over to the slot
            // choice.
            EXPECT_EQ(answer, 0);
            EXPECT_FALSE(menu->IsShown());
            EXPECT_TRUE(game->selectSlotDialog);
            EXPECT_EQ(game->mode, GameMode::SelectSlot);
        }
    }
}

TEST_F(MainMenu, ChooseOpensTheSlotChoiceOptionsAnswersAndTheGoblinQuits) {
    OpenMenu();
    Click("choose");
    Frames(3);
    EXPECT_FALSE(menu->IsShown());
    EXPECT_TRUE(game->selectSlotDialog);
    EXPECT_EQ(game->mode, GameMode::SelectSlot);

    OpenMenu();
    Click("options");
    // The push is 0.5 s long, yet two frames of 0.25 s bring no answer after a click; the third
    // one does. The goblin's quit below keeps the same count.
    EXPECT_EQ(Frames(2), 0);
    EXPECT_EQ(Frame(), static_cast<int>(HASH_OPTIONS)) << "when the push ends";
    EXPECT_TRUE(menu->IsShown());

    OpenMenu();
    Frames(12);
    Click("quit");
    Frames(2);
    // The engine must not be told to quit until the goblin's push is over.
    EXPECT_EQ(engine.engine.CountOf("Quit"), 0u);
    Frames(1);
    EXPECT_EQ(engine.engine.CountOf("Quit"), 1u);
}

TEST_F(MainMenu, TheGoblinIdlesOnceItHasAppeared) {
    OpenMenu();
    Frames(8);  // 2 s: "occur" starts and takes this frame's 0.25 s
    EXPECT_EQ(Animation("quit"), "occur");
    // The ninth frame brings "occur" to 0.25 + 0.25 = 0.5 s, its full length, and the idle follows
    // within that same frame.
    Frames(1);
    EXPECT_EQ(Animation("quit"), "main");
    EXPECT_TRUE(Button("quit")->skeleton->IsLooping());
    // Another 3.0 s are three rounds of the idle, so an animation that stopped after one round
    // would show here.
    Frames(12);
    EXPECT_EQ(Animation("quit"), "main");
    // Asks the skeleton itself, since the manager's record of the name could differ from what
    // really plays.
    EXPECT_STREQ(Button("quit")->skeleton->GetCurrentAnimationName().c_str(), "main");
}

// The social pages are settings of the product: an empty one opens nothing,
// and only web and mail addresses are handed to the engine.
TEST_F(MainMenu, TheSocialButtonsOpenTheirPagesByLanguage) {
    // The three pages stand in the order they are used: the first for "facebook", the second for
    // "twitter", and the third for "twitter" when the language is Russian. An empty page is
    // reported and does not fall back to another one.
    const struct {
        const char* name;
        const char* language;
        const char* button;
        SocialPages pages;
        const char* opened;  // null: nothing
        const char* logged;
    } cases[] = {
        {"first page", "english", "facebook", {"https://first.example/", "https://second.example/", "https://ru.example/"},
         "https://first.example/", nullptr},
        {"second page", "english", "twitter", {"", "https://second.example/", "https://ru.example/"},
         "https://second.example/", nullptr},
        {"second page in Russian", "Russian", "twitter", {"", "https://second.example/", "https://ru.example/"},
         "https://ru.example/", nullptr},
        {"a mail address", "english", "facebook", {"mailto:team@tolvane.example", "", ""},
         "mailto:team@tolvane.example", nullptr},
        {"letter case of the scheme", "english", "facebook", {"HTTP://first.example/", "", ""},
         "HTTP://first.example/", nullptr},
        {"no address set", "english", "twitter", {"https://first.example/", "", "https://ru.example/"}, nullptr,
         "no address is set"},
        {"a file", "english", "facebook", {"file:///etc/passwd", "", ""}, nullptr, "not an http, https or mailto"},
        {"a program", "english", "facebook", {"/usr/bin/xterm", "", ""}, nullptr, "not an http, https or mailto"},
        {"a line break inside", "english", "facebook", {"https://first.example/\n--x", "", ""}, nullptr,
         "not an http, https or mailto"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_SocialPages = c.pages;
        // Set before the menu opens, and again for each row, because the language setting stays
        // from one row to the next.
        engLocal::Instance()->language = c.language;
        OpenMenu();
        Frames(12);
        // Cleared after the appearance, so the calls and log lines counted below come from the
        // click.
        engine.engine.ClearCalls();
        log->lines.clear();
        Click(c.button);
        Frames(1);
        EXPECT_EQ(engine.engine.CountOf("OpenUrl"), 0u) << "only when the push has ended";
        // With the frame above these make three, the count after which a push has ended.
        Frames(2);
        const std::vector<testsupport::EngineCall> opened = engine.engine.CallsNamed("OpenUrl");
        if (c.opened) {
            // Fatal, because the next line reads the first entry.
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0].texts, std::vector<std::string>{c.opened});
        } else {
            EXPECT_TRUE(opened.empty());
            // Reached in the rows that open nothing, and each of those has a text to look for; in
            // the others "logged" is null and must not be converted.
            EXPECT_EQ(log->CountContaining(testsupport::Wide(c.logged)), 1u);
        }
        EXPECT_EQ(Animation("tf"), "") << "the button rests on its last pose";
    }
}

// "continue" stands for the single save of old versions: its planet's file
// exists and is not empty.
TEST_F(MainMenu, ContinueShowsOnlyForANonEmptyOldSave) {
    // "planet" is the number the profile reports and "files" pairs planet numbers with file
    // contents. The file has to belong to the reported planet: with planet 2 in use, a save of
    // planet 3 does not count.
    const struct {
        const char* name;
        int planet;
        std::vector<std::pair<int, std::string>> files;
        bool continues;
    } cases[] = {
        {"no old save", 1, {}, false},
        {"an empty old save", 1, {{1, ""}}, false},
        {"an old save", 1, {{1, "game"}}, true},
        {"the old save of planet 3", 3, {{3, "game"}}, true},
        {"another planet's old save", 2, {{3, "game"}}, false},
        {"no such planet", 7, {{1, "game"}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearSaves();
        for (const auto& [n, bytes] : c.files) engine.engine.PutFile(Profile::GameFilePath(n), bytes);
        // The menu reads the number through the profile hook while it opens, so it has to be set
        // first.
        g_planet = c.planet;
        OpenMenu();
        EXPECT_EQ(Visible("continue"), c.continues);
        // Checked along with "continue", so exactly one of the two labels shows in each case.
        EXPECT_EQ(Visible("play"), !c.continues);
    }
}

TEST_F(MainMenu, TheVersionLabelIsDrawnAtTheBottomRightAlsoWhileHidden) {
    PutFonts();
    for (const auto& [width, height] : {std::pair<int, int>{1024, 768}, {1920, 1080}}) {
        SCOPED_TRACE(width);
        app->SetScreen(width, height);
        OpenMenu();
        EXPECT_EQ(StartDialog::VersionLabel(), "v 1.2.005");
        // The shown pass comes first, because the menu stays hidden once Hide has been called.
        for (const bool shown : {true, false}) {
            if (!shown) menu->Hide();
            engine.engine.ClearCalls();
            menu->Draw();
            const std::vector<testsupport::EngineCall> quads = engine.engine.CallsNamed("DrawQuadTextured");
            // The label's eight letters are drawn last.
            ASSERT_GE(quads.size(), 8u);
            // Counting eight back from the end gives the "v", the leftmost letter of the label.
            const testsupport::EngineCall& first = quads[quads.size() - 8];
            // The first four numbers are the corners' x and the next four their y, so the smallest
            // of each is the left and top edge. On 1024 x 768 the label starts at 934, 748.
            EXPECT_DOUBLE_EQ(*std::min_element(first.numbers.begin(), first.numbers.begin() + 4), width - 90.0);
            EXPECT_DOUBLE_EQ(*std::min_element(first.numbers.begin() + 4, first.numbers.begin() + 8), height - 20.0);
            if (!shown) {
                EXPECT_EQ(quads.size(), 8u) << "only the label";
            }
        }
    }
}

TEST_F(MainMenu, TheSkeletonsAreDrawnInTheLayoutsOrder) {
    // Without fonts no glyph is drawn, and the places of the two labels in the order could not be
    // found.
    PutFonts();
    OpenMenu();
    Frames(12);
    engine.engine.ClearCalls();
    menu->Draw();
    // Takes the picture of the first slot to stand for the button, so that a button is recognised
    // among the draw calls by its texture number.
    auto texture = [](SpineButton* button) {
        skel::Attachment* region = button->skeleton->GetSkeleton()->slots[0].attachment;
        return static_cast<engImage*>(region->rendererObject)->GetTexture();
    };
    // The texture of every textured draw, in order: skeleton parts are
    // quads, text glyphs are texture regions.
    std::vector<int> order;
    // The texture number follows the eight corner coordinates of a quad, but comes first in a
    // region call. The search from position 0 is a test for a prefix, so calls with a longer name
    // count too.
    for (const testsupport::EngineCall& call : engine.engine.Calls()) {
        if (call.name == "DrawQuadTextured") order.push_back(static_cast<int>(call.numbers[8]));
        if (call.name.rfind("DrawTextureRegion", 0) == 0) order.push_back(static_cast<int>(call.numbers[0]));
    }
    // Gives the place of the first draw with that texture, or the size of the list when there is
    // none.
    const auto at = [&order](int id) { return std::find(order.begin(), order.end(), id) - order.begin(); };
    const long main = at(texture(Button("main")));
    const long play = at(FontRegistry::Instance()->GetFont("large")->GetGlyphImage()->GetTexture());
    const long quit = at(texture(Button("quit")));
    const long tf = at(texture(Button("tf")));
    const long label = at(FontRegistry::Instance()->GetFontAt(0)->GetGlyphImage()->GetTexture());
    // The menu under its "play" label, then the goblin, the badges and last
    // the version label.
    EXPECT_LT(main, play);
    EXPECT_LT(play, quit);
    EXPECT_LT(quit, tf);
    EXPECT_LT(tf, label);
    // A texture that was not found has the list's size as its place. As each place must be below
    // the next and the last below the size, this also proves that all five were drawn.
    EXPECT_LT(label, static_cast<long>(order.size()));
    // The listener: before an object only its visible flag; after it, true
    // where a button was drawn.
    engLayout::Listener* listener = menu->GetLayout()->GetListener();
    engLayoutObject* anchor = menu->GetLayout()->FindObject("menu");
    engLayoutObject* hidden = menu->GetLayout()->FindObject("continue");
    engine.engine.ClearCalls();
    // "continue" is hidden because no old save exists, which makes it the object whose flag is
    // false.
    EXPECT_TRUE(listener->DrawObject(anchor, true));
    EXPECT_FALSE(listener->DrawObject(hidden, true));
    EXPECT_EQ(engine.engine.CountOf("DrawQuadTextured"), 0u);
    anchor->SetFlag(engLayoutObject::FLAG_VISIBLE, false);
    // The anchor has just been made invisible, yet the button is drawn after it: the second call
    // does not look at the flag. One quad is the whole skeleton.
    EXPECT_TRUE(listener->DrawObject(anchor, false));
    EXPECT_EQ(engine.engine.CountOf("DrawQuadTextured"), 1u);
    EXPECT_FALSE(listener->DrawObject(hidden, false));
    // The last colour set is opaque white, so whatever is drawn next is not tinted by the
    // skeleton.
    EXPECT_EQ(engine.engine.CallsNamed("SetColor").back().numbers, (std::vector<double>{255, 255, 255, 255}));
}

TEST_F(MainMenu, OnPhonesTheLayoutFitsTheScreenHeightAndTheMenuGrows) {
    // On classes 3 and 4 the layout scale is the height over 1080, held between 0.6 and 1: 540
    // would give 0.5 and gets 0.6, 1440 gets 1. The menu's own scale there is 1.2, and 1.2 times
    // 1.2, or 1.44, below a height of 1080. Classes 0 and 2 stay at 1 even on a height of 600.
    const struct {
        int deviceClass;
        int height;
        float layoutScale;
        float menuScale;
    } cases[] = {
        {3, 720, 720.0f / 1080.0f, 1.44f}, {4, 540, 0.6f, 1.44f}, {3, 1079, 1079.0f / 1080.0f, 1.44f},
        {3, 1080, 1.0f, 1.2f},             {4, 1440, 1.0f, 1.2f}, {0, 600, 1.0f, 1.0f},
        {2, 600, 1.0f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.deviceClass) + " " + std::to_string(c.height));
        SetDeviceClass(c.deviceClass);
        app->SetScreen(c.height * 16 / 9, c.height);
        StartDialog* dialog = OpenMenu();
        engLayoutObject* anchor = dialog->GetLayout()->FindObject("menu");
        ASSERT_NE(anchor, nullptr);
        // The first pass reads the scales after opening, the second after one more Relayout; a
        // menu that multiplied its scale again would reach 1.44 times 1.2.
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass);
            EXPECT_FLOAT_EQ(dialog->GetLayout()->GetScale().x, c.layoutScale);
            EXPECT_FLOAT_EQ(anchor->GetScale().x, c.menuScale);
            // A second layout, after a resize, grows nothing twice.
            dialog->Relayout();
        }
        // The hot areas grow with the skeleton they cover.
        dialog->GetLayout()->Update(0.0f);
        // The horizontal scale in world terms, with the scales of the layout and the anchor both
        // in it. "go" must have the same, or clicks would miss the plate as drawn.
        const float drawn = anchor->GetWorldMatrix().m00;
        EXPECT_FLOAT_EQ(dialog->GetLayout()->FindObject("go")->GetWorldMatrix().m00, drawn);
    }
}

TEST_F(MainMenu, WhenTheSlotChoiceClosesTheMenuAppearsAgain) {
    game->OpenMainMenu();
    // Shares the Game's own menu, so that Frames and Click act on the dialog the Game will bring
    // back.
    menu = game->mainMenuDialog;
    menu->GetLayout()->Update(0.0f);
    Frames(12);
    Click("choose");
    Frames(3);
    ASSERT_TRUE(game->selectSlotDialog);
    ASSERT_FALSE(menu->IsShown());
    // The first opening already sounded the gear; without this the check below could not tell it
    // from the second.
    Sounds::Instance()->instances.clear();
    // The slot choice goes; the manager makes the menu the top dialog again.
    game->selectSlotDialog.Reset();
    EXPECT_TRUE(menu->IsShown());
    // An answer left from before would make the Game act on a choice the player has not made this
    // time.
    EXPECT_EQ(menu->GetResult(), 0);
    EXPECT_EQ(SoundsPlayed(), std::vector<std::string>{"main_menu_gear"});
    EXPECT_EQ(Animation("main"), "occurrence");
    for (const char* side : {"quit", "tf"}) {
        SCOPED_TRACE(side);
        // The side buttons start over with their full delay, as on a first opening.
        EXPECT_STREQ(Button(side)->pendingAnimation.c_str(), "occur");
        EXPECT_FLOAT_EQ(Button(side)->delay, 2.0f);
    }
    Frames(8);
    EXPECT_EQ(Animation("quit"), "occur");
    EXPECT_EQ(Animation("tf"), "occur");
}

TEST_F(MainMenu, EnterAnswersOkWithoutLookingAtTheSlot) {
    // With no slot in use a click on "go" leads to the slot choice, so an OK here shows that the
    // key takes another way.
    g_slot = -1;
    OpenMenu();
    menu->OnKey(KEY_ENTER, true);
    // The answer comes in the very next frame, with no push to wait for.
    EXPECT_EQ(Frame(), static_cast<int>(HASH_OK));
}

TEST_F(MainMenu, TheGoingMenuDrawsEveryLayerAgainAndTakesOnlyItsButtons) {
    game->OpenMainMenu();
    // Makes sure the open menu had switched these layers off; otherwise the check after its end
    // would prove nothing.
    for (const int layer : {14, 92, 94}) ASSERT_TRUE(Render::Instance()->disabled[layer]);
    SpineLayoutManager* manager = SpineLayoutManager::Instance();
    // The anchor of a button the menu does not own. It lives on this test's stack, so "siege" has
    // to be removed below before the anchor goes out of scope.
    engLayoutObject other;
    manager->Add("siege", new SpineButton(&other, "main_menu"));
    ASSERT_NE(manager->Find("main"), nullptr);
    game->mainMenuDialog->Hide();
    game->mainMenuDialog.Reset();
    // Goes through the whole range and not just the three layers above, so one left off by mistake
    // is found as well.
    for (int layer = 0; layer < Render::LAYER_COUNT; ++layer) EXPECT_FALSE(Render::Instance()->disabled[layer]) << layer;
    for (const char* key : {"main", "quit", "tf"}) EXPECT_EQ(manager->Find(key), nullptr) << key;
    EXPECT_NE(manager->Find("siege"), nullptr);
    manager->Remove("siege");
}

// The Game opens the menu over the level: the menu's gear sounds after the
// level's sounds were stopped, and the buttons keep real time at any speed.
TEST_F(MainMenu, TheGamesMenuSoundsItsGearAndKeepsRealTimeAtAnySpeed) {
    // Muted beforehand, so that the gear's voice is shown to start in spite of it.
    Sounds::Instance()->muted = true;
    game->OpenMainMenu();
    EXPECT_EQ(game->mainMenuDialog->userValue, GameMode::MainMenuPending);
    const std::vector<std::string> played = [] {
        std::vector<std::string> names;
        for (const Ref<SoundInstance>& voice : Sounds::Instance()->instances) names.push_back(voice->sound->name.c_str());
        return names;
    }();
    EXPECT_NE(std::find(played.begin(), played.end(), "main_menu_gear"), played.end());
    EXPECT_TRUE(Sounds::Instance()->muted);
    EXPECT_FLOAT_EQ(Sounds::Instance()->startupSilence, 0.0f);
    for (const float speed : {1.0f, 2.0f}) {
        SCOPED_TRACE(speed);
        game->selectedSpeed = speed;
        SpineButton* main = SpineLayoutManager::Instance()->Find("main");
        // On the second round "occurrence" is already the current animation; going through another
        // one first makes it begin again at 0.
        main->Play(0.0f, "centre_push", false);
        main->Play(0.0f, "occurrence", false);
        game->Update(FRAME_STEP);
        // At speed 2 a scaled step would put the animation at 0.5 s; the buttons must stand at
        // 0.25 s both times.
        EXPECT_FLOAT_EQ(main->skeleton->GetState()->GetCurrent()->time, FRAME_STEP);
    }
}

}  // namespace
