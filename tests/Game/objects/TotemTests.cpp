// The totem: the mood and the hint it takes from the comfort of its house,
// its room search while it stands in none, its target answers, the two cells
// it stands on, the live list, and its record. Last, a totem placed in a room
// of a level in play, stepped by the game's own update.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "PlayingGameFixture.h"
#include "SaveTestKit.h"
#include "SpineFixtures.h"
#include "LobbyFixtures.h"
#include "WorldFixtures.h"
#include "framework/core/engLocal.h"
#include "framework/core/engMemoryFile.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "framework/ui/engLayout.h"
#include "objects/ItemLooks.h"
#include "objects/TotemEntity.h"
#include "session/Effecter.h"
#include "session/GameSaveHeader.h"
#include "ui/FastPanelDialog.h"
#include "ui/LayoutHintInGameObj.h"

namespace {

// A room of 5 x 3 cells inside a stone frame, off the zero cell.
const std::vector<std::string> kTotemRoom = {"........", ".#######", ".#bbbbb#", ".#bbbbb#", ".#bbbbb#", ".#######"};

// Sets up a World with one closed room, a carved skeleton with an animation for each mood, two
// totem types and the hint texts. The tests then place totems and houses by hand and step the
// totems directly, so a house appears, changes or vanishes just when a test says so. The game's
// own room search does not run here; a request only collects in the list of searches.
class TotemTest : public worldtest::WorldTest {
protected:
    TotemTest() {
        LoadFixtureBlocks();
        world->blockSize = 40;
        Map(kTotemRoom);
        world->InitSpecialBlocks();
        CurrentWorld = world.Get();
        spinetest::PutRegistry(engine.engine, "<carved path='anim/carved' json='carved.json'/>");
        spinetest::PutTimedSkeleton(
            engine.engine, "anim/carved", "carved",
            {{"glum", 1.0f}, {"settled", 1.0f}, {"content", 1.0f}, {"cheerful", 1.0f}, {"joyful", 1.0f}});
        // The parameters mood0 to mood4 tie a mood's number to an animation's name, and the names
        // differ from the keys so that a mix-up shows. The bare type has neither health nor
        // skeleton, which brings out the default health.
        PutFile("data/items.xml",
                "<items><item name='totem' spine='carved' properties='totem,healt=80'><params>"
                "<param name='mood0' value='glum'/><param name='mood1' value='settled'/>"
                "<param name='mood2' value='content'/><param name='mood3' value='cheerful'/>"
                "<param name='mood4' value='joyful'/></params></item>"
                "<item name='bare_totem' properties='totem'/></items>");
        world->LoadItems("data/items.xml");
        PutEffect("totem_glow");
        Effecter::Instance();
        PutFile("data/local/totems.xml",
                "<local><TotemHint>Comfort: %1</TotemHint><ComfortNone>none</ComfortNone>"
                "<ComfortPoor>poor</ComfortPoor><ComfortMod>modest</ComfortMod><ComfortAvg>average</ComfortAvg>"
                "<ComfortGood>good</ComfortGood><ComfortEx>excellent</ComfortEx></local>");
        // The hint's %1 takes the comfort's word and its whole percentage together, as in "poor
        // 10%".
        engLocal::Instance()->LoadFile(L"data/local/totems.xml");
    }
    // The World's objects go while the hint layer is still there, since the members are destroyed
    // only after this body. The save version is a global that the record tests change, so it is
    // put back for the tests that follow.
    ~TotemTest() override {
        world->objects.clear();
        world->houses->houses.clear();
        world->houses->searches.clear();
        EnemyManager::ClearInstance();
        SpineAnimator::ClearInstance();
        engLocal::ClearInstance();
        SaveVersion = savedVersion;
    }

    const Item* Type(const char* name = "totem") { return world->FindItem(HashStringBase<32>(name)); }
    // A totem of the type at the cell, with the test's hint layer and the
    // type's skeleton, as a drawn totem has it.
    Ref<TotemEntity> Totem(const vec2<int>& at, const char* type = "totem") {
        // The totem is not handed to the World's objects: the returned Ref holds it, and letting
        // go of that Ref destroys it.
        Ref<TotemEntity> totem(new TotemEntity(Type(type)));
        totem->SetCell(at.x, at.y);
        totem->hint = hints;
        totem->skeletalAnimation = MakeItemSpine(totem->item.Get());
        return totem;
    }
    // A house over the room's inside, listed by the World.
    Ref<House> RoomHouse(float comfort) {
        // The cells are x 2 to 6 and y 2 to 4, the fifteen inside the frame of kTotemRoom, and
        // must be changed along with that map. The comfort is set outright and not worked out from
        // the room.
        Ref<House> house(new House());
        for (int y = 2; y <= 4; ++y)
            for (int x = 2; x <= 6; ++x) house->cells.emplace_back(x, y);
        house->comfort = comfort;
        world->houses->houses.push_back(house);
        return house;
    }
    // The hint text bound to the cell; "-" when there is none.
    std::wstring HintAt(const vec2<int>& cell) const {
        for (const ObjectHintEntry& entry : hints->entries)
            if (entry.x == cell.x && entry.y == cell.y) return entry.text;
        return L"-";
    }
    // Tells two cases apart: "-" means no skeleton at all, an empty name means a skeleton that
    // plays nothing.
    static std::string Playing(TotemEntity& totem) {
        return totem.skeletalAnimation ? totem.skeletalAnimation->GetCurrentAnimationName() : std::string("-");
    }

    // Stands before the hints because they are built with its address and have to be destroyed
    // first.
    engLayout layout;
    Ref<LayoutHintInGameObj> hints{new LayoutHintInGameObj(&layout, "")};
    // Taken before the constructor's body runs, so it holds the value from before the test.
    int32_t savedVersion = SaveVersion;
};

TEST_F(TotemTest, TheComfortOfItsHouseChoosesTheMoodAndTheHint) {
    const struct Case {
        float comfort;
        int mood;
        const char* animation;
        const wchar_t* hint;
    } cases[] = {
        // The last comfort starts at 0: a house without comfort writes nothing.
        {0.0f, 0, "glum", L"-"},
        {0.1f, 0, "glum", L"Comfort: poor 10%"},
        {0.2f, 1, "settled", L"Comfort: modest 20%"},
        {0.35f, 1, "settled", L"Comfort: modest 35%"},
        {0.3501f, 2, "content", L"Comfort: average 35%"},
        {0.5f, 2, "content", L"Comfort: average 50%"},
        {0.5001f, 3, "cheerful", L"Comfort: good 50%"},
        {0.7f, 3, "cheerful", L"Comfort: good 70%"},
        {0.7001f, 4, "joyful", L"Comfort: excellent 70%"},
        {1.0f, 4, "joyful", L"Comfort: excellent 100%"},
    };
    const vec2<int> at(3, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comfort);
        hints->ClearObjectHints();
        // A house left from the row before would cover the same cells and could be found in place
        // of this row's.
        world->houses->houses.clear();
        Ref<House> house = RoomHouse(c.comfort);
        Ref<TotemEntity> totem = Totem(at);
        ASSERT_TRUE(totem->skeletalAnimation);
        // A new totem checks at its first update, however short, so a tenth of a second is enough
        // to find the house.
        totem->Update(0.1f);
        EXPECT_EQ(totem->house.Get(), house.Get());
        EXPECT_EQ(totem->mood, c.mood);
        EXPECT_EQ(Playing(*totem), c.animation);
        EXPECT_TRUE(totem->skeletalAnimation->IsLooping());
        EXPECT_EQ(HintAt(at), c.hint);
        EXPECT_TRUE(world->houses->searches.empty()) << "a totem in a house does not search";
    }
}

TEST_F(TotemTest, TheHintAndTheMoodFollowAChangeOfComfortAtTheNextCheck) {
    Ref<House> house = RoomHouse(0.35f);
    Ref<TotemEntity> totem = Totem(vec2<int>(3, 4));
    // The first update makes a check and starts the second's wait. The two halves that follow add
    // up to that second, and only the latter of them sees the new comfort.
    totem->Update(0.25f);
    ASSERT_EQ(HintAt(totem->cell), L"Comfort: modest 35%");
    house->comfort = 0.8f;
    totem->Update(0.5f);
    EXPECT_EQ(HintAt(totem->cell), L"Comfort: modest 35%") << "half a second: no check yet";
    EXPECT_EQ(Playing(*totem), "settled");
    totem->Update(0.5f);
    EXPECT_EQ(HintAt(totem->cell), L"Comfort: excellent 80%");
    EXPECT_EQ(totem->mood, 4);
    EXPECT_EQ(Playing(*totem), "joyful");
    // Back to no comfort: only a totem that never wrote leaves the hint out.
    house->comfort = 0.0f;
    totem->Update(1.0f);
    EXPECT_EQ(HintAt(totem->cell), L"Comfort: none 0%");
    EXPECT_EQ(totem->mood, 0);
    EXPECT_EQ(Playing(*totem), "glum");
}

TEST_F(TotemTest, OutsideAnyRoomItSearchesEverySecondAndShowsNoMood) {
    // The top row of the map, above the stone frame, with no house listed at all.
    Ref<TotemEntity> totem = Totem(vec2<int>(4, 0));
    std::vector<float> searchedAt;
    float clock = 0.0f;
    for (int step = 0; step < 16; ++step) {
        // Emptied before each step, so an entry afterwards means that this very step asked for a
        // search.
        world->houses->searches.clear();
        totem->Update(0.25f);
        clock += 0.25f;
        if (!world->houses->searches.empty()) {
            EXPECT_EQ(world->houses->searches.front()->start, vec2<int>(4, 0));
            searchedAt.push_back(clock);
        }
    }
    // The first update searches at once and then one search comes each second: four in the sixteen
    // steps of 0.25 s. Multiples of 0.25 are exact in a float, so the times can be compared for
    // equality.
    EXPECT_EQ(searchedAt, (std::vector<float>{0.25f, 1.25f, 2.25f, 3.25f}));
    EXPECT_EQ(totem->mood, -1);
    EXPECT_TRUE(hints->entries.empty());
    EXPECT_EQ(Playing(*totem), "") << "the type's skeleton plays no mood";
}

// Three checks in a row do three different things: the first takes the house, the second finds it
// gone from the list and only lets go, the third asks for a search. A comfort of 0.6 lies above
// 0.5 and gives mood 3.
TEST_F(TotemTest, AHouseTheWorldNoLongerListsIsDroppedAndTheRoomSoughtAgain) {
    Ref<House> house = RoomHouse(0.6f);
    Ref<TotemEntity> totem = Totem(vec2<int>(3, 4));
    totem->Update(0.25f);
    ASSERT_EQ(totem->mood, 3);
    // The test's own Ref keeps the house alive, so the totem has to go by the World's list and not
    // by whether the house still exists.
    world->houses->houses.clear();
    world->houses->searches.clear();
    totem->Update(1.0f);
    EXPECT_FALSE(totem->house);
    EXPECT_TRUE(world->houses->searches.empty()) << "the check that drops the house does not search";
    EXPECT_EQ(totem->mood, 3) << "the mood shown stays";
    totem->Update(1.0f);
    EXPECT_EQ(world->houses->searches.size(), 1u);
}

TEST_F(TotemTest, ThePeersTotemLooksForNoHouse) {
    RoomHouse(0.6f);
    Ref<TotemEntity> totem = Totem(vec2<int>(3, 4));
    // The house covers the totem's cell and a check is due, so this flag alone keeps the totem
    // from taking it.
    totem->remote = true;
    totem->Update(1.0f);
    EXPECT_FALSE(totem->house);
    EXPECT_EQ(totem->mood, -1);
    EXPECT_TRUE(hints->entries.empty());
}

TEST_F(TotemTest, TheFactoryBuildsItWithTheTypesHealth) {
    const struct Case {
        const char* type;
        // The first type states 80 in its properties; the second states none and gets 50. Both the
        // current and the greatest health start from that one value.
        float health;
    } cases[] = {{"totem", 80.0f}, {"bare_totem", 50.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto* totem = dynamic_cast<TotemEntity*>(world->CreateEntity(Type(c.type), vec2<int>(3, 4)));
        ASSERT_NE(totem, nullptr);
        EXPECT_EQ(totem->health, c.health);
        EXPECT_EQ(totem->maxHealth, c.health);
        EXPECT_EQ(totem->GetThreatClass(), 2);
        EXPECT_EQ(totem->TargetInterface()->GetSize(), vec2<int>(60, 120));
    }
}

// The kind depends on whose totem it is, the side also on the mode: the peer's totem has the same
// kind in both matches but is hostile only in the competitive one. The local totem is neutral
// without a match and the player's within one.
TEST_F(TotemTest, KindAndSideForTheLocalAndThePeersTotem) {
    const struct Case {
        const char* name;
        bool match;
        bool peers;
        bool cooperative;
        int kind;
        int side;
    } cases[] = {
        {"single player", false, false, false, 0x1000, SIDE_NEUTRAL},
        {"a match, the local totem", true, false, false, 0x1000, SIDE_PLAYER},
        {"a competitive match, the peer's totem", true, true, false, 0x1810, SIDE_HOSTILE},
        {"a co-operative match, the peer's totem", true, true, true, 0x1810, SIDE_PLAYER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both are cleared for each row, so that a match set up by one row does not reach the
        // next.
        Game::ClearInstance();
        LobbyInstance::ClearInstance();
        if (c.match) {
            StartNetworkGame();
            nettest::InstallPlayingLobby(false)->gameModeChoice = c.cooperative ? 1 : 0;
        }
        Ref<TotemEntity> totem = Totem(vec2<int>(3, 4));
        // Set after the totem is built, so the target has to answer from the flag as it stands
        // when asked.
        totem->remote = c.peers;
        EXPECT_EQ(totem->TargetInterface()->GetKind(), c.kind);
        EXPECT_EQ(totem->TargetInterface()->GetSide(), c.side);
    }
}

// A totem at 3,4 also fills 3,3, because y grows downwards and the cell above has the smaller y.
// The cells around both are tried too, and three ways of asking have to agree: the totem itself,
// the object test by cell and the live list.
TEST_F(TotemTest, ItStandsOnItsCellAndTheOneAbove) {
    auto* totem = dynamic_cast<TotemEntity*>(world->CreateEntity(Type(), vec2<int>(3, 4)));
    ASSERT_NE(totem, nullptr);
    const struct Case {
        vec2<int> cell;
        bool stands;
    } cases[] = {
        {{3, 4}, true}, {{3, 3}, true}, {{3, 2}, false}, {{3, 5}, false}, {{2, 4}, false}, {{4, 3}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cell.x << "," << c.cell.y);
        EXPECT_EQ(totem->OccupiesCell(c.cell), c.stands);
        EXPECT_EQ(ItemEntity::IsObjectAtCell(c.cell, totem), c.stands) << "the World finds it by cell";
        EXPECT_EQ(CacheContainer<TotemEntity>::FindAtCell(c.cell), c.stands ? totem : nullptr);
    }
}

TEST_F(TotemTest, TheLiveListTheGlowAndTheHintLastAsLongAsTheTotem) {
    Effecter* effects = Effecter::Instance();
    // The returned Ref is dropped here; the World's list keeps the house.
    RoomHouse(0.4f);
    Ref<TotemEntity> kept = Totem(vec2<int>(2, 4));
    Ref<TotemEntity> gone = Totem(vec2<int>(5, 4));
    ASSERT_EQ(CacheContainer<TotemEntity>::GetCacheList().size(), 2u);
    // The glow is the index of a slot in the Effecter, and a negative value means that none was
    // started.
    ASSERT_GE(gone->glow, 0);
    // Copied now, because the slot is looked at again after the totem that owned it is gone.
    const int slot = gone->glow;
    EXPECT_TRUE(effects->slots[static_cast<size_t>(slot)].looping);
    EXPECT_EQ(effects->slots[static_cast<size_t>(slot)].layer, 93);
    EXPECT_EQ(effects->slots[static_cast<size_t>(slot)].position, gone->position) << "the glow follows SetCell";
    kept->Update(0.25f);
    gone->Update(0.25f);
    ASSERT_EQ(hints->entries.size(), 2u);

    // The end comes in two stages. The flag hides the totem from a lookup by cell at once, and its
    // destruction then takes it off the list, stops the glow and removes the hint.
    gone->removed = 1;
    EXPECT_EQ(CacheContainer<TotemEntity>::FindAtCell(gone->cell), nullptr) << "a totem being removed is not live";
    gone.Reset();
    ASSERT_EQ(CacheContainer<TotemEntity>::GetCacheList().size(), 1u);
    EXPECT_EQ(static_cast<TotemEntity*>(CacheContainer<TotemEntity>::GetCacheList()[0]), kept.Get());
    // The slot is told to stop and not emptied on the spot. The hint of the other totem must
    // survive, so only the entry at the lost totem's cell may go.
    EXPECT_TRUE(effects->slots[static_cast<size_t>(slot)].stopping);
    EXPECT_EQ(HintAt(vec2<int>(5, 4)), L"-");
    EXPECT_EQ(HintAt(vec2<int>(2, 4)), L"Comfort: average 40%");
}

TEST_F(TotemTest, TheRecordKeepsHealthFromVersion266AndOlderRecordsKeepTheTypes) {
    // The record is written in the current format; the version is changed only later, for the
    // reading.
    SaveVersion = SAVE_FORMAT_VERSION;
    Ref<TotemEntity> totem = Totem(vec2<int>(3, 4));
    totem->health = 33.0f;
    totem->maxHealth = 90.0f;
    engMemoryFile full;
    ASSERT_TRUE(totem->Save(full));
    const std::string record = full.Bytes();
    // Compares the four bytes as a whole number, which matches only if the health was written as a
    // float: 33 stored as an integer would have other bits.
    EXPECT_EQ(savetest::I32At(record, 0), savetest::I32At(savetest::Bytes().F32(33.0f).data, 0)) << "float health";
    engMemoryFile objectOnly;
    // The qualified call skips the totem's own override and writes the object's part alone, which
    // is what a record of version 265 holds.
    ASSERT_TRUE(totem->ItemEntity::Save(objectOnly));

    const struct Case {
        int32_t version;
        // Points into the strings above, so record and objectOnly have to outlive the table.
        const std::string* bytes;
        float health;
        float maxHealth;
    } cases[] = {
        {266, &record, 33.0f, 90.0f},
        {SAVE_FORMAT_VERSION, &record, 33.0f, 90.0f},
        {265, &objectOnly.Bytes(), 80.0f, 80.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // Load goes by this global to decide whether the two healths come first. At 265 it must
        // not read them, and the new totem keeps the 80 of its type.
        SaveVersion = c.version;
        engMemoryFile in(*c.bytes);
        Ref<TotemEntity> back(new TotemEntity(Type()));
        ASSERT_TRUE(back->Load(in));
        // Nothing may be left over: bytes taken or skipped by the wrong version's rule would show
        // here.
        EXPECT_TRUE(in.IsEof());
        EXPECT_EQ(back->health, c.health);
        EXPECT_EQ(back->maxHealth, c.maxHealth);
        EXPECT_EQ(back->cell, vec2<int>(3, 4));
        EXPECT_EQ(back->id, totem->id);
        EXPECT_EQ(back->TargetInterface()->id, totem->id) << "the target answers to the loaded identifier";
    }
}

TEST_F(TotemTest, ARecordCutShortOrWithAHealthThatIsNoNumberIsRefused) {
    SaveVersion = SAVE_FORMAT_VERSION;
    Ref<TotemEntity> totem = Totem(vec2<int>(3, 4));
    engMemoryFile out;
    ASSERT_TRUE(totem->Save(out));
    const std::string record = out.Bytes();
    // The cuts fall before the first health, inside it, after both healths but before the object's
    // part, and one byte short of the end.
    for (size_t cut : {size_t(0), size_t(3), size_t(8), record.size() - 1}) {
        engMemoryFile in(record.substr(0, cut));
        Ref<TotemEntity> back(new TotemEntity(Type()));
        EXPECT_FALSE(back->Load(in)) << cut;
    }
    // Both values fill their four bytes properly, so the length is right and only a test of the
    // value can refuse them.
    for (float bad : {std::nanf(""), std::numeric_limits<float>::infinity()}) {
        // The health lies at byte 0 and the greatest health at byte 4; each is spoilt in turn
        // while the other stays good.
        for (size_t field : {size_t(0), size_t(4)}) {
            std::string bytes = record;
            const std::string value = savetest::Bytes().F32(bad).data;
            bytes.replace(field, 4, value);
            engMemoryFile in(bytes);
            Ref<TotemEntity> back(new TotemEntity(Type()));
            // Made just before the load, so that it gathers this attempt's errors: exactly one
            // line, and it has to name the health.
            savetest::LogErrors errors;
            EXPECT_FALSE(back->Load(in));
            // Not a number equals nothing and infinity is not 80, so these two comparisons also
            // prove that the bad value was not kept.
            EXPECT_EQ(back->health, 80.0f);
            EXPECT_EQ(back->maxHealth, 80.0f);
            ASSERT_EQ(errors.lines.size(), 1u);
            EXPECT_NE(errors.lines[0].find("health"), std::string::npos);
        }
    }
}

// The shipped totem in a room hollowed out of the generated level, found by
// the game's houses, its hint in the panel's hint layer.
class TotemInPlayTest : public gametest::PlayingGameTest {};

TEST_F(TotemInPlayTest, ATotemInAHouseOfAPlayedLevelShowsItsComfortInThePanelsHint) {
    Load();
    Play();
    World& world = *game->world;
    ASSERT_TRUE(game->hud);
    ASSERT_TRUE(game->hud->objectHints);
    // A negative x tells that no place was found. The cell is kept as a copy because it is needed
    // after the totem is gone.
    const vec2<int> at = HollowRoom(7, 5);
    ASSERT_GE(at.x, 0) << "no solid rock to hollow";
    auto* totem = dynamic_cast<TotemEntity*>(world.CreateEntity(world.FindItem(HashStringBase<32>("totem")), at));
    ASSERT_NE(totem, nullptr);
    EXPECT_EQ(totem->hint.Get(), game->hud->objectHints.Get());
    EXPECT_GE(totem->glow, 0) << "the shipped glow starts";
    // The house comes from the game's own search, which takes an unknown number of frames, so the
    // loop ends at the first success and gives up after 600.
    for (int frame = 0; frame < 600 && !totem->house; ++frame) game->Update(FRAME);
    ASSERT_TRUE(totem->house) << "the game's houses found no house for the totem";
    // The house keeps the comfort the test gives it.
    totem->house->checkTimer = 1.0e6f;
    totem->skeletalAnimation = MakeItemSpine(totem->item.Get());
    ASSERT_TRUE(totem->skeletalAnimation) << "the shipped skeleton";
    const std::vector<std::string> animations = totem->skeletalAnimation->GetAnimationNames();
    // Each mood of the shipped type has to name an animation that the shipped skeleton really has;
    // a missing one would otherwise show only when a house reached that comfort.
    for (int mood = 0; mood <= 4; ++mood) {
        const std::string key = "mood" + std::to_string(mood);
        const std::string* name = totem->item->params.Find(HashStringBase<32>(key.c_str()));
        ASSERT_NE(name, nullptr) << key;
        EXPECT_NE(std::find(animations.begin(), animations.end(), *name), animations.end()) << key;
    }

    const struct Case {
        float comfort;
        const wchar_t* hint;
        const char* animation;
    } cases[] = {
        {0.35f, L"Comfort of this house: modest 35%", "mood1"},
        {0.3501f, L"Comfort of this house: average 35%", "mood2"},
    };
    LayoutHintInGameObj& hints = *game->hud->objectHints;
    // The two rows lie on either side of one limit: the percentage stays at 35% while the word and
    // the animation change, so the second row cannot pass on what the first left behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comfort);
        totem->house->comfort = c.comfort;
        // The totem looks at its house once a second, and 61 frames are just over that.
        Step(61);
        const int entry = hints.EntryAt(at);
        ASSERT_GE(entry, 0);
        EXPECT_EQ(hints.entries[static_cast<size_t>(entry)].text, c.hint);
        EXPECT_EQ(totem->skeletalAnimation->GetCurrentAnimationName(), c.animation);
    }
    // From here on the game may free the totem at any step, so only the cell is used below.
    totem->removed = 1;
    for (int frame = 0; frame < 10 && CacheContainer<TotemEntity>::FindAtCell(at); ++frame) Step(1);
    // The flag is a plain field and removes nothing by itself; the game needs some frames to let
    // the totem go, and its hint with it.
    Step(10);
    EXPECT_LT(hints.EntryAt(at), 0) << "the removed totem takes its hint along";
}

}  // namespace
