// The Game's key commands: the dialogs' keys, the player's shortcuts and the
// developer switches. Key codes are Irrlicht's, equal to the virtual-key
// values; "Ctrl" is the input state's control flag at the time of the key.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "IEngine.h"
#include "creatures/AI.h"
#include "creatures/Creature.h"
#include "creatures/IEnemyBase.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "data/Recipe.h"
#include "data/Scale.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/Random.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TextConverter.h"
#include "framework/core/engLog.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engInput.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "monsters/SkeletonSpawner.h"
#include "objects/ItemEntity.h"
#include "session/Game.h"
#include "session/GameSaveFile.h"
#include "session/GameSaveHeader.h"
#include "session/GameSaves.h"
#include "session/Messager.h"
#include "ui/ChooseLevelDialog.h"
#include "ui/FastPanelDialog.h"
#include "world/World.h"
#include "world/WorldCell.h"

namespace {

// Only the keys tested by name stand here. Letters come from Letter(), and the digits are handled
// as the range from KEY_0 to KEY_9.
enum Key : int {
    KEY_ESCAPE = 27,
    KEY_SPACE = 32,
    KEY_0 = 48,
    KEY_9 = 57,
    KEY_A = 65,
    KEY_NUMPAD_PLUS = 107,
    KEY_F1 = 112,
    KEY_F2 = 113,
    KEY_F3 = 114,
    KEY_F5 = 116,
    KEY_F6 = 117,
};

// Takes capitals only: 'C' gives 65 + 2 = 67, while 'c' would give 99, which is a different key.
constexpr int Letter(char c) { return KEY_A + (c - 'A'); }

constexpr int CATEGORY_ERROR = 2;
constexpr int CATEGORY_CHEAT = 16;
constexpr int CATEGORY_SAVE = 64;

void Post(const std::string& text, int category) { Messager::Instance()->AddMessage(-1, text, category); }

// Flips the switch first, so the message tells the new state. The two FormatArg calls fill the
// same line in turn, the name into %1 and the state into %2, so their order matters.
void Toggle(bool& value, const char* text) {
    value = !value;
    std::string line = "Cheat '%1' %2.";
    FormatArg(line, text);
    FormatArg(line, value ? "enabled" : "disabled");
    Post(line, CATEGORY_CHEAT);
}

// Changes only the selected speed and its buttons. DebugSpawn, in contrast, writes gameSpeed as
// well.
void SetSpeed(Game& game, float speed) {
    game.selectedSpeed = speed;
    if (game.hud) game.hud->UpdateSpeedButtons();
}

// Jumps the day cycle to the second half of a phase.
void JumpToPhase(World& world, int phase) {
    world.dayPhase = phase;
    world.phaseTimer = 0.0f;
    world.dayAlpha = 0;
    world.nightAlpha = 0;
}

// Every planet of the campaign opens. Over the planet choice the shown slot
// is raised on disk too: the choice reads its headers from there, and
// "continue" loads the header of the slot.
void AllowAllLevels(Game& game) {
    Post("Cheat: Allow all levels", CATEGORY_CHEAT);
    constexpr int32_t kLastPart = 4;
    // The loaded header is raised whatever mode the game is in. The rest applies only while the
    // planet choice is open.
    if (LevelConfig::Instance()->header) LevelConfig::Instance()->header->highestPart = kLastPart;
    ChooseLevelDialog* dialog = game.chooseLevelDialog.Get();
    if (game.mode != GameMode::ChooseLevel || !dialog) return;
    GameSaves* saves = GameSaves::Instance();
    if (saves->HasSave(dialog->slotIndex)) {
        GameSaveHeader* shown = saves->slots[dialog->slotIndex].Get();
        shown->highestPart = kLastPart;
        Game::WriteSlotHeader(dialog->slotIndex, *shown);
    }
    // Must follow the write above, since the list is built from the headers on disk.
    dialog->LoadLevels();
    dialog->ShowLevel();
}

// The developer keys with Ctrl; false when the key has no such row.
bool DeveloperKey(Game& game, int key) {
    // The world may be missing, so each row that uses it tests for it. Such a row still answers
    // true: the key is used up even if it had nothing to act on, and OnKey then skips the player's
    // shortcut on the same letter.
    World* world = game.world.Get();
    switch (key) {
        case Letter('A'):
            Post("Cheat: clear fog of war", CATEGORY_CHEAT);
            if (world)
                for (int x = 0; x < world->width; ++x)
                    for (int y = 0; y < world->height; ++y) world->ClearCellFlags(x, y, CELL_UNREVEALED);
            return true;
        case Letter('B'): Toggle(CrasherMode, "crasher mode: click left for crash block"); return true;
        case Letter('C'): Toggle(WaterDebugView, "draw blocks coordinates"); return true;
        case Letter('D'):
            if (world) JumpToPhase(*world, 5);
            return true;
        case Letter('E'): Toggle(InGameEditorSwitch, "in game level editor"); return true;
        case Letter('G'):
            if (world)
                for (size_t i = 0; i < world->resources.size(); ++i)
                    world->ChangeResourceAmount(static_cast<int>(i), 10, true);
            Post("Cheat 'resources' enabled, added some resources.", CATEGORY_CHEAT);
            return true;
        case Letter('H'): Toggle(HousesDebugView, "draw houses"); return true;
        case Letter('J'):
            // Without a world or an altar the key does nothing. The altar is activated first and
            // only then told to spawn.
            if (ItemEntity* altar = world ? world->FindEntityWithProperty(PROPERTY_GOD_ALTAR) : nullptr) {
                altar->OnSignal("activate");
                altar->OnSignal("spawn_god");
            }
            return true;
        case Letter('K'):
            Post("Open portal", CATEGORY_CHEAT);
            if (world) {
                // Puts the cycle at the start of phase 3 with the night fully drawn: its alpha is
                // 255 and the other two are 0, so there is no fade to wait for.
                world->dayPhase = 3;
                world->phaseTimer = 0.0f;
                world->sunsetAlpha = 0;
                world->dayAlpha = 0;
                world->nightAlpha = 255;
            }
            // The next update launches a wave into the night.
            {
                MonstersWaves* waves = MonstersWaves::Instance();
                waves->active = true;
                waves->countdown = 0.0f;
                waves->state = MonstersWaves::COUNTDOWN;
            }
            return true;
        case Letter('L'): AllowAllLevels(game); return true;
        case Letter('M'): Toggle(GoldRushSwitch, "gold rush"); return true;
        case Letter('N'):
            if (world) JumpToPhase(*world, 2);
            return true;
        case Letter('O'): Toggle(AiDrawAllPathPointsSwitch, "ai draw all path points"); return true;
        case Letter('P'): Toggle(AiDrawPathSwitch, "ai draw path"); return true;
        case Letter('Q'): Post("Cheat 'Enable all quests'.", CATEGORY_CHEAT); return true;
        case Letter('R'):
            if (world)
                for (Recipe& recipe : world->recipes) {
                    recipe.ShuffleIngredients();
                    recipe.allowed = true;
                    recipe.crafted = true;
                    recipe.SetEnabled(true);
                }
            {
                // A throwaway flag that starts as false, so Toggle turns it on and the message
                // reads "enabled" on every press. The recipes have no way back through this key.
                bool enabled = false;
                Toggle(enabled, "enable all recipes");
            }
            return true;
        // This switch and the lighting one flip without a message, unlike those that go through
        // Toggle.
        case Letter('S'): FreeCameraMode = !FreeCameraMode; return true;
        case Letter('U'):
            if (world) world->ReloadBlockGraphics();
            return true;
        case Letter('V'): NoLightingSwitch = !NoLightingSwitch; return true;
        case Letter('W'): Toggle(StormRainSwitch, "storm rain"); return true;
        case Letter('X'):
            // The maximum is raised together with the mana, so that the amount does not exceed its
            // own limit.
            game.mana = 999.0f;
            game.maxMana = 999.0f;
            return true;
        case Letter('Y'): game.FocusLevelPortal(); return true;
        case KEY_NUMPAD_PLUS:
            if (game.aiManager) game.aiManager->CreateWorker("worker", game.pointerCell);
            return true;
        default: return false;
    }
}

}  // namespace

// Handles a key in stages: the dialogs see it first, then the two panel shortcuts, then, in Play
// only, the developer keys and after them the player's shortcuts. Whatever is left over may be a
// digit for DebugSpawn. While a level is loading the key is dropped, even for the dialogs.
void Game::OnKey(int key, bool pressed) {
    if (loading) return;
    // The dialogs get releases as well as presses, so this stands before any test of the pressed
    // flag.
    DialogManager::Instance()->OnKey(key, pressed);
    const bool ctrl = engInput::Instance()->control != 0;
    // These shortcuts also work from inside the two panels, which is why they come before the
    // Play-only part. Developer mode turns both off. Ctrl matters only for E, which has another
    // meaning with it.
    if (pressed && (mode == GameMode::Play || mode == GameMode::Character || mode == GameMode::Inventory)) {
        if (key == Letter('E') && !ctrl && !DeveloperMode) ToggleCharacterDialog();
        if (key == Letter('I') && !DeveloperMode) ToggleInventoryDialog(false);
    }
    if (mode != GameMode::Play) {
        // Scroll keys held down when a dialog took over are let go here. Otherwise they would
        // still count as held when play resumes.
        for (bool& held : scrollKeys) held = false;
        // The planet choice lies outside Play, so the one developer key that is useful there is
        // tested separately.
        if (pressed && ctrl && key == Letter('L') && mode == GameMode::ChooseLevel && DeveloperMode &&
            !IsNetworkGame())
            AllowAllLevels(*this);
        return;
    }
    if (!pressed) return;
    // The developer keys and cheats would reach the peer through digs,
    // stock and spawns, so a network game has none of them.
    const bool network = IsNetworkGame();
    const bool dev = DeveloperMode && !network;
    // A key without a developer row goes on to the player's shortcuts. That is how Ctrl+F still
    // arrives below and can switch developer mode off again.
    if (ctrl && dev && DeveloperKey(*this, key)) return;
    switch (key) {
        case KEY_ESCAPE:
            // Escape undoes one thing per press: first the selected creature, then the HUD's
            // selection, and only with neither does it open the menu.
            if (selectedCreature) {
                SelectCreature(nullptr);
            } else if (hud && hud->GetSelected()) {
                hud->selected.Reset();
                hud->Refresh();
            } else {
                OpenGameMenuDialog();
            }
            return;
        case KEY_SPACE:
            if (hud && !selectedCreature) hud->SelectNextDwarf();
            return;
        case Letter('B'):
            // In developer mode Ctrl+B normally never gets here, because DeveloperKey uses it for
            // the crasher switch.
            if (ctrl && !DeveloperMode) WriteDeveloperSave();
            return;
        case Letter('C'):
            if (!DeveloperMode) OpenTechTreeDialog();
            return;
        case Letter('E'):
            // With Ctrl every hungry dwarf, else the selected one goes eating.
            if (ctrl) {
                if (aiManager)
                    for (const Ref<Worker>& worker : aiManager->workers) {
                        // The test of satiety also keeps the divisor in the next line above zero.
                        if (!worker || !worker->IsAlive() || worker->satiety <= 0) continue;
                        // Only dwarves below 70 percent go: with a satiety of 100, one with 60
                        // food is sent and one with 80 is not.
                        if (worker->food / static_cast<float>(worker->satiety) < 0.7f) worker->StartEating(true);
                    }
            } else if (hud) {
                // The cast gives null for an empty selection or for anything that is not a dwarf,
                // and the key then does nothing.
                if (auto* worker = dynamic_cast<Worker*>(hud->GetSelected())) worker->StartEating(true);
            }
            return;
        case Letter('F'):
            // Without Ctrl this does the same as plain E. Only Ctrl+F touches developer mode.
            if (!ctrl) {
                if (hud)
                    if (auto* worker = dynamic_cast<Worker*>(hud->GetSelected())) worker->StartEating(true);
                return;
            }
            // In a network game developer mode can be switched off but not on.
            if (!DeveloperMode && network) {
                engLog::Instance()->Write(engLog::Message(engLog::LEVEL_WARNING, "Developer mode is off in a network game"));
                return;
            }
            DeveloperMode = !DeveloperMode;
            return;
        case Letter('H'): {
            if (!world) return;
            const float cell = static_cast<float>(world->blockSize);
            // Puts the tracked cell at the middle of the view, rounded to a whole number. With a
            // view 800 wide, cells of 40 and tracked cell 5, the scroll becomes 400 - 200 = 200.
            world->scroll = vec2<float>(
                std::floor(world->viewSizeWorld.x * 0.5f + 0.5f) - world->trackedCell.x * cell,
                std::floor(world->viewSizeWorld.y * 0.5f + 0.5f) - world->trackedCell.y * cell);
            // Stops any scrolling still under way, which would carry the view off the cell again.
            scrollVelocity = vec2<float>(0.0f, 0.0f);
            return;
        }
        case Letter('O'):
            // If the HUD's selection is not an enemy the cast passes null, which clears the
            // selected creature just as Escape does.
            if (hud && hud->GetSelected()) SelectCreature(dynamic_cast<IEnemyBase*>(hud->GetSelected()));
            return;
        case Letter('P'): paused = !paused; return;
        case Letter('R'):
            // With Ctrl the tired and hurt go to bed, else the selected dwarf.
            if (ctrl) {
                if (aiManager)
                    for (const Ref<Worker>& worker : aiManager->workers) {
                        // Leaves out the dead, those asleep and those already sent to bed. The
                        // test of maxHealth protects the division below.
                        if (!worker || worker->dead || worker->state == AIAction::Dead || worker->state == AIAction::Sleep ||
                            worker->job == AIAction::GoSleep || worker->maxHealth <= 0.0f)
                            continue;
                        if (worker->health / worker->maxHealth < 0.7f) worker->RequestSleep(true);
                    }
            } else if (hud) {
                if (auto* worker = dynamic_cast<Worker*>(hud->GetSelected())) worker->RequestSleep(true);
            }
            return;
        case Letter('T'): {
            std::vector<int> pages;
            OpenDiaryDialog(pages);
            return;
        }
        case Letter('Z'): Scale::Instance()->forceDetail = true; return;
        case KEY_F1: SetSpeed(*this, 1.0f); return;
        case KEY_F2: SetSpeed(*this, 1.5f); return;
        case KEY_F3: SetSpeed(*this, 2.0f); return;
        case KEY_F5:
            if (ctrl) QuickSave();
            return;
        case KEY_F6:
            // A failed load leaves the level half replaced: play stops there
            // and saving stays blocked until a level is loaded or made.
            if (ctrl && !QuickLoad()) OpenMainMenu();
            return;
        default: break;
    }
    // The digits follow their order on the keyboard, with 0 last: key 1 gives index 0, key 9 gives
    // 8 and key 0 gives 9.
    if (key >= KEY_0 && key <= KEY_9) DebugSpawn(static_cast<int8_t>(key == KEY_0 ? 9 : key - KEY_0 - 1));
}

// A digit has three meanings. Outside developer mode, and in any network game, it toggles a HUD
// slot. In developer mode it sets the speed, and with Ctrl it spawns a creature at the pointer.
void Game::DebugSpawn(int8_t index) {
    const bool ctrl = engInput::Instance()->control != 0;
    const bool dev = DeveloperMode && !IsNetworkGame();
    if (!dev) {
        if (hud) hud->ToggleSlot(index);
        return;
    }
    if (!ctrl) {
        // The speed matches the digit, so key 1 gives 1x and key 3 gives 3x. Key 0 arrives as
        // index 9 and gives 10x.
        const float speed = index == 0 ? 1.0f : static_cast<float>(index + 1);
        // Both values are written, so the speed in use and the one shown on the buttons agree.
        gameSpeed = speed;
        selectedSpeed = speed;
        std::string line = "Cheat: speed %1x";
        FormatArgInt(line, static_cast<int>(speed));
        Post(line, CATEGORY_CHEAT);
        if (hud) hud->UpdateSpeedButtons();
        return;
    }
    // The entry at index 1 is null because that index makes a random skeleton and returns before
    // the table is read. Anyone reordering the table must keep the two in step.
    static const char* const CREATURES[9] = {"gargoyley", nullptr, "zombie", "zombie_boss", "spider",
                                              "yak", "sheep", "cave_goblin", "orc_skeleton"};
    // Key 0 arrives as 9, which has no creature, so Ctrl+0 spawns nothing.
    if (index < 0 || index > 8) return;
    if (index == 1) {
        CreateRandomSkeleton(pointerCell);
        return;
    }
    MonstersManager::Instance()->CreateCreature(HashStringBase<32>(CREATURES[index]), &pointerCell, 1);
}

// Saves into the debug folder under a name made from the current date and time, then copies the
// file. The save has to come first, since the copy is read from it.
void Game::WriteDeveloperSave() {
    if (!g_Engine) return;
    EngineDate date{};
    EngineTime time{};
    g_Engine->GetDate(&date);
    g_Engine->GetTime(&time);
    // The minute of the day, from 0 to 1439: 13:45 gives 13 * 60 + 45 = 825. It ends the file name
    // as N825 and is also posted as the file number, so the two can be matched.
    const unsigned minute = unsigned{time.hour} * 60u + unsigned{time.minute};
    char name[96];
    std::snprintf(name, sizeof name, "save-%04u-%02u-%02u-%02u-%02u-%02u_N%u.sav", unsigned{date.year},
                  unsigned{date.month}, unsigned{date.day}, unsigned{time.hour}, unsigned{time.minute},
                  unsigned{time.second}, minute);
    const std::string path = std::string("debug/") + name;
    TextConverter* converter = TextConverter::Instance();
    Save(false, false, converter->Utf8ToWide(path.c_str()));
    std::string line = "Debug information saved to '%1'";
    Post(FormatArg(line, path), CATEGORY_SAVE);
    // The copy goes below the user folder, whatever "debugpath" names.
    const std::wstring copy = DebugFolder() + L"/" + converter->Utf8ToWide(name);
    g_Engine->CopyFile(converter->Utf8ToWide(path.c_str()).c_str(), copy.c_str());
    // FormatArg changes the line in place, so each message has to start from a fresh pattern.
    line = "and copied to '%1'";
    Post(FormatArg(line, converter->WideToUtf8(copy.c_str())), CATEGORY_SAVE);
    line = "debug file number '%1'";
    Post(FormatArgInt(line, static_cast<int>(minute)), CATEGORY_CHEAT);
}
