// The user profile file: its layout, a full round trip, files of older
// versions built byte by byte, damaged and hostile files, and saves that
// fail. Most tests run over the recording engine's in-memory files; one runs
// over the real engine's file layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CoreFixtures.h"
#include "SaveTestKit.h"
#include "app/Profile.h"
#include "framework/core/Random.h"
#include "framework/core/engFile.h"
#include "net/MultiplayerMaps.h"
#include "quests/QuestsManager.h"
#include "world/World.h"

namespace {

using savetest::Bytes;
using savetest::I32At;

// Both paths follow from the user folder "/user/" that the fixture's constructor hands to the
// recording engine; change one and the other must change with it.
const std::wstring kProfile = L"/user/profile";
const std::wstring kTemporary = L"/user/profile.tmp";

// Builds a resource in memory, with no game data loaded. Properties are switched on bit by bit, so
// an empty list gives a plain resource such as "wood", which counts neither as money nor as
// something the profile saves.
ResourceType MakeResource(const char* name, std::initializer_list<int> properties, int stock = 0) {
    ResourceType r;
    r.name = HashStringBase<32>(name);
    for (int p : properties) r.properties.bits.Set(p);
    r.stock = stock;
    return r;
}

// The recording engine with a user folder, a level with a resource table,
// five multiplayer maps and no profile yet.
class ProfileFile : public ::testing::Test {
protected:
    // The profile, the quests, the map list, the two mode flags and the current world are globals
    // that outlive a test, so each is put into a known state here. Otherwise one test's leftovers
    // would change the bytes another one saves.
    ProfileFile() {
        world.engine.strings[IEngine::STRING_USER_FOLDER] = L"/user/";
        Profile::ClearInstance();
        QuestsManager::ClearInstance();
        multiplayerMaps.assign(5, MultiplayerMap{});
        multiplayerMapOrder = {0, 1, 2, 3, 4};
        coopMode = versusMode = 1;
        // A fixed seed makes the key drawn for a saved profile the same on each run, so a failure
        // can be repeated.
        SeedRandom(42);
        level.resources = {MakeResource("wood", {}), MakeResource("gold", {PROPERTY_MONEY}, 250),
                           MakeResource("crystal", {PROPERTY_SAVE_PROFILE})};
        // A resource's index has to equal its place in the table: the tests name resources by that
        // number, 1 for the money and 2 for the crystal.
        for (size_t i = 0; i < level.resources.size(); ++i) level.resources[i].index = static_cast<int32_t>(i);
        CurrentWorld = &level;
    }
    // The body runs before the members are destroyed, so the global world pointer is reset while
    // `level` still exists, and the singletons are cleared while the recording engine is still
    // there.
    ~ProfileFile() override {
        CurrentWorld = nullptr;
        Profile::ClearInstance();
        QuestsManager::ClearInstance();
    }

    // A new profile, as the game has it before anything is read.
    Profile& Fresh() {
        // Replaces the singleton, so a reference from an earlier call must not be used afterwards.
        // Tests that compare old with new copy the fields out first. The multiplayer globals and
        // the money in the level are not reset by this.
        Profile::ClearInstance();
        return *Profile::Instance();
    }
    // A missing file reads as "<missing>" instead of an empty string, so a comparison can tell a
    // file that is gone from one that is there with no bytes in it.
    std::string File(const std::wstring& path = kProfile) const {
        auto bytes = world.engine.FileContent(path);
        return bytes ? *bytes : std::string("<missing>");
    }
    bool Exists(const std::wstring& path) const { return world.engine.FileContent(path).has_value(); }
    ResourceType& Money() { return level.resources[1]; }

    // Every remembered field set to something other than its default.
    Profile& Filled() {
        Profile& p = Fresh();
        p.currentSlot = 11;
        p.gameNumber = 3;
        p.reserved = -7;
        // The room key has its top bit set and the next room's value is negative, so a reader that
        // mixed up signed and unsigned numbers would show in the round trip.
        p.usedRooms.Set(0xF0000001u, 9);
        p.usedRooms.Set(5, -1);
        p.metCreatures = {101, -202, 303};
        p.playTime = 1234.5f;
        p.shopSpent = 180;
        p.skipImportantTutorial = true;
        p.pendingWorkers = {4, 8, 15, 16, 23, 42};
        // The order and the flags are changed independently: the order lists map indices, while
        // `enabled` belongs to the map itself. Maps 1 and 4 are off wherever they stand in the
        // order.
        multiplayerMapOrder = {2, 0, 1, 4, 3};
        multiplayerMaps[1].enabled = 0;
        multiplayerMaps[4].enabled = 0;
        coopMode = 0;
        versusMode = 1;
        Money().stock = 987;
        return p;
    }

    // Declared first and so destroyed last: the engine stays up while the log and the level are
    // torn down.
    coretest::FakeEngineWorld world;
    savetest::LogErrors log;
    World level;
};

TEST_F(ProfileFile, NewProfileHasTheDocumentedLayout) {
    Profile& p = Fresh();
    ASSERT_TRUE(p.Save());
    const std::string bytes = File();

    // Block 0: count 0, play time, shop spending: 12 bytes from 28.
    const int32_t a = 40;
    // Mask, key (4 + 21), three masked numbers, workers count, map order of
    // five (4 + 5 * 5), three flag bytes, money.
    const int32_t b = a + 4 + 25 + 12 + 4 + 4 + 25 + 3 + 4;
    // With no rooms, section B is just its count, four bytes. The numbers are a = 40, b = 40 + 81
    // = 121 and c = 125, and the file ends at 129 after the quest count.
    const int32_t c = b + 4;
    EXPECT_EQ(I32At(bytes, 0), 273);
    EXPECT_EQ(I32At(bytes, 4), a);
    // Of the six offsets in the header just the first and the last two are used; the three between
    // them are written as zero.
    EXPECT_EQ(I32At(bytes, 8), 0);
    EXPECT_EQ(I32At(bytes, 12), 0);
    EXPECT_EQ(I32At(bytes, 16), 0);
    EXPECT_EQ(I32At(bytes, 20), b);
    EXPECT_EQ(I32At(bytes, 24), c);
    // Byte 28 is the first after the header: four bytes of version and six offsets of four bytes
    // each.
    EXPECT_EQ(I32At(bytes, 28), 0) << "no creatures met";
    EXPECT_EQ(static_cast<int32_t>(bytes.size()), c + 4) << "section C: no quests";

    // The stored length counts the closing zero: 20 characters and one more make 21. The
    // characters start at a + 8 and the zero stands at a + 28.
    EXPECT_EQ(I32At(bytes, a + 4), 21) << "the key is always 20 characters";
    for (int i = 0; i < 20; ++i) EXPECT_NE(bytes[static_cast<size_t>(a + 8 + i)], '\0');
    EXPECT_EQ(bytes[static_cast<size_t>(a + 28)], '\0');
    const int32_t mask = I32At(bytes, a);
    EXPECT_GE(mask, 0);
    // The first masked number follows the mask (4 bytes), the key's length (4) and the key with
    // its zero (21), hence a + 29. It can be read back only with the mask stored at the section's
    // start.
    EXPECT_EQ(UnmaskNumber(I32At(bytes, a + 29), mask), 1) << "game number";

    EXPECT_EQ(p.version, 273);
    // Save also leaves the offsets it wrote in the object, in the order of the header, so they can
    // be compared with the file's.
    const int32_t offsets[6] = {a, 0, 0, 0, b, c};
    EXPECT_TRUE(std::equal(std::begin(offsets), std::end(offsets), p.sectionOffsets));
    EXPECT_FALSE(Exists(kTemporary)) << "the temporary file is gone after the copy";
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(ProfileFile, EverySavedFieldReadsBackEqual) {
    Profile& saved = Filled();
    ASSERT_TRUE(saved.Save());
    // Copies, not references: the profile they come from is replaced by Fresh() below.
    const auto rooms = saved.usedRooms;
    const auto creatures = saved.metCreatures;
    const auto workers = saved.pendingWorkers;

    // Everything the file carries is forgotten, then read back.
    multiplayerMapOrder = {0, 1, 2, 3, 4};
    // These values live outside the profile, so a new profile alone would not show that the file
    // restores them. They are set to differ from what was saved.
    for (MultiplayerMap& m : multiplayerMaps) m.enabled = 1;
    coopMode = versusMode = 1;
    Money().stock = 0;
    Profile& p = Fresh();
    ASSERT_TRUE(p.LoadSettings());
    EXPECT_TRUE(p.isNew) << "only a complete Load makes the profile known";
    ASSERT_TRUE(p.Load());

    EXPECT_FALSE(p.isNew);
    EXPECT_EQ(p.version, 273);
    EXPECT_EQ(p.currentSlot, 11);
    EXPECT_EQ(p.gameNumber, 3);
    EXPECT_EQ(p.reserved, -7);
    EXPECT_EQ(p.usedRooms, rooms);
    EXPECT_EQ(p.metCreatures, creatures);
    EXPECT_EQ(p.playTime, 1234.5f);
    EXPECT_EQ(p.shopSpent, 180);
    EXPECT_TRUE(p.skipImportantTutorial);
    EXPECT_EQ(p.pendingWorkers, workers);
    EXPECT_EQ(multiplayerMapOrder, (std::vector<int32_t>{2, 0, 1, 4, 3}));
    // Indexed by map, not by place in the order: Filled() switched off maps 1 and 4.
    const uint8_t selected[5] = {1, 0, 1, 1, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(multiplayerMaps[static_cast<size_t>(i)].enabled, selected[i]) << i;
    EXPECT_EQ(coopMode, 0);
    EXPECT_EQ(versusMode, 1);
    EXPECT_EQ(Money().stock, 987) << "the money the reader takes is the money the writer stored";
    EXPECT_EQ(p.money, 987);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(ProfileFile, MoneyIsKeptWhenNoGameDataIsLoaded) {
    Profile& p = Fresh();
    Money().stock = 640;
    ASSERT_TRUE(p.Save());
    // With no world there is no resource table to take the 640 from, so the second save has to
    // write the amount the profile still holds from the first. Writing zero here would lose the
    // player's money on a save from the menus.
    CurrentWorld = nullptr;
    ASSERT_TRUE(p.Save()) << "saved again from the menus, without a level";
    CurrentWorld = &level;
    Money().stock = 0;
    Profile& q = Fresh();
    ASSERT_TRUE(q.LoadSettings() && q.Load());
    EXPECT_EQ(Money().stock, 640);
}

TEST_F(ProfileFile, QuestRecordsCarryTheOffsetPastThemselves) {
    // `read` becomes `hasName`, which decides whether the quest is written at all; `completed` is
    // just the flag stored in its record.
    auto add = [](uint32_t hash, bool read, bool completed) {
        Ref<QuestInstance> q(new QuestInstance);
        q->name.hash = hash;
        q->hasName = read;
        q->completed = completed;
        QuestsManager::Instance()->quests.push_back(q);
    };
    add(0xAAAA0001u, true, true);
    add(0xAAAA0002u, false, true);
    add(0xAAAA0003u, true, false);
    Profile& p = Fresh();
    ASSERT_TRUE(p.Save());
    const std::string bytes = File();
    const size_t c = static_cast<size_t>(p.sectionOffsets[Profile::SLOT_C]);
    EXPECT_EQ(I32At(bytes, c), 2) << "only quests whose definition was read";
    EXPECT_EQ(static_cast<uint32_t>(I32At(bytes, c + 4)), 0xAAAA0001u);
    // A record is a hash (4 bytes), an offset (4) and a completed flag (1), nine bytes in all. The
    // first starts at c + 4, so its offset names c + 13, where the second starts. The second quest
    // added has no name read and leaves no gap between them.
    EXPECT_EQ(I32At(bytes, c + 8), static_cast<int32_t>(c + 13));
    EXPECT_EQ(bytes[c + 12], 1);
    EXPECT_EQ(static_cast<uint32_t>(I32At(bytes, c + 13)), 0xAAAA0003u);
    EXPECT_EQ(I32At(bytes, c + 17), static_cast<int32_t>(bytes.size())) << "the last points at the end";
    EXPECT_EQ(bytes[c + 21], 0);
}

// A profile file of any version, laid out byte by byte as that version had it.
struct OldProfile {
    int32_t version;
    std::vector<int32_t> creatures{11, 22};
    float playTime = 5.5f;
    int32_t shopSpent = 77;
    int32_t mask = 0x01234567;
    int32_t gameNumber = 3;
    int32_t reserved = 8;
    int32_t currentSlot = 6;
    std::vector<int32_t> workers{101, 102};
    // Pairs of map index and selected flag. Index 7 does not exist among the fixture's five maps,
    // so a reader must drop it and keep the entries after it.
    std::vector<std::pair<int32_t, uint8_t>> maps{{0, 1}, {1, 0}, {7, 1}, {2, 1}};
    uint8_t coop = 0;
    uint8_t versus = 1;
    uint8_t skipImportant = 1;
    int32_t money = 500;
    // The keys stand out of order on purpose: both rooms must be found after reading, whatever the
    // order in the file.
    std::vector<std::pair<uint32_t, int32_t>> rooms{{5, 50}, {3, 30}};

    std::string Build() const {
        // A version above 273 gets the layout of 273 while the header keeps its own number.
        // Version 300 therefore stands for a newer file that is still read as 273.
        const int32_t v = std::min(version, 273);
        Bytes b;
        b.I32(version);
        // Room for the six offsets. They are known only once the sections are laid out, and are
        // filled in at the end.
        for (int i = 0; i < 6; ++i) b.I32(0);
        if (v >= 181) {
            b.I32(static_cast<int32_t>(creatures.size()));
            for (int32_t h : creatures) b.I32(h);
        }
        if (v >= 183) b.F32(playTime);
        if (v >= 186) b.I32(shopSpent);
        const int32_t a = static_cast<int32_t>(b.size());
        b.I32(mask).Str(std::string(20, 'k'));
        b.I32(MaskNumber(gameNumber, mask)).I32(MaskNumber(reserved, mask));
        // Each version test adds a field at its place in the file, so the order of these blocks is
        // the format itself. Moving one shifts all that follows it, and the reader would take the
        // wrong bytes.
        if (v >= 129) b.I32(MaskNumber(currentSlot, mask));
        if (v >= 268) {
            b.I32(static_cast<int32_t>(workers.size()));
            for (int32_t w : workers) b.I32(w);
        }
        // Versions 270 and 271 list map indices alone, and being listed means being selected. From
        // 272 on, a flag byte follows each index.
        if (v >= 270) {
            b.I32(static_cast<int32_t>(maps.size()));
            for (auto [index, flag] : maps) {
                b.I32(index);
                if (v >= 272) b.U8(flag);
            }
        }
        if (v >= 271) b.U8(coop).U8(versus);
        if (v >= 273) b.U8(skipImportant).I32(MaskNumber(money, mask));
        const int32_t sectionB = static_cast<int32_t>(b.size());
        b.I32(static_cast<int32_t>(rooms.size()));
        for (auto [key, value] : rooms) b.U32(key).I32(value);
        const int32_t c = static_cast<int32_t>(b.size());
        b.I32(0);
        // Byte 4 holds the first offset, byte 20 the fifth and byte 24 the sixth, counting four
        // bytes each from the end of the version number.
        b.PutI32(4, a);
        b.PutI32(20, sectionB);
        b.PutI32(24, c);
        return b.data;
    }
};

// Values in memory before an old file is read: whatever the file does not
// hold must keep them.
void Preset(Profile& p) {
    p.metCreatures = {999};
    p.playTime = 1.0f;
    p.shopSpent = 1;
    p.currentSlot = 9;
    p.pendingWorkers = {7};
    p.skipImportantTutorial = false;
    // The presets are chosen to differ from what OldProfile holds: reversed order, all maps off,
    // and the modes the other way round. A field that was read can thus be told from one that was
    // kept.
    multiplayerMapOrder = {4, 3, 2, 1, 0};
    for (MultiplayerMap& m : multiplayerMaps) m.enabled = 0;
    coopMode = 1;
    versusMode = 0;
}

TEST_F(ProfileFile, OlderVersionsReadOnlyTheFieldsTheyHold) {
    using V = std::vector<int32_t>;
    using S = std::vector<uint8_t>;
    struct Case {
        int32_t version;
        int32_t slot;
        V creatures;
        float playTime;
        int32_t shopSpent;
        V workers;
        V order;
        S selected;
        uint8_t coop, versus;
        bool skipImportant;
        int32_t money;
    };
    const V kept{4, 3, 2, 1, 0};
    // The file's 0, 1, 7, 2 becomes 0, 1, 2 once 7 is dropped. The maps it does not name, 3 and 4,
    // go in front with the highest index first, which gives 4, 3, 0, 1, 2.
    const V merged{4, 3, 0, 1, 2};  // maps 3 and 4 unknown to the file go first; 7 is dropped
    // Most rows sit at a version that adds a field. Map 1 shows the change at 272: it is listed,
    // so 270 and 271 select it, but from 272 its flag of 0 switches it off. Maps 3 and 4 are not
    // in the file and keep the preset 0. The money stays at 250 until 273 brings the stored 500.
    const Case cases[] = {
        {128, 9, {999}, 1.0f, 1, {7}, kept, {0, 0, 0, 0, 0}, 1, 0, false, 250},
        {129, 6, {999}, 1.0f, 1, {7}, kept, {0, 0, 0, 0, 0}, 1, 0, false, 250},
        {180, 6, {999}, 1.0f, 1, {7}, kept, {0, 0, 0, 0, 0}, 1, 0, false, 250},
        {181, 6, {11, 22}, 1.0f, 1, {7}, kept, {0, 0, 0, 0, 0}, 1, 0, false, 250},
        {183, 6, {11, 22}, 5.5f, 1, {7}, kept, {0, 0, 0, 0, 0}, 1, 0, false, 250},
        {186, 6, {11, 22}, 5.5f, 77, {7}, kept, {0, 0, 0, 0, 0}, 1, 0, false, 250},
        {268, 6, {11, 22}, 5.5f, 77, {101, 102}, kept, {0, 0, 0, 0, 0}, 1, 0, false, 250},
        {270, 6, {11, 22}, 5.5f, 77, {101, 102}, merged, {1, 1, 1, 0, 0}, 1, 0, false, 250},
        {271, 6, {11, 22}, 5.5f, 77, {101, 102}, merged, {1, 1, 1, 0, 0}, 0, 1, false, 250},
        {272, 6, {11, 22}, 5.5f, 77, {101, 102}, merged, {1, 0, 1, 0, 0}, 0, 1, false, 250},
        {273, 6, {11, 22}, 5.5f, 77, {101, 102}, merged, {1, 0, 1, 0, 0}, 0, 1, true, 500},
        {300, 6, {11, 22}, 5.5f, 77, {101, 102}, merged, {1, 0, 1, 0, 0}, 0, 1, true, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        world.engine.PutFile(kProfile, OldProfile{c.version}.Build());
        // Set again for each case, since the last two load 500 into the same resource.
        Money().stock = 250;
        Profile& p = Fresh();
        Preset(p);
        ASSERT_TRUE(p.LoadSettings());
        ASSERT_TRUE(p.Load());
        EXPECT_EQ(p.version, std::min(c.version, 273));
        EXPECT_EQ(p.gameNumber, 3);
        EXPECT_EQ(p.reserved, 8);
        EXPECT_EQ(p.currentSlot, c.slot);
        EXPECT_EQ(p.metCreatures, c.creatures);
        EXPECT_EQ(p.playTime, c.playTime);
        EXPECT_EQ(p.shopSpent, c.shopSpent);
        EXPECT_EQ(p.pendingWorkers, c.workers);
        EXPECT_EQ(multiplayerMapOrder, c.order);
        S selected;
        for (const MultiplayerMap& m : multiplayerMaps) selected.push_back(m.enabled);
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(coopMode, c.coop);
        EXPECT_EQ(versusMode, c.versus);
        EXPECT_EQ(p.skipImportantTutorial, c.skipImportant);
        EXPECT_EQ(Money().stock, c.money);
        EXPECT_TRUE(p.usedRooms.Has(5) && p.usedRooms.Has(3));
        EXPECT_EQ(p.usedRooms.Get(3), 30);
        EXPECT_FALSE(p.isNew);
    }
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(ProfileFile, BothMultiplayerModesOffTurnBothOn) {
    // 271 is the first version that stores the mode flags, so it is the oldest file that can say
    // both are off.
    OldProfile old{271};
    old.coop = 0;
    old.versus = 0;
    world.engine.PutFile(kProfile, old.Build());
    Profile& p = Fresh();
    ASSERT_TRUE(p.LoadSettings() && p.Load());
    EXPECT_EQ(coopMode, 1);
    EXPECT_EQ(versusMode, 1);
}

TEST_F(ProfileFile, MapOrderNeverHoldsAMapTwiceOrLosesOne) {
    OldProfile old{273};
    old.maps = {{3, 1}, {3, 1}, {-1, 1}, {1, 1}};
    world.engine.PutFile(kProfile, old.Build());
    Profile& p = Fresh();
    ASSERT_TRUE(p.LoadSettings() && p.Load());
    // From 3, 3, -1, 1 the second 3 and the -1 are dropped, leaving 3, 1. The maps not named, 0, 2
    // and 4, are put in front with the highest first: 4, 2, 0, 3, 1. All five maps are there once.
    EXPECT_EQ(multiplayerMapOrder, (std::vector<int32_t>{4, 2, 0, 3, 1}));
}

TEST_F(ProfileFile, EveryTruncationIsRefusedAndLeavesWholeSections) {
    Filled().Save();
    const std::string whole = File();
    const int32_t sectionC = I32At(whole, 24);
    // Each length from an empty file up to the last byte before section C is tried, so a cut falls
    // inside every field the reader takes.
    for (int32_t cut = 0; cut < sectionC; ++cut) {
        SCOPED_TRACE(cut);
        world.engine.PutFile(kProfile, whole.substr(0, static_cast<size_t>(cut)));
        log.lines.clear();
        // The order is a global that Fresh() does not reset, so a cut that got as far as reading
        // it would otherwise leak into the next round.
        multiplayerMapOrder = {0, 1, 2, 3, 4};
        Profile& p = Fresh();
        // These are markers that the saved file does not hold. After the load, each field must
        // show either its marker, meaning untouched, or the complete saved value; a mixture means
        // a section was taken in part.
        p.gameNumber = -5;
        p.pendingWorkers = {-1};
        p.metCreatures = {-1};
        // Kept as two statements, not joined with &&, so that Load runs even when LoadSettings has
        // refused the file and must cope with that too.
        const bool settings = p.LoadSettings();
        const bool sections = p.Load();
        EXPECT_FALSE(settings && sections);
        EXPECT_TRUE(p.isNew);
        EXPECT_FALSE(log.lines.empty()) << "a damaged profile is named in the log";
        // A section is taken whole or not at all.
        EXPECT_TRUE(p.metCreatures == std::vector<int32_t>{-1} ||
                    p.metCreatures == (std::vector<int32_t>{101, -202, 303}));
        EXPECT_TRUE(p.gameNumber == -5 || p.gameNumber == 3);
        EXPECT_TRUE(p.pendingWorkers == std::vector<int32_t>{-1} || p.pendingWorkers.size() == 6);
        for (int32_t index : multiplayerMapOrder) EXPECT_TRUE(IsValidMapIndex(index));
    }
    // Section C is written for other tools; this reader stops before it.
    world.engine.PutFile(kProfile, whole.substr(0, static_cast<size_t>(sectionC)));
    Profile& p = Fresh();
    EXPECT_TRUE(p.LoadSettings() && p.Load());
}

TEST_F(ProfileFile, HostileCountsAndOffsetsAreRefusedBeforeAnyAllocation) {
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        const char* logged;
    };
    const std::string good = OldProfile{273}.Build();
    const size_t a = static_cast<size_t>(I32At(good, 4));
    const size_t b = static_cast<size_t>(I32At(good, 20));
    // Gives back a function that overwrites four bytes in place, lowest byte first as the file
    // stores numbers. The file's length stays the same, so the changed number is the only damage.
    auto putAt = [](size_t offset, int32_t value) {
        return [offset, value](std::string& s) {
            for (int i = 0; i < 4; ++i) s[offset + i] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
        };
    };
    // Section A starts with the mask (4 bytes), the key with its length (25) and three masked
    // numbers (12). The map count then lies past the workers count (4) and the two workers (8).
    const size_t workersCount = a + 4 + 25 + 12;
    const size_t mapsCount = workersCount + 4 + 8;
    // The creature list starts at byte 32. This file has 156 bytes, so (156 - 32) / 4 = 31 entries
    // would just fit and 32 is the first count too many. 2^28 workers would take 2^30 bytes, which
    // still fits a 32-bit size, so a check for overflow alone would miss it. An offset of 8 points
    // into the 28-byte header.
    const Case cases[] = {
        {"creatures count of 2^31 - 1", putAt(28, 0x7FFFFFFF), "met creatures count"},
        {"negative creatures count", putAt(28, -1), "met creatures count"},
        {"creatures count one more than the file holds", putAt(28, static_cast<int32_t>((good.size() - 32) / 4 + 1)),
         "met creatures count"},
        {"workers count of 2^28", putAt(workersCount, 0x10000000), "pending workers count"},
        {"map count of 2^31 - 1", putAt(mapsCount, 0x7FFFFFFF), "map order count"},
        {"rooms count of 2^31 - 1", putAt(b, 0x7FFFFFFF), "rooms count"},
        {"key longer than 1000", putAt(a + 4, 1001), "key"},
        {"section A past the end", putAt(4, 1 << 20), "section A offset"},
        {"section A inside the header", putAt(4, 8), "section A offset"},
        {"section B negative", putAt(20, -4), "section B offset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        c.damage(bytes);
        world.engine.PutFile(kProfile, bytes);
        log.lines.clear();
        Profile& p = Fresh();
        p.pendingWorkers = {-1};
        // Load is skipped once LoadSettings fails, which is why exactly one log line is expected
        // for each case, whichever of the two refuses the file.
        const bool loaded = p.LoadSettings() && p.Load();
        EXPECT_FALSE(loaded);
        EXPECT_TRUE(p.isNew);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find(c.logged), std::string::npos) << log.lines[0];
        EXPECT_NE(log.lines[0].find("damaged profile refused"), std::string::npos) << log.lines[0];
    }
}

TEST_F(ProfileFile, LoadWithoutSettingsReadsNothing) {
    world.engine.PutFile(kProfile, OldProfile{273}.Build());
    Profile& p = Fresh();
    EXPECT_FALSE(p.Load()) << "the offsets come from LoadSettings";
    EXPECT_EQ(p.gameNumber, 1);
    EXPECT_TRUE(p.isNew);
}

TEST_F(ProfileFile, MissingProfileKeepsTheDefaultsSilently) {
    Profile& p = Fresh();
    EXPECT_FALSE(p.LoadSettings());
    EXPECT_FALSE(p.Load());
    EXPECT_TRUE(p.isNew);
    EXPECT_EQ(p.gameNumber, 1);
    EXPECT_EQ(p.version, 0);
    // A missing file is the normal state for a new player, so it must not be logged as a damaged
    // one is.
    EXPECT_TRUE(log.lines.empty());
}

// A refused profile is kept beside the new one the next save writes, under
// a name of its own each time; a missing one leaves nothing aside.
TEST_F(ProfileFile, ARefusedProfileIsMovedAsideBeforeANewOneIsWritten) {
    const std::string good = OldProfile{273}.Build();
    std::string flipped = good;
    // The key's length is four bytes from a + 4, lowest first, and this changes the second of
    // them. 21 becomes 21 + 127 * 256 = 32533, far above the 1000 a key may have.
    flipped[static_cast<size_t>(I32At(good, 4)) + 5] = '\x7F';  // a key length of thousands
    // The cut at 50 falls two bytes into section A, which starts at 48 in this file, so the header
    // is whole and its offset is valid but the mask is not complete.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {{"emptied", ""},
                 {"cut in section A", good.substr(0, 50)},
                 {"five megabytes of zeros", std::string(5 << 20, '\0')},
                 {"a byte flipped", flipped}};
    std::wstring aside = L"/user/profile.bad";
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world.engine.PutFile(kProfile, c.bytes);
        Profile& p = Fresh();
        EXPECT_FALSE(p.LoadSettings() && p.Load());
        EXPECT_FALSE(Exists(kProfile)) << "the damaged file is no longer the profile";
        EXPECT_EQ(File(aside), c.bytes);
        ASSERT_TRUE(p.Save());
        EXPECT_TRUE(Exists(kProfile));
        EXPECT_EQ(File(aside), c.bytes) << "the new profile leaves the damaged one alone";
        // The names run profile.bad, profile.bad1, profile.bad2 and profile.bad3. After the loop
        // `aside` names the next free one, profile.bad4, which must not exist either before or
        // after the missing profile is tried.
        aside = L"/user/profile.bad" + std::to_wstring(++n);
    }
    EXPECT_FALSE(Exists(aside));

    Profile::ClearInstance();
    world.engine.DeleteFile(kProfile.c_str());
    Profile& missing = Fresh();
    EXPECT_FALSE(missing.LoadSettings());
    EXPECT_FALSE(Exists(aside));
}

// Numbers the game could not use read as their defaults; the rest of the
// file is taken.
TEST_F(ProfileFile, OutOfRangeNumbersTakeTheirDefaults) {
    OldProfile file{273};
    // Game files are numbered 1 to 4, so 9 names none of them and the default 1 is taken.
    file.gameNumber = 9;
    file.currentSlot = -3;
    file.money = -100;
    file.shopSpent = -1;
    file.playTime = -5.0f;
    file.workers.assign(40, 0);
    for (int i = 0; i < 40; ++i) file.workers[static_cast<size_t>(i)] = i;
    world.engine.PutFile(kProfile, file.Build());
    Profile& p = Fresh();
    ASSERT_TRUE(p.LoadSettings() && p.Load());
    EXPECT_FALSE(p.isNew);
    EXPECT_EQ(p.gameNumber, 1);
    EXPECT_EQ(p.currentSlot, 0);
    EXPECT_EQ(p.money, 0);
    EXPECT_EQ(p.shopSpent, 0);
    EXPECT_EQ(p.playTime, 0.0f);
    // Of the workers 0 to 39 the first ten are dropped, since the later ones in the list are the
    // newer: 40 - 30 = 10 is the first kept and 39 the last.
    ASSERT_EQ(p.pendingWorkers.size(), 30u) << "the newest thirty";
    EXPECT_EQ(p.pendingWorkers.front(), 10);
    EXPECT_EQ(p.pendingWorkers.back(), 39);
    EXPECT_TRUE(Exists(kProfile)) << "a profile with numbers out of range is no damaged one";
}

TEST_F(ProfileFile, FailedSavesLeaveTheOldProfile) {
    Profile& p = Filled();
    ASSERT_TRUE(p.Save());
    const std::string old = File();
    // A copy of the offsets after the good save. A failed save must not change the ones in the
    // profile, because they have to go on matching the file that stays in place.
    int32_t offsets[6];
    std::copy(std::begin(p.sectionOffsets), std::end(p.sectionOffsets), offsets);
    p.metCreatures.assign(40, 1);  // moves every section

    // A write that comes up short.
    world.engine.writeBudget = 100;
    EXPECT_FALSE(p.Save());
    world.engine.writeBudget = -1;
    EXPECT_EQ(File(), old);
    EXPECT_FALSE(Exists(kTemporary)) << "the incomplete file is removed";
    EXPECT_TRUE(std::equal(std::begin(offsets), std::end(offsets), p.sectionOffsets))
        << "the offsets still describe the file on disk";
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Profile::Save() can't write '/user/profile.tmp'");

    // A copy that fails keeps the complete temporary file.
    world.engine.SetResult("CopyFile", 0);
    EXPECT_FALSE(p.Save());
    world.engine.ClearResult("CopyFile");
    EXPECT_EQ(File(), old);
    EXPECT_TRUE(Exists(kTemporary));
    EXPECT_EQ(log.lines.back(), "Profile::Save() can't replace '/user/profile'");

    // The old profile still loads whole.
    Profile& q = Fresh();
    ASSERT_TRUE(q.LoadSettings() && q.Load());
    EXPECT_EQ(q.metCreatures, (std::vector<int32_t>{101, -202, 303}));
}

TEST_F(ProfileFile, SaveStopsWhenTheTemporaryFileCannotBeMade) {
    world.engine.PutFile(kProfile, "old");
    Profile& p = Fresh();
    world.engine.SetResult("OpenFile", -1);
    EXPECT_FALSE(p.Save());
    world.engine.ClearResult("OpenFile");
    EXPECT_EQ(File(), "old");
    // No copy may be tried without a temporary file, or the old profile could be overwritten with
    // nothing.
    EXPECT_EQ(world.engine.CountOf("CopyFile"), 0u);
}

TEST_F(ProfileFile, GameFilesOneToFour) {
    world.engine.PutFile(L"/user/saves/game2.sav", "");
    world.engine.PutFile(L"/user/saves/game3.sav", "data");
    // Forgets the calls made so far, so the count below covers just the two lookups with numbers
    // out of range.
    world.engine.ClearCalls();
    EXPECT_FALSE(Profile::HasGameFile(0));
    EXPECT_FALSE(Profile::HasGameFile(5));
    EXPECT_EQ(world.engine.CountOf("FileExists") + world.engine.CountOf("OpenFile"), 0u)
        << "numbers outside 1..4 never reach the disk";
    EXPECT_EQ(Profile::GameFilePath(0), L"");
    // The doubled slash is expected: the user folder already ends in one and the rest of the path
    // starts with one.
    EXPECT_EQ(Profile::GameFilePath(2), L"/user//saves/game2.sav");

    EXPECT_FALSE(Profile::HasGameFile(1)) << "missing";
    EXPECT_FALSE(Profile::HasGameFile(2)) << "empty";
    EXPECT_TRUE(Profile::HasGameFile(3));
    Profile::ClearGameFile(3);
    // Clearing empties the file and leaves it in place; a deleted one would read as "<missing>"
    // here. An empty file counts as no saved game.
    EXPECT_EQ(File(L"/user/saves/game3.sav"), "");
    EXPECT_FALSE(Profile::HasGameFile(3));
    Profile::ClearGameFile(4);
    EXPECT_FALSE(Exists(L"/user/saves/game4.sav")) << "clearing does not create";
}

TEST_F(ProfileFile, SavedResourcesAddUpPerResource) {
    Profile& p = Fresh();
    p.AddSavedResource(2, 5);
    p.AddSavedResource(2, 7);
    p.AddSavedResource(0, 3);   // no "save_profile"
    p.AddSavedResource(9, 3);   // no such resource
    p.AddSavedResource(-1, 3);
    ASSERT_EQ(p.savedResources.size(), 1u);
    // Both calls for resource 2 end in a single record of name hash, index and amount, 5 + 7 = 12.
    // The other three calls add nothing.
    EXPECT_EQ(p.savedResources[0], (Profile::SavedResource{HashStringBase<32>("crystal").hash, 2, 12}));
}

TEST_F(ProfileFile, RoomsAreKnownByTheirCutName) {
    Profile& p = Fresh();
    const std::string longName(40, 'r');
    // Room names are cut to 31 characters before they are hashed, so the name of 40 letters must
    // be found under the hash of its first 31.
    p.usedRooms.Set(HashStringBase<32>(longName.substr(0, 31).c_str()).hash, 1);
    p.usedRooms.Set(HashStringBase<32>("Cave_Room").hash, 1);
    EXPECT_TRUE(p.HasRoom(std::wstring(40, L'r')));
    EXPECT_TRUE(p.HasRoom(L"cave_room")) << "names compare without letter case";
    EXPECT_FALSE(p.HasRoom(L"other"));
}

TEST(ProfileMasking, MaskedNumbersRoundTripAndDiffer) {
    // The values include both ends of the 32-bit range and the masks include 0 and the largest
    // positive number, where a masking step that loses a bit or a sign would show.
    const int32_t values[] = {0, 1, -1, 4, 0x7FFFFFFF, INT32_MIN, 123456789};
    const int32_t masks[] = {0, 1, 0x7FFFFFFF, 0x2468ACE};
    for (int32_t mask : masks) {
        for (int32_t value : values) {
            EXPECT_EQ(UnmaskNumber(MaskNumber(value, mask), mask), value) << value << " " << mask;
        }
    }
    EXPECT_NE(MaskNumber(3, 0x2468ACE), 3);
    EXPECT_NE(MaskNumber(3, 0x2468ACE), MaskNumber(3, 0x2468ACF)) << "the stored number depends on the mask";
}

TEST(ProfileMasking, KeysAreTwentyNonZeroCodes) {
    SeedRandom(7);
    const std::string first = MakeProfileKey();
    const std::string second = MakeProfileKey();
    ASSERT_EQ(first.size(), 20u);
    for (char c : first) EXPECT_NE(c, '\0');
    EXPECT_NE(first, second) << "drawn anew each time";
    // Starting the generator again from the same seed must give the same key, which holds only if
    // the key is drawn from that generator and nothing else.
    SeedRandom(7);
    EXPECT_EQ(MakeProfileKey(), first) << "from the game's generator";
}

// The real engine's files: the seeks back into the header and the check of
// what reached the disk work on a real write handle.
TEST(ProfileOnDisk, SavesAndLoadsThroughTheEngineFileLayer) {
    coretest::RealEngineWorld world;
    Profile::ClearInstance();
    QuestsManager::ClearInstance();
    multiplayerMaps.assign(2, MultiplayerMap{});
    multiplayerMapOrder = {1, 0};
    Profile* p = Profile::Instance();
    p->metCreatures = {5, 6};
    p->usedRooms.Set(77, 1);
    p->gameNumber = 2;
    const std::string folder = testsupport::Narrow(world.UserFolder());
    // Checked before anything is written: the paths below are taken relative to the test's folder,
    // and would be wrong if the user folder lay elsewhere.
    ASSERT_EQ(folder.rfind(world.dir.path(), 0), 0u) << "the user folder lies in the test's folder";
    const std::string relative = folder.substr(world.dir.path().size() + 1);
    // What a save killed half way leaves is gone after the next one.
    world.dir.Write(relative + "profile.tmp", "half a profile");
    ASSERT_TRUE(p->Save());
    ASSERT_TRUE(world.dir.Exists(relative + "profile"));
    EXPECT_FALSE(world.dir.Exists(relative + "profile.tmp"));
    const std::string bytes = world.dir.Read(relative + "profile");
    EXPECT_EQ(I32At(bytes, 0), 273);
    // 28 bytes of header, 4 for the creature count, 8 for the two creatures, and 8 for play time
    // and shop spending: section A starts at 48.
    EXPECT_EQ(I32At(bytes, 4), 28 + 4 + 8 + 8);

    Profile::ClearInstance();
    // Emptied so that the order found after loading can only have come from the file. The two maps
    // themselves stay, since the reader checks indices against them.
    multiplayerMapOrder.clear();
    Profile* q = Profile::Instance();
    ASSERT_TRUE(q->LoadSettings() && q->Load());
    EXPECT_EQ(q->metCreatures, (std::vector<int32_t>{5, 6}));
    EXPECT_TRUE(q->usedRooms.Has(77));
    EXPECT_EQ(q->gameNumber, 2);
    EXPECT_EQ(multiplayerMapOrder, (std::vector<int32_t>{1, 0}));
    // The singleton is cleared while `world` and its engine still exist; they go at the end of the
    // scope.
    Profile::ClearInstance();
}

}  // namespace
