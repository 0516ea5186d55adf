// The altar shaman: its dialog file, the speed of its runs, its magic (the
// power, the rain of fire and the summoning), its answers to blows, its
// talks and their bubble, its returns to the altar and its guard, the
// "destroy" message, its way through built blocks and what a loaded shaman
// keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "creatures/AI_Tasks.h"
#include "creatures/IEnemyBase.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "data/XmlLoader.h"
#include "fauna/AltarShaman.h"
#include "framework/core/Random.h"
#include "framework/core/ValueAnimations.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/MonstersManager.h"
#include "objects/GodAltarEntity.h"
#include "session/Game.h"
#include "session/Helper.h"
#include "ui/FastPanelDialog.h"
#include "data/BlockType.h"
#include "world/WorldCell.h"
#include "world/water/Water.h"

namespace {

// Stands a shaman on a flat strip of ground, calls Think, OnDamage, HandleMessage or Update on it
// and reads what it put into its task queue. The queue is the script: Think and OnDamage append
// walks, waits and messages, and those messages come back through HandleMessage, where the magic,
// the talk and the portal happen. Most tests don't let the queue run; they check its tasks by type
// and order, then send a message by hand. Items, creatures and blocks come from small texts given
// as files, so no shipped data is read. Timers are set before each call, because a due talk or
// return takes the place of the behaviour under test.
const char* const kShamanItems =
    "<items><item name='shaman_fire' properties='magic_fireball'/>"
    "<item name='altar' properties='god_altar'/></items>";

// Builds the smallest creature record the tests need. The names given here all get the same AI,
// height and health, so a summoned goblin differs from an orc by its name, which is what the
// summoning test counts.
std::string Described(const char* name) {
    return std::string("<creature name='") + name + "'><params><ai value='altar_shaman'/><height value='40'/>" +
           "<healt value='10'/></params></creature>";
}

// A screen with just the speech bubble and its text, for the one test that opens the panel and
// shows lines.
const char* const kSpeechLayout =
    "<root size=\"1024|768\" var=\"ui_game\">"
    "<obj class=\"object\" name=\"SpeechHint\" var=\"SpeechHint\" center=\"100|100\" size=\"120|40\">"
    "<obj class=\"text\" name=\"SpeechHintText\" var=\"SpeechHintText\"/>"
    "</obj></root>";

// Sets up what a shaman needs around it: block types, item and creature files, the shared managers
// and a strip of 30 columns with the ground from row 6 down. Nothing is on screen at first; a test
// that needs a view calls AllInView.
class AltarShamanTest : public agenttest::AgentTest {
protected:
    AltarShamanTest() {
        LoadFixtureBlocks(std::string(agenttest::kAgentBlocks) +
                          "<block name='bedrock' file='gfx/bedrock' properties='no_break'/>"
                          "<block name='mud' file='gfx/mud' properties='path_permeable'/>");
        // 'N' can't be broken, 'P' is solid but open to paths, and 'W' is stone that carries
        // CELL_BUILT. The shaman's path rules treat that last one differently from the plain '#'.
        legend['N'] = worldtest::MapSymbol{"bedrock", "", 0, 0};
        legend['P'] = worldtest::MapSymbol{"mud", "", 0, 0};
        legend['W'] = worldtest::MapSymbol{"stone", "", CELL_BUILT, 0};
        PutFile("data/items.xml", kShamanItems);
        PutFile("data/creatures.xml", "<creatures>" + Described("cave_goblin_green") + Described("orc") +
                                          Described("orc_boss") + "</creatures>");
        PutFile("data/templates.xml", "<templates/>");
        // Dropped and made again after the files are in place, so that no content from an earlier
        // loader is used for them.
        XmlLoader::ClearInstance();
        XmlLoader::Instance();
        // Not kept in a variable: it is reached as the shared instance and ended by ClearInstance
        // in the destructor.
        new LevelConfig();
        world->LoadItems("data/items.xml");
        // Flat ground, 30 columns: the surface row 5.
        std::vector<std::string> rows(8, std::string(30, '.'));
        rows[6] = rows[7] = std::string(30, '#');
        Map(rows);
        world->horizonRow = 5;
        MonstersManager::Instance();
        Water::Instance();
        // With no world the frustum sees nothing, so every shaman starts off screen.
        Frustum::Instance()->world = nullptr;
    }
    ~AltarShamanTest() override {
        // The frustum holds a plain pointer to the fixture's world. This destructor runs before
        // the base class lets go of that world, so the pointer is cleared while it is still valid.
        Frustum::Instance()->world = nullptr;
        MonstersManager::ClearInstance();
        EnemyManager::ClearInstance();
        LevelConfig::ClearInstance();
        XmlLoader::ClearInstance();
        Water::ClearInstance();
        Helper::ClearInstance();
    }

    // Returns a shaman with 10 health standing in the given cell. The sizes are set before
    // PlaceBox, which places the box, and the return timer is far from due. Tests that strike it
    // several times raise the health to 1000, so that the blows don't bring it near death.
    Ref<AltarShaman> Shaman(int x, int y) {
        Ref<AltarShaman> shaman = Standing<AltarShaman>("altar_shaman", x, y);
        shaman->health = shaman->maxHealth = 10.0f;
        shaman->walkSpeed = 60;
        shaman->width = 20;
        shaman->height = 40;
        shaman->box.SetSize(20.0f, 26.0f);
        shaman->SetCell(x, y);
        shaman->PlaceBox();
        // The first Think draws its return interval; tests choose their own.
        shaman->portalTimer = 1000.0f;
        return shaman;
    }
    // The whole world in view.
    void AllInView() {
        Frustum::Instance()->world = world.Get();
        world->scroll = vec2<float>();
        // The view gets the size of the world in pixels and, with the scroll at zero, covers every
        // cell of it.
        world->viewportSize = vec2<int>(world->width * world->blockSize, world->height * world->blockSize);
    }
    // The time left is duration minus progress, so a progress of 0 makes the duration the time
    // left. The result can be null: EXPECT doesn't end the function, which ASSERT couldn't do here
    // because of the return value, so the fields are written behind a check.
    GodAltarEntity* Altar(const vec2<int>& at, float timeLeft) {
        auto* altar = dynamic_cast<GodAltarEntity*>(world->CreateEntity(world->FindItem(HashStringBase<32>("altar")), at));
        EXPECT_NE(altar, nullptr);
        if (altar) {
            altar->progress = 0.0f;
            altar->duration = timeLeft;
        }
        return altar;
    }
    // Counts by dynamic_cast, so a task of a class derived from T is counted too.
    template <class T>
    static int Count(const AltarShaman& shaman) {
        return static_cast<int>(std::count_if(shaman.queue.begin(), shaman.queue.end(),
                                               [](AI_TaskInterface* t) { return dynamic_cast<T*>(t) != nullptr; }));
    }
    // Gives an empty text both for an empty queue and for a first task that is no message, so a
    // comparison with a message name is simply false in these cases.
    static std::string FirstMessage(const AltarShaman& shaman) {
        if (shaman.queue.empty()) return "";
        auto* send = dynamic_cast<AI_TaskSendMessage*>(shaman.queue.front());
        return send ? send->name : "";
    }
};

// The line feed ends a line and doesn't separate two, so a last "\n" adds no empty line, while
// "\n" alone is one empty line. Spaces go from both ends but a tab stays. In "a\r\rb\n   \n\n" the
// carriage returns vanish to give "ab", the three spaces shrink to an empty line and the last feed
// ends another.
TEST(AltarShamanDialogTest, TheFileSplitsAtLineFeedsDropsCarriageReturnsTrimsSpacesAndKeepsEmptyLines) {
    const struct {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"one\ntwo\n", {"one", "two"}},
        {"  one \r\n\r\n\ttwo\n", {"one", "", "\ttwo"}},
        {"a\r\rb\n   \n\n", {"ab", "", ""}},
        {"\n", {""}},
    };
    for (const auto& c : cases) EXPECT_EQ(AltarShaman::SplitDialog(c.text), c.lines) << c.text;
}

// Lines come from a file of their own and not from the creature record, so the record of the orc
// serves as well. Loading replaces the old lines even when there is no file, which is why "stale"
// has to disappear.
TEST_F(AltarShamanTest, TheDescriptionReadsTheDialogFileAndAMissingFileLeavesNoLines) {
    Ref<AltarShaman> shaman = Shaman(5, 5);
    shaman->dialogLines = {"stale"};
    engXmlNode description = XmlLoader::Instance()->GetCreatureNode(HashStringBase<32>("orc"));
    ASSERT_TRUE(description.IsValid());
    shaman->LoadParams(description);
    EXPECT_TRUE(shaman->dialogLines.empty());
    PutFile("data/shaman_dialogs.txt", " Hail, stranger. \r\n\r\nThe altar hungers.\n");
    description = XmlLoader::Instance()->GetCreatureNode(HashStringBase<32>("orc"));
    shaman->LoadParams(description);
    EXPECT_EQ(shaman->dialogLines, (std::vector<std::string>{"Hail, stranger.", "", "The altar hungers."}));
}

// The running factor is a flat 2.0 and doesn't build on the base factor; the other jobs use what
// Monster gives.
TEST_F(AltarShamanTest, ItRunsAtTwiceItsSpeedOnlyWhenEscapingOrLeavingACell) {
    Ref<AltarShaman> shaman = Shaman(5, 5);
    // The qualified name calls the base version past the override, to get the value that the
    // unhurried jobs must match.
    const float base = shaman->Monster::GetSpeedFactor();
    const struct {
        int job;
        float factor;
    } cases[] = {{AIAction::Escape, 2.0f}, {AIAction::EscapeFromCell, 2.0f}, {AIAction::Roam, base},
                 {AIAction::None, base}, {AIAction::Attack, base}};
    for (const auto& c : cases) {
        shaman->job = c.job;
        EXPECT_FLOAT_EQ(shaman->GetSpeedFactor(), c.factor) << c.job;
    }
}

TEST_F(AltarShamanTest, ThePowerGrowsFromOneAtFullHealthToFourAtNone) {
    Ref<AltarShaman> shaman = Shaman(5, 5);
    const struct {
        float health;
        int power;
    } cases[] = {{10.0f, 1}, {9.0f, 1}, {5.0f, 2}, {1.0f, 3}, {0.0f, 4}};
    for (const auto& c : cases) {
        shaman->health = c.health;
        EXPECT_EQ(shaman->MagicPower(), c.power) << c.health;
    }
}

TEST_F(AltarShamanTest, FireLandsOnTheFirstFloorWithinThreeRowsAndDropsPastTenRowsBelow) {
    // A ledge at row 2 over column 3 (far above), a shelf at row 7 over
    // column 8 (within reach), a shaft at column 20 deeper than ten rows.
    std::vector<std::string> rows(20, std::string(30, '.'));
    // The shaman stands in row 5, and fire lands in the open cell above a solid one. Over the
    // ledge in row 2 that would be row 1, four rows above it and out of reach, so the fire goes on
    // down to row 5. The shelf in row 8 gives row 7, two rows below and accepted.
    rows[6] = std::string(30, '#');
    rows[2][3] = '#';
    rows[6][8] = '.';
    rows[8][8] = '#';
    for (int y = 6; y < 20; ++y) rows[static_cast<size_t>(y)][20] = '.';
    Map(rows);
    Ref<AltarShaman> shaman = Shaman(10, 5);
    // A start above the map is allowed. A start in the landing row itself still counts, but from
    // row 6, already inside the ground, nothing but air follows and the answer is -1, as it is for
    // the shaft.
    const struct {
        int column;
        int start;
        int row;
    } cases[] = {{5, -20, 5}, {3, 0, 5}, {8, -5, 7}, {20, -10, -1}, {5, 5, 5}, {5, 6, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(shaman->FireLandingRow(c.column, c.start), c.row) << c.column << " from " << c.start;
}

// The power multiplies the drawn number of shots, so power 4 gives 20 to 28. Twenty seeds for each
// power try different draws against both limits.
TEST_F(AltarShamanTest, ARainHasFiveToSevenShotsTimesThePower) {
    Ref<AltarShaman> shaman = Shaman(15, 5);
    for (int power : {1, 4}) {
        for (uint32_t seed = 1; seed <= 20; ++seed) {
            SeedRandom(seed);
            const int shots = shaman->RainFire(power);
            EXPECT_GE(shots, 5 * power);
            EXPECT_LE(shots, 7 * power);
        }
    }
    // The item is taken out of the world's list to show that a rain without its fire item makes no
    // shots and reports 0, whatever the power.
    world->items.erase(std::remove_if(world->items.begin(), world->items.end(),
                                      [](const Ref<Item>& i) { return i && i->name == "shaman_fire"; }),
                       world->items.end());
    ASSERT_EQ(world->FindItem(HashStringBase<32>("shaman_fire")), nullptr);
    EXPECT_EQ(shaman->RainFire(4), 0);
}

// The power multiplies the count here as well, 12 to 20 at power 4. The kinds are drawn 5 : 3 : 1,
// so about 56 % goblins, 33 % orcs and 11 % bosses are expected, with a tolerance because the
// draws are random.
TEST_F(AltarShamanTest, ASummoningBringsThreeToFiveTimesThePowerWeightedFiveThreeOne) {
    Ref<AltarShaman> shaman = Shaman(15, 5);
    std::map<std::string, int> kinds;
    for (int power : {1, 4}) {
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            SeedRandom(seed);
            MonstersManager* monsters = MonstersManager::Instance();
            // Creatures of earlier rounds stay in the manager, so the new ones are those from this
            // index on, and their number must equal what Summon returned.
            const size_t before = monsters->creatures.size();
            const int made = shaman->Summon(power);
            EXPECT_GE(made, 3 * power);
            EXPECT_LE(made, 5 * power);
            ASSERT_EQ(monsters->creatures.size(), before + static_cast<size_t>(made));
            for (size_t i = before; i < monsters->creatures.size(); ++i) {
                Creature* c = monsters->creatures[i].Get();
                ++kinds[c->GetName().ToString()];
                // A summoned creature doesn't act at once: it is held in a timed action, standing
                // still with one animation, and has no job to resume afterwards.
                EXPECT_EQ(c->job, AIAction::TimedAction);
                EXPECT_EQ(c->state, AIAction::TimedAction);
                EXPECT_EQ(c->resumeJob, AIAction::None);
                EXPECT_FLOAT_EQ(c->velocity.x, 0.0f);
                EXPECT_EQ(c->animations.size(), 1u);
            }
        }
    }
    const double total = kinds["cave_goblin_green"] + kinds["orc"] + kinds["orc_boss"];
    // Both powers together make around 800 creatures. The shares below mean little with few of
    // them, so a low total stops the test first.
    ASSERT_GT(total, 300.0);
    EXPECT_NEAR(kinds["cave_goblin_green"] / total, 5.0 / 9.0, 0.08);
    EXPECT_NEAR(kinds["orc"] / total, 3.0 / 9.0, 0.08);
    EXPECT_NEAR(kinds["orc_boss"] / total, 1.0 / 9.0, 0.05);
}

// A blow takes its damage from the anger. If that leaves 0 or less the shaman casts and the anger
// is filled up again; if some is left, it flees. A shaman that is already casting does neither.
TEST_F(AltarShamanTest, TheFirstHitCastsAndLaterOnesOnlyOnceTheAngerIsSpent) {
    Ref<AltarShaman> shaman = Shaman(15, 5);
    // High health keeps these blows from killing it.
    shaman->health = shaman->maxHealth = 1000.0f;
    // The first blow: anger 0 - 1.
    shaman->OnDamage(nullptr, 1.0f, 0);
    EXPECT_FLOAT_EQ(shaman->anger, AltarShaman::ANGER_AFTER_MAGIC);
    EXPECT_FLOAT_EQ(shaman->talkCooldown, AltarShaman::TALK_AFTER_HIT);
    ASSERT_EQ(shaman->queue.size(), 4u);
    EXPECT_EQ(Count<AI_TaskSendMessage>(*shaman), 1);
    EXPECT_EQ(dynamic_cast<AI_TaskSendMessage*>(shaman->queue[2])->name, "magic");
    // Out of the cast: a blow makes it flee.
    shaman->ClearTasks();
    // The state has to leave the cast, because a blow during the Attack state starts no new tasks.
    shaman->SetState(AIAction::None);
    shaman->OnDamage(nullptr, 1.0f, 0);
    EXPECT_FLOAT_EQ(shaman->anger, AltarShaman::ANGER_AFTER_MAGIC - 1.0f);
    ASSERT_EQ(shaman->queue.size(), 1u);
    auto* flight = dynamic_cast<AI_TaskGoto*>(shaman->queue.front());
    ASSERT_NE(flight, nullptr);
    EXPECT_EQ(flight->job, AIAction::Escape);
    // The anger shrinks by the frame time and by blows; at 0 a blow casts.
    shaman->anger = 0.9f;
    shaman->ClearTasks();
    shaman->OnDamage(nullptr, 1.0f, 0);
    EXPECT_FLOAT_EQ(shaman->anger, AltarShaman::ANGER_AFTER_MAGIC);
    EXPECT_EQ(shaman->queue.size(), 4u);
    // While casting, a blow that spends the anger does nothing more.
    shaman->ClearTasks();
    shaman->anger = 0.5f;
    shaman->SetState(AIAction::Attack);
    shaman->OnDamage(nullptr, 1.0f, 0);
    EXPECT_TRUE(shaman->queue.empty());
    // The spent anger stays at 0.5 - 1.0 = -0.5: it is refilled by a cast, and none was started.
    EXPECT_LE(shaman->anger, 0.0f);
}

TEST_F(AltarShamanTest, AngerShrinksWithTheFrameTime) {
    Ref<AltarShaman> shaman = Shaman(15, 5);
    shaman->anger = 1.0f;
    Run(*shaman, 1.2f);
    EXPECT_LE(shaman->anger, 0.0f);
    // A full 1.2 seconds would take 1.0 down to -0.2. Staying above -0.1 shows that the anger
    // stops shrinking once it has reached 0 or gone just below.
    EXPECT_GT(shaman->anger, -0.1f);
}

// The guard uses the same Attack state as a cast, in which a blow starts nothing. It therefore has
// to be ended first, with its flag, state and waiting task removed, and then the remaining anger
// of 9 makes the shaman flee.
TEST_F(AltarShamanTest, AHitDuringTheGuardEndsItBeforeTheAngerRule) {
    Ref<AltarShaman> shaman = Shaman(15, 5);
    shaman->health = shaman->maxHealth = 1000.0f;
    shaman->anger = 10.0f;
    shaman->altarFight = true;
    shaman->SetJob(AIAction::Attack);
    shaman->SetState(AIAction::Attack);
    // Stands for the long wait of the guard. If it were left in the queue, the flight would come
    // after it.
    shaman->AddTask(new AI_TaskWait(50.0f));
    shaman->OnDamage(nullptr, 1.0f, 0);
    EXPECT_FALSE(shaman->altarFight);
    EXPECT_EQ(shaman->state, AIAction::None);
    // Anger left: it flees with a fresh queue.
    ASSERT_EQ(shaman->queue.size(), 1u);
    EXPECT_EQ(dynamic_cast<AI_TaskGoto*>(shaman->queue.front())->job, AIAction::Escape);
}

// The cooldown is set to 0 before each Think, so the count of talks is the sole limit. The sixth
// call says nothing: it sets the count back to 0, starts the long pause and leaves the queue
// empty.
TEST_F(AltarShamanTest, FiveTalksAreFollowedByAPauseOfTwentySeconds) {
    AllInView();
    Ref<AltarShaman> shaman = Shaman(15, 5);
    for (int talk = 1; talk <= 5; ++talk) {
        shaman->ClearTasks();
        shaman->talkCooldown = 0.0f;
        shaman->Think();
        EXPECT_EQ(shaman->talkCount, talk);
        EXPECT_EQ(shaman->state, 27);
        ASSERT_EQ(shaman->queue.size(), 3u);
        EXPECT_EQ(FirstMessage(*shaman), "dialog");
    }
    shaman->ClearTasks();
    shaman->talkCooldown = 0.0f;
    shaman->Think();
    EXPECT_EQ(shaman->talkCount, 0);
    EXPECT_FLOAT_EQ(shaman->talkCooldown, AltarShaman::TALK_PAUSE);
    EXPECT_TRUE(shaman->queue.empty());
}

// The distance to the altar is counted in columns: 12 - 10 = 2 is enough and 1 is not. Off screen
// it stays silent even four columns away.
TEST_F(AltarShamanTest, ItTalksOnlyOnScreenAndMoreThanOneColumnFromTheAltar) {
    const struct {
        const char* name;
        bool inView;
        int column;
        bool talks;
    } cases[] = {
        {"on screen, two columns away", true, 12, true},
        {"on screen, one column away", true, 11, false},
        {"on screen, the altar column", true, 10, false},
        {"off screen", false, 14, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The frustum is shared between the rows, so the view is taken away first and given back
        // where the row asks for it.
        Frustum::Instance()->world = nullptr;
        if (c.inView) AllInView();
        Ref<AltarShaman> shaman = Shaman(c.column, 5);
        // Set by hand, with no altar in the world. Its row differs from the shaman's, which would
        // call for a portal if the return were due, but Shaman() has put that timer at 1000.
        shaman->altarCell = vec2<int>(10, 4);
        shaman->talkCooldown = 0.0f;
        shaman->Think();
        EXPECT_EQ(shaman->talkCount, c.talks ? 1 : 0);
        EXPECT_EQ(FirstMessage(*shaman) == "dialog", c.talks);
    }
}

// Each "dialog" message shows one line and moves on to the next. After the last, the index goes
// back to 0 and the long cooldown starts. A new line replaces the bubble of the earlier one, so
// there is never a second bubble in this test.
TEST_F(AltarShamanTest, LinesGoInOrderAndAfterTheLastThePauseIsAnHourAndTheFirstComesAgain) {
    // The layout has to be in place before the game's panel opens, since the bubble takes its
    // shape from it.
    PutFile("layouts/ui_game.xml", kSpeechLayout);
    Game* game = StartPlaying();
    game->hud->Open();
    Frustum::SetInstance(new Frustum(world.Get()));
    AllInView();
    Helper::Instance();
    Ref<AltarShaman> shaman = Shaman(5, 5);
    shaman->dialogLines = {"first", "second"};
    shaman->HandleMessage("dialog", EntityMessage());
    EXPECT_EQ(shaman->nextLine, 1);
    ASSERT_GE(shaman->hintId, 0);
    ASSERT_EQ(Helper::Instance()->items.size(), 1u);
    shaman->talkCooldown = 0.0f;
    shaman->HandleMessage("dialog", EntityMessage());
    // The earlier bubble made way for the new line.
    EXPECT_EQ(Helper::Instance()->items.size(), 1u);
    EXPECT_EQ(shaman->nextLine, 0);
    EXPECT_FLOAT_EQ(shaman->talkCooldown, AltarShaman::TALK_AFTER_LAST_LINE);
    // The bubble follows it on screen and goes once it leaves the screen.
    shaman->Update(1.0f / 60.0f);
    EXPECT_GE(shaman->hintId, 0);
    // Moved far off the map, so the next frame finds the shaman out of view and takes the bubble
    // down, both from its own hintId and from the helper's list.
    shaman->position = vec2<float>(-5000.0f, -5000.0f);
    shaman->Update(1.0f / 60.0f);
    EXPECT_EQ(shaman->hintId, -1);
    EXPECT_TRUE(Helper::Instance()->items.empty());
    // Without lines it says nothing.
    shaman->dialogLines.clear();
    shaman->HandleMessage("dialog", EntityMessage());
    EXPECT_EQ(shaman->hintId, -1);
}

// The limit is exclusive and measured in a straight line: ten columns away gives 100 and stays,
// one row more gives 100 + 1 = 101 and returns.
TEST_F(AltarShamanTest, ItStraysBackByPortalBeyondASquaredDistanceOfAHundred) {
    const struct {
        const char* name;
        vec2<int> at;
        bool returns;
    } cases[] = {
        {"squared distance 100", {20, 5}, false},
        {"squared distance 101", {20, 4}, true},
        {"near the altar", {12, 5}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<AltarShaman> shaman = Shaman(c.at.x, c.at.y);
        shaman->altarCell = vec2<int>(10, 5);
        // A talk that is due would take the front of the queue, so it is put off and the portal
        // message can be found there.
        shaman->talkCooldown = 100.0f;
        shaman->Think();
        EXPECT_EQ(FirstMessage(*shaman) == "b_portal", c.returns);
        if (c.returns) {
            ASSERT_EQ(shaman->queue.size(), 3u);
            EXPECT_EQ(dynamic_cast<AI_TaskSendMessage*>(shaman->queue[2])->name, "e_portal");
        }
    }
}

// Both causes work close to the altar, where distance alone would send nobody back. The first
// shaman stands in deep water two columns away; the second has a due timer and stands on another
// row than the altar.
TEST_F(AltarShamanTest, DeepWaterOrADueIntervalOnAnotherRowSendItBack) {
    Ref<AltarShaman> shaman = Shaman(12, 5);
    shaman->altarCell = vec2<int>(10, 5);
    shaman->talkCooldown = 100.0f;
    Water::Instance()->SetLevel(vec2<int>(12, 5), 3);
    shaman->Think();
    EXPECT_EQ(FirstMessage(*shaman), "b_portal");

    // The water goes, so that the second shaman can be sent back by its timer alone.
    Water::Instance()->SetLevel(vec2<int>(12, 5), 0);
    Ref<AltarShaman> other = Shaman(11, 5);
    other->altarCell = vec2<int>(10, 4);
    other->talkCooldown = 100.0f;
    other->portalTimer = 0.0f;
    other->Think();
    EXPECT_EQ(FirstMessage(*other), "b_portal");
    // The due return draws the next interval at once, 25 to 40 minutes in seconds.
    EXPECT_GE(other->portalTimer, 25.0f * 60.0f);
    EXPECT_LE(other->portalTimer, 40.0f * 60.0f);
    // It fades out of its cell and the portal brings it to the altar.
    other->cellChanged = 0;
    // The two messages are sent by hand in the order of the queue: the first fades the shaman out
    // where it stands, the second moves it to the altar's cell and fades it in.
    other->HandleMessage("b_portal", EntityMessage());
    EXPECT_EQ(other->cellChanged, 1);
    ASSERT_EQ(other->animations.size(), 1u);
    EXPECT_NE(dynamic_cast<AniFadeOut*>(other->animations.front().Get()), nullptr);
    other->HandleMessage("e_portal", EntityMessage());
    ASSERT_EQ(other->animations.size(), 2u);
    EXPECT_NE(dynamic_cast<AniFadeIn*>(other->animations.back().Get()), nullptr);
    EXPECT_EQ(other->GetCell(), vec2<int>(10, 4));
}

// With 30 seconds left it walks to column 8 or 12, two beside the altar, turns towards it (to the
// left from column 12) and waits 30 + 10 = 40 seconds, so the guard outlasts the altar's time.
// With 100 seconds left it takes a stroll and an idle moment.
TEST_F(AltarShamanTest, UnderAMinuteLeftItGuardsBesideTheAltarElseItStrolls) {
    GodAltarEntity* altar = Altar({10, 5}, 0.0f);
    ASSERT_NE(altar, nullptr);
    for (float timeLeft : {30.0f, 100.0f}) {
        SCOPED_TRACE(timeLeft);
        altar->progress = 0.0f;
        altar->duration = timeLeft;
        Ref<AltarShaman> shaman = Shaman(10, 5);
        shaman->talkCooldown = 100.0f;
        // The frame is what finds the altar and stores its cell. It may also queue tasks of its
        // own, so these are cleared before the Think under test.
        shaman->Update(1.0f / 60.0f);
        ASSERT_EQ(shaman->altarCell, vec2<int>(10, 5));
        shaman->ClearTasks();
        shaman->Think();
        if (timeLeft < 60.0f) {
            EXPECT_TRUE(shaman->altarFight);
            EXPECT_FLOAT_EQ(shaman->talkCooldown, AltarShaman::TALK_AFTER_HIT);
            ASSERT_EQ(shaman->queue.size(), 5u);
            auto* walk = dynamic_cast<AI_TaskGoto*>(shaman->queue[0]);
            ASSERT_NE(walk, nullptr);
            EXPECT_EQ(std::abs(walk->target.x - 10), 2);
            EXPECT_EQ(walk->target.y, 5);
            auto* facing = dynamic_cast<AI_TaskSetWay*>(shaman->queue[2]);
            ASSERT_NE(facing, nullptr);
            EXPECT_EQ(facing->direction, walk->target.x > 10 ? -1 : 1);
            auto* wait = dynamic_cast<AI_TaskWait*>(shaman->queue[3]);
            ASSERT_NE(wait, nullptr);
            EXPECT_NEAR(wait->duration, timeLeft + 10.0f, 0.1f);
        } else {
            EXPECT_FALSE(shaman->altarFight);
            ASSERT_EQ(shaman->queue.size(), 2u);
            EXPECT_NE(dynamic_cast<AI_TaskIdle*>(shaman->queue[1]), nullptr);
        }
    }
}

// An altarId of 0 means that no altar was found, and the altar's cell is then (0, 0). The stroll
// uses it all the same, so the walk leads there.
TEST_F(AltarShamanTest, WithoutAnAltarItWalksTowardsTheZeroCell) {
    Ref<AltarShaman> shaman = Shaman(12, 5);
    shaman->talkCooldown = 100.0f;
    shaman->Update(1.0f / 60.0f);
    EXPECT_EQ(shaman->altarId, 0);
    shaman->ClearTasks();
    shaman->Think();
    ASSERT_EQ(shaman->queue.size(), 2u);
    auto* walk = dynamic_cast<AI_TaskGoto*>(shaman->queue[0]);
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->target, vec2<int>(0, 0));
}

// The cell travels as a point inside the message. A text value such as "8 5" isn't read as a point
// and falls back to cell (0, 0), which is why a block stands there to be destroyed as well.
TEST_F(AltarShamanTest, DestroyTurnsTheCellIntoWaterAndAnyOtherValueMeansCellZero) {
    std::vector<std::string> rows(8, std::string(30, '.'));
    rows[6] = rows[7] = std::string(30, '#');
    rows[0][0] = 'W';
    rows[5][8] = 'W';
    Map(rows);
    Ref<AltarShaman> shaman = Shaman(5, 5);
    shaman->HandleMessage("destroy", EntityMessage::FromPoint(vec2<float>(8.0f, 5.0f)));
    EXPECT_EQ(world->CellAt(8, 5)->fg, -1);
    // State 5 is the same reading that marks a full cell, so the block is replaced by water and
    // not by air.
    EXPECT_EQ(Water::Instance()->StateAt(vec2<int>(8, 5)), 5);
    shaman->HandleMessage("destroy", EntityMessage::FromText("8 5"));
    EXPECT_EQ(world->CellAt(0, 0)->fg, -1);
    // A point no cell can have is cell (0, 0) too, never a crash.
    shaman->HandleMessage("destroy", EntityMessage::FromPoint(vec2<float>(1.0e30f, -1.0e30f)));
}

// A shaman inside stone frees itself within one frame, but bedrock stays whatever it does. The
// frame must therefore give up and return; going on until the cell is open would never end.
TEST_F(AltarShamanTest, InsideAnUnbreakableBlockTheFrameStillEnds) {
    std::vector<std::string> rows(8, std::string(30, '.'));
    rows[6] = rows[7] = std::string(30, '#');
    rows[5][5] = 'N';
    rows[5][8] = '#';
    Map(rows);
    Ref<AltarShaman> bound = Shaman(5, 5);
    bound->Update(1.0f / 60.0f);
    EXPECT_NE(world->CellAt(5, 5)->fg, -1);
    Ref<AltarShaman> buried = Shaman(8, 5);
    buried->Update(1.0f / 60.0f);
    EXPECT_EQ(world->CellAt(8, 5)->fg, -1);
}

// In strict mode permeable and built blocks can be entered, because the shaman has a way to deal
// with them; in loose mode they are solid. Plain stone is closed and open air is free in both
// modes. IsCellBlocked has to agree with CanStandAt, with the answer turned round.
TEST_F(AltarShamanTest, PathRulesLetBuiltAndPermeableCellsThroughOnlyWhenStrict) {
    std::vector<std::string> rows(8, std::string(30, '.'));
    rows[6] = rows[7] = std::string(30, '#');
    rows[5][3] = 'P';
    rows[5][4] = 'W';
    rows[5][5] = '#';
    Map(rows);
    Ref<AltarShaman> shaman = Shaman(10, 5);
    const struct {
        int x;
        bool strictStand;
        bool looseStand;
    } cases[] = {{3, true, false}, {4, true, false}, {5, false, false}, {6, true, true}};
    for (const auto& c : cases) {
        const int fg = world->CellAt(c.x, 5)->fg;
        EXPECT_EQ(shaman->CanStandAt(c.x, 5, true, fg), c.strictStand) << c.x;
        EXPECT_EQ(shaman->CanStandAt(c.x, 5, false, fg), c.looseStand) << c.x;
    }
    EXPECT_FALSE(shaman->IsCellBlocked(3, 5, true, vec2<int>(2, 5)));
    EXPECT_TRUE(shaman->IsCellBlocked(3, 5, false, vec2<int>(2, 5)));
    EXPECT_TRUE(shaman->IsCellBlocked(5, 5, true, vec2<int>(6, 5)));
    EXPECT_FALSE(shaman->IsCellBlocked(6, 5, true, vec2<int>(7, 5)));
}

// Instead of stepping into the built block, the shaman queues a wait of 1.3 seconds for the
// casting pose, the "destroy" message for cell (7, 5) and a return to its job and state. The last
// task carries Roam and Walk because the cast has overwritten both.
TEST_F(AltarShamanTest, ABuiltBlockOnThePathIsBrokenWithACastInsteadOfAStep) {
    std::vector<std::string> rows(8, std::string(30, '.'));
    rows[6] = rows[7] = std::string(30, '#');
    rows[5][7] = 'W';
    Map(rows);
    Ref<AltarShaman> shaman = Shaman(6, 5);
    shaman->SetJob(AIAction::Roam);
    shaman->SetState(AIAction::Walk);
    GivePath(*shaman, {{6, 5}, {7, 5}, {8, 5}});
    // Entry 0 of the path is the cell it stands in, so the next step is entry 1, and the two
    // waypoints are set to match it.
    shaman->path->index = 1;
    shaman->nextWaypoint = vec2<int>(7, 5);
    shaman->secondWaypoint = vec2<int>(8, 5);
    // Confirms that the block counts as breakable, without which the movement below would test a
    // different branch.
    ASSERT_TRUE(shaman->IsBreakableOnPath({7, 5}));
    shaman->UpdateMovement();
    EXPECT_EQ(shaman->job, AIAction::Attack);
    EXPECT_EQ(shaman->state, AIAction::Attack);
    ASSERT_EQ(shaman->queue.size(), 3u);
    auto* wait = dynamic_cast<AI_TaskWait*>(shaman->queue[0]);
    ASSERT_NE(wait, nullptr);
    EXPECT_FLOAT_EQ(wait->duration, 1.3f);
    auto* destroy = dynamic_cast<AI_TaskSendMessageValue*>(shaman->queue[1]);
    ASSERT_NE(destroy, nullptr);
    EXPECT_EQ(destroy->name, "destroy");
    EXPECT_EQ(destroy->value.GetPoint(), vec2<float>(7.0f, 5.0f));
    auto* back = dynamic_cast<AI_TaskSetState*>(shaman->queue[2]);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->job, AIAction::Roam);
    EXPECT_EQ(back->state, AIAction::Walk);
}

// Position survives a save, but the script doesn't: job, state, altar, lines, talks and guard all
// return to their starting values, so the shaman looks for its altar afresh.
TEST_F(AltarShamanTest, ALoadedShamanStartsItsScriptOver) {
    Ref<AltarShaman> shaman = Shaman(12, 5);
    shaman->altarId = 7;
    shaman->altarCell = vec2<int>(3, 4);
    shaman->anger = 9.0f;
    shaman->talkCount = 3;
    shaman->nextLine = 2;
    shaman->altarFight = true;
    shaman->SetJob(AIAction::Escape);
    shaman->SetState(AIAction::Walk);
    engMemoryFile out;
    shaman->Save(out);
    engMemoryFile in(out.Bytes());
    Ref<AltarShaman> loaded = Shaman(1, 5);
    // The receiving shaman gets values of its own, different both from the saved ones and from the
    // expected ones. This shows that Load resets the fields and doesn't merely leave them alone.
    loaded->altarId = 5;
    loaded->talkCooldown = 0.0f;
    ASSERT_TRUE(loaded->Load(in));
    EXPECT_EQ(loaded->GetCell(), vec2<int>(12, 5));
    EXPECT_EQ(loaded->job, AIAction::None);
    EXPECT_EQ(loaded->state, AIAction::None);
    EXPECT_EQ(loaded->altarId, 0);
    EXPECT_EQ(loaded->altarCell, vec2<int>(0, 0));
    EXPECT_EQ(loaded->nextLine, 0);
    EXPECT_EQ(loaded->talkCount, 0);
    EXPECT_FALSE(loaded->altarFight);
    EXPECT_FLOAT_EQ(loaded->talkCooldown, AltarShaman::TALK_START_COOLDOWN);
}

}  // namespace
