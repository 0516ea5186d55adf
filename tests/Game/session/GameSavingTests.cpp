// The game file: a running level saved, loaded and saved again; files of
// every older form built field by field; the refusals; when a save may run;
// the ghosts of workers lost away from the colony; and the slot's files
// around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CreatureSectionKit.h"
#include "GameInPlay.h"
#include "SaveTestKit.h"
#include "WorldFixtures.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "data/Reciper.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharLevels.h"
#include "dwarves/Worker.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engMemoryFile.h"
#include "framework/ui/engLayoutObject.h"
#include "net/OnlineAchievements.h"
#include "objects/DwarfGhost.h"
#include "quests/PrizeManager.h"
#include "quests/QuestsManager.h"
#include "quests/TaskManager.h"
#include "session/EventsManager.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "session/GameSaves.h"
#include "session/Helper.h"
#include "session/NotifyManager.h"
#include "session/ProfileAccess.h"
#include "ui/FastPanelDialog.h"
#include "world/nature/CreepPlantsManager.h"
#include "PlacedWorker.h"
#include "net/ListenerManager.h"
#include "online/Credentials.h"
#include "online/TestHub.h"

namespace {

using savetest::Bytes;

// A game in play whose whole state is written to and read from memory. Written() and Read() work
// on the bytes alone; the slot folders, backups and temporary files come in with SlotFiles, which
// derives from this.
class GameSavingTest : public worldtest::WorldTest {
protected:
    GameSavingTest() {
        LoadFixtureBlocks();
        LoadTables("<resource name='wood'/><resource name='gem' properties='infinity_count'/><resource name='coal'/>"
                   "<resource name='iron'/>",
                   "<recipe name='mix' produce='iron' random='wood|coal-2'/>");
        game = savetest::StartGameInPlay(world.Get());
        // The clock is global and a load overwrites it, so it is reset here and again in the
        // destructor.
        GameClock = 0.0f;
    }
    ~GameSavingTest() override {
        GameClock = 0.0f;
        // The test's references to its workers are dropped while the game still stands.
        workers.clear();
        savetest::EndGameInPlay();
    }

    // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
    std::string Written() {
        engMemoryFile out;
        EXPECT_TRUE(game->Save(out));
        return out.Bytes();
    }
    // Besides the result, this records whether the load reached the end of the bytes. A load may
    // succeed and still leave a field unread, so tests of a whole file check `consumed` as well.
    bool Read(const std::string& bytes) {
        engMemoryFile in(bytes);
        const bool read = game->Load(in);
        consumed = in.IsEof();
        return read;
    }

    Game* game = nullptr;
    bool consumed = false;
    std::vector<Ref<Worker>> workers;
};

TEST_F(GameSavingTest, SaveLoadSaveGivesTheSameBytes) {
    Map({"....",
         "d..d",
         "####"});
    // A running level's configuration: its templates applied, and its
    // header on part 2 with part 1 behind it.
    LevelConfig::Instance()->ApplyTemplates();
    LevelConfig::Instance()->header->currentPart = 2;
    LevelConfig::Instance()->header->highestPart = 1;
    LevelConfig::Instance()->header->title = L"Deep hall";
    // Making a prism also makes it the current one, so the pointer isn't kept.
    new LevelPrism(vec2<int>(4, 3), vec2<int>(1, 1), vec2<int>(1, 3));
    FallingBlockRecord falling;
    falling.toY = 1;
    falling.effectSlot = 3;
    falling.typeIndex = TypeIndex("dirt");
    world->fallingBlocks.push_back(falling);
    Ref<DynamicEntity> object(new DynamicEntity(Resource("coal"), -1));
    object->position = vec2<float>(20.0f, 50.0f);
    world->dynamicObjects.push_back(object);
    // The recipe has a choice between wood and coal, so the drawn ingredients are part of what the
    // file must bring back.
    RecipeNamed("mix").ShuffleIngredients();
    world->digHistory = {{4, 1.0f}};
    world->SetBlockLifetime(20.0f, vec2<int>(3, 1), TypeIndex("dirt"));
    CharLevels::Instance()->level = 2;
    CharLevels::Instance()->experience = 40;
    CreepPlantsManager::Instance()->recentGrowth = {{1, 1, 5.0f}};
    PrizeManager::Instance()->state = 9;
    game->playTime = 321.0f;
    // The load works the maximum out again from the clan level. With another value here the second
    // writing would differ from the first.
    game->maxMana = 9.0f;  // what clan level 2 gives
    game->mana = 5.0f;
    game->manaTimer = 12.0f;
    // Index 0 and index 17 are the first and the last of the eighteen quick slots.
    game->hud->slots[0] = Resource("gem");
    game->hud->slots[17] = Resource("wood");
    game->collectedCounts = {{1, 4}, {2, 6}};
    game->siegeMode = 1;
    GameClock = 77.0f;
    OnlineAchievements::unlocked[3] = 1;
    OnlineAchievements::progress[3] = 40;
    OnlineAchievements::stored[3] = 1;

    const std::string first = Written();
    // Part of the running state is changed before the load, so the values checked below for it can
    // only come from the file.
    game->hud->slots[0] = -1;
    game->collectedCounts.clear();
    GameClock = 0.0f;
    OnlineAchievements::ClearState();
    ASSERT_TRUE(Read(first));
    EXPECT_TRUE(consumed);

    EXPECT_EQ(game->levelNumber, 2);
    EXPECT_EQ(game->playTime, 321.0f);
    EXPECT_EQ(LevelConfig::Instance()->header->title, L"Deep hall");
    EXPECT_EQ(LevelPrism::Instance()->height, 3);
    EXPECT_EQ(world->fallingBlocks.at(0).effectSlot, -1);
    EXPECT_EQ(world->dynamicObjects.size(), 1u);
    EXPECT_EQ(CharLevels::Instance()->experience, 40);
    EXPECT_EQ(CreepPlantsManager::Instance()->recentGrowth.size(), 1u);
    EXPECT_EQ(PrizeManager::Instance()->state, 9);
    EXPECT_EQ(game->mana, 5.0f);
    EXPECT_EQ(game->hud->slots[0], Resource("gem"));
    EXPECT_EQ(game->hud->slots[17], Resource("wood"));
    EXPECT_EQ(game->collectedCounts.size(), 2u);
    EXPECT_EQ(game->siegeMode, 1);
    EXPECT_EQ(GameClock, 77.0f);
    EXPECT_EQ(OnlineAchievements::progress[3], 40);
    // The game keeps its own pointer to the AI manager, which must be the instance current after
    // the load. PeekInstance() is used because it makes none.
    EXPECT_EQ(game->aiManager, AIManager::PeekInstance());

    // The load sets the effect slot to -1. It is put back to 3 so that the second writing starts
    // from the same state as the first.
    world->fallingBlocks[0].effectSlot = 3;
    EXPECT_EQ(Written(), first);
}

// A game file of an older form, built field by field: an empty level of
// clan level 3 saved at the engine's own clock, with its quick-slot names.
std::string GameOfVersion(int v, const std::vector<std::string>& quickSlots = {"wood"}, int32_t statCount = 56) {
    Bytes b;
    // The version, the level number and the play time: 12 bytes that open a file of each form.
    b.I32(v).I32(2).F32(100.0f);
    // Level configuration.
    for (int i = 0; i < 31; ++i) b.I32(0);
    // A condition of v >= N adds what version N brought in. Further down some conditions read v >
    // N, and there the field starts one version later: v > 137 means from 138 on.
    if (v >= 250) b.U8(0).U8(0);
    b.Str("usual_medium");
    for (int i = 0; i < 7; ++i) b.Str("");
    if (v >= 128) b.Str("normal");
    // The header inside the file is written by the present GameSaveHeader::Save whatever v is, so
    // just the fields around it take the older form. TechTree is needed because a game of the
    // craft-tree mode is refused.
    if (v >= 153) {
        GameSaveHeader header;
        header.techMode = TechTree;
        header.title = L"Old hall";
        engMemoryFile out;
        header.Save(out);
        b.Raw(out.Bytes());
    }
    b.I32(0).I32(0);  // prism
    // World section: no records, an empty map, no trees.
    b.I32(255).I32(1).F32(0).F32(0).F32(0).I32(255).I32(0).I32(0);
    b.I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).U8(1).I32(0).I32(0).I32(-1).Str("usual_medium");
    if (v >= 68) b.I32(0);
    if (v >= 114) b.I32(0);
    b.I32(0x7fffffff);
    b.I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0);
    if (v >= 251) b.I32(0).I32(0);
    b.I32(0).I32(0).I32(0);
    if (v >= 75) b.I32(0);
    if (v >= 140) b.I32(0);
    // The trees: timers, no tree, an empty height table.
    b.F32(0).F32(0).I32(-1).I32(0).I32(0).I32(0).I32(0x7fffffff);
    // Work orders and dwarves: none; the counters, then an empty creature section.
    b.I32(0).I32(1).I32(0).U8(0).I32(0).I32(0).I32(-1).I32(0).I32(0);
    if (v >= 87) b.I32(0);
    if (v >= 112) b.F32(0);
    if (v >= 267) b.I32(0).I32(0);
    // The creature section has version steps of its own, which the kit builds from the same v.
    b.Raw(creaturesection::EmptySection(v));
    b.I32(1).I32(0).I32(1).I32(0);       // recipe book
    if (v >= 120) b.I32(1);
    if (v >= 150) b.U8(0);
    b.I32(3).I32(50).I32(0).I32(0).I32(0x7fffffff);  // clan experience: no rules, no achievement rules
    if (v >= 118) b.I32(0).I32(0).I32(0);            // quests: none, none active, none further
    b.I32(0).I32(0x7fffffff);            // plant blocks
    b.I32(0).I32(0x7fffffff);            // crash visit history
    b.I32(0);                            // deferred tasks: none
    if (v >= 188) b.I32(7);              // seasonal prizes
    // The stored maximum mana, 99, then the mana, 2. The maximum is far from the 14 that clan
    // level 3 gives, so a load that took it from the file would show.
    b.F32(99.0f).F32(2.0f);
    if (v > 137) b.F32(100.0f);
    // The fake engine's date and time: 1 January 2024, 00:00:00.
    b.U8(1).U8(0).U8(1).U8(0).U8(0xE8).U8(0x07).U8(1).U8(0).U8(0).U8(0).U8(0);
    b.I32(static_cast<int32_t>(quickSlots.size()));
    for (const std::string& name : quickSlots) b.Str(name);
    // One collected count, the pair 3 and 4. With its own count it takes 12 bytes, which the
    // offsets in RefusedFiles rely on.
    if (v > 110) b.I32(1).I32(3).I32(4);
    if (v > 141) b.I32(2);
    if (v > 142) b.F32(55.0f);
    if (v >= 183) {
        // Each entry is an unlocked flag and a progress equal to its index, 5 bytes, and from 259
        // on also a stored flag, 6 bytes. The progress tells which entry landed where: entry 27
        // must read 27.
        b.I32(statCount);
        for (int i = 0; i < statCount; ++i) {
            b.U8(1).I32(i);
            if (v >= 259) b.U8(0);
        }
    }
    b.I32(12345);  // any end word
    return b.data;
}

TEST_F(GameSavingTest, EveryOlderFormLoadsWithItsAbsentFieldsAtTheirDefaults) {
    // For each field checked below, the list has the last version without it and the first with
    // it, such as 110 and 111 for the collected counts or 187 and 188 for the prize state. A new
    // versioned field needs its own pair.
    for (int v : {110, 111, 117, 118, 137, 138, 141, 142, 143, 152, 153, 182, 183, 187, 188, 258, 259, 273}) {
        SCOPED_TRACE(v);
        // The files are read one after another into the same game, so each round starts from known
        // values. The -1 is in no file here: up to version 137 it must survive the load.
        game->manaTimer = -1.0f;
        game->siegeMode = 0;
        game->collectedCounts.clear();
        GameClock = 0.0f;
        PrizeManager::Instance()->state = 0;
        LevelConfig::Instance()->header->title = L"Running";
        LevelConfig::Instance()->header->techMode = TechTree;
        OnlineAchievements::unlocked[5] = OnlineAchievements::progress[5] = OnlineAchievements::stored[5] = 0;
        ASSERT_TRUE(Read(GameOfVersion(v)));
        EXPECT_TRUE(consumed);
        // SaveVersion holds the version of the file just read, not the one the game writes.
        EXPECT_EQ(SaveVersion, v);
        EXPECT_EQ(game->levelNumber, 2);
        EXPECT_EQ(game->playTime, 100.0f);
        // Clan level 3: the stored maximum gives way to 14; mana 2 saved
        // this very second gains nothing.
        EXPECT_EQ(game->maxMana, 14.0f);
        EXPECT_EQ(game->mana, 2.0f);
        EXPECT_EQ(game->manaTimer, v > 137 ? 100.0f : -1.0f);
        EXPECT_EQ(game->hud->slots[0], Resource("wood"));
        EXPECT_EQ(game->collectedCounts.size(), v > 110 ? 1u : 0u);
        EXPECT_EQ(game->siegeMode, v > 141 ? 2 : 0);
        EXPECT_EQ(GameClock, v > 142 ? 55.0f : 0.0f);
        EXPECT_EQ(PrizeManager::Instance()->state, v >= 188 ? 7 : 0);
        // A file before 153 has no header in it, so the running level's title stays.
        EXPECT_EQ(LevelConfig::Instance()->header->title, v >= 153 ? L"Old hall" : L"Running");
        // Before the achievements section they start cleared with progress
        // 27 at 1; stored copies unlocked before it was saved.
        EXPECT_EQ(OnlineAchievements::progress[5], v >= 183 ? 5 : 0);
        EXPECT_EQ(OnlineAchievements::progress[27], v >= 183 ? 27 : 1);
        // From 183 to 258 an entry has no stored flag and counts as stored when unlocked, so
        // version 188 gives 1. Version 259 reads the flag itself, which is 0 here.
        EXPECT_EQ(OnlineAchievements::stored[5], v >= 259 ? 0 : (v >= 183 ? 1 : 0));
    }
}

// Earned in the game while the service had not yet delivered the
// statistics: the game's save keeps it unsent and its load sends it.
TEST_F(GameSavingTest, AnAchievementEarnedBeforeTheStatisticsIsSentByTheNextLoad) {
    Map({"....", "####"});
    online::TestHub hub;
    // The clean-up sits in a destructor so that it also runs when an ASSERT leaves the test early.
    // It is declared after the hub and so destroyed before it, while the hub that supplied the
    // backend still exists.
    struct Release {
        ~Release() {
            OnlineAchievements::Destroy();
            ListenerManager::ClearInstance();
            online::DestroyService();
            online::SelectBackend(nullptr);
        }
    } release;
    online::SelectBackend(hub.Factory());
    online::Service* service = online::CreateService();
    service->Start(online::Credentials{});
    ListenerManager::Instance();
    service->RequestSignIn();
    service->ProcessFrame();
    // This frame completes the sign-in and makes the achievements object, but the statistics come
    // with the next frame. What is unlocked between the two is the case under test.
    ASSERT_NE(OnlineAchievements::current, nullptr);
    OnlineAchievements::progress[OnlineAchievements::MERCENARIES_HIRED] = 7;
    OnlineAchievements::Unlock(30, "ACH_LONG_PLAYING", false);
    const std::string saved = Written();
    EXPECT_EQ(hub.storeCalls, 0);

    service->ProcessFrame();
    ASSERT_TRUE(OnlineAchievements::current->received);
    // The static state is wiped, so the progress and the unlocked achievement have to come from
    // the save.
    OnlineAchievements::ClearState();
    ASSERT_TRUE(Read(saved));
    EXPECT_EQ(OnlineAchievements::progress[OnlineAchievements::MERCENARIES_HIRED], 7);
    EXPECT_EQ(OnlineAchievements::stored[30], 1);
    EXPECT_EQ(hub.storeCalls, 1);
    EXPECT_TRUE(hub.stored[service->GetUserId()].achievements["ACH_LONG_PLAYING"]);
}

TEST_F(GameSavingTest, QuickSlotsTakeTheFirstEighteenKnownNames) {
    // Twenty names for eighteen slots. Entries 1 and 2 can't be resolved, and the last two are
    // wood, so a slot 17 showing wood would mean that the list had shifted.
    std::vector<std::string> names(20, "coal");
    names[1] = "no_such_thing";
    names[2] = "";
    names[18] = names[19] = "wood";
    // What the slots showed before goes: the armed resource, a slot whose
    // icon was still flying in, a slot the file leaves empty.
    game->hud->armed = Resource("coal");
    game->hud->slotShown[5] = false;
    game->hud->slots[1] = Resource("wood");
    ASSERT_TRUE(Read(GameOfVersion(SAVE_FORMAT_VERSION, names)));
    // The two names beyond the last slot are still read. Otherwise the collected counts after them
    // would be taken from the wrong place.
    EXPECT_TRUE(consumed);
    EXPECT_EQ(game->hud->armed, -1);
    EXPECT_TRUE(game->hud->slotShown[5]);
    EXPECT_EQ(game->hud->slots[0], Resource("coal"));
    // A name that isn't found leaves its own slot empty; the names after it don't move up.
    EXPECT_EQ(game->hud->slots[1], -1);
    EXPECT_EQ(game->hud->slots[2], -1);
    EXPECT_EQ(game->hud->slots[17], Resource("coal"));
}

TEST_F(GameSavingTest, RefusedFiles) {
    const std::string good = GameOfVersion(SAVE_FORMAT_VERSION);
    // Offsets counted from the end of the file: the end word (4), the
    // statistics (4 + 56 × 6), the clock, the siege mode, the collected counts.
    const size_t statistics = good.size() - 4 - (4 + 56 * 6);
    // Back over the clock (4), the siege mode (4), and the collected count with its one pair (12).
    // This count lies 364 bytes before the end, 20 before the statistics.
    const size_t collected = statistics - 4 - 4 - 12;
    // Back over the count (4) and its single name, for which "wood" takes 9 bytes: 377 bytes
    // before the end.
    const size_t quickSlots = collected - 4 - 9;
    const struct {
        const char* what;
        size_t offset;
        int32_t value;
    } cases[] = {
        {"a statistics count above the table", statistics, 57},
        {"a negative statistics count", statistics, -1},
        {"a collected count beyond the file", collected, 0x10000000},
        {"a quick-slot count beyond the file", quickSlots, 0x7fffffff},
    };
    for (const auto& c : cases) {
        Bytes b;
        b.data = good;
        // Proves that the offset hits the count before it is overwritten: 56 statistics, or one
        // entry for the other two. If the layout changes, this fails instead of some other field
        // being damaged unnoticed.
        ASSERT_EQ(savetest::I32At(good, c.offset), c.offset == statistics ? 56 : 1) << c.what;
        b.PutI32(c.offset, c.value);
        EXPECT_FALSE(Read(b.data)) << c.what;
    }
    // Nothing at all, one byte short of the 12 that open the file, half of it, and all but the
    // last byte. That last cut falls in the end word, whose value is free but which has to be
    // there.
    for (size_t length : {size_t{0}, size_t{11}, good.size() / 2, good.size() - 1})
        EXPECT_FALSE(Read(good.substr(0, length))) << length;

    // A game of the craft-tree technology mode is not loaded.
    LevelConfig::Instance()->header->techMode = TechRodadTree;
    // Saving in this mode works; the refusal belongs to the load. The running mode is put back
    // before reading, so the file alone can cause it.
    const std::string craftTree = Written();
    LevelConfig::Instance()->header->techMode = TechTree;
    EXPECT_FALSE(Read(craftTree));
    // The refusals above leave nothing behind that stops a good file from loading.
    ASSERT_TRUE(Read(good));
}

// The empty prism is written as its bytes: a prism made for the purpose
// would become the current one.
TEST_F(GameSavingTest, AGameWithoutAPrismMakesNone) {
    LevelPrism::ClearInstance();
    const std::string bytes = Written();
    // PeekInstance() looks without making a prism, whereas Instance() would spoil the check.
    EXPECT_EQ(LevelPrism::PeekInstance(), nullptr);
    EXPECT_EQ(Written(), bytes);
    ASSERT_TRUE(Read(bytes));
    EXPECT_EQ(LevelPrism::Instance()->height, 0);
}

// Counts the calls of the profile's save hook. The hooks here are lambdas without captures, so
// what they touch has to live outside the test body.
int profileSaves = 0;

TEST_F(GameSavingTest, ALoadMakesTheEventsAndHintsAnewWithEventsOffUntilTheNextUpdate) {
    Map({"....", "####"});
    // The reference keeps the old manager alive after it is replaced. Its address can't be used
    // again, so comparing pointers below proves that a new one was made. The hints are held in the
    // same way.
    Ref<EventsManager> oldEvents(new EventsManager(nullptr));
    oldEvents->AddEvent(new InfoEvent(INFO_EVENT_BATTLE, vec2<int>(1, 1)));
    Ref<Helper> oldHints(new Helper());
    oldHints->items.push_back(Ref<HelpItem>(new HelpItem()));
    ASSERT_TRUE(Read(Written()));

    EventsManager* events = EventsManager::Instance();
    EXPECT_NE(events, oldEvents.Get());
    EXPECT_TRUE(events->events.empty());
    // The new manager takes no event yet, so what a load stirs up isn't shown to the player as
    // news.
    events->AddEvent(new InfoEvent(INFO_EVENT_BATTLE, vec2<int>(1, 1)));
    EXPECT_TRUE(events->events.empty()) << "posted while the load's manager is off";
    EXPECT_NE(Helper::Instance(), oldHints.Get());
    EXPECT_TRUE(Helper::Instance()->items.empty());
    // The managers made by the load are dropped so that the next test doesn't start with them.
    EventsManager::ClearInstance();
    Helper::ClearInstance();
}

TEST_F(GameSavingTest, ASaveOutsidePlayWritesNothingUnlessForced) {
    g_ProfileAccess.save = [] {
        ++profileSaves;
        return true;
    };
    // Loading or a menu mode stops a save, and `force` overrides both at once, as the fifth case
    // shows. Inventory counts as play.
    const struct {
        bool loading;
        int32_t mode;
        bool force;
        bool written;
    } cases[] = {
        {true, GameMode::Play, false, false},       {false, GameMode::CustomGame, false, false},
        {false, GameMode::MainMenu, false, false},  {false, GameMode::SelectSlot, false, false},
        {true, GameMode::CustomGame, true, true},   {false, GameMode::Play, false, true},
        {false, GameMode::Inventory, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // The old content serves twice: unchanged, it proves that nothing was written; after a
        // save, it must turn up in the backup.
        engine.engine.PutFile(L"saves/g.sav", "old");
        profileSaves = 0;
        game->loading = c.loading;
        game->mode = c.mode;
        // The return value, the profile's save and the file must agree: a save that is turned down
        // doesn't save the profile either.
        EXPECT_EQ(game->Save(false, c.force, L"saves/g.sav"), c.written);
        EXPECT_EQ(profileSaves, c.written ? 1 : 0);
        const std::string now = engine.engine.FileContent(L"saves/g.sav").value_or("");
        EXPECT_EQ(now != "old", c.written);
        if (c.written) {
            EXPECT_EQ(engine.engine.FileContent(L"saves/g.sav.bak").value_or(""), "old");
            EXPECT_TRUE(Read(now));
        }
    }
}

// A lost worker whose death (which leaves a ghost of the spirit type) adds
// extra ghosts and, for the first, an object that is no ghost.
class DyingWorker : public testsupport::PlacedWorker {
public:
    DyingWorker(uint32_t id, World& world_, int ghosts, const Item* ghostType, const Item* other)
        : PlacedWorker(id, vec2<int>(1, 1)), world(world_), ghostCount(ghosts), spirit(ghostType), plain(other) {}
    // The worker's own death comes first, so the extra objects lie behind its ghost in the world's
    // list. A null `plain` adds no object, and with a count of 0 `spirit` isn't read, so both may
    // be null then.
    void Die() override {
        PlacedWorker::Die();
        if (plain) world.objects.push_back(Ref<ItemEntity>(new ItemEntity(plain)));
        for (int i = 0; i < ghostCount; ++i) world.objects.push_back(Ref<ItemEntity>(new DwarfGhost(spirit)));
    }
    World& world;
    int ghostCount;
    const Item* spirit;
    const Item* plain;
};

TEST_F(GameSavingTest, LostWorkersDieHomeAndNumberTheirGhosts) {
    Map({"....", "####"});
    PutFile("data/items.xml", "<items><item name='ghost' properties='dwarf_spirit'/><item name='stone_pile'/></items>");
    world->LoadItems("data/items.xml");
    // The workers start at (1, 1) and must end up here, so the move shows in their cell.
    world->trackedCell = vec2<int>(2, 0);
    new EnemyManager();
    workers.push_back(Ref<Worker>(new DyingWorker(11, *world, 0, world->items[0].Get(), world->items[1].Get())));
    workers.push_back(Ref<Worker>(new DyingWorker(12, *world, 0, world->items[0].Get(), nullptr)));
    // Static, because the hook captures nothing and hands out the list's address, which must hold
    // for as long as the hook is installed.
    static std::vector<int32_t> lost;
    lost = {11, 99, 12};
    g_ProfileAccess.pendingWorkers = [] { return &lost; };

    game->ApplyLoadedGame();

    // A worker that is found is struck off the list. The id 99 belongs to nobody here and stays
    // for a later load.
    EXPECT_EQ(lost, std::vector<int32_t>{99});
    std::vector<float> numbers;
    // The cast passes over the plain object that the first worker leaves. The numbers run on from
    // one worker to the next, so the two ghosts get 1 and 2 rather than 1 each.
    for (const Ref<ItemEntity>& object : world->objects)
        if (auto* ghost = dynamic_cast<DwarfGhost*>(object.Get())) numbers.push_back(ghost->number);
    EXPECT_EQ(numbers, (std::vector<float>{1.0f, 2.0f}));
    // Each worker is marked as having died away, moved to the tracked cell and made fully
    // transparent.
    for (const Ref<Worker>& worker : workers) {
        EXPECT_TRUE(worker->diedAway);
        EXPECT_EQ(worker->cell, vec2<int>(2, 0));
        EXPECT_EQ(worker->GetColor().a, 0);
    }

    // Outside play nobody is walked.
    lost = {11};
    // The mode alone decides here: worker 11 still exists, yet the list keeps its id.
    game->mode = GameMode::CustomGame;
    game->ApplyLoadedGame();
    EXPECT_EQ(lost, std::vector<int32_t>{11});
}

// The slot's files in the recording engine's memory: the header and the
// game file through temporary files with backups, the part used, the quick
// and automatic saves, saving blocked after a failed load, a file layer that
// refuses a write, and the old layout's move.
int32_t profileSlot = 0;
// The play time of the whole profile, which is separate from game->playTime, the time of the one
// saved game.
float profilePlayTime = 0.0f;

// Adds the slot folders to the fixture. The hooks point at the globals above, so a test picks its
// slot and its profile play time by assigning them; index 2 gives the folder "slot3" used
// throughout.
class SlotFiles : public GameSavingTest {
protected:
    SlotFiles() {
        Map({"....",
             "####"});
        GameSaves::ClearInstance();
        profileSlot = 2;
        profilePlayTime = 0.0f;
        profileSaves = 0;
        g_ProfileAccess.currentSlot = [] { return &profileSlot; };
        g_ProfileAccess.playTime = [] { return profilePlayTime; };
        g_ProfileAccess.save = [] {
            ++profileSaves;
            return true;
        };
        OnlineAchievements::ClearState();
        // The log is a file too.
        engine.engine.refuseWriteUnder = L"/user/saves/";
        game->playTime = 125.0f;
        Config::Instance()->autosavetime = 60.0f;
    }
    ~SlotFiles() override {
        GameSaves::ClearInstance();
        OnlineAchievements::ClearState();
    }

    static std::wstring Slot(const std::wstring& name) { return L"/user/saves/slot3/" + name; }
    std::optional<std::string> File(const std::wstring& path) const { return engine.engine.FileContent(path); }
    // Every file of the saves folder.
    std::map<std::wstring, std::string> Saves() const {
        std::map<std::wstring, std::string> out;
        for (const auto& [path, bytes] : engine.engine.files)
            if (path.rfind(L"/user/saves/", 0) == 0) out[path] = bytes;
        return out;
    }
    void ClearSaves() {
        for (const auto& [path, bytes] : Saves()) engine.engine.files.erase(path);
    }
    GameSaveHeader& Header() const { return *LevelConfig::Instance()->header; }
    // The slot's "info" as read back.
    GameSaveHeader InfoOnDisk() const {
        // A missing "info" is read as an empty record, which the header refuses, so the
        // expectation reports it here.
        GameSaveHeader header;
        engMemoryFile stream(File(Slot(L"info")).value_or(""));
        EXPECT_TRUE(header.Load(stream));
        return header;
    }
    // Compares the path as the game passed it, with the two slashes in "/user//saves/". File() and
    // Slot() use the stored form with one.
    bool Opened(const std::wstring& path, int mode) const {
        for (const auto& call : engine.engine.CallsNamed("OpenFile"))
            if (testsupport::Wide(call.texts[0]) == path && call.numbers[0] == mode) return true;
        return false;
    }
    bool Posted(const std::string& text) const {
        const auto lines = Messages();
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }
};

TEST_F(SlotFiles, ASlotWithoutInfoGetsItThroughTheTemporaryFileAndNoBackup) {
    ASSERT_TRUE(game->SaveGameFile());
    EXPECT_TRUE(Opened(L"/user//saves/slot3/info.tmp", IEngine::FILE_WRITE));
    EXPECT_EQ(InfoOnDisk().playTime, 125.0f);
    EXPECT_TRUE(File(Slot(L"game1.sav")).has_value());
    // A first save has nothing to back up, and its temporary files are gone once their content is
    // in place.
    for (const wchar_t* left : {L"info.bak", L"game1.sav.bak", L"info.tmp", L"game1.sav.tmp"})
        EXPECT_FALSE(File(Slot(left)).has_value()) << testsupport::Narrow(left);
    EXPECT_EQ(profileSaves, 1);

    // The next save keeps the first one as the backup.
    const std::string firstInfo = *File(Slot(L"info"));
    const std::string firstGame = *File(Slot(L"game1.sav"));
    game->playTime = 300.0f;
    ASSERT_TRUE(game->SaveGameFile());
    EXPECT_EQ(File(Slot(L"info.bak")), firstInfo);
    EXPECT_EQ(File(Slot(L"game1.sav.bak")), firstGame);
    EXPECT_EQ(InfoOnDisk().playTime, 300.0f);
}

TEST_F(SlotFiles, TheSlotsPartIsItsCurrentPartUnlessTheGameIsOneLevel) {
    const struct {
        int32_t singleLevel;
        const wchar_t* written;
        const wchar_t* notWritten;
    } cases[] = {{0, L"game3.sav", L"game1.sav"}, {1, L"game1.sav", L"game3.sav"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.singleLevel);
        ClearSaves();
        Header().singleLevel = c.singleLevel;
        Header().currentPart = 3;
        // The highest part is lower than the current one, so a file named after it would be
        // neither of the two expected.
        Header().highestPart = 2;
        ASSERT_TRUE(game->SaveGameFile());
        EXPECT_TRUE(File(Slot(c.written)).has_value());
        EXPECT_FALSE(File(Slot(c.notWritten)).has_value());

        // Forgets what the save opened, so that Opened() sees the load alone.
        engine.engine.ClearCalls();
        // Part 3 is asked for both times. With singleLevel set the load still goes to game1.sav,
        // the file such a game was saved in.
        ASSERT_TRUE(game->LoadGameFile(false, 3));
        EXPECT_TRUE(Opened(std::wstring(L"/user//saves/slot3/") + c.written, IEngine::FILE_READ));
    }
}

TEST_F(SlotFiles, LoadingAnotherPartTakesThatPartAndTheHighestPartOfInfo) {
    Header().currentPart = 3;
    ASSERT_TRUE(game->SaveGameFile());
    // The player went back to part 1 of the slot.
    Header().currentPart = 1;
    Header().highestPart = 2;
    Header().title = L"Deep halls";
    // Writes "info" alone. The file game3.sav keeps the older header it was saved with, so a
    // highest part of 2 and this title have to come from "info".
    ASSERT_TRUE(game->SaveSlotInfo());
    EXPECT_EQ(InfoOnDisk().currentPart, 1);

    ASSERT_TRUE(game->LoadGameFile(false, 3));
    EXPECT_EQ(Header().currentPart, 3);
    EXPECT_EQ(Header().highestPart, 2);
    EXPECT_EQ(Header().title, L"Deep halls");
    EXPECT_EQ(game->levelNumber, 3);
}

TEST_F(SlotFiles, ASlotWithoutAGameLoadsNothingAndKeepsThePartAsked) {
    // The result is false, yet the level number takes the part asked for.
    EXPECT_FALSE(game->LoadGameFile(false, 4));
    EXPECT_EQ(game->levelNumber, 4);
    // A missing file is not a damaged one: saving stays possible, so a new game can be put into
    // this slot.
    EXPECT_FALSE(game->saveBlocked);
    EXPECT_FALSE(Posted("ERROR: Save file is corrupted."));
}

TEST_F(SlotFiles, ARefusedWriteLeavesTheSlotAsItWasAndPostsNoAutoSave) {
    // Two saves, so that both files and both backups exist.
    ASSERT_TRUE(game->SaveGameFile());
    game->playTime = 200.0f;
    ASSERT_TRUE(game->SaveGameFile());
    const auto before = Saves();
    engine.engine.ClearCalls();
    game->playTime = 400.0f;
    ASSERT_TRUE(game->SaveGameFile());
    // Each file of the slot is written at once.
    size_t writes = 0;
    // Counts the slot's files opened for writing during a whole save. The loop below refuses each
    // of them in turn.
    for (const auto& call : engine.engine.CallsNamed("OpenFile"))
        writes += call.numbers[0] == IEngine::FILE_WRITE && call.texts[0].rfind("/user//saves/", 0) == 0;
    ASSERT_EQ(writes, 2u);

    // With n at 1 the first file is refused, with n at 2 the second, after the first has gone
    // through. Either way both files and both backups must stay as they were, so nothing may be
    // moved into place before both are written.
    for (size_t n = 1; n <= writes; ++n) {
        SCOPED_TRACE(n);
        for (const auto& [path, bytes] : before) engine.engine.files[path] = bytes;
        Messager::ClearInstance();
        engine.engine.refuseWrite = static_cast<int>(n);
        // 0.01 seconds are left and the update takes 0.02, so the automatic save falls due.
        game->autoSaveTimer = 0.01f;
        game->UpdateAutoSave(0.02f);
        EXPECT_EQ(Saves(), before);
        EXPECT_FALSE(Posted("Auto save."));
        EXPECT_TRUE(Posted("ERROR: The game could not be saved."));
        // A failed save starts the full interval again. Without that each following update would
        // try once more and repeat the message.
        EXPECT_EQ(game->autoSaveTimer, 60.0f);
        engine.engine.refuseWrite = 0;
    }
    Messager::ClearInstance();
    game->autoSaveTimer = 0.01f;
    game->UpdateAutoSave(0.02f);
    EXPECT_TRUE(Posted("Auto save."));
}

TEST_F(SlotFiles, AFailedLoadBlocksSavingUntilALevelLoadsOrIsMade) {
    ASSERT_TRUE(game->SaveGameFile());
    const std::string good = *File(Slot(L"game1.sav"));
    // A level other than 1, so that the reset made by the failed load can be seen below.
    CharLevels::Instance()->level = 4;
    // Three bytes are fewer than the version takes, so the load fails at the first field.
    engine.engine.PutFile(Slot(L"game1.sav"), "cut");
    const auto broken = Saves();

    EXPECT_FALSE(game->LoadGameFile(false));
    EXPECT_TRUE(Posted("ERROR: Save file is corrupted."));
    EXPECT_EQ(CharLevels::Instance()->level, 1);
    // Neither the slot, its header alone, nor the quick save are written
    // over with the half-read level.
    EXPECT_FALSE(game->SaveGameFile());
    EXPECT_FALSE(game->SaveSlotInfo());
    // The second argument forces the save, which gets it past loading and the menu modes but not
    // past the block of a failed load.
    EXPECT_FALSE(game->Save(true, true, L"saves/quick.sav"));
    game->autoSaveTimer = 0.0f;
    game->UpdateAutoSave(0.02f);
    EXPECT_EQ(Saves(), broken);
    EXPECT_FALSE(Posted("Auto save."));

    // A level loaded lifts the block.
    engine.engine.PutFile(Slot(L"game1.sav"), good);
    ASSERT_TRUE(game->LoadGameFile(false));
    EXPECT_TRUE(game->SaveGameFile());

    // So does a level made.
    engine.engine.PutFile(Slot(L"game1.sav"), "cut");
    EXPECT_FALSE(game->LoadGameFile(false));
    game->InitLevel(false);
    // A network game refuses to save its slot as well, so this leaves the lifted block as the one
    // thing tested.
    game->multiplayer = 0;
    EXPECT_TRUE(game->SaveGameFile());
}

TEST_F(SlotFiles, ALoadHidesEveryHintBubbleFirstEvenWhenItFails) {
    // The hint holds a plain pointer to this local object. That is why the helper is cleared at
    // the end of the test, before the bubble goes.
    engLayoutObject bubble;
    bubble.SetFlag(engLayoutObject::FLAG_VISIBLE, true);
    Ref<HelpItem> hint(new HelpItem());
    hint->bubble = &bubble;
    Helper::Instance()->items.push_back(hint);
    // The slot is empty, so the load gives up early; the bubble must be hidden by then.
    EXPECT_FALSE(game->LoadGameFile(false));
    EXPECT_FALSE(bubble.GetFlag(engLayoutObject::FLAG_VISIBLE));
    Helper::ClearInstance();
}

TEST_F(SlotFiles, ASlotWithoutASaveLeavesTheRunningLevelsConfigurationAsItIs) {
    // Kept as a pointer, since the test is about which object is current and not just about its
    // content.
    LevelConfig* running = LevelConfig::Instance();
    running->header->title = L"the level in play";
    EXPECT_FALSE(game->LoadGameFile(false));
    EXPECT_EQ(LevelConfig::Instance(), running);
    EXPECT_EQ(LevelConfig::Instance()->header->title, L"the level in play");
    // A slot with a save replaces it.
    ASSERT_TRUE(game->SaveGameFile());
    ASSERT_TRUE(game->LoadGameFile(false));
    EXPECT_NE(LevelConfig::Instance(), running);
}

TEST_F(SlotFiles, OnlyALostWorkerFoundAfterALoadSavesTheSlot) {
    new EnemyManager();
    workers.push_back(Ref<Worker>(new DyingWorker(11, *world, 0, nullptr, nullptr)));
    static std::vector<int32_t> lost;
    g_ProfileAccess.pendingWorkers = [] { return &lost; };
    const struct {
        std::vector<int32_t> ids;
        bool saved;
    } cases[] = {{{99}, false}, {{99, 11}, true}};
    // With 99 alone no worker is found and nothing is written. With 11 beside it one worker is
    // brought home, and the slot and the profile are saved once, so that the next load doesn't
    // find him lost again.
    for (const auto& c : cases) {
        ClearSaves();
        profileSaves = 0;
        lost = c.ids;
        game->ApplyLoadedGame();
        EXPECT_EQ(lost, std::vector<int32_t>{99});
        EXPECT_EQ(File(Slot(L"info")).has_value(), c.saved);
        EXPECT_EQ(File(Slot(L"game1.sav")).has_value(), c.saved);
        EXPECT_EQ(profileSaves, c.saved ? 1 : 0);
    }
}

TEST_F(SlotFiles, QuickSaveAndLoad) {
    ASSERT_TRUE(game->QuickSave());
    EXPECT_TRUE(Posted("Quick save."));
    EXPECT_TRUE(File(L"/user/saves/quick.sav").has_value());

    // Moves the running value away from 125, so that the 125 below must come from the quick save.
    game->playTime = 1.0f;
    ASSERT_TRUE(game->QuickLoad());
    EXPECT_TRUE(Posted("Quick load."));
    EXPECT_EQ(game->playTime, 125.0f);

    // A quick save that does not load is set aside under the debug folder.
    engine.engine.PutFile(L"/user/saves/quick.sav", "cut");
    // The date is given as month, day, year and the time as seconds, minutes, hours. The file name
    // turns both round: 2015-04-02, then 13-05-09.
    engine.engine.date = EngineDate{4, 2, 2015, 4};
    engine.engine.time = EngineTime{9, 5, 13};
    EXPECT_FALSE(game->QuickLoad());
    EXPECT_TRUE(Posted("ERROR: Save file is corrupted."));
    EXPECT_EQ(File(L"/user/debug/corrupt_save-2015-04-02-13-05-09_N785.sav"), std::optional<std::string>("cut"));
    EXPECT_TRUE(game->saveBlocked);
}

TEST_F(SlotFiles, TheSlotIsNotSavedInANetworkGameOrTheMenus) {
    const int32_t modes[] = {GameMode::MainMenu, GameMode::MainMenuPending, GameMode::ChooseLevel,
                             GameMode::CustomGame, GameMode::SelectSlot};
    for (const int32_t mode : modes) {
        game->mode = mode;
        EXPECT_FALSE(game->SaveGameFile()) << mode;
    }
    game->mode = GameMode::Play;
    game->multiplayer = 1;
    // The mode is Play again, so the refusal comes from the network game.
    EXPECT_FALSE(game->SaveGameFile());
    EXPECT_FALSE(game->SaveSlotInfo());
    // A network game keeps no slot: its automatic save reports nothing.
    game->autoSaveTimer = 0.0f;
    game->UpdateAutoSave(0.02f);
    // Neither the success nor the failure line: a save that doesn't apply is not a failed one.
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(engine.engine.files.count(L"/user/saves/slot3/info") == 0);
}

TEST_F(SlotFiles, LongPlayingIsGrantedByEverySaveFrom360000Seconds) {
    // The limit is inclusive and lies at 100 hours, 100 × 3600 seconds. Whole numbers of this size
    // are exact in a float, so 359999 stays below it.
    const struct {
        float seconds;
        bool granted;
    } cases[] = {{359999.0f, false}, {360000.0f, true}, {500000.0f, true}};
    for (const auto& c : cases) {
        OnlineAchievements::ClearState();
        // The profile's time counts; game->playTime stays at 125 in all three cases.
        profilePlayTime = c.seconds;
        ASSERT_TRUE(game->SaveGameFile());
        EXPECT_EQ(OnlineAchievements::unlocked[30], c.granted ? 1u : 0u) << c.seconds;
    }
}

// The saves folder in its old layout: one game1.sav directly in it and no slot folders.
struct Migration : SlotFiles {
    Migration() {
        engine.engine.PutFile(L"/user/saves/game1.sav", OldGame());
        // OldGame() leaves the play time at 777. Setting it to 1 makes sure that a header showing
        // 777 was taken from the old file and not from the running game.
        game->playTime = 1.0f;
    }
    std::string OldGame() {
        engMemoryFile stream;
        game->playTime = 777.0f;
        game->Save(stream);
        return stream.Bytes();
    }
    // Takes the folder's number, counted from 1, unlike GameSaves, whose index starts at 0:
    // InfoOf(2) belongs to HasSave(1).
    static std::wstring InfoOf(int slot) { return L"/user/saves/slot" + std::to_wstring(slot) + L"/info"; }
    // The text has to match the game's log line letter for letter.
    bool Converted() const { return log->Has(L"Converting old game save file to epty slot..", engLog::LEVEL_PLAIN); }
};

TEST_F(Migration, TheOldFileMovesIntoTheFirstFreeSlot) {
    // A damaged header still marks its slot as used.
    engine.engine.PutFile(InfoOf(1), "x");
    // The table must know of the "info" put in above before the move looks for a free slot.
    GameSaves::Instance()->Refresh();
    const std::string old = *File(L"/user/saves/game1.sav");
    game->MigrateSaveSlots();
    EXPECT_TRUE(Converted());
    EXPECT_EQ(File(L"/user/saves/slot2/game1.sav"), old);
    EXPECT_FALSE(File(L"/user/saves/game1.sav").has_value());
    GameSaveHeader header;
    engMemoryFile stream(File(InfoOf(2)).value_or(""));
    ASSERT_TRUE(header.Load(stream));
    EXPECT_EQ(header.playTime, 777.0f);
    // The slot table sees it at once, so the loading step loads it.
    EXPECT_TRUE(GameSaves::Instance()->HasSave(1));
}

TEST_F(Migration, StaysWhenEverySlotIsTakenOrTheHeaderCannotBeWritten) {
    const std::string old = *File(L"/user/saves/game1.sav");
    // Refuses the first write below the saves folder, which is the new slot's header. The old file
    // may go only once that header stands, otherwise the game would be lost from both places.
    engine.engine.refuseWrite = 1;
    game->MigrateSaveSlots();
    EXPECT_EQ(File(L"/user/saves/game1.sav"), old);
    EXPECT_FALSE(File(L"/user/saves/slot1/game1.sav").has_value());
    EXPECT_FALSE(File(InfoOf(1)).has_value());

    engine.engine.refuseWrite = 0;
    // Fifteen headers that don't read fill the table just as good ones would.
    for (int slot = 1; slot <= GameSaves::SLOT_COUNT; ++slot) engine.engine.PutFile(InfoOf(slot), "x");
    GameSaves::Instance()->Refresh();
    // The first attempt may have logged the line that must now be absent.
    log->lines.clear();
    game->MigrateSaveSlots();
    EXPECT_FALSE(Converted());
    EXPECT_EQ(File(L"/user/saves/game1.sav"), old);
}

TEST_F(SlotFiles, TheLoadingStepsLoadTheSlotInUseOrGoOnWithoutIt) {
    ASSERT_TRUE(game->SaveGameFile());
    const std::string good = *File(Slot(L"game1.sav"));
    const std::string info = *File(Slot(L"info"));
    // A damaged "info" takes the failed load's way too: a new map made there
    // would be saved over the slot.
    const struct {
        std::string gameFile;
        std::string info;
        const char* line;
        // How many updates it takes to reach the main menu. The failed loads get there one update
        // sooner, and the exact count pins the order of the loading steps.
        int menuUpdate;
    } cases[] = {{good, info, "Loading gamesave..", 14},
                 {"cut", info, "Error loading game save, file corrupt..", 13},
                 {good, "cut", "Error loading game save, file corrupt..", 13}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        engine.engine.PutFile(Slot(L"game1.sav"), c.gameFile);
        engine.engine.PutFile(Slot(L"info"), c.info);
        // Loading runs step by step in a new Game, so the old one is removed and `game` is pointed
        // at its successor, which the fixture goes on using.
        Game::ClearInstance();
        // Makes the slot table read this case's "info" rather than keep what it knew from the case
        // before.
        GameSaves::ClearInstance();
        log->lines.clear();
        game = new Game();
        int updates = 0;
        // The limit of 40 ends the test if loading never reaches the menu.
        while (game->mode != GameMode::MainMenu && updates < 40) {
            game->Update(0.016f);
            ++updates;
        }
        EXPECT_EQ(updates, c.menuUpdate);
        EXPECT_TRUE(log->Has(testsupport::Wide(c.line), engLog::LEVEL_PLAIN));
        // No map is generated in place of the damaged game, as it could then be saved over the
        // slot.
        EXPECT_FALSE(log->Has(L"Generate new map..", engLog::LEVEL_PLAIN));
        EXPECT_EQ(File(Slot(L"info")), c.info);
    }
}

}  // namespace
