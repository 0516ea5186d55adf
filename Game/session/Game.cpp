/*
 * Runs one play session: it loads the data tables in small steps, creates or opens a level, then
 * updates and draws it frame by frame. Update works with two times, dt for the plain frame time
 * and step for dt multiplied by the game speed, and hands the frame to the code of the current
 * mode before a common tail. A level start replaces the managers of the last level, which other
 * code reaches through their Instance calls, so the order of creation matters. Draw chooses by the
 * same mode what appears, and the world pass queues its layers before drawing them.
 */
#include "session/Game.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <ctime>
#include <cmath>

#include "IEngine.h"
#include "Platform.h"
#include "creatures/AI.h"
#include "creatures/Creature.h"
#include "creatures/IEnemyBase.h"
#include "creatures/PathMaker.h"
#include "data/Backgrounds.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "data/CrashVisitHistory.h"
#include "data/Farms.h"
#include "data/GameSettings.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "data/Reciper.h"
#include "data/Scale.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharLevels.h"
#include "framework/app/engGameApp.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/Random.h"
#include "framework/core/SharedNames.h"
#include "framework/core/engLocal.h"
#include "framework/core/engLog.h"
#include "framework/media/FontRegistry.h"
#include "framework/media/SoundManager.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "framework/media/engFont.h"
#include "framework/media/engParticleEmitterRef.h"
#include "framework/media/engParticleManager.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engInput.h"
#include "monsters/MonstersManager.h"
#include "net/OnlineAchievements.h"
#include "net/Lobby.h"
#include "net/LobbyInstance.h"
#include "net/NetworkHelper.h"
#include "objects/CollisionManager.h"
#include "objects/RailManager.h"
#include "objects/SpellEffect.h"
#include "quests/PrizeManager.h"
#include "quests/QuestsManager.h"
#include "quests/TaskManager.h"
#include "quests/TutorialDialog.h"
#include "quests/TutorialSteps.h"
#include "session/ActionMenu.h"
#include "session/Animator.h"
#include "session/Effecter.h"
#include "session/EventsManager.h"
#include "session/FlyingSprite.h"
#include "session/GameDialogs.h"
#include "session/GameInputListener.h"
#include "session/GameSaveHeader.h"
#include "session/GameSaves.h"
#include "session/Helper.h"
#include "session/Messager.h"
#include "session/NotifyManager.h"
#include "session/ProfileAccess.h"
#include "session/Render.h"
#include "session/Sounds.h"
#include "session/Sprite.h"
#include "ui/CharInvDialog.h"
#include "ui/ChooseLevelDialog.h"
#include "ui/CustomGameDialog.h"
#include "ui/DiaryDialog.h"
#include "ui/EndNetGameDialog.h"
#include "ui/FastPanelDialog.h"
#include "ui/InventoryDialog.h"
#include "ui/LayoutHintInGameObj.h"
#include "ui/LevelUpDialog.h"
#include "ui/LoadingDialog.h"
#include "ui/MenuGameDialog.h"
#include "ui/MiniMap.h"
#include "ui/MultiplayerSettingsDialog.h"
#include "ui/OptionsDialog.h"
#include "ui/PortalPassingDialog.h"
#include "ui/RecipeDialog.h"
#include "ui/RecruitDialog.h"
#include "ui/SelectSlotDialog.h"
#include "ui/ShopDialog.h"
#include "ui/SignDialog.h"
#include "ui/SpineLayoutManager.h"
#include "ui/SpineScreenMessage.h"
#include "ui/StartDialog.h"
#include "ui/TaskCompleteDialog.h"
#include "ui/TechTreeDialog.h"
#include "world/DynamicLighting.h"
#include "world/World.h"
#include "world/generation/LevelGenerator.h"
#include "world/nature/BlocksManager.h"
#include "world/nature/Precipitation.h"
#include "world/nature/Weather.h"
#include "world/water/Water.h"

// These switches are plain globals that outlive a Game. ResetDeveloperSwitches puts all eleven
// back to false, so a new switch has to be added there too.
bool DeveloperMode = false;
bool FreeCameraMode = false;
bool StormRainSwitch = false;
bool CrasherMode = false;
bool HousesDebugView = false;
bool AiDrawPathSwitch = false;
bool AiDrawAllPathPointsSwitch = false;
bool InGameEditorSwitch = false;
bool NoLightingSwitch = false;
bool WaterDebugView = false;
bool GoldRushSwitch = false;
// Seconds of game time: it follows the game speed, stands still while the game is paused, and
// returns to zero in NewMap and InitLevel.
float GameClock = 0.0f;
// The value the Game constructor passes to SeedRandom; zero until a Game has been made.
uint32_t GameStartSeed = 0;

void ResetDeveloperSwitches() {
    DeveloperMode = FreeCameraMode = StormRainSwitch = CrasherMode = HousesDebugView = false;
    AiDrawPathSwitch = AiDrawAllPathPointsSwitch = InGameEditorSwitch = NoLightingSwitch = false;
    WaterDebugView = GoldRushSwitch = false;
}

namespace {

void LogPlain(const char* text) { engLog::Instance()->Write(engLog::Message(engLog::LEVEL_PLAIN, text)); }

// Windows file-time units (100 ns since 1601) are not needed: only the low
// 32 bits of a fine clock seed the generator.
uint32_t StartSeed() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // Dividing nanoseconds by 100 leaves ticks of 100 ns. The cast keeps the low 32 bits, which
    // repeat after about 429 seconds (2^32 times 100 ns), so the result serves as a seed and not
    // as a time stamp.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100);
}

// At most two attempts; a failed one gets a fresh AIManager first.
void GenerateLevel(World& world, const std::string& levelFile, AIManager*& aiManager) {
    // aiManager refers to the caller's own pointer, so the manager made after a first failure is
    // the one the Game goes on with. After a second failure the function returns in the same way,
    // with the world as the generator left it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        LevelGenerator generator(2);
        int status = 0;
        if (generator.Generate(&world, &status, levelFile)) return;
        if (attempt == 0) aiManager = new AIManager();
    }
}

// The modes whose frame goes through UpdatePlay, so the level can go on living behind an open
// dialog. Other modes, such as Recipe and Shop, go to UpdateModeDialog instead, except Idle and
// MainMenuPending, which Update handles itself.
bool IsPlayUpdateMode(int mode) {
    switch (mode) {
        case GameMode::Play:
        case GameMode::GameMenu:
        case GameMode::LevelUp:
        case GameMode::Diary:
        case GameMode::Character:
        case GameMode::Inventory:
        case GameMode::TechTree:
        case GameMode::Recruit: return true;
        default: return false;
    }
}

// Differs from IsPlayUpdateMode on purpose of drawing: Recipe, Shop, TaskComplete and Idle keep
// the HUD in view without running UpdatePlay, while GameMenu runs UpdatePlay with the HUD hidden.
// A new mode needs a decision in both lists.
bool HudShownIn(int mode) {
    switch (mode) {
        case GameMode::Play:
        case GameMode::Recipe:
        case GameMode::Shop:
        case GameMode::LevelUp:
        case GameMode::Diary:
        case GameMode::TaskComplete:
        case GameMode::Character:
        case GameMode::Inventory:
        case GameMode::TechTree:
        case GameMode::Idle:
        case GameMode::Recruit: return true;
        default: return false;
    }
}

// Irrlicht key codes, which equal the virtual-key values.
constexpr int KEY_LEFT = 0x25;
constexpr int KEY_UP = 0x26;
constexpr int KEY_RIGHT = 0x27;
constexpr int KEY_DOWN = 0x28;

}  // namespace

Game::Game() {
    if (g_Engine) g_Engine->GetVideoMode(&screenWidth, &screenHeight, nullptr);
    new Config("data/world.xml");  // becomes the current Config
    new Effecter();
    world = new World();
    // Published before InitGrid, so that code run from there can already reach the world through
    // the global.
    CurrentWorld = world.Get();
    world->InitGrid(0, 0);
    // Two generators are seeded: the platform's from whole seconds, the game's own from the fine
    // clock, so two starts within one second still differ in the latter.
    Platform::rand_seed(static_cast<unsigned>(std::time(nullptr)));
    GameStartSeed = StartSeed();
    SeedRandom(GameStartSeed);
    hud = new FastPanelDialog();
    if (g_Engine && g_Engine->GetIntValue(20) != 0) {
        // The input's list holds a bare pointer, so this Game stays the owner and has to unlist
        // the listener before deleting it.
        inputListener = new InputListener(this);
        engInput::Instance()->touchListeners.push_back(inputListener);
    }
}

Game::~Game() {
    if (inputListener) {
        // The input state outlives the Game and must not call into it.
        auto& listeners = engInput::Instance()->touchListeners;
        listeners.erase(std::remove(listeners.begin(), listeners.end(), inputListener), listeners.end());
        delete inputListener;
    }
    // The interface objects and flying items are released while the world still exists; the world
    // goes near the end.
    actionMenu.Reset();
    bird.Reset();
    targetMarker.Reset();
    mainMenuDialog.Reset();
    flyingItems.clear();
    loadingDialog.Reset();
    hud.Reset();
    // The chart's shared layout lives no longer than the game that built it.
    techTreeDialog.Reset();
    TechTreeDialog::ReleaseSharedLayout();
    // Cleared only while it still names this world, so that a world published later by another
    // Game is not lost.
    if (CurrentWorld == world.Get()) CurrentWorld = nullptr;
    world.Reset();
    timedSpawns.clear();
}

// Campaign levels repeat the four parts in turn: level 4 gives 3 % 4 + 1 = 4, level 5 gives part 1
// again, and level 6 gives part 2. Level 0 gives part 0 and so takes the default file.
std::string Game::CampaignLevelFile(int levelNumber) {
    // The remainder keeps the dividend's sign, so 0 and below fall outside 1..4.
    const int part = (levelNumber - 1) % 4 + 1;
    if (part >= 1 && part <= 4) return "levels/" + std::to_string(part) + ".xml";
    return "levels/default.xml";
}

// ---- Mana ---------------------------------------------------------------------------

void Game::UpdateMaxMana() {
    // InitLevel sets the flag well before it asks for the maximum, and NewMap clears it likewise;
    // the other order would pick the wrong formula.
    if (multiplayer == 1) {
        maxMana = 200.0f;
    } else {
        const float level = static_cast<float>(CharLevels::Instance()->level);
        maxMana = level * level + 5.0f;
    }
}

// A negative amount spends mana. The result is held between 0 and maxMana: with 3 left, spending 5
// leaves 0, so a caller that needs the full price has to check beforehand.
void Game::AddMana(float amount) {
    mana += amount;
    if (mana > maxMana) mana = maxMana;
    if (mana < 0.0f) mana = 0.0f;
}

// Gives back one point each time the timer runs out. The step is game time, so a higher speed
// restores mana sooner. At the maximum the timer stands still and goes on from there once mana is
// spent.
void Game::RegenerateMana(float step) {
    if (mana < 0.0f) mana = 0.0f;
    if (mana < maxMana) {
        manaTimer -= step;
        if (manaTimer <= 0.0f) {
            const float restore = static_cast<float>(Config::Instance()->manarestoretime);
            // Biome levels restore three times as fast: a restore time of 9 seconds becomes 3. The
            // timer starts from the full interval, so time beyond zero is not carried over and one
            // call adds at most one point.
            manaTimer = IsBiomeLevel() ? restore / 3.0f : restore;
            // A fractional amount can pass the maximum here, for example 29.5 of 30 becoming 30.5;
            // UpdateSimulation cuts it back.
            mana += 1.0f;
        }
    }
    const int seconds = static_cast<int>(manaTimer);
    if (seconds != manaTimerShown && mana < maxMana && manaTimer > 0.0f) manaTimerShown = seconds;
}

// ---- Start kit ----------------------------------------------------------------------

int Game::GiveResourceByName(const std::string& name, int amount) {
    const int index = world->FindResourceIndex(HashStringBase<32>(name.c_str()));
    if (index >= 0) world->ChangeResourceAmount(index, amount, true);
    return index;
}

// Hands out the first resources. The portal goes to both kinds of level, the large kit and the
// panel layout to matches only, and the last block adds a totem in sandbox mode or three resources
// with the beware property otherwise. Recipes and resources must be loaded already, since the
// lookups go by name hash or property.
void Game::GiveStartKit() {
    struct KitRow {
        const char* name;
        int amount;
        int slot;
    };
    // A slot of -1 means that the resource is given but takes no place on the panel.
    static const KitRow kit[] = {
        {"smithy", 1, 7},      {"workbench", 1, 8},     {"wood", 24, -1},      {"ladder", 10, 0},
        {"stone", 12, -1},     {"leaves", 12, -1},      {"torch", 40, 1},      {"totem", 1, 6},
        {"beware", 5, 2},      {"healt_elexir", 3, -1}, {"beer", 10, 9},       {"meat_cooked", 10, 10},
        {"greed_salad", 10, 11}, {"bun", 10, 12},       {"fried_fish", 10, 13},
    };
    // These rows only fill panel slots: no stock is given, and their zero amounts are not read.
    static const KitRow spells[] = {{"mportal", 0, 3}, {"mimp", 0, 4}, {"mlight", 0, 5}};
    static const char* const lockedRecipes[] = {"staging", "mexplosion", "portal_biome", "warehouse_biome_upgrade",
                                                "soul_keep"};

    const int portal = world->FindResourceIndex(HashStringBase<32>("mportal"));
    if (portal >= 0) {
        for (Recipe& recipe : world->recipes)
            if (recipe.product == portal) {
                // The first recipe that makes the portal is enabled, and the search stops there;
                // further recipes for the same product keep their state.
                recipe.SetEnabled(true);
                break;
            }
        world->ChangeResourceAmount(portal, 1, true);
    }
    if (multiplayer == 1) {
        for (const char* name : lockedRecipes) {
            if (Recipe* recipe = world->FindRecipe(HashStringBase<32>(name))) {
                // Both flags are cleared: the recipe is disallowed as well as disabled, which
                // keeps these products out of a match.
                recipe->allowed = false;
                recipe->SetEnabled(false);
            }
        }
        for (const KitRow& row : kit) {
            const int index = GiveResourceByName(row.name, row.amount);
            if (row.slot >= 0) hud->slots[row.slot] = index;
        }
        for (const KitRow& row : spells)
            hud->slots[row.slot] = world->FindResourceIndex(HashStringBase<32>(row.name));
    }
    if (LevelConfig::Instance()->IsSandboxMode()) {
        const int totem = world->FindResourceWithProperty(PROPERTY_TOTEM);
        if (totem >= 0) world->ChangeResourceAmount(totem, 1, false);
    } else {
        const int beware = world->FindResourceWithProperty(PROPERTY_BEWARE);
        if (beware >= 0) world->ChangeResourceAmount(beware, 3, false);
    }
}

// ---- Level creation -----------------------------------------------------------------

void Game::NewMap(bool atStartup, bool customLevel) {
    // Builds a single-player level. With customLevel the current LevelConfig is used as it stands,
    // as StartCustomGame has prepared it; otherwise a new one is made from levelNumber. atStartup
    // comes from the loading steps and keeps the money top-up from saving the profile.
    saveBlocked = false;
    StopGameplayMusic();
    // Reset comes before UpdateMaxMana, so the full mana set below belongs to the reset level and
    // not to that of the last game.
    CharLevels::Instance()->Reset();
    Helper::Instance()->HideAll();
    SetSiegeMode(0);
    multiplayer = 0;
    ClearObjectHints();
    // Read from the configuration in force; for a campaign level the path is replaced just below.
    std::string levelFile = LevelConfig::Instance()->path;
    if (!customLevel) {
        levelFile = CampaignLevelFile(levelNumber);
        // A campaign level starts a fresh header that keeps only the
        // slot's progress and title; its part names the game file it is
        // saved to.
        const GameSaveHeader* previous = LevelConfig::Instance()->header.Get();
        const int32_t highestPart = previous ? previous->highestPart : 0;
        // Copied out, not referred to, because the old header may go away when the new LevelConfig
        // takes its place.
        const std::wstring title = previous ? previous->title : std::wstring();
        GameSaveHeader* header = (new LevelConfig(levelFile))->header.Get();
        header->techMode = TechTree;
        header->ruleMode = 0;
        header->singleLevel = 0;
        header->highestPart = highestPart;
        header->currentPart = levelNumber;
        header->title = title;
    }
    GameClock = 0.0f;
    // The managers have to be in place before GenerateLevel fills the world, or the new level
    // would be built on those of the last one.
    CreateLevelManagers(false);
    UpdateMaxMana();
    mana = maxMana;
    // The zoom index is set first and the viewport is worked out afterwards, so the viewport
    // belongs to the zoom in use.
    ApplyDeviceZoom();
    world->UpdateViewport();

    GenerateLevel(*world, levelFile, aiManager);
    playTime = 0.0f;
    // A new EventsManager starts switched off and drops what is posted to it; UpdateSimulation
    // switches it on after a full pass. With no HUD it gets no panel and takes no events.
    new EventsManager(hud ? hud->GetLayout() : nullptr);
    new TaskManager();
    new Effecter();
    new Reciper();
    new NotifyManager();
    new Helper();
    new Weather();
    Sounds::Instance()->StopAll();
    world->RefreshResourceAvailability();
    // The trees of the level's planet; the technology chart's cached view
    // goes with the old ones.
    Reciper::Instance()->ReloadTrees();
    // The first dwarf comes through the home portal a moment after the start.
    TaskManager::Instance()->AddTask(new TimerWorkerAddTask(0.2f));
    ++AIManager::Instance()->newWorkerCount;
    GiveStartKit();
    InventoryDialog::currentTab = -1;
    SetTutorialOff(true);
    OnlineAchievements::ResetProgress();
    // Phase 5 counts as day in UpdateGameplayMusic, so the level opens with the day track.
    world->dayPhase = 5;
    world->phaseTimer = 0.0f;
    world->dayAlpha = 0;
    autoSaveTimer = Config::Instance()->autosavetime;
    StartLevelTutorial(atStartup);

    // Created in other modes too, so that the instance belongs to this level; quests are filled in
    // for tree mode alone.
    QuestsManager* quests = new QuestsManager();
    if (LevelConfig::Instance()->IsTreeMode()) {
        quests->CreateQuests();
        // The level's quests start after a moment of play.
        if (quests->activeQuests.empty())
            NotifyManager::Instance()->Post(new Notify<QuestsManager>(quests, &QuestsManager::StartNextQuest,
                                                                      Config::Instance()->questactivatedelay),
                                            true);
    }
    if (g_ProfileAccess.refreshLevelState) g_ProfileAccess.refreshLevelState();
    Reciper* recipes = Reciper::Instance();
    recipes->MarkRodadTreeStarts();
    if (LevelConfig::Instance()->IsTechTreeMode()) StartTechTree(*recipes);
    // Follows the start kit, so money that the player already has counts before the minimum is
    // applied.
    TopUpStartMoney(atStartup);

    NotifyResourcesChanged();
    // Runs after GiveStartKit. That is harmless to the kit's layout here, because the kit fills
    // panel slots only in a match; InitLevel needs the opposite order.
    if (hud) hud->ClearPanelSlots();
    world->RestoreDayPhaseBackground();
    RefreshHudAndMarks();
}

// Builds the level of a match. With generate false the world is merely emptied, and the steps for
// resources, technology, start kit and HUD are skipped, so the caller has to see to the content.
void Game::InitLevel(bool generate) {
    saveBlocked = false;
    StopGameplayMusic();
    Helper::Instance()->HideAll();
    SetSiegeMode(0);
    multiplayer = 1;
    ClearObjectHints();
    // The lobby chose the map; the level is a single normal one.
    const std::string mapPath = MatchLevelFile;
    LevelConfig* level = new LevelConfig(mapPath);
    level->humidityTemplate = "normal";
    // The humidity has to be named before this call, since the templates are applied from the
    // names set by then.
    level->ApplyTemplates();
    GameSaveHeader* header = level->header.Get();
    header->techMode = TechTree;
    header->ruleMode = 0;
    header->difficulty = 2;
    header->singleLevel = 1;
    GameClock = 0.0f;
    CreateLevelManagers(true);
    UpdateMaxMana();
    // A match starts with a third of the fixed maximum, 200 / 3 or about 66.7, where a
    // single-player level starts full.
    mana = maxMana / 3.0f;
    ApplyDeviceZoom();
    world->UpdateViewport();
    if (generate) {
        GenerateLevel(*world, mapPath, aiManager);
    } else {
        world->Clear(true);
    }
    playTime = 0.0f;
    new EventsManager(hud ? hud->GetLayout() : nullptr);
    new TaskManager();
    new Reciper();
    new NotifyManager();
    new Helper();
    new Weather();
    SetTutorialOff(true);
    new QuestsManager();
    ResetTutorial();
    Sounds::Instance()->StopAll();
    InventoryDialog::currentTab = -1;
    SetTutorialOff(true);
    OnlineAchievements::ResetProgress();
    world->dayPhase = 5;
    world->phaseTimer = 0.0f;
    world->dayAlpha = 0;
    autoSaveTimer = Config::Instance()->autosavetime;
    if (generate) {
        world->RefreshResourceAvailability();
        Reciper* recipes = Reciper::Instance();
        recipes->ReloadTrees();
        recipes->MarkRodadTreeStarts();
        // A match is played with the whole technology known.
        recipes->ResearchAll();
        world->RestoreDayPhaseBackground();
        // Cleared before GiveStartKit, which lays the match's items and spells into the slots;
        // clearing afterwards would empty the panel again.
        if (hud) hud->ClearPanelSlots();
        GiveStartKit();
        RefreshHudAndMarks();
    }
    // Comes last, so that money which an earlier step left or gave is removed as well and the
    // match opens with none.
    const int money = world->FindResourceWithProperty(PROPERTY_MONEY);
    if (money >= 0) world->resources[static_cast<size_t>(money)].stock = 0;
    NotifyResourcesChanged();
}

// Makes the managers that must exist before a world is generated or emptied. Most are not stored
// here, as later code finds them through their current instance; aiManager is kept because
// GenerateLevel may have to replace it.
void Game::CreateLevelManagers(bool multiplayerLevel) {
    new Water();
    // The rail network is the level's: the last level's rail blocks let go
    // of theirs, then the new level's lay a fresh one.
    RailManager::ClearInstance();
    new BlocksManager();
    new RailManager();
    new CollisionManager();
    new CrashVisitHistory();
    new EnemyManager();
    // InitLevel makes no Effecter of its own, so it is made here. NewMap makes one after
    // generation and passes false.
    if (multiplayerLevel) new Effecter();
    aiManager = new AIManager();
    // The level's creatures, spawners and waves start afresh.
    new MonstersManager();
    PathMaker::ResetFrames();
}

void Game::ApplyDeviceZoom() {
    // Without an engine the index falls back to 0.
    Scale::Instance()->index = g_Engine ? g_Engine->GetIntValue(20) : 0;
}

void Game::ClearObjectHints() {
    if (hud && hud->objectHints) hud->objectHints->ClearObjectHints();
}

// The hook returns the address of the switch. Without a hook, or when it returns null, the call
// does nothing.
void Game::SetTutorialOff(bool off) {
    if (bool* ordinaryOff = g_ProfileAccess.tutorialSwitch ? g_ProfileAccess.tutorialSwitch(false) : nullptr)
        *ordinaryOff = off;
}

// Starts the first research and gates the two that follow at clan levels 2 and 3. A node that the
// loaded trees lack is skipped, so a different technology file does not break the start. The trees
// have to be loaded before this.
void Game::StartTechTree(Reciper& recipes) {
    if (TechNode* first = recipes.FindTechNodeByHash(HashStringBase<32>("basic_tools_making").hash))
        recipes.StartResearch(*first);
    // The next two open as the clan grows.
    if (TechNode* timber = recipes.FindTechNodeByHash(HashStringBase<32>("basic_timber_works").hash))
        timber->levelGate = 2;
    if (TechNode* light = recipes.FindTechNodeByHash(HashStringBase<32>("basic_illuminating").hash))
        light->levelGate = 3;
}

// Raises the money to the configured minimum and does not lower it: with a minimum of 50, a stock
// of 20 becomes 50 and one of 70 stays. It applies only when the profile hook is present and
// agrees.
void Game::TopUpStartMoney(bool atStartup) {
    if (!g_ProfileAccess.moneyTopUp || !g_ProfileAccess.moneyTopUp()) return;
    const int money = world->FindResourceWithProperty(PROPERTY_MONEY);
    if (money < 0) return;
    ResourceType& stock = world->resources[static_cast<size_t>(money)];
    const int32_t least = Config::Instance()->minmoneystart;
    if (stock.stock >= least) return;
    stock.stock = least;
    // At startup the profile has only just been read, so the new amount is not written back at
    // once.
    if (!atStartup) SaveProfile();
}

// Refresh comes first, then the marks are collected and the collected list is shown; ShowMarkList
// last keeps the list from lagging behind.
void Game::RefreshHudAndMarks() {
    if (!hud) return;
    hud->Refresh();
    hud->CollectMarks();
    hud->ShowMarkList();
}

// Turns the dialog's choices into a LevelConfig and a save header, then lets NewMap build the
// level. Size, humidity and world type are required. They are checked before anything is closed or
// changed, so a refusal leaves the menus as they were.
void Game::StartCustomGame(const std::array<CustomGameOption, 6>& options, int slot) {
    const auto chosen = [&options](int index) -> const CustomGameChoice* {
        const CustomGameOption& option = options[static_cast<size_t>(index)];
        const size_t at = static_cast<size_t>(option.selected);
        // A selection outside the list counts as no choice: with three choices, -1 and 3 both give
        // null. The sign is tested first, because -1 turns into a huge number as size_t.
        return option.selected >= 0 && at < option.choices.size() ? &option.choices[at] : nullptr;
    };
    for (const int index : {CustomGameDialog::OPTION_SIZE, CustomGameDialog::OPTION_HUMIDITY,
                            CustomGameDialog::OPTION_WORLD_TYPE}) {
        if (chosen(index)) continue;
        engLog::Instance()->Write(engLog::Message(
            engLog::LEVEL_ERROR, "Game::StartCustomGame() no " + options[static_cast<size_t>(index)].name +
                                     " chosen, no custom game started"));
        return;
    }
    // For the options that may be missing: no choice gives id 0.
    const auto idOf = [&chosen](int index) {
        const CustomGameChoice* choice = chosen(index);
        return choice ? choice->id : 0;
    };
    // The pointer cannot be null here, since the loop above has returned if the world type was
    // missing.
    const std::string planet = chosen(CustomGameDialog::OPTION_WORLD_TYPE)->name.ToString();

    if (selectSlotDialog) selectSlotDialog->Hide();
    selectSlotDialog.Reset();
    if (mainMenuDialog) mainMenuDialog->Hide();
    mainMenuDialog.Reset();
    mode = GameMode::Play;
    paused = false;
    if (hud) hud->SetShown(true);
    // The slot is set before NewMap, which can save the profile while topping up the money.
    if (g_ProfileAccess.currentSlot) *g_ProfileAccess.currentSlot() = slot;

    // The underground planet has a level file of its own.
    const std::string levelFile =
        StringCompareNoCase(planet, "underground") == 0 ? "levels/4.xml" : "levels/default.xml";
    Ref<GameSaveHeader> header(new GameSaveHeader());
    LevelConfig* level = new LevelConfig(levelFile);
    // The header made here replaces the one that came with the level file, so the values set below
    // are the ones NewMap finds. The local reference keeps it alive meanwhile.
    level->header = header;
    header->singleLevel = 1;
    header->techMode = idOf(CustomGameDialog::OPTION_TECH_MODE);
    header->ruleMode = idOf(CustomGameDialog::OPTION_GAME_MODE);
    header->difficulty = idOf(CustomGameDialog::OPTION_DIFFICULTY);
    // Emptied so that the templates fill them from the planet, and the
    // difficulty chosen stays.
    level->temperatureTemplate.clear();
    level->faunaTemplate.clear();
    level->lanscapeTemplate.clear();
    level->difficulty.clear();
    level->planetType = HashStringBase<32>(planet);
    level->vegetationTemplate = planet;
    level->humidityTemplate = chosen(CustomGameDialog::OPTION_HUMIDITY)->name.ToString();
    level->sizeTemplate = chosen(CustomGameDialog::OPTION_SIZE)->name.ToString();
    level->ApplyTemplates();
    // Stored after ApplyTemplates, so the header records the names the level ended up with.
    header->planetName = planet;
    header->humidityName = level->humidityTemplate;
    header->sizeName = level->sizeTemplate;
    // The second argument keeps the configuration built above; with false, NewMap would replace it
    // with a campaign level.
    NewMap(false, true);
}

// Drops both tracks, playing or not. UpdateGameplayMusic then finds no track and starts the one
// that fits the phase, which is how a new level gets its music from the beginning.
void Game::StopGameplayMusic() {
    for (Ref<SoundInstance>* track : {&dayMusic, &nightMusic}) {
        if (*track) Sounds::Instance()->StopInstance(track->Get(), 2.0f);
        track->Reset();
    }
}

void Game::LoadProfile() {
    // The lobby lays out the map list; the profile's map order and choices
    // are checked against it, and a lobby made later would reset them.
    LobbyInstance::Instance()->GetLobby();
    if (g_ProfileAccess.load) g_ProfileAccess.load();
    std::vector<uint32_t>* kinds = g_ProfileAccess.farmAnimalKinds ? g_ProfileAccess.farmAnimalKinds() : nullptr;
    // A list that already has entries is the player's own and stays as it is; only an empty one
    // gets the three starting kinds.
    if (!kinds || !kinds->empty()) return;
    for (const char* name : {"chicken", "sheep", "yak"}) {
        const uint32_t hash = HashStringBase<32>(name).hash;
        if (std::find(kinds->begin(), kinds->end(), hash) == kinds->end()) kinds->push_back(hash);
    }
}

void Game::SaveProfile() {
    if (g_ProfileAccess.save) g_ProfileAccess.save();
}

// ---- Loading ------------------------------------------------------------------------

void Game::InitUi() {
    touchTrail = engParticleManager::Instance()->CreateEmitter("screen_touch");
    targetMarker = new Sprite();
    targetMarker->SetImage("gfx/ui/base/mark");
    // The clan levels read their tables when first made.
    CharLevels::Instance();
    // -1 stands for nothing selected in both places.
    hud->selection[0] = hud->selection[1] = -1;
    Render* render = Render::Instance();
    for (bool& disabled : render->disabled) disabled = false;
    // The developer lines and the save notices: a quick save or load that
    // showed nothing would look as if the key did nothing.
    Messager::Instance()->mask = 0x10 | 0x40;
    SpineAnimator* animator = SpineAnimator::Instance();
    // The bird is optional: when the animation is not found the pointer stays null, and both
    // UpdateBird and QueueBird return at once.
    if (SpineAnimation* found = animator->FindAnimation(HashStringBase<32>("bird"))) {
        bird = animator->CreateEntity(found);
        if (bird) bird->SetAnimationByName("fly_forw", true);
    }
    // The sign is the direction: positive flies towards larger x. UpdateBird flips it at the edges
    // of the level.
    birdSpeed = 150.0f;
}

// Does one piece of loading per frame, so the progress dialog can be redrawn in between. The
// message at the end of a step names the work of the next one. Steps that end with break move the
// counter on; the last one returns and leaves it.
void Game::RunLoadingStep() {
    switch (loadingStep) {
        case -1:
            loadingDialog = new LoadingDialog();
            loadingDialog->Open();
            break;
        case 0: LogPlain("Loading resources..."); break;
        case 1:
            world->LoadResourceBinds("data/rodad_resources.xml");
            LogPlain("Loading recipes...");
            break;
        case 2:
            world->LoadRecipes("data/recipes.xml");
            LogPlain("Loading items...");
            break;
        case 3:
            world->LoadItems("data/items.xml");
            LogPlain("Loading blocks...");
            break;
        case 4:
            world->LoadBlocks("data/blocks.xml");
            LogPlain("Loading images...");
            break;
        case 5:
            world->LoadMasks("data/masks.xml");
            LogPlain("Loading extra...");
            break;
        case 6:
            world->LoadSkyTextures();
            LogPlain("Loading helpers...");
            break;
        case 7:
            world->InitSpecialBlocks();
            LogPlain("Initializing UI...");
            break;
        case 8:
            InitUi();
            LogPlain("Load profile..");
            break;
        case 9: LoadProfile(); break;
        case 10: {
            // The slots are migrated before the current one is looked up, so the check below sees
            // them in their present form. Without a profile hook the slot is -1.
            MigrateSaveSlots();
            const int32_t slot = g_ProfileAccess.currentSlot ? *g_ProfileAccess.currentSlot() : -1;
            // A damaged slot takes the failed load's way: a new map there
            // would be saved over it.
            GameSaves* saves = GameSaves::Instance();
            if (saves->HasSave(slot) || saves->IsDamaged(slot)) {
                LogPlain("Loading gamesave..");
                // Success leaves the counter to its usual step, so 11 follows and applies the
                // loaded game.
                if (LoadGameFile(false, -1)) {
                    QuestsManager::Instance()->ClearLists();
                    LogPlain("Post loading..");
                    break;
                }
                LogPlain("Error loading game save, file corrupt..");
            } else {
                LogPlain("Generate new map..");
                NewMap(true, false);
            }
            // A new map or a failed load has nothing to apply, so step 11 is passed over: the
            // counter goes to 11 here and to 12 at the end of the function.
            ++loadingStep;
            LogPlain("Post loading..");
            break;
        }
        case 11:
            ApplyLoadedGame();
            LogPlain("Start game..");
            break;
        case 12:
            hud->Open();
            OpenMainMenu();
            break;
        case 13:
            // Ends the loading branch in Update and Draw; from the next frame on the mode decides
            // what runs.
            loading = false;
            if (loadingDialog) loadingDialog->Hide();
            loadingDialog.Reset();
            return;
        default: return;
    }
    ++loadingStep;
}

// ---- Update -------------------------------------------------------------------------

void Game::Update(float dt) {
    if (dt == 0.0f) engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "deltaTime is zero"));
    // Spells take dt and are handled before the pause and mode checks, so neither speed nor pause
    // affects them.
    UpdateActiveSpells(dt);
    const Lobby* lobby = LobbyInstance::Instance()->GetLobby();
    if (multiplayer == 1 && lobby && lobby->GetNetState() == Lobby::NET_STATE_PLAYING) {
        // The network game sets the speed itself; only the floor is ours.
        if (selectedSpeed < 1.5f) {
            selectedSpeed = 1.5f;
            if (hud) hud->UpdateSpeedButtons();
        }
    } else {
        gameSpeed = selectedSpeed;
    }
    // Computed after the speed has been settled above, so a change made by the player counts in
    // this same frame.
    const float step = gameSpeed * dt;
    PathMaker::StartFrame();
    // The world zoom applies in play mode; the two world drawing passes set the flag again for
    // their own needs.
    WorldZoomEnabled = mode == GameMode::Play;
    Traced("SpineLayoutManager::Update");
    SpineLayoutManager::Instance()->Update(dt);
    if (!paused) GameClock += step;
    if (!world) return;

    if (loading) {
        RunLoadingStep();
        if (loadingDialog) {
            // Step 12 stands for full: a counter of 3 shows 25 and one of 6 shows 50.
            loadingDialog->SetProgress(static_cast<float>(loadingStep) * 100.0f * (1.0f / 12.0f));
            loadingDialog->Update(dt);
        }
        Messager::Instance()->Update(dt);
        // Nothing below runs during loading, as the level, its managers and the HUD may not be
        // ready.
        return;
    }

    // An invitation: the home game is chosen first; one accepted during a
    // match waits for the return home, as leaving would end the match.
    if (JoinedLobbyId != 0) {
        if (mode == GameMode::MainMenu)
            OpenSelectSlotDialog();
        else if (mode == GameMode::Play && !IsBiomeLevel())
            LobbyInstance::Instance()->GetLobby()->Begin();
    }
    // Placed before the mode switch, so mana also comes back while a dialog is open or the game is
    // paused.
    RegenerateMana(step);
    // The touch trail steps at most once per 1/30 s while it runs.
    if (touchTrail) touchTrail->Update(dt);
    if (tutorialDialog && tutorialDialog->Update(dt) == static_cast<int>(HASH_CANCEL)) {
        tutorialDialog->Hide();
        tutorialDialog.Reset();
    }
    switch (mode) {
        case GameMode::MainMenuPending: OpenMainMenu(); break;
        case GameMode::Idle: break;
        default:
            if (IsPlayUpdateMode(mode)) {
                // False means that the frame is finished early and the common tail must not run;
                // UpdatePlay has then updated the HUD itself.
                if (!UpdatePlay(dt, step)) return;
            } else if (!UpdateModeDialog(dt)) {
                return;
            }
            break;
    }
    UpdateCommonTail(dt);
}

void Game::UpdateActiveSpells(float dt) {
    for (size_t i = 0; i < activeSpells.size(); ++i) {
        SpellEffect* spell = activeSpells[i].Get();
        spell->Update(dt);
        if (spell->finished) {
            // One finished spell leaves per frame; the walk ends with it.
            activeSpells.erase(activeSpells.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

// One frame of the modes with a living level: dialogs, keys, camera, then the simulation. Returns
// false while a match has not started. The dialogs come first because they can change the mode,
// which later lines read again.
bool Game::UpdatePlay(float dt, float step) {
    UpdateCharacterDialog(dt);
    UpdateInventoryDialog(dt);
    UpdateGameMenu(dt);
    UpdateRecruitDialog(dt);
    UpdateDiaryDialog(dt);
    UpdateTechTreeDialog(dt);
    const engInput* input = engInput::Instance();
    if (input->textInput > 0) {
        // Typed text is not a scroll command.
        for (bool& key : scrollKeys) key = false;
    } else {
        const auto held = [input](int a, int b) { return input->keys[a] != 0 || input->keys[b] != 0; };
        scrollKeys[0] = held('A', KEY_LEFT);
        scrollKeys[1] = held('D', KEY_RIGHT);
        scrollKeys[2] = held('W', KEY_UP);
        scrollKeys[3] = held('S', KEY_DOWN);
    }
    if (mode == GameMode::LevelUp) UpdateLevelUpDialog(dt);
    // The menu's music ends with the first frame of play. Unmuting belongs here, before
    // UpdateGameplayMusic starts its track later in the frame.
    if (menuMusic) {
        Sounds::Instance()->StopInstance(menuMusic.Get(), 2.0f);
        Sounds::Instance()->muted = false;
        menuMusic.Reset();
    }
    // A negative timer means that no press is being timed.
    if (pressTimer >= 0.0f) pressTimer += dt;
    Traced("UpdateTutorial");
    UpdateTutorial();
    if (!world) return true;
    const Lobby* lobby = LobbyInstance::Instance()->GetLobby();
    if (multiplayer == 1 && lobby && lobby->GetNetState() != Lobby::NET_STATE_PLAYING && lobby->HasSession()) {
        // The world waits for the match to start.
        if (hud) hud->Update(dt);
        return false;
    }
    // When control of the creature ends, the selection is cleared at once, and the next line then
    // finds none, so the free camera takes over without an idle frame.
    if (selectedCreature && !UpdateSelectedCreature(dt)) SelectNoCreature();
    if (!selectedCreature) UpdateFreeCamera();
    // Away from the desktop, a view zoomed out to reduced detail stops the simulation just as a
    // pause does.
    const bool reduced = !GameSettings::Instance()->IsDesktopDevice() && Scale::Instance()->IsDetailReduced();
    // Applies what UpdateFreeCamera has just added to the pending scroll; called earlier, input
    // would show a frame late.
    world->ApplyScrollDelta();
    zoomAnimation.UpdateAnimations(dt);
    if (zoomAnimation.IsAnimating()) {
        // The glide animates only the zoom: the view keeps its centre.
        const vec2<float> centre(world->viewSizeWorld.x * 0.5f - world->scroll.x,
                                 world->viewSizeWorld.y * 0.5f - world->scroll.y);
        // The centre above has to be taken before the zoom changes the view size. With a view 800
        // wide and a scroll of -1000 it is 400 + 1000 = 1400, and CenterViewOn brings that point
        // back to the middle.
        Scale* scale = Scale::Instance();
        scale->index = Scale::FREE_ZOOM;
        scale->factors[Scale::FREE_ZOOM] = zoomAnimation.GetScale();
        world->UpdateViewport();
        world->CenterViewOn(centre);
    }
    // A pause set elsewhere is undone before it is tested, so matches and biome levels keep
    // running.
    if (multiplayer == 1 || IsBiomeLevel()) paused = false;
    if (paused || reduced) {
        // Only the weather's fields keep their paused upkeep.
        Traced("Precipitation::UpdatePaused");
        if (Weather* weather = Weather::PeekInstance())
            for (const Ref<Precipitation>& field : weather->fields) field->UpdatePaused(step);
    } else {
        UpdateSimulation(dt, step);
    }
    Traced("TimedSpawns");
    // Stands outside the pause branch and takes dt, so the delays also run down while the
    // simulation is halted. The autosave below works the same way.
    UpdateTimedSpawns(dt);
    Traced("AutoSave");
    UpdateAutoSave(dt);
    return true;
}

// Steers the creature under direct control and keeps the view on it. Returns false when it is
// gone, dead, released from control or, in a network game, out of mana; the caller then clears the
// selection.
bool Game::UpdateSelectedCreature(float dt) {
    AI* creature = dynamic_cast<AI*>(selectedCreature.Get());
    if (!creature || creature->IsDead() || !creature->directControl || (IsNetworkGame() && mana <= 0.0f)) return false;
    // Direct control costs 0.3 mana a second in a network game.
    if (IsNetworkGame()) mana -= 0.3f * dt;
    // The viewport is brought up to date before centring, which depends on its size, and again
    // afterwards for the new scroll.
    world->UpdateViewport();
    world->CenterViewOn(creature->position);
    world->UpdateViewport();
    vec2<int>& wanted = creature->wantedDirection;
    // Cleared each frame, so letting go of a key or ending a drag stops the creature.
    wanted = vec2<int>();
    if (dragging) {
        const int dx = lastDragPoint.x - pressPoint.x;
        const int dy = lastDragPoint.y - pressPoint.y;
        // The drag works as a stick with a dead zone of 50 pixels on both axes: 60 to the right
        // gives 1, 40 gives 0, and -51 gives -1.
        wanted.x = dx > 50 ? 1 : (dx < -50 ? -1 : 0);
        wanted.y = dy > 50 ? 1 : (dy < -50 ? -1 : 0);
    } else {
        // Later lines win, so left and right together go right, and up and down together go down.
        if (scrollKeys[0]) wanted.x = -1;
        if (scrollKeys[1]) wanted.x = 1;
        if (scrollKeys[2]) wanted.y = -1;
        if (scrollKeys[3]) wanted.y = 1;
    }
    if (engInput::Instance()->keys[' '] != 0) {
        // A jump the way the creature faces.
        wanted.y = -1;
        wanted.x = creature->facing;
    }
    return true;
}

void Game::SelectNoCreature() {
    // The HUD lets go of its own reference first and is refreshed last, when the selection is
    // already empty.
    if (hud) hud->selected.Reset();
    SelectCreature(nullptr);
    if (hud) hud->Refresh();
}

// Collects scrolling from keys, dragging and inertia into the world's pending scroll, which
// UpdatePlay applies afterwards. It uses the engine's frame time, so the camera does not speed up
// with the game.
void Game::UpdateFreeCamera() {
    const float t = g_Engine ? g_Engine->GetFrameDelta() : 0.0f;
    vec2<float>& pending = world->scrollVelocity;
    // Scroll is the negative of the view's position, so going left adds. At 0.02 s a frame, a held
    // key moves the view by 16 units.
    if (scrollKeys[0]) pending.x += 800.0f * t;
    if (scrollKeys[1]) pending.x -= 800.0f * t;
    if (scrollKeys[2]) pending.y += 800.0f * t;
    if (scrollKeys[3]) pending.y -= 800.0f * t;
    if (FreeCameraMode) {
        if (dragging)
            pending = pending + vec2<float>(scrollVelocity.x * t, scrollVelocity.y * t);
        else if (g_Engine)
            g_Engine->ShowCursor(true);
    }
    const GameSettings* settings = GameSettings::Instance();
    if (!settings->twoTouchScroll && dragging) {
        // A held pointer that stopped moving ends the fling it would start.
        // It must stay still longer than a frame too: at a low frame rate
        // the frame between the last move and the release is no pause.
        const float wait = settings->deviceClass == 1 ? 0.05f : 0.02f;
        const float now = g_Engine ? g_Engine->GetTimeSeconds() : 0.0f;
        // Example: with a wait of 0.02 and a frame of 0.1 s, the pointer has to rest for more than
        // 0.12 s. Clearing the samples leaves the release without a speed to fling with.
        if (lastPointer == lastDragPoint && now - lastSampleTime > wait + t) {
            velocitySamples.clear();
            if (!FreeCameraMode) scrollVelocity = vec2<float>();
        }
    }
    if (!dragging) {
        // Inertia: the fling slows down and stops once slow enough.
        if (scrollVelocity.x * scrollVelocity.x + scrollVelocity.y * scrollVelocity.y > 2.0f) {
            // The speed loses 2.5 times its value per second. From 100, a frame of 0.02 s leaves
            // 95 and moves the view by 1.9. The test above compares squares, so the fling ends at
            // a speed of about 1.4.
            scrollVelocity = scrollVelocity - vec2<float>(scrollVelocity.x * 2.5f * t, scrollVelocity.y * 2.5f * t);
            pending = pending + vec2<float>(scrollVelocity.x * t, scrollVelocity.y * t);
        } else {
            scrollVelocity = vec2<float>();
        }
    }
}

// One pass over the level while it is neither paused nor reduced. The world and its inhabitants
// take step; camera offset, prizes, notices, quest cleanup, minimap and action menu take dt, so
// they keep their pace at higher speeds.
void Game::UpdateSimulation(float dt, float step) {
    Traced("Mana");
    if (mana > maxMana) {
        mana = maxMana;
        if (hud) hud->UpdateManaCount();
    }
    if (mana < 0.0f) {
        mana = 0.0f;
        if (hud) hud->UpdateManaCount();
    }
    Traced("Bird");
    UpdateBird(step);
    Traced("CameraOffset");
    cameraOffsetAnimation.UpdateAnimations(dt);
    Traced("PrizeManager::Update");
    PrizeManager::Instance()->Update(dt);
    Traced("World::Update");
    // The world moves first, then the dwarves and the monsters, so both act on this frame's cells;
    // the animators follow and show the result.
    world->Update(step);
    Traced("AIManager::Update");
    AIManager::Instance()->Update(step);
    Traced("MonstersManager::Update");
    MonstersManager::Instance()->Update(step);
    Traced("Animator::UpdateAll");
    Animator::Instance()->UpdateAll(step);
    Traced("SpineAnimator::UpdateAll");
    SpineAnimator::Instance()->UpdateAll(step);
    Traced("Weather::Update");
    // Only an existing manager is updated here; asking through PeekInstance and testing for null
    // covers a level that has none.
    if (Weather* weather = Weather::PeekInstance()) weather->Update(step);
    // The level's water: its changes run down and a host sends them.
    Traced("Water::Update");
    if (Water* water = Water::PeekInstance()) water->Update(step);
    Traced("TaskManager::Update");
    TaskManager::Instance()->Update(step);
    Traced("Effecter::Update");
    Effecter::Instance()->Update(step);
    // The level's block instances, the crystal spawner and the plants.
    Traced("BlocksManager::Update");
    if (BlocksManager* blocks = BlocksManager::PeekInstance()) blocks->Update(step);
    Traced("EventsManager::Update");
    EventsManager::Instance()->Update(dt);
    Traced("QuestsManager::RemoveShownCompleted");
    QuestsManager* quests = QuestsManager::Instance();
    quests->cleanupTimer -= dt;
    if (quests->cleanupTimer <= 0.0f) quests->RemoveShownCompleted();
    Traced("EventsManager::enabled");
    // Repeated each pass. A new manager is off, so notices raised while a level is built or during
    // its first pass up to here are dropped and do not flood the panel.
    EventsManager::Instance()->enabled = true;
    Traced("Backgrounds::Update");
    Backgrounds::Instance()->Update(step);
    Traced("FarmManager::UpdateAll");
    FarmManager::Instance()->UpdateAll(step);
    Traced("MiniMap::Update");
    MiniMap::Instance()->Update(dt);
    Traced("ActionMenu::Update");
    // The menu reports true when it is done, and is released right away so that Draw no longer
    // finds it.
    if (actionMenu && actionMenu->Update(dt)) actionMenu.Reset();
    Traced("GameplayMusic");
    UpdateGameplayMusic();
}

namespace {

// A track whose stream could not be opened (no sound device, no file) is
// kept: opening it again every frame would play nothing either.
bool Audible(const SoundInstance& track) { return !track.streamVoice || track.streamVoice->IsValid(); }

}  // namespace

// Keeps the track of the current time of day playing. Phases 0, 1 and 5 are day, 2, 3 and 4 night;
// another number leaves the music alone. When the day turns, the new side has no track yet, so the
// old one is stopped and the new one started; a track that has ended starts again the same way.
void Game::UpdateGameplayMusic() {
    const int phase = world->dayPhase;
    const bool day = phase == 0 || phase == 1 || phase == 5;
    if (!day && phase != 2 && phase != 3 && phase != 4) return;
    Ref<SoundInstance>& track = day ? dayMusic : nightMusic;
    if (track && (track->IsPlaying() || !Audible(*track))) return;
    StopGameplayMusic();
    Sounds* sounds = Sounds::Instance();
    Ref<SoundInstance> started(sounds->Play(sounds->GetSound(day ? "day_gameplay" : "night_gameplay"), vec2<float>()));
    (day ? dayMusic : nightMusic) = started;
}

// Counts the delays down and spawns what is due. An erased entry lets the next one move into its
// place, so the index advances only past entries that still wait.
void Game::UpdateTimedSpawns(float dt) {
    for (size_t i = 0; i < timedSpawns.size();) {
        timedSpawns[i].delay -= dt;
        if (timedSpawns[i].delay > 0.0f) {
            ++i;
            continue;
        }
        // Copied and erased before spawning, because erasing makes a reference into the list
        // useless, and the list is then consistent if spawning touches it.
        const TimedSpawn spawn = timedSpawns[i];
        timedSpawns.erase(timedSpawns.begin() + static_cast<std::ptrdiff_t>(i));
        SpawnFromPortal(spawn);
    }
}

void Game::SpawnFromPortal(const TimedSpawn& spawn) {
    static const int bornInPortal = static_cast<int>(HashStringBase<32>("BornInPortal").hash);
    const vec2<int> cell(spawn.x, spawn.y);
    for (int n = 0; n < spawn.count; ++n) {
        Creature* creature = MonstersManager::Instance()->CreateCreature(HashStringBase<32>(spawn.kind.c_str()), &cell, 1);
        // A creature that could not be made is skipped, and the rest of the group still comes.
        if (!creature) continue;
        // The field marks the creature itself, the parameter below passes the same fact on under
        // its hashed name.
        creature->bornInPortal = 1;
        creature->SetParam(bornInPortal, EntityMessage::FromBool(true));
    }
}

// Flies the bird back and forth across the level, with a pause and a new height after each
// crossing.
void Game::UpdateBird(float step) {
    if (!bird) return;
    // A height of 0 asks for a new one. With the horizon at row 40 and an offset of 6, the bird
    // flies at row 34. The speed factor is drawn anew as well: a random 0.5 gives 0.75.
    if (birdPos.y == 0.0f) {
        birdPos.y = static_cast<float>((world->horizonRow - RandomRange(6, 9)) * world->blockSize);
        birdSpeedFactor = (RandomUnit() + 1.0f) * 0.5f;
    }
    birdWait -= step;
    if (birdWait > 0.0f) return;
    const float at[2] = {birdPos.x, birdPos.y};
    // The wings move only where they can be seen; the position below advances regardless, so the
    // bird still arrives on time.
    if (!LevelConfig::Instance()->underground && Frustum::Instance()->IsPointVisible(at)) bird->Update(true, step);
    birdPos.x += birdSpeed * step * birdSpeedFactor;
    if (birdPos.x < 0.0f || birdPos.x > static_cast<float>(world->width * world->blockSize)) {
        // At an edge the bird turns, asks for a new height and waits: a random 0.5 gives 15
        // seconds.
        birdSpeed = -birdSpeed;
        birdPos.y = 0.0f;
        birdWait = RandomUnit() * 20.0f + 5.0f;
    }
}

// Keeps a level alive behind the menu while the view drifts from side to side. It runs on the time
// passed in, and it restores the switches it turns off, so play goes on with the settings it had.
void Game::UpdateMenuBackdrop(float dt) {
    World& w = *world;
    // scroll.x runs from 0 at the left edge to -rightmost at the right. A level of 6400 with a
    // view of 1280 gives 5120. At either end the direction flips, but only when it still points
    // outwards, or it would flip back and forth there.
    const float rightmost = static_cast<float>(w.width * w.blockSize) - static_cast<float>(w.viewportSize.x);
    if (menuScrollDirection == 0) menuScrollDirection = 1;
    if ((w.scroll.x >= 0.0f && menuScrollDirection > 0) || (w.scroll.x <= -rightmost && menuScrollDirection < 0))
        menuScrollDirection = -menuScrollDirection;

    const vec2<int> centre = w.ViewCenterCell();
    // Looks for ground in the middle column from ten to five rows above the horizon. If none is
    // found the row ends at four above, so the view still has a height to aim for.
    int row = w.horizonRow - 10;
    for (; row < w.horizonRow - 4; ++row) {
        const WorldCell* cell = w.CellAt(centre.x, row);
        if (row >= 0 && cell && cell->fg >= 0) break;
    }
    // The pull grows with the distance, which lets the view settle softly: a target row 30 with
    // the centre at 35 gives -50, and the view moves up.
    const float dy = static_cast<float>(row - centre.y) * 10.0f;
    w.scrollVelocity.x += static_cast<float>(menuScrollDirection * Config::Instance()->worldscrollspeed) * dt;
    w.scrollVelocity.y -= dy * dt;
    w.ApplyScrollDelta();
    // World::Update sees 70; the value is 35 again for what follows in the frame.
    w.darkLevel = 70;
    w.Update(dt);
    w.darkLevel = 35;
    // Behind the menu the level lives, but its dwarves take no work and no
    // monster comes.
    AIManager* board = AIManager::Instance();
    // Saved and restored around the one update, since the same manager serves the level when play
    // resumes.
    const uint8_t checks = board->checksEnabled;
    const uint8_t assign = board->assignEnabled;
    board->checksEnabled = board->assignEnabled = 0;
    board->Update(dt);
    board->checksEnabled = checks;
    board->assignEnabled = assign;
    MonstersManager* monsters = MonstersManager::Instance();
    const bool spawners = monsters->spawnerSwitch;
    const bool waves = monsters->waveSwitch;
    monsters->spawnerSwitch = monsters->waveSwitch = false;
    monsters->Update(dt);
    monsters->spawnerSwitch = spawners;
    monsters->waveSwitch = waves;
    Animator::Instance()->UpdateAll(dt);
    SpineAnimator::Instance()->UpdateAll(dt);
    if (Weather* weather = Weather::PeekInstance()) weather->Update(dt);
    if (Water* water = Water::PeekInstance()) water->Update(dt);
    Effecter::Instance()->Update(dt);
    if (BlocksManager* blocks = BlocksManager::PeekInstance()) blocks->Update(dt);
}

// The end of a frame for each mode that did not finish early. Everything here takes dt, so
// notices, hints and sounds ignore the game speed.
void Game::UpdateCommonTail(float dt) {
    // Play time counts in unpaused play and in the diary, character and inventory dialogs. The
    // total for this level and the profile's own are raised together.
    if ((mode == GameMode::Play && !paused) || mode == GameMode::Diary || mode == GameMode::Character ||
        mode == GameMode::Inventory) {
        playTime += dt;
        if (g_ProfileAccess.addPlayTime) g_ProfileAccess.addPlayTime(dt);
    }
    SpineScreenMessage* banner = SpineScreenMessage::Instance();
    // Banners are shown one after another: the next waits until the current one is gone.
    if (!banner->showing) banner->ShowNext();
    if (hud) hud->Update(dt);
    Messager::Instance()->Update(dt);
    NotifyManager::Instance()->Update(dt);
    Helper::Instance()->Update(dt);
    Sounds::Instance()->Update(dt);
    UpdateFlyingItems(dt);
}

// ---- Drawing ------------------------------------------------------------------------

void Game::Draw() {
    if (loading) {
        DialogManager::Instance()->Draw();
        return;
    }
    switch (mode) {
        case GameMode::MainMenu:
        case GameMode::CustomGame:
        case GameMode::SelectSlot:
            DrawMenuBackdrop();
            break;
        case GameMode::MainMenuPending: Messager::Instance()->Draw(); break;
        case GameMode::ChooseLevel:
        case GameMode::ResetWorldConfirm:
        case GameMode::StartLevelConfirm: DialogManager::Instance()->Draw(); break;
        default:
            // The call has already drawn the dialogs when it returns true. Leaving here also skips
            // DrawFinal, so no flying items or touch trail cover them.
            if (world && DrawsDialogsOnly()) return;
            if (world) DrawWorldPass();
            // Set each frame from the mode, so code that changes the mode need not show or hide
            // the HUD itself.
            if (hud && mode != GameMode::SaveCorrupt) hud->SetShown(HudShownIn(mode));
            if (!FreeCameraMode) DialogManager::Instance()->Draw();
            if (actionMenu) actionMenu->Draw();
            // Over everything: drawn with the world, the level's overlay hid
            // the notices.
            Messager::Instance()->Draw();
            break;
    }
    DrawFinal();
}

// Both a test and a drawing step: when it returns true the dialogs have been drawn and the world
// is left out. This covers waiting for a match that is no longer searching, the portal passage
// after 6 seconds, and the technology tree on small screens.
bool Game::DrawsDialogsOnly() {
    const Lobby* lobby = LobbyInstance::Instance()->GetLobby();
    const bool waitingForMatch = multiplayer == 1 && lobby && lobby->GetNetState() != Lobby::NET_STATE_PLAYING &&
                                 lobby->HasSession() && !lobby->IsSearching();
    const bool deepInPortal = mode == GameMode::PortalPassing && portalDialog && portalDialog->elapsed > 6.0f;
    if (waitingForMatch || deepInPortal) {
        DialogManager::Instance()->Draw();
        return true;
    }
    if (mode == GameMode::TechTree && !GameSettings::Instance()->IsDesktopDevice()) {
        // The tree fills a small screen: the HUD steps aside for its draw only.
        const bool shown = hud && hud->IsShown();
        if (hud) hud->SetShown(false);
        DialogManager::Instance()->Draw();
        // Restores the earlier state and not simply true, since the HUD may have been hidden
        // before.
        if (hud) hud->SetShown(shown);
        return true;
    }
    return false;
}

namespace {

// The level's frame: backgrounds drawn at once, then the cells and the
// water queued into the render layers (drawn by the caller).
void QueueLevel(World& world) {
    world.DrawBackgrounds();
    world.Draw();
    world.DrawWater();
    if (BlocksManager* blocks = BlocksManager::PeekInstance()) blocks->DrawOverlayPass();
}

}  // namespace

void Game::DrawMenuBackdrop() {
    if (!world) return;
    // The menu shows the world without the player's zoom. The flag has to be set before
    // UpdateViewport, which works out the view.
    WorldZoomEnabled = false;
    world->UpdateViewport();
    QueueLevel(*world);
    Render::Instance()->DrawLayers();
    world->DrawOverlay();
    // The HUD is drawn by hand because this path does not go through DialogManager; the dialogs
    // below are drawn in order for the same reason, the upper one last.
    if (hud) hud->Draw();
    Dialog* dialog = nullptr;
    if (mode == GameMode::MainMenu) dialog = mainMenuDialog.Get();
    if (mode == GameMode::SelectSlot) dialog = selectSlotDialog.Get();
    if (mode == GameMode::CustomGame) dialog = customGameDialog.Get();
    // The menu under the others shows only its version label.
    if (mainMenuDialog && dialog != mainMenuDialog.Get()) mainMenuDialog->Draw();
    if (dialog) dialog->Draw();
}

// Draws the level with the camera offset added, then the things that lie over it. The queue is
// filled completely before DrawLayers, so the bird takes its place among the layers.
void Game::DrawWorldPass() {
    WorldZoomEnabled = true;
    world->UpdateViewport();
    // The true scroll is remembered because the offset belongs to this drawing only; left in
    // place, it would add up frame after frame.
    const vec2<float> kept = world->scroll;
    const vec2<float> offset = cameraOffsetAnimation.GetPosition();
    world->SetScroll(kept.x + offset.x, kept.y + offset.y);
    QueueLevel(*world);
    QueueBird();
    Render::Instance()->DrawLayers();
    world->DrawOverlay();
    // Put back before flying items and spells, which therefore do not move with the camera offset.
    world->SetScroll(kept.x, kept.y);
    DrawFlyingItems(0);
    for (const Ref<SpellEffect>& spell : activeSpells) spell->Draw(kept.x, kept.y);
    DrawTargetMarker();
}

// Nothing is drawn while the HUD is placing something, or when the armed index is negative or
// beyond the resource list.
void Game::DrawTargetMarker() {
    if (!hud || hud->placing) return;
    const int selected = hud->armed;
    if (selected < 0 || selected >= static_cast<int>(world->resources.size())) return;
    Sprite* sprite = world->resources[static_cast<size_t>(selected)].mainImage.Get();
    if (!sprite) return;
    // Beside the pointer: what the next click places.
    sprite->FitToSize(30.0f, true);
    // The picture belongs to the resource and is shared, so size, position and colour are set anew
    // before this draw.
    sprite->SetPosition(vec2<float>(static_cast<float>(lastPointer.x + 15), static_cast<float>(lastPointer.y - 15)));
    sprite->SetColor(TBaseColor<int>(255, 255, 255, 255));
    sprite->Draw(false);
}

// Uses the same conditions as UpdateBird, so a waiting, hidden or underground bird is not queued.
void Game::QueueBird() {
    if (!bird || birdWait > 0.0f || LevelConfig::Instance()->underground) return;
    const float at[2] = {birdPos.x, birdPos.y};
    if (!Frustum::Instance()->IsPointVisible(at)) return;
    const float zoom = Scale::Instance()->GetZoom();
    // From world to screen: the scroll is added, then the zoom applied. A bird at 1200 with a
    // scroll of -1000 and a zoom of 1.5 lands at 300.
    const vec2<float> screen((birdPos.x + world->scroll.x) * zoom, (birdPos.y + world->scroll.y) * zoom);
    auto* drawer = new SpineSimplyDrawer(screen, birdSpeedFactor, bird.Get());
    // The flag is 1 while the bird flies towards smaller x.
    drawer->flags = birdSpeed < 0.0f ? 1 : 0;
    // Tinted with the light at its position, so the bird darkens along with the world around it.
    const TBaseColor3<int> light = DynamicLighting::LightColorAt(*world, at, 0, -1);
    Render::Instance()->AddDrawCallback(BIRD_LAYER, drawer, TBaseColor<int>(light.r, light.g, light.b, 255));
}

void Game::DrawFinal() {
    // The flying items of group 1 come here, above the dialogs; group 0 is drawn in the world pass
    // and lies beneath them.
    DrawFlyingItems(1);
    DrawDeveloperTexts();
    if (touchTrail) touchTrail->Draw();
}

void Game::DrawDeveloperTexts() {
    if (!DeveloperMode || !g_Engine) return;
    g_Engine->SetColor(255, 255, 255, 255);
    const FontRegistry* fonts = FontRegistry::Instance();
    engFont* font = fonts->fonts.empty() ? fonts->GetDefaultFont() : fonts->fonts.front();
    if (!font || !font->Load()) return;
    // Both texts are placed from the bottom edge; without a world the screen height stands in for
    // the viewport.
    const float h = static_cast<float>(world ? world->viewportSize.y : screenHeight);
    font->Draw(vec2<float>(50.0f, h - 50.0f), "Cheat mode");
    if (gameSpeed != 1.0f) {
        std::string speed;
        // 1.5 needs its own text, because the cast to a whole number would show it as 1. A speed
        // of 3 takes the last branch and reads 3.
        if (gameSpeed == 1.5f)
            speed = "1.5";
        else if (gameSpeed == 2.0f)
            speed = "2";
        else
            speed = std::to_string(static_cast<int>(gameSpeed));
        font->Draw(vec2<float>(50.0f, h - 35.0f), ("Speed up: " + speed + "x").c_str());
    }
}

