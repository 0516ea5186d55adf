// What the Game does with the answers of the dialog that owns its mode: the
// mode table, the dialogs of the play modes, the level-up dialog and hiring.
#include "data/Config.h"
#include "data/GameSettings.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "data/Recipe.h"
#include "data/Scale.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharLevels.h"
#include "framework/core/EntityMessage.h"
#include "framework/core/Random.h"
#include "framework/core/SharedNames.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/engLog.h"
#include "net/OnlineAchievements.h"
#include "net/Lobby.h"
#include "net/LobbyInstance.h"
#include "net/NetworkHelper.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "objects/MPortalBiome.h"
#include "objects/SignEntity.h"
#include "quests/TutorialSteps.h"
#include "session/Effecter.h"
#include "session/Game.h"
#include "session/GameDialogs.h"
#include "session/GameSaveHeader.h"
#include "session/ProfileAccess.h"
#include "session/Sounds.h"
#include "ui/CharInvDialog.h"
#include "ui/ChooseLevelDialog.h"
#include "ui/CustomGameDialog.h"
#include "ui/DiaryDialog.h"
#include "ui/EndNetGameDialog.h"
#include "ui/FastPanelDialog.h"
#include "ui/InventoryDialog.h"
#include "ui/LevelUpDialog.h"
#include "ui/MenuGameDialog.h"
#include "ui/MultiplayerSettingsDialog.h"
#include "ui/OptionsDialog.h"
#include "ui/PortalPassingDialog.h"
#include "ui/RecipeDialog.h"
#include "ui/RecruitDialog.h"
#include "ui/SelectSlotDialog.h"
#include "ui/ShopDialog.h"
#include "ui/SignDialog.h"
#include "ui/StartDialog.h"
#include "ui/TaskCompleteDialog.h"
#include "ui/TechTreeDialog.h"
#include "world/World.h"

namespace {

// Dialogs answer with the name hash of the button as a plain int. The constants are converted once
// here so that the comparisons below need no casts.
constexpr int OK = static_cast<int>(HASH_OK);
constexpr int CANCEL = static_cast<int>(HASH_CANCEL);
constexpr int NO = static_cast<int>(HASH_NO);
constexpr int RETRY = static_cast<int>(HASH_RETRY);
constexpr int NEW = static_cast<int>(HASH_NEW);
constexpr int OPTIONS = static_cast<int>(HASH_OPTIONS);
constexpr int START = static_cast<int>(HASH_START);
constexpr int LOAD = static_cast<int>(HASH_LOAD);
constexpr int GO_INVENTORY = static_cast<int>(HASH_GO_INVENTORY);
constexpr int QUIT = static_cast<int>(NameHash("quit"));
constexpr int RODAD_TREE = static_cast<int>(NAME_RODAD_TREE.hash);

bool IsOkOrCancel(int answer) { return answer == OK || answer == CANCEL; }
// Cancelling a question counts the same as saying no.
bool IsRefusal(int answer) { return answer == NO || answer == CANCEL; }

template <class T>
int Answer(const Ref<T>& dialog, float dt) {
    // A missing dialog gives 0, which the callers treat as no answer yet, so they need no null
    // test before asking.
    return dialog ? dialog->Update(dt) : 0;
}

Lobby* CurrentLobby() { return LobbyInstance::Instance()->GetLobby(); }

// Null if there is no level configuration or if it holds no header; callers have to test for it.
const GameSaveHeader* CurrentHeader() {
    const LevelConfig* level = LevelConfig::PeekInstance();
    return level ? level->header.Get() : nullptr;
}

}  // namespace

// Brings the HUD back after the character, inventory and tech tree dialogs. The panel is refreshed
// before it is shown, and once more if a refresh is still pending after the first, so that it does
// not appear with old contents.
void Game::ShowHudAfterDialog() {
    if (!hud) return;
    hud->SetDialogButtons(true, true);
    hud->dialogOpen = false;
    hud->Refresh();
    if (hud->refreshPending) hud->Refresh();
    hud->ShowUi(true);
    hud->ShowFastPanel(true);
}

// ---- Play-mode dialogs --------------------------------------------------------------

void Game::UpdateCharacterDialog(float dt) {
    // The mode decides who acts: each of these functions returns at once unless its own dialog
    // owns the mode.
    if (mode != GameMode::Character) return;
    if (characterDialog) {
        if (!IsOkOrCancel(characterDialog->Update(dt))) return;
        // The mode is read back from the dialog, so this must come before the dialog is released.
        TakeBackMode(characterDialog.Get(), true);
        characterDialog.Reset();
        if (hud && hud->RestoreSelectedCreature()) hud->Refresh();
    } else {
        // The mode was set but its dialog is gone. Falling back to Play keeps the game from being
        // stuck in a mode that nothing can close.
        mode = GameMode::Play;
    }
    ShowHudAfterDialog();
}

void Game::UpdateInventoryDialog(float dt) {
    if (mode != GameMode::Inventory) return;
    if (inventoryDialog) {
        if (!IsOkOrCancel(inventoryDialog->Update(dt))) return;
        // Runs while the inventory dialog still exists and its mode is still set.
        DeliverPortalItems();
        TakeBackMode(inventoryDialog.Get(), true);
        inventoryDialog.Reset();
    } else {
        mode = GameMode::Play;
    }
    ShowHudAfterDialog();
}

void Game::UpdateGameMenu(float dt) {
    if (mode != GameMode::GameMenu) return;
    const int answer = Answer(gameMenuDialog, dt);
    if (IsOkOrCancel(answer)) {
        TakeBackMode(gameMenuDialog.Get(), true);
        gameMenuDialog.Reset();
    } else if (answer == NEW || answer == QUIT) {
        // The question stands over the menu and gives it back on "no".
        YesNoDialog* question = answer == NEW ? static_cast<YesNoDialog*>(new RestartDialog()) : new QuitDialog();
        // The menu itself is kept, not reset, while the question stands over it. What a refusal
        // does with it is decided by the RestartConfirm and QuitConfirm rows of UpdateModeDialog.
        confirmDialog = question;
        question->Open();
        question->userValue = GameMode::GameMenu;
        mode = answer == NEW ? GameMode::RestartConfirm : GameMode::QuitConfirm;
    } else if (answer == OPTIONS) {
        OpenOptionsDialog();
    }
}

void Game::UpdateRecruitDialog(float dt) {
    if (mode != GameMode::Recruit) return;
    const int answer = Answer(recruitDialog, dt);
    // The hiring reads the entries of the dialog, so it must happen before the release below.
    // Cancel goes straight to the release and hires nobody.
    if (answer == OK) HireMercenaries();
    if (!IsOkOrCancel(answer)) return;
    TakeBackMode(recruitDialog.Get(), true);
    recruitDialog.Reset();
}

void Game::UpdateDiaryDialog(float dt) {
    if (mode != GameMode::Diary) return;
    if (!IsOkOrCancel(Answer(diaryDialog, dt))) return;
    TakeBackMode(diaryDialog.Get(), true);
    diaryDialog.Reset();
    if (!hud) return;
    hud->refreshPending = 1;
    hud->dialogOpen = false;
    hud->Refresh();
    hud->ShowUi(true);
    hud->ShowFastPanel(true);
}

void Game::UpdateTechTreeDialog(float dt) {
    if (mode != GameMode::TechTree) return;
    if (!techTreeDialog) {
        mode = GameMode::Play;
        ShowHudAfterDialog();
        return;
    }
    const int answer = techTreeDialog->Update(dt);
    if (IsOkOrCancel(answer)) {
        TakeBackMode(techTreeDialog.Get(), true);
        techTreeDialog.Reset();
        if (hud) {
            hud->Refresh();
            hud->SetDialogButtons(true, true);
        }
        // The tree can be opened over the inventory. If taking back the mode leads there, its
        // lists are read again to show what changed in the tree.
        if (inventoryDialog && mode == GameMode::Inventory) inventoryDialog->RefreshLists();
    } else if (answer == GO_INVENTORY) {
        if (hud) hud->refreshPending = 1;
        // Copied out because the dialog is released before the index is used.
        const int recipe = techTreeDialog->selectedRecipe;
        TakeBackMode(techTreeDialog.Get(), true);
        techTreeDialog.Reset();
        // Without a valid recipe the tree just closes and the inventory is not opened.
        if (recipe < 0 || recipe >= static_cast<int>(world->recipes.size())) return;
        ToggleInventoryDialog(false);
        if (inventoryDialog) inventoryDialog->SelectResource(world->recipes[recipe].product);
    }
}

void Game::UpdateLevelUpDialog(float dt) {
    if (mode != GameMode::LevelUp) return;
    // Only OK closes this dialog; a cancel is ignored.
    if (Answer(levelUpDialog, dt) != OK) return;
    TakeBackMode(levelUpDialog.Get(), true);
    levelUpDialog.Reset();
    if (hud) hud->refreshPending = 1;
    // The flag takes the result of the start itself. If the step could not begin, the flag stays
    // false and the next level-up dialog at level 6 or higher tries again.
    if (CharLevels::Instance()->level >= 6 && !g_TutorialExpeditionShown)
        g_TutorialExpeditionShown = StartTutorialStepByName("expedition_begin_1");
}

void Game::HireMercenaries() {
    // The mercenaries come through the level's portals; the last one is
    // their arrival point.
    if (!recruitDialog || world->spawnCells.size() <= 1) return;
    const vec2<int> portal = world->spawnCells.back();
    // A negative index means that the level knows no money. Every hire in the loop is then skipped
    // and the function ends without effect.
    const int money = world->FindResourceWithProperty(PROPERTY_MONEY);
    int hired = 0;
    for (const RecruitDialog::HireEntry& entry : recruitDialog->entries) {
        for (int i = 0; i < entry.count; ++i) {
            // Each mercenary is paid for singly. A payment that is refused skips only that one,
            // and the loop goes on, so a later and cheaper entry may still be hired.
            if (money < 0 || !world->ChangeResourceAmount(money, -entry.cost, false)) continue;
            TimedSpawn spawn;
            // Counting the hired, not the loop steps, spaces the arrivals evenly: 6, 7, 8 and so
            // on, without gaps for refused payments.
            spawn.delay = 6.0f + static_cast<float>(hired);
            spawn.count = 1;
            // Scatters the arrivals around the portal's column: a draw of 0 lands 8 cells to the
            // right, a draw of 10 lands 2 to the left. The portal itself is kept as the home cell.
            spawn.x = portal.x - RandomRange(0, 15) + 8;
            spawn.y = 0;
            spawn.homeX = portal.x;
            spawn.homeY = portal.y;
            spawn.kind = entry.kind;
            timedSpawns.push_back(spawn);
            ++hired;
        }
    }
    // With nobody hired there is no horn, no network event and no progress.
    if (hired == 0) return;
    recruitDialog->SetState("action");
    ItemEntity::MessageGoblinHorn("state", EntityMessage::FromText("action"));
    NetworkHelper::Instance()->QueueGameEvent(GAME_EVENT_MERCENARIES_HIRED, 0.0f, 0.0f);
    NotifyResourcesChanged();
    int32_t& mercenaries = OnlineAchievements::progress[OnlineAchievements::MERCENARIES_HIRED];
    // Progress grows by the whole group, so the limit may be jumped over: 48 and 3 more make 51.
    // The test is therefore for more than 49 and not for an exact 50.
    mercenaries += hired;
    if (mercenaries > 49) OnlineAchievements::Unlock(54, "ACH_MERCENATIES_EXPLOITER", false);
}

// ---- The mode table -----------------------------------------------------------------

void Game::UpdatePortalZoom(float dt) {
    // Does nothing once 6 have elapsed or without a dialog. The view then stays as it is until the
    // PortalPassing row resets it.
    if (!portalDialog || portalDialog->elapsed > 6.0f) return;
    Scale* scale = Scale::Instance();
    const float before = scale->GetZoom();
    // Each step covers dt / 6 of the distance still left to 4, so the zoom starts fast and slows
    // down. From 1.0 with a dt of 0.1 it goes to 1 + 3 * 0.1 / 6 = 1.05.
    const float after = before + (4.0f - before) * dt / 6.0f;
    // The current zoom has been read above, before the free entry is selected and overwritten, so
    // the movement starts from whatever zoom the player had.
    scale->index = Scale::FREE_ZOOM;
    scale->factors[Scale::FREE_ZOOM] = after;
    // The view's centre stays on the same world point.
    const vec2<float> half(static_cast<float>(world->viewportSize.x) * 0.5f,
                           static_cast<float>(world->viewportSize.y) * 0.5f);
    // Half the view covers half / zoom in the world. With a half of 400, a zoom going from 1 to 2
    // and a scroll of 0, the new scroll is 0 - 400 + 200 = -200, and world point 400 stays in the
    // middle.
    world->SetScroll(world->scroll.x - half.x / before + half.x / after,
                     world->scroll.y - half.y / before + half.y / after);
    cameraOffsetAnimation.UpdateAnimations(dt);
    world->Update(dt);
    Effecter::Instance()->Update(dt);
}

// Runs the one row that belongs to the current mode. A row may change the mode, but the new mode's
// row gets its turn only at the next call. False comes only from the main menu row, when it opens
// the options or has tried to load a game.
bool Game::UpdateModeDialog(float dt) {
    Lobby* lobby = CurrentLobby();
    // Most rows close the dialog, take back its mode and release it.
    const auto close = [this](auto& dialog, bool unpause) {
        TakeBackMode(dialog.Get(), unpause);
        dialog.Reset();
    };
    switch (mode) {
        case GameMode::QuitConfirm: {
            const int answer = Answer(confirmDialog, dt);
            // The question was opened with GameMenu as its mode to return to, so a refusal leads
            // back to the menu.
            if (IsRefusal(answer)) close(confirmDialog, true);
            if (answer != OK) break;
            // The game is saved before its dialogs are closed and the main menu takes over.
            SaveGameFile();
            close(confirmDialog, true);
            gameMenuDialog.Reset();
            CloseDialogsButFirst();
            OpenMainMenu();
            if (IsBiomeLevel()) {
                // Leaving an undecided match of type 1 or 2 counts as a defeat and costs
                // reputation. This must run before the lines below leave the lobby and overwrite
                // MatchType.
                if (!MatchOver && (MatchType == 1 || MatchType == 2)) {
                    lobby->ReputationDown();
                    lobby->AddDefeat();
                }
                ResetMatchStats();
            }
            lobby->Leave();
            multiplayer = 0;
            MatchType = 3;
            break;
        }
        case GameMode::Recipe:
            if (!IsOkOrCancel(Answer(recipeDialog, dt))) break;
            close(recipeDialog, true);
            if (hud) hud->refreshPending = 1;
            break;
        case GameMode::Shop: {
            if (!IsOkOrCancel(Answer(shopDialog, dt))) break;
            // A copy, since closing the dialog releases the list it belongs to.
            const std::vector<int32_t> bought = shopDialog->boughtItems;
            close(shopDialog, true);
            const float size = static_cast<float>(world->blockSize);
            // The middle of the tracked cell: cell 5 with a block size of 40 gives 5 * 40 + 20 =
            // 220. Everything bought appears at this one point, one object for each entry.
            const float x = static_cast<float>(world->trackedCell.x) * size + size * 0.5f;
            const float y = static_cast<float>(world->trackedCell.y) * size + size * 0.5f;
            std::vector<DynamicEntity*> made;
            for (const int32_t item : bought) world->SpawnResource(made, item, 1, x, y, 0);
            break;
        }
        case GameMode::TaskComplete: {
            const int answer = Answer(taskCompleteDialog, dt);
            if (!IsOkOrCancel(answer) && answer != RODAD_TREE) break;
            // Released and unpaused in every level: kept only in tech-tree
            // levels, the game stayed paused behind a hidden message.
            close(taskCompleteDialog, true);
            const LevelConfig* level = LevelConfig::PeekInstance();
            if (!level || !level->IsTechTreeMode()) break;
            if (hud) hud->refreshPending = 1;
            if (answer == RODAD_TREE) OpenTechTreeDialog();
            break;
        }
        case GameMode::RestartConfirm: {
            const int answer = Answer(confirmDialog, dt);
            if (answer != OK && !IsRefusal(answer)) break;
            // Play is set directly instead of taking back the question's mode, because the menu
            // below it is dropped too. Unlike the quit question, a refusal here returns to the
            // game and not to the menu.
            mode = GameMode::Play;
            confirmDialog.Reset();
            gameMenuDialog.Reset();
            paused = false;
            if (answer != OK) break;
            lobby->Leave();
            const GameSaveHeader* header = CurrentHeader();
            // A single level goes back to its options dialog, so that they can be chosen again;
            // other games get a new map at once. Without a way to ask for the current slot, slot 0
            // is used.
            if (header && header->singleLevel == 1)
                OpenCustomGameDialog(g_ProfileAccess.currentSlot ? *g_ProfileAccess.currentSlot() : 0);
            else
                NewMap(false, false);
            break;
        }
        case GameMode::Sign: {
            const int answer = Answer(signDialog, dt);
            if (answer != OK && answer != CANCEL) break;
            // A second reference keeps the dialog alive after it is closed, as its sign and its
            // text are still needed below.
            Ref<SignDialog> dialog = signDialog;
            close(signDialog, true);
            if (SignEntity* sign = dialog->sign.Get()) {
                std::wstring text = dialog->GetText();
                WStringTrim(text);
                // Text made only of blanks is empty after trimming, so confirming it removes the
                // sign just as cancelling does.
                if (answer == OK && !text.empty())
                    sign->SetText(text);
                else
                    sign->removed = 1;
            }
            if (!hud) break;
            // The sign may have got a new text or gone away, so the marks are collected again
            // before the list is shown.
            hud->refreshPending = 1;
            hud->CollectMarks();
            hud->ShowMarkList();
            break;
        }
        case GameMode::MainMenu: {
            const int answer = Answer(mainMenuDialog, dt);
            if (answer == OPTIONS) {
                OpenOptionsDialog();
                return false;
            }
            if (answer != OK) {
                UpdateMenuBackdrop(dt);
                break;
            }
            // A failed load shows its own message and leaves the menu open.
            if (!LoadGameFile(true, -1)) return false;
            if (menuMusic) Sounds::Instance()->StopInstance(menuMusic.Get(), 2.0f);
            Sounds::Instance()->muted = false;
            if (mainMenuDialog) mainMenuDialog->Hide();
            mainMenuDialog.Reset();
            mode = GameMode::Play;
            paused = false;
            if (hud) hud->SetShown(true);
            return false;
        }
        case GameMode::ChooseLevel: {
            const int answer = Answer(chooseLevelDialog, dt);
            if (answer == CANCEL) {
                close(chooseLevelDialog, false);
                paused = false;
            } else if (answer == OK) {
                // A level was chosen, so there is no earlier menu to go back to: the dialogs are
                // all released and Play is set directly. Cancel, in contrast, takes back the mode
                // from which the choice was opened.
                selectSlotDialog.Reset();
                mainMenuDialog.Reset();
                mode = GameMode::Play;
                chooseLevelDialog.Reset();
                if (hud) hud->SetShown(true);
                paused = false;
            }
            break;
        }
        case GameMode::ResetWorldConfirm: {
            const int answer = Answer(confirmDialog, dt);
            if (IsRefusal(answer)) close(confirmDialog, false);
            if (answer != OK) break;
            close(confirmDialog, true);
            if (chooseLevelDialog) {
                // The list is read again; the selection stays where it was.
                const int32_t selected = chooseLevelDialog->selectedIndex;
                chooseLevelDialog->LoadLevels();
                // If the list has become shorter, the old index may lie outside it; the selection
                // made by LoadLevels then stands.
                if (selected < static_cast<int32_t>(chooseLevelDialog->levels.size()))
                    chooseLevelDialog->selectedIndex = selected;
                chooseLevelDialog->ShowLevel();
            }
            break;
        }
        case GameMode::StartLevelConfirm: {
            const int answer = Answer(confirmDialog, dt);
            if (IsRefusal(answer)) close(confirmDialog, false);
            if (answer != OK) break;
            mode = GameMode::Play;
            confirmDialog.Reset();
            paused = false;
            mainMenuDialog.Reset();
            // The list counts from 0 and levels from 1, so index 2 is level 3. The number has to
            // be set before NewMap, and it is read while the dialog still exists.
            if (chooseLevelDialog) levelNumber = chooseLevelDialog->selectedIndex + 1;
            NewMap(false, false);
            chooseLevelDialog.Reset();
            selectSlotDialog.Reset();
            mainMenuDialog.Reset();
            // Mode and pause are set again after NewMap, so that play starts whatever state it
            // left them in.
            mode = GameMode::Play;
            if (hud) hud->SetShown(true);
            paused = false;
            break;
        }
        case GameMode::LevelFinished: {
            const int answer = Answer(confirmDialog, dt);
            if (IsRefusal(answer)) close(confirmDialog, true);
            if (answer != OK) break;
            // The pause is not lifted, because the portal dialog follows directly. The save comes
            // before it opens.
            close(confirmDialog, false);
            SaveGameFile();
            OpenPortalPassingDialog();
            break;
        }
        case GameMode::Options: {
            const int answer = Answer(optionsDialog, dt);
            // Both answers close the dialog, but only OK writes the settings to disk.
            if (answer == OK || answer == CANCEL) close(optionsDialog, false);
            if (answer == OK)
                if (GameSettings* settings = GameSettings::PeekInstance()) settings->Save();
            break;
        }
        case GameMode::PortalPassing: {
            // This dialog reports its end with CANCEL. Until then every update only carries the
            // zoom on.
            if (Answer(portalDialog, dt) != CANCEL) {
                UpdatePortalZoom(dt);
                break;
            }
            close(portalDialog, false);
            Scale* scale = Scale::Instance();
            // Undoes what UpdatePortalZoom did to the scale, and clears the camera offset, before
            // the next level is chosen.
            scale->factors[Scale::FREE_ZOOM] = 1.0f;
            scale->index = Scale::FREE_ZOOM;
            cameraOffsetAnimation.SetPosition(vec2<float>());
            OpenChooseLevelDialog(true, -1);
            break;
        }
        case GameMode::CustomGame: {
            const int answer = Answer(customGameDialog, dt);
            // OK only closes this dialog; the game begins with START. While neither has come, the
            // menu backdrop keeps moving.
            if (answer != OK && answer != START) {
                UpdateMenuBackdrop(dt);
                break;
            }
            // Kept until the game has read its options.
            const Ref<CustomGameDialog> dialog = customGameDialog;
            close(customGameDialog, false);
            paused = false;
            if (answer == START) StartCustomGame(dialog->options, dialog->slot);
            break;
        }
        case GameMode::SelectSlot: {
            const int answer = Answer(selectSlotDialog, dt);
            // Here OK means going back, and LOAD is the answer that starts a game.
            if (answer == OK) {
                close(selectSlotDialog, false);
                // Back in the main menu without a home to go from: the
                // invitation would bring the slot choice straight back.
                if (JoinedLobbyId != 0) {
                    JoinedLobbyId = 0;
                    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_PLAIN, "The invitation was declined."));
                }
            } else if (answer == LOAD) {
                // After a failed load the slot choice stays open, so another slot can be tried.
                if (!LoadGameFile(true, -1)) break;
                paused = false;
                selectSlotDialog.Reset();
                mainMenuDialog.Reset();
                mode = GameMode::Play;
                if (hud) hud->SetShown(true);
            } else {
                UpdateMenuBackdrop(dt);
            }
            break;
        }
        case GameMode::SaveCorrupt: {
            const int answer = Answer(confirmDialog, dt);
            if (answer == OK || IsRefusal(answer)) close(confirmDialog, true);
            break;
        }
        case GameMode::EndNetGame: {
            const int answer = Answer(endNetGameDialog, dt);
            if (answer != OK && !IsRefusal(answer)) break;
            close(endNetGameDialog, true);
            // A match of type 2 shows its result in any case, one of type 1 only when no dwarf of
            // this side is left alive.
            if (MatchType == 2 || (MatchType == 1 && aiManager && aiManager->CountLivingWorkers() == 0))
                lobby->ShowResult();
            break;
        }
        case GameMode::BiomeEnterConfirm: {
            const int answer = Answer(confirmDialog, dt);
            if (answer != OK && answer != RETRY && !IsRefusal(answer)) break;
            close(confirmDialog, false);
            paused = false;
            // All answers have closed the question by now. A refusal leaves the lobby only if it
            // has no session yet.
            if (answer == OK)
                lobby->OnSignal("start_game");
            else if (answer == RETRY)
                lobby->OnSignal("retry");
            else if (!lobby->HasSession())
                lobby->Leave();
            break;
        }
        case GameMode::MultiplayerSettings: {
            const int answer = Answer(multiplayerDialog, dt);
            if (answer == OK) {
                // The choices are packed as bits, 2 for pvp and 1 for coop, so both together give
                // 3 and neither gives 0. They are read here because the dialog is released two
                // lines below.
                const int options = (multiplayerDialog->pvp ? 2 : 0) | (multiplayerDialog->coop ? 1 : 0);
                const bool invite = multiplayerDialog->inviteFriend;
                close(multiplayerDialog, true);
                // The lobby gets its choices before Begin, which starts it with them in place.
                lobby->gameModeChoice = options;
                lobby->invitePending = invite;
                ClosedLobby = invite;
                lobby->Begin();
            } else if (answer == CANCEL) {
                close(multiplayerDialog, true);
                // Cancelling also marks the current portal as expired, if there is one, before the
                // lobby is left.
                if (MPortalBiome* portal = MPortalBiome::Current()) portal->expired = 1;
                lobby->Leave();
            }
            break;
        }
        default: break;
    }
    return true;
}
