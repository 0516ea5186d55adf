// The Game's dialog openers, the dialogs that toggle each other, the level
// callbacks that open dialogs, and the deferred HUD notices.
#include <algorithm>
#include <string>

#include "creatures/AI.h"
#include "creatures/IEnemyBase.h"
#include "data/GameSettings.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "data/Recipe.h"
#include "data/Reciper.h"
#include "dwarves/AIManager.h"
#include "framework/core/Random.h"
#include "framework/core/TimerManager.h"
#include "framework/core/ValueAnimations.h"
#include "framework/core/engLog.h"
#include "framework/core/engTimer.h"
#include "framework/ui/DialogManager.h"
#include "monsters/MonstersManager.h"
#include "net/OnlineAchievements.h"
#include "net/Lobby.h"
#include "net/LobbyInstance.h"
#include "net/MatchStatistics.h"
#include "objects/LevelPortal.h"
#include "objects/SignEntity.h"
#include "quests/QuestsManager.h"
#include "session/Game.h"
#include "session/GameDialogs.h"
#include "session/GameSaveHeader.h"
#include "session/NotifyManager.h"
#include "session/ProfileAccess.h"
#include "session/Render.h"
#include "session/Sounds.h"
#include "ui/CharInvDialog.h"
#include "ui/ChooseLevelDialog.h"
#include "ui/CustomGameDialog.h"
#include "ui/DiaryDialog.h"
#include "ui/EndNetGameDialog.h"
#include "ui/FastPanelDialog.h"
#include "framework/ui/engLayoutObject.h"
#include "ui/InventoryDialog.h"
#include "ui/RodadTablePanel.h"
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

// The common steps: the new dialog replaces the slot's, opens, keeps the
// current mode to give back, and the game enters the new mode.
template <class T, class D>
void OpenInto(Ref<T>& slot, D* dialog, int32_t& mode, int newMode) {
    // Assigning the slot drops its reference to the dialog it held before. That dialog is not
    // hidden here, so a caller that needs this done must do it first.
    slot = dialog;
    // Open() runs while mode still holds the old value, so code reached from it sees the mode the
    // dialog is opened over.
    dialog->Open();
    // The old mode has to be stored before the next line overwrites it. Opening the shop from Play
    // leaves userValue at Play and mode at Shop; opening options over the game menu leaves
    // userValue at GameMenu.
    dialog->userValue = mode;
    mode = newMode;
}

// Without a settings instance the device counts as a desktop, so the openers below skip hiding the
// HUD parts.
bool IsDesktop() {
    const GameSettings* settings = GameSettings::PeekInstance();
    return !settings || settings->IsDesktopDevice();
}

// Grows the dialog out of a world point over half a second.
void AppearFrom(Dialog& dialog, const World& world, const vec2<float>& point, int width, int height) {
    // The point is converted once, with the scroll of this moment. Both callers do this before
    // OpenInto, so the zoom values are in place when Open() runs.
    const vec2<float> screen = world.WorldToScreen(point);
    dialog.openMode = 1;
    // A point outside the view is pulled to its edge: with a width of 800, x = -50 becomes 0 and x
    // = 900 becomes 800. The inner max keeps the upper bound from falling below 0, since
    // std::clamp requires the lower bound not to exceed the upper one.
    dialog.zoomStart = vec2<float>(std::clamp(screen.x, 0.0f, static_cast<float>(std::max(width, 0))),
                                   std::clamp(screen.y, 0.0f, static_cast<float>(std::max(height, 0))));
    dialog.zoomTime = 0.5f;
}

Lobby* CurrentLobby() { return LobbyInstance::Instance()->GetLobby(); }

}  // namespace

// Called after OpenInto by the diary, tech tree, character and inventory openers, so the HUD
// refreshes with mode already set to the new dialog. Without a HUD there is nothing to switch.
void Game::EnterDialogState() {
    if (!hud) return;
    hud->inputActive = true;
    hud->dialogOpen = true;
    hud->Refresh();
    hud->armed = -1;
}

// The next mode is whatever Hide() returns; with a null dialog mode stays as it was. The slot is
// not reset here, which is left to the caller.
void Game::TakeBackMode(Dialog* dialog, bool unpause) {
    if (dialog) mode = dialog->Hide();
    // The pause ends only when the mode is back at Play. A dialog that was opened over another one
    // gives back that one's mode, and the game stays paused beneath it.
    if (unpause && mode == GameMode::Play) paused = false;
}

// Clears the way for a dialog that must not stack on these two. It does nothing in other modes or
// when the slot is empty, and it leaves paused as it found it.
void Game::CloseCharacterOrInventory() {
    Dialog* open = nullptr;
    if (mode == GameMode::Inventory) open = inventoryDialog.Get();
    if (mode == GameMode::Character) open = characterDialog.Get();
    if (!open) return;
    TakeBackMode(open, false);
    // The raw pointer is compared while the slot still holds its reference; after Reset() it may
    // dangle, so it is not used again.
    if (open == inventoryDialog.Get()) {
        inventoryDialog.Reset();
    } else {
        characterDialog.Reset();
        // Gives the panel back the dwarf that ToggleCharacterDialog stashed. The HUD is redrawn
        // only if the restore reports success.
        if (hud && hud->RestoreSelectedCreature()) hud->Refresh();
    }
    if (hud) hud->SetDialogButtons(true, true);
    // Overrides the mode taken back from the dialog, so the dialog opened next stores Play as its
    // return mode and not one whose dialog is gone.
    mode = GameMode::Play;
}

// ---- Openers ------------------------------------------------------------------------

void Game::OpenNewRecipeDialog(int resource) {
    // The recipe, magic and skill descriptions share recipeDialog and the Recipe mode, so a
    // request made while one of them is up is dropped, not queued. Opening over itself would store
    // Recipe as the mode to return to.
    if (mode == GameMode::Recipe) return;
    paused = true;
    auto* dialog = new RecipeDialog("mess_recipe_new");
    dialog->selectedResource = resource;
    OpenInto(recipeDialog, dialog, mode, GameMode::Recipe);
}

void Game::OpenMagicDescDialog(int resource) {
    if (mode == GameMode::Recipe) return;
    paused = true;
    auto* dialog = new MagicDescDialog();
    // Set ahead of OpenInto, because that opens the dialog at once.
    dialog->selectedResource = resource;
    OpenInto(recipeDialog, dialog, mode, GameMode::Recipe);
}

void Game::OpenSkillDescDialog(int resource) {
    if (mode == GameMode::Recipe) return;
    paused = true;
    OpenInto(recipeDialog, new SkillDescDialog(resource), mode, GameMode::Recipe);
}

void Game::OpenShopDialog() {
    if (mode == GameMode::Shop) return;
    paused = true;
    auto* dialog = new ShopDialog();
    const float size = static_cast<float>(world->blockSize);
    // Half a block is added to reach the middle of the cell. With blocks of 40 and the shop at
    // cell (10, 5), the centre is (10 * 40 + 20, 5 * 40 + 20) = (420, 220).
    const vec2<float> centre(static_cast<float>(world->shopCell.x) * size + size * 0.5f,
                             static_cast<float>(world->shopCell.y) * size + size * 0.5f);
    AppearFrom(*dialog, *world, centre, screenWidth, screenHeight);
    OpenInto(shopDialog, dialog, mode, GameMode::Shop);
}

// Consumes the caller's list: the first page is opened and the whole list is cleared, so {7, 9}
// shows page 7 and drops 9. An empty list opens page 0. If the diary is already open, the call
// returns early and the list is left intact.
void Game::OpenDiaryDialog(std::vector<int>& pages) {
    if (mode == GameMode::Diary) return;
    // Has to come before OpenInto, which would otherwise store Character or Inventory as the mode
    // to go back to.
    CloseCharacterOrInventory();
    paused = true;
    OpenInto(diaryDialog, new DiaryDialog(pages.empty() ? 0 : pages.front()), mode, GameMode::Diary);
    EnterDialogState();
    if (hud && !IsDesktop()) {
        hud->ShowUi(false);
        hud->ShowFastPanel(false);
    }
    pages.clear();
}

void Game::OpenSignDialog(SignEntity* sign) {
    OpenInto(signDialog, new SignDialog(sign), mode, GameMode::Sign);
    paused = true;
}

void Game::OpenChooseLevelDialog(bool advance, int value) {
    if (mode == GameMode::ChooseLevel) return;
    auto* dialog = new ChooseLevelDialog(value);
    OpenInto(chooseLevelDialog, dialog, mode, GameMode::ChooseLevel);
    // The planets are read by the opening: only then is there a next one.
    const LevelConfig* level = LevelConfig::PeekInstance();
    // Part 3 still unlocks a next planet, part 4 does not. The unlocking goes to the dialog just
    // opened, so the order of these steps matters.
    if (advance && level && level->header && level->header->currentPart < 4) dialog->UnlockNextPlanet();
}

void Game::OpenResetWorldDialog() {
    if (mode == GameMode::ResetWorldConfirm) return;
    paused = true;
    // The confirmDialog slot is shared with the restart, corrupt save, biome and level end
    // questions. The mode tells which of them is being asked, so each has its own mode value.
    OpenInto(confirmDialog, new LeaveWorldDialog(), mode, GameMode::ResetWorldConfirm);
}

void Game::OpenRestartDialog() {
    if (mode == GameMode::StartLevelConfirm) return;
    paused = true;
    OpenInto(confirmDialog, new RestartDialog(), mode, GameMode::StartLevelConfirm);
}

void Game::OpenOptionsDialog() {
    if (mode == GameMode::Options) return;
    paused = true;
    OpenInto(optionsDialog, new OptionsDialog(), mode, GameMode::Options);
}

void Game::OpenPortalPassingDialog() {
    // The pause is lifted here rather than set, so the game is not held while this dialog is up.
    paused = false;
    if (hud) hud->SetShown(false);
    OpenInto(portalDialog, new PortalPassingDialog(), mode, GameMode::PortalPassing);
    const ItemEntity* portal = world->FindEntityWithProperty(PROPERTY_LEVEL_PORTAL);
    // The dialog is already open at this point; without a portal only the camera movement is left
    // out.
    if (!portal) return;
    // The camera glides until the portal sits in the middle of the view.
    const vec2<float> target(static_cast<float>(world->viewportSize.x) * 0.5f - world->scroll.x - portal->position.x,
                             static_cast<float>(world->viewportSize.y) * 0.5f - world->scroll.y - portal->position.y);
    // Earlier camera moves are discarded so that they do not compete with this one. The new one
    // starts from the current offset, which avoids a jump.
    cameraOffsetAnimation.animations.clear();
    cameraOffsetAnimation.AddAnimation(new AniSineOutMove(3.0f, cameraOffsetAnimation.GetPosition(), target), 0.0f,
                                       false);
}

void Game::OpenTechTreeDialog(bool) {
    const LevelConfig* level = LevelConfig::PeekInstance();
    if (!level || !level->IsTechTreeMode() || mode == GameMode::TechTree) return;
    paused = true;
    // The snapshot and the layout are made before the dialog is constructed and opened, while the
    // states are still those from before the visit.
    Reciper::Instance()->SnapshotTechStates();
    TechTreeDialog::BuildLayout();
    OpenInto(techTreeDialog, new TechTreeDialog(), mode, GameMode::TechTree);
    EnterDialogState();
    if (!hud) return;
    hud->SetShown(false);
    hud->SetDialogButtons(false, false);
}

void Game::OpenCustomGameDialog(int value) {
    paused = true;
    auto* dialog = new CustomGameDialog();
    dialog->slot = value;
    OpenInto(customGameDialog, dialog, mode, GameMode::CustomGame);
}

void Game::OpenSelectSlotDialog() {
    paused = true;
    OpenInto(selectSlotDialog, new SelectSlotDialog(), mode, GameMode::SelectSlot);
}

void Game::OpenSaveCorruptDialog() {
    OpenInto(confirmDialog, new YesNoDialog("mess_save_corrupt"), mode, GameMode::SaveCorrupt);
}

void Game::OpenEndNetGameDialog() {
    if (mode == GameMode::EndNetGame) return;
    // The result was shown once already, or the peer is gone: the lobby ends it.
    if (MatchOver) {
        CurrentLobby()->ShowResult();
        return;
    }
    paused = true;
    auto* dialog = new EndNetGameDialog();
    dialog->gameMode = MatchType;
    OpenInto(endNetGameDialog, dialog, mode, GameMode::EndNetGame);
}

void Game::OpenBiomeEnterDialog() {
    // The test is for Play and not merely for this dialog's own mode. The question is therefore
    // ignored while another dialog is up, and the stored return mode is Play.
    if (mode != GameMode::Play) return;
    paused = true;
    OpenInto(confirmDialog, new BiomeEnterDialog(), mode, GameMode::BiomeEnterConfirm);
}

void Game::OpenMultiplayerSettingsDialog() {
    if (mode != GameMode::Play) return;
    paused = true;
    OpenInto(multiplayerDialog, new MultiplayerSettingsDialog(), mode, GameMode::MultiplayerSettings);
}

void Game::OpenRecruitDialog() {
    if (mode == GameMode::Recruit) return;
    const ItemEntity* horn = world->FindEntityWithProperty(PROPERTY_GOBLIN_HORN);
    // Checked before paused is touched, so a world without a horn is left exactly as it was.
    if (!horn) return;
    paused = true;
    auto* dialog = new RecruitDialog();
    AppearFrom(*dialog, *world, horn->position, screenWidth, screenHeight);
    OpenInto(recruitDialog, dialog, mode, GameMode::Recruit);
}

void Game::OpenGameMenuDialog() {
    CloseCharacterOrInventory();
    // OpenInto does not fit here, since it would change the slot and the mode before it is known
    // whether the menu appeared. The local reference owns the menu meanwhile and releases it on
    // the early return.
    Ref<MenuGameDialog> menu(new MenuGameDialog());
    menu->Open();
    // Without a running game's header the menu stays closed: no mode that
    // waits for its answer.
    if (!menu->IsShown()) return;
    gameMenuDialog = menu;
    menu->userValue = mode;
    mode = GameMode::GameMenu;
    paused = true;
}

void Game::OpenMainMenu() {
    mainMenuDialog = new StartDialog();
    // The steps of OpenInto are written out because Open() has to wait until the end, after the
    // sound handling.
    mainMenuDialog->userValue = mode;
    mode = GameMode::MainMenu;
    paused = true;
    // The backdrop starts over a random column just above the surface and
    // pans either way.
    if (hud) hud->SetShown(false);
    // The test keeps the upper bound from being negative: a width of -1 gives column 0 without
    // asking for a random number.
    const int column = world->width + 1 > 0 ? RandomRange(0, world->width) : 0;
    world->CenterViewOn(world->CellCenter(vec2<int>(column, world->horizonRow - 7)));
    menuScrollDirection = RandomBelow(2) == 0 ? -1 : 1;
    if (MonstersManager* monsters = MonstersManager::PeekInstance()) monsters->RemoveAllMonsters();
    if (aiManager) aiManager->ClearAllWork();
    if (g_ProfileAccess.suppressTutorial) g_ProfileAccess.suppressTutorial();
    for (const int layer : {14, 92, 94}) Render::Instance()->disabled[layer] = true;
    // If the menu music is still playing it simply goes on: nothing is stopped or restarted, and
    // the muted flag is left alone.
    if (!menuMusic || !menuMusic->IsPlaying()) {
        // The menu music starts through a moment of sound, and the menu stays
        // silent otherwise.
        Sounds* sounds = Sounds::Instance();
        sounds->StopAll();
        sounds->muted = false;
        menuMusic = sounds->PlayByName("menu", vec2<float>());
        sounds->muted = true;
    }
    // After the sounds of the level stopped, so that the menu's own sound plays.
    mainMenuDialog->Open();
}

// ---- Toggles ------------------------------------------------------------------------

void Game::ToggleCharacterDialog() {
    if (mode == GameMode::Character) {
        // This only asks the dialog to close; mode and slot are not changed here.
        if (characterDialog) characterDialog->RequestClose();
        return;
    }
    if (mode == GameMode::Inventory) {
        // Must run before the inventory dialog is released, because the crafted products are read
        // from its panel.
        const bool delivered = DeliverPortalItems();
        if (inventoryDialog) TakeBackMode(inventoryDialog.Get(), false);
        inventoryDialog.Reset();
        mode = GameMode::Play;
        if (delivered) {
            // The items flew into the portal: back to play, not on to the dwarves.
            paused = false;
            if (hud) {
                // No new dialog follows on this path, so the HUD's dialog state is undone here by
                // hand.
                hud->dialogOpen = false;
                hud->Refresh();
                hud->SetDialogButtons(true, true);
            }
            return;
        }
    } else if (mode == GameMode::Diary) {
        if (diaryDialog) TakeBackMode(diaryDialog.Get(), false);
        diaryDialog.Reset();
    }
    paused = true;
    OpenInto(characterDialog, new CharInvDialog(), mode, GameMode::Character);
    EnterDialogState();
    if (!hud) return;
    hud->SetDialogButtons(true, false);
    // The dialog shows the dwarves itself; the panel's dwarf comes back when
    // it closes.
    hud->StashSelectedCreature();
    if (hud->GetSelected()) {
        hud->selected.Reset();
        hud->Refresh();
    }
    if (!IsDesktop()) {
        hud->ShowUi(false);
        hud->ShowFastPanel(false);
    }
}

void Game::ToggleInventoryDialog(bool close) {
    if (mode == GameMode::Inventory && inventoryDialog) {
        // With close set, an open inventory is asked to close. Otherwise it stays up, loses its
        // craft selection and gets fresh lists, so a repeated call with false does not toggle it
        // away.
        if (close) {
            inventoryDialog->RequestClose();
        } else {
            inventoryDialog->ClearCraftSelection();
            inventoryDialog->RefreshLists();
        }
        return;
    }
    if (mode == GameMode::Character && characterDialog) {
        TakeBackMode(characterDialog.Get(), false);
        characterDialog.Reset();
        // Leaving the character dialog for the inventory counts as closing it, so the stashed
        // dwarf returns to the panel before the new dialog opens.
        if (hud && hud->RestoreSelectedCreature()) hud->Refresh();
        mode = GameMode::Play;
    } else if (mode == GameMode::Diary && diaryDialog) {
        TakeBackMode(diaryDialog.Get(), false);
        diaryDialog.Reset();
    }
    paused = true;
    OpenInto(inventoryDialog, new InventoryDialog(), mode, GameMode::Inventory);
    EnterDialogState();
    if (!hud) return;
    hud->SetDialogButtons(false, true);
    if (!IsDesktop()) {
        hud->ShowUi(false);
        // Unlike the character dialog and the diary, the inventory keeps the fast panel visible on
        // such devices.
        hud->ShowFastPanel(true);
    }
}

// ---- Level callbacks ----------------------------------------------------------------

void Game::OnLevelFinished() {
    const LevelConfig* level = LevelConfig::PeekInstance();
    const GameSaveHeader* header = level ? level->header.Get() : nullptr;
    // Single levels and games without a header get neither an achievement nor a dialog. The mode
    // test keeps a repeated callback from opening the dialog twice.
    if (mode == GameMode::LevelFinished || !header || header->singleLevel) return;
    paused = true;
    struct PartAchievement {
        int index;
        const char* name;
    };
    static const PartAchievement achievements[] = {
        {8, "ACH_FINISH_FIRST_LEVEL"},
        {21, "ACH_FINISH_SECOND_LEVEL"},
        {33, "ACH_FINISH_THIRD_LEVEL"},
        {44, "ACH_DUNGEON_KEEPER"},
    };
    const int part = header->currentPart;
    LogInfo(("Level " + std::to_string(part) + " finished.").c_str());
    // The range test protects the table index: part 2 reads entry 1, while part 0 or 5 would fall
    // outside the four entries.
    if (part >= 1 && part <= 4) OnlineAchievements::Unlock(achievements[part - 1].index, achievements[part - 1].name, false);
    // Part 4 and later show a plain message; the parts before it get the portal dialog.
    YesNoDialog* dialog = part > 3 ? new YesNoDialog("mess_beta") : new PortalLeaveDialog();
    OpenInto(confirmDialog, dialog, mode, GameMode::LevelFinished);
}

void Game::OnLevelUpTimer() {
    // Outside play the timer keeps running and fires again later.
    if (mode != GameMode::Play || IsNetworkGame()) return;
    if (const LevelConfig* level = LevelConfig::PeekInstance(); level && level->isBiome) return;
    paused = true;
    OpenInto(levelUpDialog, new LevelUpDialog(), mode, GameMode::LevelUp);
    // Reached only once the dialog is open. The early returns above leave the timer alone, which
    // is what lets it ask again.
    if (TimerManager* timers = TimerManager::PeekInstance())
        if (engTimer* timer = timers->FindTimer("levelUp_d")) timer->Stop(false);
}

void Game::OnTasksCompleted(const iqArray<Ref<QuestInstance>>& quests) {
    if (quests.empty() || !quests.front()) return;
    QuestsManager* manager = QuestsManager::PeekInstance();
    // Only the first quest is looked up. If the manager does not hold it, the whole call is
    // dropped, including the quests behind it.
    if (!manager || !manager->ContainsQuest(quests.front().Get())) return;
    // One dialog at a time: the quests not shown now come back as notices,
    // in the order they were completed.
    NotifyManager* notices = NotifyManager::Instance();
    // For quests A, B and C arriving in Play, first is 1: B and C are posted again and A is shown.
    // If a completion dialog is already up, first is 0, so all three are posted and the function
    // returns below.
    const size_t first = mode == GameMode::TaskComplete ? 0 : 1;
    for (size_t i = first; i < quests.size(); ++i)
        notices->Post(new NotifyData<Game, Ref<QuestInstance>>(this, &Game::OnTasksCompleted, quests[i]), false);
    if (first == 0) return;
    QuestInstance* quest = quests.front().Get();
    paused = true;
    int researched = 0;
    for (const Recipe& recipe : world->recipes)
        if (recipe.enabled && recipe.crafted) ++researched;
    auto* dialog = new TaskCompleteDialog(quest);
    dialog->buttonFlags = 0;
    // The flags leave at least one button. An unnamed quest with 3 researched recipes gets the
    // tree button alone, with 5 it gets both, and a named quest gets just the close button.
    if (researched >= 5 || quest->hasName) dialog->buttonFlags |= TaskCompleteDialog::SHOW_CLOSE;
    if (!quest->hasName) dialog->buttonFlags |= TaskCompleteDialog::SHOW_RODAD_TREE;
    OpenInto(taskCompleteDialog, dialog, mode, GameMode::TaskComplete);
}

// ---- Portal items, selection, log ---------------------------------------------------

bool Game::DeliverPortalItems() {
    if (!inventoryDialog || !inventoryDialog->rodadPanel) return false;
    RodadTablePanel& panel = *inventoryDialog->rodadPanel;
    LevelPortal* portal = FindLevelPortal();
    if (!portal) return false;
    // They fly in from the result slot.
    vec2<float> start;
    if (engLayoutObject* result = panel.GetResultObject()) start = result->GetWorldPosition();
    bool delivered = false;
    for (const int item : panel.craftedProducts) {
        // Asked anew for each product, after the earlier ones were inserted, so a duplicate goes
        // in only if the portal still needs it.
        if (!portal->NeedsResource(item)) continue;
        if (!delivered) {
            // The view is centred on the portal once, at the first product it accepts; if it
            // accepts none, the view does not move.
            world->SetScroll(static_cast<float>(world->viewportSize.x) * 0.5f - portal->position.x,
                             static_cast<float>(world->viewportSize.y) * 0.5f - portal->position.y);
            delivered = true;
        }
        portal->InsertResource(item, start);
        // Only the portal has it now: the slot does not hand it to the stock as well.
        panel.resultResource = -1;
        panel.resultCount = 0;
        if (ResourceType* part = GetResourceById(item)) part->neverGained = true;
        // The portal took it: no second one is crafted.
        for (Recipe& recipe : world->recipes) {
            if (recipe.product != item) continue;
            recipe.allowed = false;
            recipe.enabled = false;
            // Only the first recipe that yields this product is switched off.
            break;
        }
    }
    // Refused products are dropped from the list too, so a later call does not offer them again.
    panel.craftedProducts.clear();
    return delivered;
}

void Game::ResetInventorySelection() {
    // The tab is a static member that outlives the dialog, so closing the inventory would not
    // reset it by itself.
    InventoryDialog::currentTab = -1;
    if (g_ProfileAccess.suppressTutorial) g_ProfileAccess.suppressTutorial();
}

void Game::LogInfo(const char* text) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_PLAIN, text));
}

// ---- Notices ------------------------------------------------------------------------

void Game::NotifyHudRefresh() {
    // A dwarf became idle or busy: the free list is rebuilt once, 2 s after
    // the last such change.
    if (hud)
        NotifyManager::Instance()->Post(
            new Notify<FastPanelDialog>(hud.Get(), &FastPanelDialog::OnCharacterListChanged, 2.0f), true);
}

void Game::NotifyHealthChanged(const IEnemyBase* dwarf) {
    // The HUD shows the hearts of the selected dwarf, so changes to others post nothing. The null
    // test on dwarf matters: with nothing selected, the cast gives null and would equal a null
    // dwarf.
    if (hud && dwarf && dwarf == dynamic_cast<const IEnemyBase*>(hud->GetSelected()))
        NotifyManager::Instance()->Post(new Notify<FastPanelDialog>(hud.Get(), &FastPanelDialog::RefreshHearts), false);
}

void Game::NotifySatietyChanged(const IEnemyBase* dwarf) {
    if (hud && dwarf && dwarf == dynamic_cast<const IEnemyBase*>(hud->GetSelected()))
        NotifyManager::Instance()->Post(new Notify<FastPanelDialog>(hud.Get(), &FastPanelDialog::RefreshFood), false);
}

void Game::NotifyStorageChanged(int resource) {
    NotifyManager* notices = NotifyManager::Instance();
    if (hud)
        notices->Post(new NotifyData<FastPanelDialog, int>(hud.Get(), &FastPanelDialog::OnStorageChanged, resource),
                      false);
    // The HUD and the inventory are told separately. An inventory that is already closing is left
    // out, since its lists are about to go.
    if (inventoryDialog && !inventoryDialog->IsClosing())
        notices->Post(
            new NotifyData<InventoryDialog, int>(inventoryDialog.Get(), &InventoryDialog::OnStorageChanged, resource),
            false);
}

void Game::NotifyPopulationChanged() {
    if (hud)
        NotifyManager::Instance()->Post(new Notify<FastPanelDialog>(hud.Get(), &FastPanelDialog::RefreshPopulation),
                                        false);
}

void Game::NotifyResourcesChanged() {
    NotifyManager* notices = NotifyManager::Instance();
    if (hud) notices->Post(new Notify<FastPanelDialog>(hud.Get(), &FastPanelDialog::OnResourcesChanged), false);
    // The slot is tested rather than the mode, so a shop that has another dialog over it is
    // refreshed as well.
    if (shopDialog) notices->Post(new Notify<ShopDialog>(shopDialog.Get(), &ShopDialog::Refresh), false);
}

void Game::NotifyQuestsChanged() {
    if (hud)
        NotifyManager::Instance()->Post(new Notify<FastPanelDialog>(hud.Get(), &FastPanelDialog::RefreshQuestCount),
                                        false);
}
