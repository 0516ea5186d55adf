// A new level and a loaded game as the running game makes them: the trees
// of the level's planet built from the shipped files, their first research
// started, the resources the planet binds, the start money, the research a
// save holds read back into trees built for it, a multiplayer level that
// knows every technology, and the notices and prize that reach the game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlayingGameFixture.h"
#include "data/Config.h"
#include "data/Item.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "data/Reciper.h"
#include "data/Recipe.h"
#include "data/ResourceType.h"
#include "dwarves/Worker.h"
#include "framework/core/engXml.h"
#include "net/Lobby.h"
#include "net/LobbyInstance.h"
#include "net/MatchStatistics.h"
#include "objects/ChestEntity.h"
#include "quests/QuestsManager.h"
#include "session/GameSaveHeader.h"
#include "session/NotifyManager.h"
#include "ui/FastPanelDialog.h"
#include "ui/InventoryDialog.h"

namespace {

// Replaces the profile hooks with lambdas that capture nothing, so the values they read and the
// calls they count live in the static members at the end of the class. A test sets those before
// NewMap, InitLevel or LoadGameFile and reads the counts afterwards.
class NewLevelStepsTest : public gametest::PlayingGameTest {
protected:
    // The static members outlive a test, so they are put back here before the hooks can use them.
    NewLevelStepsTest() {
        topUp = true;
        profileMoney = 0;
        profileSaves = 0;
        levelRefreshes = 0;
        skipOrdinary = skipImportant = false;
        g_ProfileAccess.moneyTopUp = [] { return topUp; };
        g_ProfileAccess.save = [] {
            ++profileSaves;
            return true;
        };
        // The profile's money goes into the level, as the program's does.
        g_ProfileAccess.refreshLevelState = [] {
            ++levelRefreshes;
            World* world = CurrentWorld;
            // Without a world or a money resource nothing is written, but the call has been
            // counted all the same.
            const int money = world ? world->FindResourceWithProperty(PROPERTY_MONEY) : -1;
            if (money >= 0) world->resources[static_cast<size_t>(money)].stock = profileMoney;
        };
        // The caller gets the address of a static flag, so the pointer stays valid after the
        // lambda returns, and a value written through it lasts until the next fixture is built.
        g_ProfileAccess.tutorialSwitch = [](bool important) { return important ? &skipImportant : &skipOrdinary; };
    }
    // These are globals that the multiplayer, chest and loading tests change. Left as they are,
    // the next test would begin inside a match or with a remembered tab.
    ~NewLevelStepsTest() override {
        MatchType = MATCH_NONE;
        MatchOver = 0;
        MatchLevelFile.clear();
        InventoryDialog::currentTab = -1;
    }

    // Looked up anew at every call, because loading a game replaces the book. A reference or a
    // node pointer taken before LoadGameFile must not be used after it.
    static Reciper& Book() { return *Reciper::Instance(); }
    // Nodes are found by the hash of their name. The result is null for an unknown name, hence the
    // checks before a node is used.
    static TechNode* Node(const char* name) { return Book().FindTechNodeByHash(HashStringBase<32>(name).hash); }
    // -1 means that the world has no money resource at all, which keeps that case apart from an
    // amount of 0.
    int Money() const {
        const int money = game->world->FindResourceWithProperty(PROPERTY_MONEY);
        return money >= 0 ? game->world->GetResourceAmount(money) : -1;
    }
    // False for a name the world does not know as well as for a resource that the planet lacks.
    bool Available(const char* name) const {
        const int index = ResourceNamed(name);
        return index >= 0 && game->world->resources[static_cast<size_t>(index)].available;
    }
    Recipe* RecipeNamed(const char* name) const { return game->world->FindRecipe(HashStringBase<32>(name)); }
    // A research quest is recognised by its name starting with the node's name and an underscore.
    // The underscore keeps a node from matching the quests of another whose name merely continues
    // with more letters.
    static bool ResearchQuestRuns(const char* node) {
        const std::string prefix = std::string(node) + "_";
        for (const Ref<QuestInstance>& quest : QuestsManager::Instance()->activeQuests)
            if (std::string(quest->name.text).rfind(prefix, 0) == 0) return true;
        return false;
    }
    // What every new level of the technology tree starts with.
    void ExpectTechTreeStart() {
        // A failed ASSERT leaves only this helper; the test that called it carries on.
        ASSERT_TRUE(LevelConfig::Instance()->IsTechTreeMode());
        for (int tier = 0; tier < Reciper::TECH_TIERS; ++tier)
            EXPECT_EQ(Book().techTree[tier].size(), 6u) << "six rows of the shipped file, tier " << tier;
        // The first node is already in research when the level starts, with its quest running, and
        // nothing in the test has to start it.
        TechNode* tools = Node("basic_tools_making");
        ASSERT_NE(tools, nullptr);
        EXPECT_EQ(tools->state, TECH_RESEARCHING);
        EXPECT_EQ(tools->title, "Basic tools");
        EXPECT_TRUE(ResearchQuestRuns("basic_tools_making"));
        for (const char* name : {"planks", "stick", "axe", "pickaxe"}) {
            const Recipe* recipe = RecipeNamed(name);
            ASSERT_NE(recipe, nullptr) << name;
            EXPECT_TRUE(recipe->enabled) << name << " is researched from the start";
            EXPECT_TRUE(recipe->onTechTree) << name;
        }
        ASSERT_NE(Node("basic_timber_works"), nullptr);
        ASSERT_NE(Node("basic_illuminating"), nullptr);
        // The gate is the clan level that opens a node. Both nodes are above the first level, so
        // the timber works must still be locked here; the loading test opens them with level 2.
        EXPECT_EQ(Node("basic_timber_works")->levelGate, 2);
        EXPECT_EQ(Node("basic_illuminating")->levelGate, 3);
        EXPECT_EQ(Node("basic_timber_works")->state, TECH_LOCKED);
        // The craft tree is built too, its first row from the file.
        for (int column = 0; column < Reciper::RODAD_COLUMNS; ++column)
            EXPECT_FALSE(Book().rodadTree[column].empty()) << column;
        const RodadTreeEntry* first = Book().GetRodadTreeEntry(0, 0);
        ASSERT_NE(first, nullptr);
        // The pointers are compared, so the tree entry has to refer to the world's own recipe and
        // not to an equal copy.
        EXPECT_EQ(first->recipe, RecipeNamed("planks"));
        EXPECT_TRUE(RecipeNamed("coal")->visible);
    }

    // The constructor's values matter only as defaults: topUp allows the start money, and
    // profileMoney is what the refresh hook writes into the level.
    static inline bool topUp = true;
    static inline int profileMoney = 0;
    static inline int profileSaves = 0;
    static inline int levelRefreshes = 0;
    static inline bool skipOrdinary = false;
    static inline bool skipImportant = false;
};

TEST_F(NewLevelStepsTest, TheLoadingStepsStartTheFirstLevelWithItsTreesAndMoneyAndLeaveTheProfileUnsaved) {
    Load();
    ExpectTechTreeStart();
    // The refresh hook writes a profile amount of 0 into the level, so the start money has to be
    // added after it; in the other order the level would end with 0.
    EXPECT_EQ(Money(), Config::Instance()->minmoneystart);
    EXPECT_EQ(levelRefreshes, 1);
    EXPECT_EQ(profileSaves, 0) << "the profile is saved only by a level made in play";
}

TEST_F(NewLevelStepsTest, EachCampaignPlanetStartsWithItsTreesTheResourcesItBindsAndTheStartMoney) {
    Load();
    Play();
    // Planet bindings of "data/resource_bind.xml": wool is not on the desert
    // nor underground, honey not in the winter nor underground, sand not in
    // the winter, meat not underground.
    const struct {
        int level;
        const char* planet;
        bool wool, honey, sand, meat;
    } cases[] = {
        {1, "usual_medium", true, true, true, true},
        {2, "desert", false, true, true, true},
        {3, "winter", true, false, false, true},
        {4, "underground", false, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.planet);
        // Load and the earlier rounds of this loop have run the hooks too, so both counts start
        // again for the map made below.
        profileSaves = 0;
        levelRefreshes = 0;
        // The level number chooses the planet, so it is set before NewMap. The planet is then
        // checked first, as the expected resources mean nothing on another one.
        game->levelNumber = c.level;
        game->NewMap(false, false);
        ASSERT_EQ(LevelConfig::Instance()->planetType, HashStringBase<32>(c.planet));
        ExpectTechTreeStart();
        EXPECT_EQ(Available("wool"), c.wool);
        EXPECT_EQ(Available("honey"), c.honey);
        EXPECT_EQ(Available("sand"), c.sand);
        EXPECT_EQ(Available("meat"), c.meat);
        EXPECT_TRUE(Available("wood"));
        // A recipe of an ingredient the planet lacks is not made there.
        EXPECT_EQ(RecipeNamed("cloth")->allowed, c.wool);
        EXPECT_EQ(Money(), Config::Instance()->minmoneystart);
        EXPECT_EQ(levelRefreshes, 1);
        // At least one save is asked for, since the top-up may not be the only reason to save
        // while a level is made.
        EXPECT_GE(profileSaves, 1) << "the topped-up money is kept in the profile";
    }
}

TEST_F(NewLevelStepsTest, TheStartMoneyRaisesWhatTheProfileKeepsNeverLowersItAndWaitsForItsSwitch) {
    Load();
    Play();
    const int least = Config::Instance()->minmoneystart;
    // An empty profile is raised to the minimum and saved. One that holds 30 more keeps its
    // amount, and with the switch off the 7 stays as it is; neither of these two causes a save.
    const struct {
        int kept;
        bool topUp;
        int expected;
        bool saved;
    } cases[] = {
        {0, true, least, true},
        {least + 30, true, least + 30, false},
        {7, false, 7, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kept);
        // NewMap copies this amount into the level through the refresh hook, so it has to be set
        // before the call.
        profileMoney = c.kept;
        topUp = c.topUp;
        profileSaves = 0;
        game->NewMap(false, false);
        EXPECT_EQ(Money(), c.expected);
        // The level's own save of the profile comes with the top-up only.
        EXPECT_EQ(profileSaves > 0, c.saved);
    }
}

TEST_F(NewLevelStepsTest, ALoadedGameReadsItsResearchIntoTreesBuiltForItsPlanet) {
    Load();
    Play();
    profileSlot = 1;
    TechNode* tools = Node("basic_tools_making");
    ASSERT_NE(tools, nullptr);
    // One node finished and one half done give the save two different states to carry. A newly
    // built tree has the first in research and the second locked, so neither can pass for a
    // default.
    Book().CompleteResearch(*tools);
    // The clan's second level opens the timber works.
    Book().StartResearchForLevel(2);
    ASSERT_EQ(Node("basic_timber_works")->state, TECH_RESEARCHING);
    Node("basic_timber_works")->progress = 0.5f;
    // Kept only to compare addresses; the book it points to is replaced by the load.
    const Reciper* before = &Book();
    ASSERT_TRUE(game->SaveGameFile());

    // A tab other than -1 is set first, so the check at the end shows that loading resets it.
    InventoryDialog::currentTab = 2;
    levelRefreshes = 0;
    ASSERT_TRUE(game->LoadGameFile(true));
    ASSERT_NE(&Book(), before) << "a fresh recipe book for the load";
    ASSERT_NE(Node("basic_tools_making"), nullptr) << "the trees were built before the research was read";
    // The nodes are looked up again here, as "tools" points into the book from before the load.
    EXPECT_EQ(Node("basic_tools_making")->state, TECH_RESEARCHED);
    EXPECT_EQ(Node("basic_timber_works")->state, TECH_RESEARCHING);
    EXPECT_FLOAT_EQ(Node("basic_timber_works")->progress, 0.5f);
    EXPECT_EQ(Node("basic_timber_works")->levelGate, 2);
    EXPECT_TRUE(RecipeNamed("workbench")->enabled) << "a node in research has its recipes";
    EXPECT_FALSE(Book().rodadTree[0].empty());
    EXPECT_TRUE(Available("wool"));
    EXPECT_EQ(InventoryDialog::currentTab, -1) << "the storage opens on no remembered tab";
    EXPECT_EQ(levelRefreshes, 1);
}

TEST_F(NewLevelStepsTest, AMultiplayerLevelKnowsTheWholeTechnologyAndStartsWithoutMoney) {
    Load();
    Play();
    // InitLevel(true) takes its level from this global, so it is set first; the path check below
    // confirms that it was used.
    MatchLevelFile = "levels/biome_coop.xml";
    game->InitLevel(true);
    const LevelConfig* level = LevelConfig::Instance();
    EXPECT_EQ(level->path, MatchLevelFile);
    ASSERT_TRUE(level->header);
    EXPECT_EQ(level->header->techMode, TechTree);
    EXPECT_EQ(level->header->difficulty, 2);
    EXPECT_EQ(level->header->singleLevel, 1);
    EXPECT_EQ(level->humidityTemplate, "normal");
    EXPECT_TRUE(game->IsBiomeLevel());
    // Counts the nodes really checked, so that the loop cannot pass by finding only empty tiers or
    // nodes without recipes.
    size_t researched = 0;
    for (const std::vector<TechNode>& tier : Book().techTree)
        for (const TechNode& node : tier) {
            if (node.recipes.empty()) continue;
            EXPECT_EQ(node.state, TECH_RESEARCHED) << node.name.text;
            ++researched;
            // A recipe is expected to be enabled only if the planet allows it and its product is
            // available; a researched node may hold others.
            for (const Recipe* recipe : node.recipes)
                if (recipe->allowed && recipe->GetProduct() && recipe->GetProduct()->available) {
                    EXPECT_TRUE(recipe->enabled) << recipe->name.text;
                }
        }
    EXPECT_GT(researched, 4u);
    // topUp is still true here, so the start money is left out because of the multiplayer level
    // and not because of the switch.
    EXPECT_EQ(Money(), 0);
    EXPECT_FLOAT_EQ(game->mana, game->maxMana / 3.0f);
}

TEST_F(NewLevelStepsTest, OnlyTheSelectedDwarfsHealthAndSatietyReachTheHudAsDeferredNotices) {
    Load();
    Play();
    Worker* chosen = WaitForFirstDwarf();
    ASSERT_NE(chosen, nullptr);
    Worker* other = AIManager::Instance()->CreateWorker("worker", chosen->GetCell());
    ASSERT_NE(other, nullptr);
    FastPanelDialog* hud = game->hud.Get();
    hud->SetSelectedCreature(chosen);
    // Selecting a dwarf may post notices of its own; one frame delivers them before the counting
    // starts.
    Step(1);
    // Counts the waiting notices that have this hud as target and the given method as operation.
    // The cast skips notices for other kinds of target.
    const auto posted = [hud](void (FastPanelDialog::*operation)()) {
        int n = 0;
        for (const Ref<INotify>& notice : NotifyManager::Instance()->pending)
            if (const auto* n1 = dynamic_cast<const Notify<FastPanelDialog>*>(notice.Get()))
                n += n1->target.Get() == hud && n1->operation == operation;
        return n;
    };
    for (Worker* dwarf : {chosen, other}) {
        dwarf->health -= 0.5f;
        dwarf->food -= 0.5f;
        // No time passes in this call, so hunger or healing over time adds nothing to the half
        // point taken from each value.
        dwarf->UpdateVitals(0.0f);
    }
    EXPECT_EQ(posted(&FastPanelDialog::RefreshHearts), 1);
    EXPECT_EQ(posted(&FastPanelDialog::RefreshFood), 1);
    Step(1);
    EXPECT_EQ(posted(&FastPanelDialog::RefreshHearts), 0) << "delivered by the game's frame";
    // The values are compared within 0.01, which leaves room for a small change during the frame
    // that delivers the notice.
    EXPECT_NEAR(hud->cachedHealth, chosen->health, 0.01f);
    EXPECT_NEAR(hud->cachedFood, chosen->food, 0.01f);
}

TEST_F(NewLevelStepsTest, TheBiomesMainChestGivesTheMatchPrizeWhenItOpens) {
    Load();
    Play();
    World& world = *game->world;
    engXml document;
    ASSERT_TRUE(document.Parse("<item name='prize_chest' properties='chest,biome_main_chest'/>"));
    Ref<Item> type(new Item());
    type->ParseDefinition(document.root);
    // The type joins the world's list before an entity is made from it, and the list then holds a
    // reference as well, so the type outlives the local Ref.
    world.items.push_back(type);
    // The two settings are made by hand, which turns the ordinary level into a biome match without
    // loading a multiplayer level.
    LevelConfig::Instance()->isBiome = true;
    MatchType = MATCH_SINGLE;
    const vec2<int> cell(world.trackedCell.x + 3, world.trackedCell.y);
    auto* chest = dynamic_cast<ChestEntity*>(world.CreateEntity(type.Get(), cell));
    ASSERT_NE(chest, nullptr);
    Step(1);
    // A closed chest must not end the match, so the mode is checked once before the chest is
    // opened.
    EXPECT_EQ(game->mode, GameMode::Play);
    chest->OnBreak();
    Step(2);
    EXPECT_FALSE(chest->IsUnopened());
    EXPECT_EQ(game->mode, GameMode::EndNetGame) << "a single match ends with its prize";
    const Lobby* lobby = LobbyInstance::Instance()->GetLobby();
    // Both values are still 600 after two frames, so the countdown has been set but has not
    // started to run down.
    EXPECT_FLOAT_EQ(lobby->returnCountdown, 600.0f);
    EXPECT_FLOAT_EQ(lobby->countdownLength, 600.0f);
}

}  // namespace
