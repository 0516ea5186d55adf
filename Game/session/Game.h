// The running game: its world, its dialogs and its modal state. The
// application's game mode drives it every frame; game code reaches it through
// Game::Instance.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/AnimationContainer.h"
#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/iqArray.h"
#include "framework/core/vec2.h"

class AIManager;
class ActionMenu;
class BlockType;
class IEnemyBase;
class Item;
class ItemEntity;
class CharInvDialog;
class ChooseLevelDialog;
class CustomGameDialog;
struct CustomGameOption;
class Dialog;
class DiaryDialog;
class EndNetGameDialog;
class FastPanelDialog;
class engFile;
class DynamicEntity;
class FlyingSprite;
class ResourceType;
class InventoryDialog;
class GameSaveHeader;
class LevelUpDialog;
class LoadingDialog;
class MenuGameDialog;
class MultiplayerSettingsDialog;
class OptionsDialog;
class PortalPassingDialog;
class QuestInstance;
class Reciper;
class RecipeDialog;
class RecruitDialog;
class SelectSlotDialog;
class ShopDialog;
class SignDialog;
class SignEntity;
class SoundInstance;
class SpellEffect;
class TaskCompleteDialog;
class TechTreeDialog;
class TutorialDialog;
struct TutorialStep;
class YesNoDialog;
class SpineAnimationEntity;
class Sprite;
class StartDialog;
class World;
class engParticleEmitterRef;

// Which modal screen owns the game; the Game keeps it as an int32, and
// every dialog gives back the mode that was current when it opened.
namespace GameMode {
enum Value : int32_t {
    Play = 0,
    QuitConfirm = 3,
    Recipe = 4,
    Shop = 5,
    GameMenu = 6,
    LevelUp = 7,
    Diary = 8,
    TaskComplete = 9,
    Character = 10,
    Inventory = 11,
    RestartConfirm = 12,
    Sign = 13,
    MainMenu = 15,
    // The next update after loading opens the main menu.
    MainMenuPending = 16,
    ChooseLevel = 17,
    ResetWorldConfirm = 18,
    StartLevelConfirm = 19,
    LevelFinished = 20,
    Options = 21,
    PortalPassing = 22,
    TechTree = 23,
    CustomGame = 24,
    SelectSlot = 25,
    // Nothing is updated.
    Idle = 26,
    SaveCorrupt = 27,
    EndNetGame = 28,
    BiomeEnterConfirm = 29,
    MultiplayerSettings = 30,
    Recruit = 31,
};
}  // namespace GameMode

// Developer switches: process-wide, false at start, never saved.
extern bool DeveloperMode;
// The view without the interface.
extern bool FreeCameraMode;
extern bool StormRainSwitch;
extern bool CrasherMode;
extern bool HousesDebugView;
extern bool AiDrawPathSwitch;
extern bool AiDrawAllPathPointsSwitch;
extern bool InGameEditorSwitch;
// Every light query answers white.
extern bool NoLightingSwitch;
extern bool WaterDebugView;
extern bool GoldRushSwitch;
// Back to false, for tests.
void ResetDeveloperSwitches();

// Seconds of game time of the running level, speed-scaled; 0 for a new map.
extern float GameClock;
// The format version of the data being read; the map and save readers set it.
extern int32_t SaveVersion;
// Low 32 bits of the time in 100 ns units at the Game's construction; it
// seeds the game's Mersenne Twister.
extern uint32_t GameStartSeed;

// Creatures to create after a delay.
struct TimedSpawn {
    // Counts down with the unscaled frame time.
    float delay = 0.0f;
    int32_t count = 0;
    // World pixels.
    int32_t x = 0;
    int32_t y = 0;
    int32_t homeX = 0;
    int32_t homeY = 0;
    std::string kind;
};

// An item flying from the world to the HUD.
struct FlyingItem {
    Ref<FlyingSprite> item;
    // 0 the inventory button, 1 the characters button.
    int32_t target = 0;
    std::unique_ptr<engParticleEmitterRef> trail;
    float scale = 1.0f;
    // HUD quick slot 0..17 to flash on arrival; -1 none.
    int32_t slot = -1;
    // 0 drawn with the world, 1 over the HUD.
    int32_t layer = 0;
    bool pausable = false;
    bool soundPending = false;
};

class Game : public ReferenceCount, public IInstance<Game> {
public:
    static constexpr int LAST_LOADING_STEP = 13;
    // The render layer of the bird.
    static constexpr int BIRD_LAYER = 5;

    // Becomes the current game, releasing any earlier one, publishes its
    // empty world, loads the tuning parameters and creates the HUD.
    Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;
    ~Game() override;

    void Update(float dt);
    void Draw();
    void OnPointer(int action, int x, int y);
    void OnKey(int key, bool down);
    void OnChar(int character);

    // Level creation in place: a single-player level (campaign or custom)
    // and a multiplayer one (generated on the server, received on a client).
    void NewMap(bool atStartup, bool customLevel);
    void InitLevel(bool generate);
    // A new custom level from the six options of the custom game dialog
    // (size, humidity, planet, technology, rules, difficulty), in play and
    // kept in the slot. Refused, with a log line, when an option that picks
    // a template has no choice.
    void StartCustomGame(const std::array<CustomGameOption, 6>& options, int slot);
    // "levels/%1.xml" of the campaign level number, else the default level.
    static std::string CampaignLevelFile(int levelNumber);

    // Mana.
    void UpdateMaxMana();
    void AddMana(float amount);
    void RegenerateMana(float step);

    // The start kit of a new level; the stock of a named resource.
    void GiveStartKit();
    // The resource's index, -1 when none has that name.
    int GiveResourceByName(const std::string& name, int amount);

    void OpenMainMenu();
    void StopGameplayMusic();

    // The player profile read and applied; an empty list of farm animal
    // kinds receives the default kinds.
    void LoadProfile();
    void SaveProfile();

    // Save files of the slots (the slot in use is the profile's): each file
    // is written whole to "<file>.tmp" and read back before the old one is
    // kept as "<file>.bak" and replaced; a refused write leaves every file as
    // it was. Each answers whether it wrote.
    // The running game and its header into the slot in use; nothing in a
    // network game or in the menus.
    bool SaveGameFile();
    // Only the slot's header, when another level of the slot is chosen.
    bool SaveSlotInfo();
    // A header into the "info" of a slot (0..14) the same way, the old one
    // kept as "info.bak"; refused for a damaged slot.
    static bool WriteSlotHeader(int32_t slot, const GameSaveHeader& header);
    // The slot's game file of part (its current part for -1); a failure is
    // posted (and, with applyAfterLoad, shown) and blocks saving.
    bool LoadGameFile(bool applyAfterLoad, int part = -1);
    // What a slot that does not load leaves: saving blocked, the clan
    // experience reset, the message posted and, when asked, shown.
    void FailSlotLoad(bool applyAfterLoad);
    // A game file of the old layout, "saves/game1.sav", into the first free
    // slot.
    void MigrateSaveSlots();
    // The developer keys' "saves/quick.sav".
    bool QuickSave();
    bool QuickLoad();
    // Counts the automatic save down with the real frame time.
    void UpdateAutoSave(float dt);
    // Set by a failed load, cleared by a level loaded or made: the next saves
    // would write the half-read level over the slot, then over its backup.
    bool saveBlocked = false;
    // True, with a log line, while saveBlocked holds.
    bool SavingBlocked() const;
    // The menus own the game: its level is not in play.
    static bool IsMenuMode(int32_t mode);
    // Copies a save that failed to load (named relative to the user folder)
    // into the debug folder, named after the local time.
    void BackupCorruptSave(const std::wstring& name);

    // The game file: the Game's own state and every level section in a
    // fixed order. Save writes it whole in memory, then in place of the user
    // folder + name (inUserFolder) or name, keeping the old file as ".bak";
    // outside play (while loading, in the menus) only when forced. The
    // profile is saved whenever the save went ahead. True when the file was
    // written.
    bool Save(bool inUserFolder, bool force, const std::wstring& name);
    // The game file built in memory, then written to the stream at once;
    // false when that write failed.
    bool Save(engFile& stream);
    // Reads a game file into fresh level managers; false on any short read or
    // refused section, with what was replaced left replaced.
    bool Load(const std::wstring& path);
    bool Load(engFile& stream);
    // Completes a loaded level: setup, timers, the next quest, and the death
    // of the workers lost away from the colony.
    void ApplyLoadedGame();
    // Resource index and count of what was bought or delivered of the
    // "save_profile" resources.
    std::vector<std::pair<int32_t, int32_t>> collectedCounts;

    // The loading step of the given number (-1..13).
    void RunLoadingStep();
    void InitUi();

    // Dialog openers: each leaves the game in its dialog's mode and the
    // dialog gives the earlier mode back when it closes. Openers guarded by
    // their own mode do nothing while it holds.
    void OpenNewRecipeDialog(int resource);
    void OpenMagicDescDialog(int resource);
    void OpenSkillDescDialog(int resource);
    void OpenShopDialog();
    // Opens on the first page of the list, which is emptied.
    void OpenDiaryDialog(std::vector<int>& pages);
    void OpenSignDialog(SignEntity* sign);
    // advance: the next campaign world opens while the parts are not done.
    void OpenChooseLevelDialog(bool advance, int value);
    void OpenResetWorldDialog();
    void OpenRestartDialog();
    void OpenOptionsDialog();
    void OpenPortalPassingDialog();
    void OpenTechTreeDialog(bool unused = false);
    void OpenCustomGameDialog(int value);
    void OpenSelectSlotDialog();
    void OpenSaveCorruptDialog();
    void OpenEndNetGameDialog();
    void OpenBiomeEnterDialog();
    void OpenMultiplayerSettingsDialog();
    void OpenRecruitDialog();
    void OpenGameMenuDialog();
    // Opens the tutorial window for a step unless one is open; the window.
    TutorialDialog* ShowTutorialDialog(const TutorialStep& step);
    // A new map's tutorial: on the first part of a campaign level played
    // from the menus the tutorial begins with "start"; elsewhere it is off.
    void StartLevelTutorial(bool atStartup);
    void ToggleCharacterDialog();
    void ToggleInventoryDialog(bool close);
    // The level portal was passed.
    void OnLevelFinished();
    // The clan levels' "levelUp_d" timer fired.
    void OnLevelUpTimer();
    // One quest dialog at a time; the others follow as deferred notices.
    void OnTasksCompleted(const iqArray<Ref<QuestInstance>>& quests);
    // Finished items the level portal needs fly into it; true when any did.
    bool DeliverPortalItems();
    void ResetInventorySelection();
    void LogInfo(const char* text);

    // Deferred refreshes of the HUD and the open dialogs.
    void NotifyHudRefresh();
    void NotifyHealthChanged(const IEnemyBase* dwarf);
    void NotifySatietyChanged(const IEnemyBase* dwarf);
    void NotifyStorageChanged(int resource);
    void NotifyPopulationChanged();
    void NotifyResourcesChanged();
    void NotifyQuestsChanged();

    // Mode dialog results: each runs only in its own mode.
    void UpdateCharacterDialog(float dt);
    void UpdateInventoryDialog(float dt);
    void UpdateGameMenu(float dt);
    void UpdateRecruitDialog(float dt);
    void UpdateDiaryDialog(float dt);
    void UpdateTechTreeDialog(float dt);
    void UpdateLevelUpDialog(float dt);
    // The mode table of the dialog modes; false when the rest of the frame's
    // update is not to run.
    bool UpdateModeDialog(float dt);

    // Spells in progress, updated and drawn every frame.
    std::vector<Ref<SpellEffect>> activeSpells;
    std::vector<TimedSpawn> timedSpawns;
    bool paused = false;
    // Input is locked while the level loads.
    bool loading = true;
    float playTime = 0.0f;
    int32_t multiplayer = 0;
    // The local player's index in a network game.
    int32_t localPlayer = 0;
    Ref<World> world;
    Ref<FastPanelDialog> hud;
    Ref<LoadingDialog> loadingDialog;
    float maxMana = 10.0f;
    float mana = 10.0f;
    // Eased camera moves: added to the scroll while drawing.
    AnimationContainer cameraOffsetAnimation;
    AnimationContainer zoomAnimation;
    int32_t mode = GameMode::MainMenuPending;
    int32_t levelNumber = 1;
    std::vector<FlyingItem> flyingItems;
    // Pointer state.
    bool clickPending = true;
    vec2<int> pressPoint;
    vec2<int> lastDragPoint{-1, -1};
    // px/s.
    vec2<float> scrollVelocity;
    vec2<int> lastPointer;
    bool dragging = false;
    int32_t siegeMode = 0;
    float gameSpeed = 1.0f;
    // Left, right, up, down.
    bool scrollKeys[4] = {};
    float selectedSpeed = 1.0f;
    float peerSpeed = 1.0f;
    float autoSaveTimer = 0.0f;
    // Not counted.
    AIManager* aiManager = nullptr;
    vec2<int> pointerCell;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    // Seconds since the current press; -1 none.
    float pressTimer = -1.0f;
    // The main menu.
    Ref<StartDialog> mainMenuDialog;
    engParticleEmitterRef* touchTrail = nullptr;
    int32_t loadingStep = -1;
    float manaTimer = 0.0f;
    int32_t manaTimerShown = -1;
    Ref<Sprite> targetMarker;
    // +1 or -1: the main-menu backdrop's scroll direction.
    int32_t menuScrollDirection = 0;
    Ref<SpineAnimationEntity> bird;
    // World pixels; y 0 asks for a new height.
    vec2<float> birdPos;
    // px/s; the sign is the direction.
    float birdSpeed = 0.0f;
    float birdSpeedFactor = 0.0f;
    float birdWait = 0.0f;

    // Small operations other parts of the session call (GameOperations.cpp).
    // Purchases of "save_profile" resources, counted for the parcels.
    void AddPurchaseCount(int resource, int count);
    // A parcel of a resource still below its limit, dropped near home.
    void DropPackage();
    // The dialog stack is cut back to its bottom dialog.
    void CloseDialogsButFirst();
    void FocusLevelPortal();
    bool CastFireballAt(const vec2<float>& point, const Item* type);
    bool CastIceArrowAt(const vec2<float>& point, const Item* type);
    static constexpr size_t VELOCITY_SAMPLES = 10;

    // Services: network role, camera, screen covers, prize, signs
    // (GameServices.cpp).
    bool IsNetworkGame() const;
    // A game is running and it is a network game.
    static bool InNetworkGame();
    // A game is running and this side hosts its network match.
    static bool InNetworkServer();
    bool IsNetworkServer() const;
    bool IsNetworkClient() const;
    bool IsBiomeLevel() const;
    void SetSiegeMode(int value);
    // Outside a network game every cell; inside, by the cell's owner bits
    // (by the linear index only, as stored maps and peers expect).
    bool IsCellAccessible(const vec2<int>& cell) const;
    void CenterCameraOnCell(const vec2<int>& cell, bool force);
    // The Game's part of the set-up of a world that arrived from the host.
    void SetUpReceivedLevel();
    void CenterCameraOn(const vec2<float>& point);
    void FadeScreen(bool visible);
    void FadeToBlack();
    void FadeFromBlack(float delay, float duration);
    void CloseAllDialogs();
    // A biome's main chest was opened, or its crystal yielded the prize, at
    // the point: the match's prize is taken there.
    void OnBiomeMainChestOpened(const vec2<float>& point);
    void OnPrizeTaken(const vec2<float>& point);
    // A sign placed by the peer.
    void CreateSignAt(const vec2<int>& cell, const std::wstring& text);
    void RemoveSignsAt(const vec2<int>& cell);
    // -1: every active target.
    void MarkOwnerTargets(int owner);
    static bool SameVariantGroup(const BlockType* a, const BlockType* b);
    // The peer's sign texts are cut to this many bytes of UTF-8.
    static constexpr size_t SIGN_TEXT_LIMIT = 1000;

    // Key commands (GameKeys.cpp).
    void DebugSpawn(int8_t index);
    // "debug/save-<time>_N<minute>.sav", copied to the debug folder.
    void WriteDeveloperSave();

    // The directly controlled creature; none releases the control.
    void SelectCreature(IEnemyBase* creature);

    // Pointer and touch input, world clicks, the action menu and spells.
    class InputListener;
    void OnDoubleClick(int x, int y);
    // True when the click was used.
    bool OnWorldClick(int x, int y);
    void CastSpell(const vec2<int>& cell, int resource);
    float SpellCost(float base, const vec2<int>& cell) const;
    // At most ten samples are kept, the oldest dropped.
    void AddVelocitySample(float x, float y);
    vec2<float> AverageVelocity() const;
    // Toggles the dig order of the cell while one order stroke runs.
    void PaintOrderAt(const vec2<int>& cell, bool draggingMark);
    // Selects on the HUD the first dwarf whose running order works on the
    // object; nothing when none does.
    void SelectObjectUser(ItemEntity* object);
    // A refusal hint bubble over a world point for 3 s; the key names its
    // localised text, whose "%1" the argument fills when one is given.
    void ShowRefusalHint(const char* key, const vec2<float>& point, const std::string* arg = nullptr);
    // A dropped object near a click flies to the HUD, and a recipe or a
    // skill scroll opens its description; true when that ends the click.
    bool PickUp(DynamicEntity& object, int x, int y);
    // The resource's picture flies from the screen point to the HUD's
    // inventory (target 0) or characters (target 1) button.
    void StartFlyingItem(const ResourceType& resource, const vec2<float>& from, int target);
    Ref<ActionMenu> actionMenu;
    // Created on touch devices only; registered with the input state.
    InputListener* inputListener = nullptr;
    bool leftPressOnWorld = false;
    bool orderPress = false;
    bool orderDragMoved = false;
    bool orderPressOnFront = false;
    bool trailActive = false;
    // Engine seconds.
    float pressTime = 0.0f;
    float lastSampleTime = 0.0f;
    std::vector<vec2<float>> velocitySamples;
    vec2<int> lastOrderCell{-1, -1};
    vec2<int> lastHoveredCell{-1, -1};
    int32_t touchCount = 0;
    // The creature under the player's direct control.
    Ref<IEnemyBase> selectedCreature;
    // The modal dialogs, each kept until the next of its kind replaces it.
    Ref<YesNoDialog> confirmDialog;
    Ref<RecipeDialog> recipeDialog;
    Ref<ShopDialog> shopDialog;
    Ref<DiaryDialog> diaryDialog;
    Ref<TaskCompleteDialog> taskCompleteDialog;
    Ref<LevelUpDialog> levelUpDialog;
    Ref<SignDialog> signDialog;
    Ref<CharInvDialog> characterDialog;
    Ref<InventoryDialog> inventoryDialog;
    // Raised by every opening of the storage; the tutorial level starts it at 0.
    int32_t storageOpenings = 0;
    Ref<PortalPassingDialog> portalDialog;
    Ref<MenuGameDialog> gameMenuDialog;
    Ref<OptionsDialog> optionsDialog;
    Ref<TechTreeDialog> techTreeDialog;
    Ref<EndNetGameDialog> endNetGameDialog;
    Ref<CustomGameDialog> customGameDialog;
    Ref<SelectSlotDialog> selectSlotDialog;
    Ref<MultiplayerSettingsDialog> multiplayerDialog;
    Ref<RecruitDialog> recruitDialog;
    Ref<ChooseLevelDialog> chooseLevelDialog;
    Ref<SoundInstance> menuMusic;
    // The gameplay music loops, by the World's day phase.
    Ref<SoundInstance> dayMusic;
    Ref<SoundInstance> nightMusic;
    // The tutorial window; not modal.
    Ref<TutorialDialog> tutorialDialog;

    // For tests: told the name of each owner the update is about to call,
    // in the order it calls them.
    std::function<void(const char*)> updateTrace;

private:
    // A level's managers made afresh, before the generator or the host
    // fills the World; a multiplayer level makes its effects here too.
    void CreateLevelManagers(bool multiplayerLevel);
    // The zoom of the engine's device class.
    void ApplyDeviceZoom();
    // The HUD's hints over world objects of the last level.
    void ClearObjectHints();
    // The profile's switch of the ordinary tutorial steps.
    void SetTutorialOff(bool off);
    // A technology-tree level starts researching its first node.
    void StartTechTree(Reciper& recipes);
    // The stock of money is raised to "minmoneystart" when the profile asks.
    void TopUpStartMoney(bool atStartup);
    void RefreshHudAndMarks();
    // The game file's fields, in order.
    void WriteGameFields(engFile& stream);
    // False when the whole update ends (a network game waiting for its
    // match).
    bool UpdatePlay(float dt, float step);
    // One finished spell leaves per frame.
    void UpdateActiveSpells(float dt);
    // The view follows the directly controlled creature and the player
    // steers it; false when it is no longer to be controlled.
    bool UpdateSelectedCreature(float dt);
    void SelectNoCreature();
    // Keys, drags and the fling move the view.
    void UpdateFreeCamera();
    // "day_gameplay" in the day phases, "night_gameplay" in the night ones.
    void UpdateGameplayMusic();
    void Traced(const char* owner) {
        if (updateTrace) updateTrace(owner);
    }
    void UpdateBird(float step);
    void UpdateMenuBackdrop(float dt);
    void UpdateCommonTail(float dt);
    void UpdateFlyingItems(float dt);
    void DrawWorldPass();
    // A waiting network game, a portal passage past its zoom and the tech
    // tree on a touch device draw only the dialogs; true when this frame
    // ended so.
    bool DrawsDialogsOnly();
    // The flying items of the layer: 0 with the world, 1 over the HUD.
    void DrawFlyingItems(int layer);
    void DrawMenuBackdrop();
    void DrawFinal();
    void DrawDeveloperTexts();
    // The selected quick-slot resource's picture beside the pointer.
    void DrawTargetMarker();
    // The level's simulation for one unpaused play frame.
    void UpdateSimulation(float dt, float step);
    // Hired creatures wait out their delay, paused or not.
    void UpdateTimedSpawns(float dt);
    // A timed spawn's creatures come out of the portal.
    void SpawnFromPortal(const TimedSpawn& spawn);
    // The bird's drawer onto its render layer, when it flies in view.
    void QueueBird();
    // Dialog flow.
    void EnterDialogState();
    // Hides the dialog and takes back the mode it was opened from; with
    // unpause a return to play also unpauses. The caller releases it.
    void TakeBackMode(Dialog* dialog, bool unpause);
    // The HUD after the character, inventory or diary closed.
    void ShowHudAfterDialog();
    // An open character or inventory dialog closes; the mode becomes play.
    void CloseCharacterOrInventory();
    void HireMercenaries();
    void UpdatePortalZoom(float dt);
};
