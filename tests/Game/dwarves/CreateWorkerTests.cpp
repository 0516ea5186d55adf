// Making a dwarf: only from a dwarf's description, with a skill, starting
// equipment, a name, its number on the roster and the ground around it
// revealed; and what the board reads for its dwarves when it is made.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "WorldFixtures.h"
#include "data/ResourceType.h"
#include "data/LevelConfig.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "dwarves/Skills.h"
#include "dwarves/Worker.h"
#include "net/Lobby.h"
#include "net/LobbyInstance.h"
#include "session/Game.h"

namespace {

// Drives AIManager::CreateWorker on a small walled-off map and reads the result from three places:
// the returned Worker, the board's roster and the revealed flags of the cells. The data goes in as
// in-memory files and tables, some read in the fixture's constructor and some when the board is
// made, so a test that changes the wishes or the names file must put it in place first and then
// drop the board. The board and the skill list are singletons that outlive a test, which is why
// the fixture's destructor clears both.
const char* const kCreatures =
    "<creatures>"
    "<creature name='worker'><params><ai value='worker'/><healt value='100'/></params></creature>"
    "<creature name='goblin'><params><ai value='goblin'/><healt value='30'/></params></creature>"
    "<creature name='ghost'><params><healt value='30'/></params></creature>"
    "</creatures>";

// One item for each of three classes; the tests find them again in SLOT_HELMET, SLOT_WEAPON and
// SLOT_CLOTH.
const char* const kResources =
    "<resource name='cap' application='creature' class='helmet' properties='base_helmet'/>"
    "<resource name='stone_dagger' application='creature' class='weapon' properties='apply_tool1'/>"
    "<resource name='ordinary_shirt' application='creature' class='cloth' properties='base_cloth'/>";

// The map is 14 by 10 with its floor in row 9, so the dwarves made at row 8 stand on ground. Its
// '?' cells start unrevealed, which lets a test see what a new dwarf uncovers.
class CreateWorkerTest : public worldtest::WorldTest {
protected:
    CreateWorkerTest() {
        LoadFixtureBlocks();
        LoadTables(kResources);
        PutFile("data/creatures.xml", kCreatures);
        PutFile("data/skills.xml", "<skills><skill name='miner' title='Miner' properties='miner=1'/></skills>");
        XmlLoader::Instance()->LoadTemplates();
        // Skills left over from elsewhere would hide the file just put in place; with the list
        // empty the file is read afresh.
        SkillTypes().clear();
        Map({"??????????????", "??????????????", "??????????????", "??????????????", "??????????????",
             "??????????????", "??????????????", "??????????????", "??????????????", "##############"});
    }
    // Without this the next test would meet this one's dwarves, numbers and skills, since
    // Instance() makes a new board only when there is none.
    ~CreateWorkerTest() override {
        AIManager::ClearInstance();
        SkillTypes().clear();
    }

    AIManager* Board() { return AIManager::Instance(); }
    // True when the unrevealed bit is clear; the other flags of the cell don't matter.
    bool Revealed(int x, int y) { return !(world->CellAt(x, y)->flags & CELL_UNREVEALED); }
};

TEST_F(CreateWorkerTest, OnlyADwarfsDescriptionMakesADwarf) {
    // Three ways to be refused: a description with another ai value, one with no ai at all, and a
    // name that has no description.
    for (const char* name : {"goblin", "ghost", "nosuch"}) {
        EXPECT_EQ(Board()->CreateWorker(name, vec2<int>(3, 8)), nullptr) << name;
        EXPECT_TRUE(Board()->workers.empty()) << name;
    }
    // The three refused calls named this very cell, so a refusal must also leave the map
    // untouched. The check has to come before the successful call below.
    EXPECT_FALSE(Revealed(3, 8));
    Worker* w = Board()->CreateWorker("worker", vec2<int>(3, 8));
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(Board()->workers.size(), 1u);
    EXPECT_EQ(Board()->workers[0].Get(), w);
    EXPECT_EQ(w->cell, vec2<int>(3, 8));
}

TEST_F(CreateWorkerTest, ANewDwarfIsNumberedSkilledArmedAndSeesAround) {
    Worker* first = Board()->CreateWorker("worker", vec2<int>(6, 8));
    Worker* second = Board()->CreateWorker("worker", vec2<int>(2, 8));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->dwarfNumber, 0);
    EXPECT_EQ(second->dwarfNumber, 1);
    // Numbers start at 0, so after dwarves 0 and 1 the next serial is 2.
    EXPECT_EQ(Board()->nextWorkerSerial, 2);
    EXPECT_EQ(Board()->populationRecord, 2);

    // The skills file offers one skill, so whichever way it is picked the result is miner, at the
    // starting value 10.
    ASSERT_EQ(first->skills.entries.size(), 1u);
    EXPECT_EQ(std::string(first->skills.entries[0].type->name.c_str()), "miner");
    EXPECT_FLOAT_EQ(first->skills.entries[0].value, 10.0f);

    // The starting items went through the stock and are all worn.
    EXPECT_EQ(first->equipment[SLOT_WEAPON], Resource("stone_dagger"));
    EXPECT_EQ(first->equipment[SLOT_CLOTH], Resource("ordinary_shirt"));
    // A stock above 0 here would mean that each new dwarf leaves spare items to the colony.
    EXPECT_EQ(world->resources[static_cast<size_t>(Resource("stone_dagger"))].stock, 0);
    EXPECT_EQ(world->resources[static_cast<size_t>(Resource("ordinary_shirt"))].stock, 0);
    // Plain dirt takes any tool with "apply_tool1": the dagger.
    EXPECT_EQ(first->BestTool(TypeIndex("dirt")), Resource("stone_dagger"));

    // Radius 5 around the cell given.
    EXPECT_TRUE(Revealed(6, 8));
    EXPECT_TRUE(Revealed(6, 4));
    EXPECT_TRUE(Revealed(7, 8));
    // Row 3 is exactly 5 above row 8, so the edge of the radius counts as inside. The corner (13,
    // 0) is 7 columns and 8 rows from the nearer dwarf and stays dark.
    EXPECT_TRUE(Revealed(6, 3));
    EXPECT_FALSE(Revealed(13, 0));
}

TEST_F(CreateWorkerTest, OneAvailableHelmetAlternatesWithNone) {
    std::vector<int> helmets;
    for (int i = 0; i < 4; ++i) {
        Worker* w = Board()->CreateWorker("worker", vec2<int>(i + 2, 8));
        ASSERT_NE(w, nullptr);
        helmets.push_back(w->equipment[SLOT_HELMET]);
    }
    // Neighbours in the list are compared rather than fixed values, so the run may begin with the
    // cap or without it.
    for (size_t i = 1; i < helmets.size(); ++i) EXPECT_NE(helmets[i], helmets[i - 1]) << i;
    // Together with the comparison above this leaves just two possible runs: cap, -1, cap, -1 or
    // its reverse.
    EXPECT_EQ(std::set<int>(helmets.begin(), helmets.end()), (std::set<int>{-1, Resource("cap")}));

    // Not available on this level: no helmet ever.
    world->resources[static_cast<size_t>(Resource("cap"))].available = false;
    // Two dwarves in a row would already show a cap if the alternation went on, so three are
    // enough.
    for (int i = 0; i < 3; ++i) {
        Worker* w = Board()->CreateWorker("worker", vec2<int>(i + 2, 8));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->equipment[SLOT_HELMET], -1);
    }
}

TEST_F(CreateWorkerTest, ADwarfIsNamedFromTheListOrAsksWhoItIs) {
    Board()->names.clear();
    Worker* nameless = Board()->CreateWorker("worker", vec2<int>(3, 8));
    ASSERT_NE(nameless, nullptr);
    // The qualified call runs AI's own GetName and bypasses any override in Worker.
    EXPECT_EQ(nameless->AI::GetName(), "Who am I?");

    Board()->names = {"Borin", "Dagna", "Thrain"};
    for (int i = 0; i < 6; ++i) {
        Worker* w = Board()->CreateWorker("worker", vec2<int>(4, 8));
        ASSERT_NE(w, nullptr);
        // The name is not copied into the dwarf: it is looked up in the board's list through
        // nameIndex, so changing that list changes what existing dwarves are called.
        EXPECT_TRUE(w->personalName.empty());
        EXPECT_GE(w->nameIndex, 0);
        EXPECT_LT(w->nameIndex, 3);
        EXPECT_EQ(w->AI::GetName(), Board()->names[static_cast<size_t>(w->nameIndex)]);
    }
}

// The lobby of a game where the local player plays red.
class RedLobby : public Lobby {
public:
    TBaseColor3<int> GetPlayerColor() const override { return TBaseColor3<int>(200, 30, 30); }
};

TEST_F(CreateWorkerTest, ADwarfWearsTheLocalPlayersColourAndTravellersArriveOnABiomeLevel) {
    PutFile("data/skills.xml",
            "<skills><skill name='miner' title='Miner' properties='miner=1'/>"
            "<skill name='climber' title='Climber' properties='climber=1'/></skills>");
    // The constructor's file had only the miner; the list is emptied again so that the climber is
    // known when the traveller's record is matched by hash.
    SkillTypes().clear();
    LobbyInstance::Instance()->SetLobby(new RedLobby());
    new Game();
    Board()->names = {"Borin", "Dagna", "Thrain"};
    TravellingWorker traveller;
    traveller.value = 7;
    traveller.nameIndex = 2;
    // Each entry is the hash of the skill's name, its value and its increment, as the checks on
    // the climber show: 35 and 4.
    traveller.skills = {{HashStringBase<32>("climber").hash, 35.0f, 4.0f}, {HashStringBase<32>("miner").hash, 60.0f, 2.0f}};
    const struct {
        const char* name;
        bool biome;
        size_t travellers;
        bool fromRecord;
    } cases[] = {
        {"an ordinary level keeps its travellers", false, 1, false},
        {"a biome level without travellers", true, 0, false},
        {"a biome level with one", true, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LevelConfig::Instance()->isBiome = c.biome;
        Lobby* lobby = LobbyInstance::Instance()->GetLobby();
        // Assigning replaces the whole list, so nothing is carried over from the case before.
        lobby->travellingWorkers.assign(c.travellers, traveller);
        Worker* w = Board()->CreateWorker("worker", vec2<int>(3, 8));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->playerColor, TBaseColor3<int>(200, 30, 30));
        if (c.fromRecord) {
            EXPECT_TRUE(lobby->travellingWorkers.empty()) << "the record is taken out";
            EXPECT_EQ(w->travelValue, 7);
            EXPECT_EQ(w->nameIndex, 2);
            EXPECT_EQ(w->AI::GetName(), "Thrain");
            ASSERT_EQ(w->skills.entries.size(), 2u);
            EXPECT_EQ(std::string(w->skills.entries[0].type->name.c_str()), "climber");
            EXPECT_FLOAT_EQ(w->skills.entries[0].value, 35.0f);
            EXPECT_FLOAT_EQ(w->skills.entries[0].increment, 4.0f);
            EXPECT_FLOAT_EQ(w->skills.entries[1].value, 60.0f);
        } else {
            // On an ordinary level the waiting record must survive, and the dwarf gets a single
            // fresh skill at 10 although the file now offers two.
            EXPECT_EQ(lobby->travellingWorkers.size(), c.travellers);
            EXPECT_EQ(w->travelValue, 0);
            ASSERT_EQ(w->skills.entries.size(), 1u);
            EXPECT_FLOAT_EQ(w->skills.entries[0].value, 10.0f);
        }
    }
    // The last case leaves isBiome set, which would change how later tests make their dwarves.
    LevelConfig::ClearInstance();
}

TEST_F(CreateWorkerTest, TheBoardReadsItsBubblesWishesAndNamesWhenMade) {
    PutFile("gfx/characters/Ico_Char_emot/cloud.png", "png");
    PutFile("data/wishes.xml",
            "<wishes><wish name='plain' show='2'/><wish name='counted' showcounts='3'/></wishes>");
    PutFile("data/names.txt", "Borin\n Dagna ");
    // The board reads these files once, when it is made, so an existing one has to go before the
    // new files can show.
    AIManager::ClearInstance();
    AIManager* board = AIManager::Instance();
    EXPECT_NE(board->thoughtCloudImage, -1);
    // There is no picture for the speech bubble, and a missing picture gives -1 rather than
    // stopping the board from being made.
    EXPECT_EQ(board->speechCloudImage, -1);
    ASSERT_EQ(board->wishes.size(), 2u);
    // The attribute 'show' is not 'showcounts', so the count of the first wish stays 0.
    EXPECT_EQ(board->wishes[0]->showCounts, 0);
    EXPECT_EQ(board->wishes[1]->showCounts, 3);
    // The spaces around Dagna are trimmed off.
    EXPECT_EQ(board->names, (std::vector<std::string>{"Borin", "Dagna"}));
}

TEST_F(CreateWorkerTest, ANewDwarfKnowsTheWishesItCanShowByName) {
    PutFile("data/wishes.xml", "<wishes><wish name='hangry'/><wish name='waiting'/><wish name='other'/></wishes>");
    AIManager::ClearInstance();
    Worker* w = Board()->CreateWorker("worker", vec2<int>(3, 8));
    ASSERT_NE(w, nullptr);
    // The position in wishKinds is fixed by the wish's name, not by its place in the file: hangry
    // goes to 2 and waiting to 8. Slots whose wish the file lacks stay null, and 'other' gets no
    // slot.
    const char* expected[9] = {nullptr, nullptr, "hangry", nullptr, nullptr, nullptr, nullptr, nullptr, "waiting"};
    for (int i = 0; i < 9; ++i) {
        if (!expected[i]) {
            EXPECT_EQ(w->wishKinds[i].Get(), nullptr) << i;
            continue;
        }
        ASSERT_NE(w->wishKinds[i].Get(), nullptr) << i;
        EXPECT_EQ(w->wishKinds[i]->name, expected[i]);
    }
}

}  // namespace
