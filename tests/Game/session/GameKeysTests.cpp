// Key commands: the developer switch and its key table, the speed and spawn
// digits, the developer save, and that a network game has no cheats.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SessionFixtures.h"
#include "creatures/Creature.h"
#include "data/PropertyKeywords.h"
#include "data/Scale.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "monsters/MonstersManager.h"
#include "objects/ItemEntity.h"
#include "session/Messager.h"

namespace {

using sessiontest::SessionTest;

// The function key codes run on from one another, so a key minus KEY_F1 gives an index from 0: F3
// is 114 - 112 = 2.
constexpr int KEY_F1 = 112;
constexpr int KEY_F3 = 114;
constexpr int KEY_F6 = 117;

class GameKeysTest : public SessionTest {
protected:
    // The messages are cleared after the game is made, so that a test sees only what its own key
    // presses post.
    GameKeysTest() {
        MakeGame();
        Messager::ClearInstance();
    }
    ~GameKeysTest() override { Messager::ClearInstance(); }
};

// Each row starts from cleared switches and an empty message list, presses one key, then checks
// that the named switch flipped, that the others stayed off and that the messages match exactly.
TEST_F(GameKeysTest, TheDeveloperSwitchesAndTheirMessages) {
    const struct {
        const char* name;
        bool developer;
        int key;
        bool ctrl;
        // The global the key must flip, or null where the press must change nothing.
        bool* switched;
        const char* message;  // null: none
    } cases[] = {
        {"Ctrl+F switches developer mode on", false, 'F', true, &DeveloperMode, nullptr},
        {"and off", true, 'F', true, &DeveloperMode, nullptr},
        {"F alone never", false, 'F', false, nullptr, nullptr},
        {"F alone never, also in developer mode", true, 'F', false, nullptr, nullptr},
        {"Ctrl+E: the editor switch", true, 'E', true, &InGameEditorSwitch, "Cheat 'in game level editor' enabled."},
        {"Ctrl+E without developer mode", false, 'E', true, nullptr, nullptr},
        {"Ctrl+B: crasher mode", true, 'B', true, &CrasherMode, "Cheat 'crasher mode: click left for crash block' enabled."},
        {"B alone", true, 'B', false, nullptr, nullptr},
        {"Ctrl+M: gold rush", true, 'M', true, &GoldRushSwitch, "Cheat 'gold rush' enabled."},
        {"Ctrl+S: free camera, no message", true, 'S', true, &FreeCameraMode, nullptr},
        {"Ctrl+V: no lighting, no message", true, 'V', true, &NoLightingSwitch, nullptr},
        {"Ctrl+C: water view", true, 'C', true, &WaterDebugView, "Cheat 'draw blocks coordinates' enabled."},
        {"C alone in developer mode", true, 'C', false, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        ResetDeveloperSwitches();
        Messager::ClearInstance();
        DeveloperMode = c.developer;
        // Read after DeveloperMode is set from the row, because that switch may itself be the one
        // under test: in the "and off" row it is true here and must be false after the key.
        const bool before = c.switched ? *c.switched : false;
        Key(c.key, c.ctrl);
        // DeveloperMode is left out of this list because a row may rightly have it on; it gets its
        // own check below.
        bool* switches[] = {&FreeCameraMode, &StormRainSwitch, &CrasherMode, &HousesDebugView, &AiDrawPathSwitch,
                            &AiDrawAllPathPointsSwitch, &InGameEditorSwitch, &NoLightingSwitch, &WaterDebugView,
                            &GoldRushSwitch};
        if (c.switched) {
            EXPECT_NE(*c.switched, before) << c.name;
        }
        for (bool* other : switches) {
            if (other != c.switched) {
                EXPECT_FALSE(*other) << c.name;
            }
        }
        if (c.switched != &DeveloperMode) {
            EXPECT_EQ(DeveloperMode, c.developer) << c.name;
        }
        // A null message becomes an empty list, so a row without a message also fails if the key
        // posts one.
        const std::vector<std::string> expected = c.message ? std::vector<std::string>{c.message}
                                                            : std::vector<std::string>{};
        EXPECT_EQ(Messages(), expected) << c.name;
    }
}

TEST_F(GameKeysTest, DigitsSetTheSpeedOrSpawnInDeveloperMode) {
    DeveloperMode = true;
    // The digit is the factor, except that 0 stands for 10. The row for 0 must stay last, since
    // the checks after the loop expect the speed it leaves.
    const struct {
        int key;
        float speed;
        const char* message;
    } cases[] = {{'1', 1.0f, "Cheat: speed 1x"}, {'3', 3.0f, "Cheat: speed 3x"}, {'0', 10.0f, "Cheat: speed 10x"}};
    for (const auto& c : cases) {
        Messager::ClearInstance();
        Key(c.key, false);
        EXPECT_FLOAT_EQ(game->gameSpeed, c.speed) << c.key;
        EXPECT_FLOAT_EQ(game->selectedSpeed, c.speed) << c.key;
        EXPECT_EQ(Messages(), std::vector<std::string>({c.message}));
    }
    Messager::ClearInstance();
    // With Ctrl the digit goes to spawning instead of speed. The 10x from the last row must
    // survive this press, and no message may appear.
    Key('0', true);
    EXPECT_TRUE(MonstersManager::Instance()->creatures.empty()) << "key 0 spawns nothing";
    EXPECT_FLOAT_EQ(game->gameSpeed, 10.0f);
    EXPECT_TRUE(Messages().empty());

    DeveloperMode = false;
    // Moved away from 10 so that the check below compares with a known speed that the digit 5
    // would visibly change.
    game->gameSpeed = 1.0f;
    Key('5', false);
    EXPECT_FLOAT_EQ(game->gameSpeed, 1.0f) << "without developer mode the digits pick quick slots";
}

TEST_F(GameKeysTest, FunctionKeysSetTheSelectedSpeed) {
    const float speeds[] = {1.0f, 1.5f, 2.0f};
    for (int key = KEY_F1; key <= KEY_F3; ++key) {
        // 7 is none of the three speeds in the table, so any write to gameSpeed by the key would
        // show.
        game->gameSpeed = 7.0f;
        Key(key, false);
        EXPECT_FLOAT_EQ(game->selectedSpeed, speeds[key - KEY_F1]);
        EXPECT_FLOAT_EQ(game->gameSpeed, 7.0f) << "only the selected speed";
    }
}

TEST_F(GameKeysTest, PlayKeys) {
    Key('P', false);
    EXPECT_TRUE(game->paused);
    Key('P', false);
    EXPECT_FALSE(game->paused);
    Key('Z', false);
    EXPECT_TRUE(Scale::Instance()->forceDetail);

    // Outside play the scroll keys are let go and the table does not run.
    game->mode = GameMode::Inventory;
    // Set by hand as if a scroll key were held; the next key press outside play has to release it.
    game->scrollKeys[2] = true;
    Key('P', false);
    EXPECT_FALSE(game->paused);
    EXPECT_FALSE(game->scrollKeys[2]);
    // Back in play, so that the loading flag alone is what stops the pause key.
    game->mode = GameMode::Play;
    game->loading = true;
    Key('P', false);
    EXPECT_FALSE(game->paused) << "nothing while loading";
}

// Remembers the signals it receives.
class SignalLog : public ItemEntity {
public:
    using ItemEntity::ItemEntity;
    // Signals are kept in order of arrival, which lets the test check their sequence as well as
    // their names.
    void OnSignal(const std::string& key) override { received.push_back(key); }
    std::vector<std::string> received;
};

TEST_F(GameKeysTest, CtrlJWakesTheGodAltarAndCallsTheGodInDeveloperModeOnly) {
    PutFile("data/items.xml", "<items><item name='altar' properties='god_altar'/></items>");
    world->LoadItems("data/items.xml");
    // The altar is built from the item found by its property, not by its name; the assertion after
    // it stops the test if the lookup found nothing.
    Ref<SignalLog> altar = new SignalLog(world->FindItemWithProperty(PROPERTY_GOD_ALTAR));
    ASSERT_NE(altar->item.Get(), nullptr);
    // The altar is added to the world's objects directly, while the local reference keeps it
    // readable for the checks.
    world->objects.push_back(altar);
    Key('J', true);
    EXPECT_TRUE(altar->received.empty());
    DeveloperMode = true;
    Key('J', false);
    EXPECT_TRUE(altar->received.empty());
    Key('J', true);
    DeveloperMode = false;
    // Exactly two signals, in this order, prove that the two earlier presses sent none and that
    // the altar is activated before the god is called.
    EXPECT_EQ(altar->received, (std::vector<std::string>{"activate", "spawn_god"}));
}

TEST_F(GameKeysTest, CtrlBWithoutDeveloperModeWritesTheDeveloperSave) {
    // The date is given as month, day, year and the time as second, minute, hour; the file name
    // turns them round to 2026-03-14-21-07-05 with two-digit padding. The number 1267 is 21 * 60 +
    // 7, the minutes since midnight.
    engine.engine.date = EngineDate{3, 14, 2026, 1};
    engine.engine.time = EngineTime{5, 7, 21};
    Key('B', true);
    const std::vector<std::string> lines = Messages();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Debug information saved to 'debug/save-2026-03-14-21-07-05_N1267.sav'");
    // A match at position 0 means the line starts with this text. The folder between it and the
    // checked ending varies with the machine, so it is not compared.
    EXPECT_EQ(lines[1].rfind("and copied to '", 0), 0u);
    EXPECT_NE(lines[1].find("/debug/save-2026-03-14-21-07-05_N1267.sav'"), std::string::npos)
        << "the copy goes below the user folder: " << lines[1];
    EXPECT_EQ(lines[2], "debug file number '1267'");
}

// The test puts no quick save in place, so the load started by Ctrl+F6 fails and the game must not
// remain in play.
TEST_F(GameKeysTest, AFailedQuickLoadLeavesPlayForTheMainMenu) {
    Key(KEY_F6, false);
    EXPECT_EQ(game->mode, GameMode::Play) << "F6 needs Ctrl";
    Key(KEY_F6, true);
    EXPECT_EQ(game->mode, GameMode::MainMenu);
}

TEST_F(GameKeysTest, ANetworkGameHasNoDeveloperKeysOrCheats) {
    game->multiplayer = 1;
    nettest::InstallPlayingLobby(true);
    Key('F', true);
    EXPECT_FALSE(DeveloperMode) << "developer mode cannot be switched on";

    // Set directly, because the key has just been shown to refuse. The presses that follow then
    // test that the network game itself blocks the cheats, even with the switch on.
    DeveloperMode = true;  // switched on before the match
    Key('E', true);
    EXPECT_FALSE(InGameEditorSwitch);
    Key('G', true);
    Key('3', false);
    EXPECT_FLOAT_EQ(game->gameSpeed, 1.0f);
    Key('X', true);
    EXPECT_NE(game->mana, 999.0f);
    EXPECT_TRUE(Messages().empty());
    // Ctrl+F works in one direction only here: it turned nothing on above, but it must turn the
    // mode off.
    Key('F', true);
    EXPECT_FALSE(DeveloperMode) << "it can still be switched off";
}

}  // namespace

namespace {

TEST_F(GameKeysTest, NumericPlusAddsADwarfAtThePointerWithDeveloperCtrlOnly) {
    LoadFixtureBlocks();
    // Three rows of eight cells; the pointer cell (3, 1) used below lies directly above the bottom
    // row.
    Map({"........", "........", "########"});
    PutFile("data/creatures.xml", "<creatures><creature name='worker'><params><ai value='worker'/></params>"
                                  "</creature></creatures>");
    // The templates are loaded after the creature file is put in place, so that the worker is
    // known when the key asks for one.
    XmlLoader::Instance()->LoadTemplates();
    game->aiManager = AIManager::Instance();
    game->pointerCell = vec2<int>(3, 1);
    constexpr int KEY_NUMPAD_PLUS = 107;
    const struct {
        bool developer;
        bool ctrl;
        // The total after the press, not the number added: the workers are not cleared between
        // rows, so only the row with both conditions may raise it.
        size_t dwarves;
    } cases[] = {{false, true, 0}, {true, false, 0}, {true, true, 1}};
    for (const auto& c : cases) {
        DeveloperMode = c.developer;
        Key(KEY_NUMPAD_PLUS, c.ctrl);
        EXPECT_EQ(game->aiManager->workers.size(), c.dwarves) << c.developer << " " << c.ctrl;
    }
    DeveloperMode = false;
    ASSERT_EQ(game->aiManager->workers.size(), 1u);
    EXPECT_EQ(game->aiManager->workers[0]->cell, vec2<int>(3, 1));
    EXPECT_EQ(game->aiManager->workers[0]->name, HashStringBase<32>("worker"));
    // The game lets go of the manager before the singleton is cleared, so it is not left referring
    // to an instance that is gone.
    game->aiManager = nullptr;
    AIManager::ClearInstance();
}

}  // namespace
