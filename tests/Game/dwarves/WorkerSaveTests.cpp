// The dwarf's save record: a save read back and saved again gives the same
// bytes; records built here in the forms of older versions read the fields
// their version holds; names the data no longer knows, indices outside
// their lists and counts the bytes cannot hold.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "CreatureSectionKit.h"
#include "DwarfWorkFixtures.h"
#include "FoeCreature.h"
#include "SaveTestKit.h"
#include "creatures/AffecterContainer.h"
#include "data/PropertyKeywords.h"
#include "data/XmlLoader.h"
#include "dwarves/Skills.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/MonstersManager.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "session/GameSaveHeader.h"

namespace {

using savetest::Bytes;

// The recipes below take their names from this table. The unknown-name test needs gone_res,
// gone_cap, gone_shot, old_pie and old_jar to stay out of it, because adding one would give the
// load a real index where -1 or a dropped entry is expected.
const char* const kWorkerSaveResources =
    "<resource name='stone' application='minning'/>"
    "<resource name='wood' application='minning'/>"
    "<resource name='bread' application='food'/>"
    "<resource name='bucket' application='halfstuff'/>"
    "<resource name='arrow' application='creature'/>"
    "<resource name='bolt' application='creature'/>"
    "<resource name='iron_cap' application='creature' class='helmet'/>"
    "<resource name='pick' application='creature' class='tool1'/>"
    "<resource name='diver_helm' application='creature' class='helmet'/>";

const char* const kWorkerSaveSkills = "<skills><skill name='miner' title='Miner' properties='miner=1'/></skills>";

// Ammunition stands in the record as 32-bit name hashes, while carried goods, equipment, food and
// containers stand as strings, so the recipes need this to name an arrow.
uint32_t WorkerSaveHash(const char* name) { return HashStringBase<32>(name).hash; }

// What a hand-built record holds; the gated fields carry values of their own
// so that a test sees whether they were read.
struct WorkerSaveRecipe {
    std::vector<std::string> carried{"stone", "wood"};
    std::vector<std::string> fetch{"wood"};
    std::vector<uint32_t> ammunition{WorkerSaveHash("arrow")};
    // The position is the slot: iron_cap at 0 loads into SLOT_HELMET and pick at 3 into
    // SLOT_TOOL1. An empty string leaves its slot at -1.
    std::vector<std::string> equipment{"iron_cap", "", "", "pick", "", "", ""};
    // Written as given and not taken from the vector, so a test that changes the number of names
    // has to set this too. Otherwise the reader takes names for other fields, or the reverse.
    int32_t equipmentCount = 7;
    // This index, like those for food, lift and trolley, is a position in a list of the world
    // restored before the dwarf; -1 means none.
    int32_t orderIndex = -1;
    std::vector<std::string> food{"bread"};
    int32_t foodIndex = -1;
    std::vector<std::string> containers{"bucket"};
    // Reaches the bytes only in records below version 101, where it is a position in the creature
    // registry.
    int32_t fishIndex = -1;
    int32_t timedKind = 0;
    int32_t liftIndex = -1;
    int32_t trolleyIndex = -1;
    float scaleOffset = 0.03f;
    // Written from version 267 on, so a test that depends on it has to build a record of at least
    // that version.
    int32_t soulPhase = 0;
    // The agent record.
    int32_t state = AIAction::Walk;
    int32_t job = AIAction::Attack;
    uint8_t dead = 0;
};

// The agent section as the version holds it: the fixed fields, the path
// record and what follows it.
void WorkerSaveAgent(Bytes& b, int version, const WorkerSaveRecipe& r) {
    // The fields carry no tags, so order and width are the whole format: a value added, dropped or
    // widened shifts what follows it. State and job come from the recipe.
    b.Str("worker").I32(r.state).F32(100.0f).F32(200.0f).F32(0.0f).F32(0.0f).I32(r.job).I32(0).I32(0);
    // The leading 3 and 6 are the cell that the version test expects back as (3, 6).
    b.I32(3).I32(6).F32(0.0f).F32(1.5f).F32(0.0f).F32(0.0f).I32(0).U8(1).U8(0).I32(0).I32(0).I32(0).U8(r.dead);
    // The 7.0f is the health that the version test reads back, and so shows that the reader is
    // still in step this far into the agent section.
    b.I32(0).U8(0).F32(0.0f).F32(0.0f).U8(1).F32(7.0f).F32(10.0f).F32(8.0f).I32(10).F32(33.0f).U8(0);
    for (int i = 0; i < 5; ++i) b.I32(3).I32(6);
    b.U8(1).U8(0).I32(0).I32(0).U8(0).F32(0.0f).F32(0.0f).I32(0).I32(0).F32(0.0f).I32(16).U8(1);
    // The gate changes the type of the field but not its width, and as both forms are zero the
    // bytes that follow lie at the same place either way.
    if (version >= 156)
        b.F32(0.0f);
    else
        b.I32(0);
    b.U8(1).U8(1).U8(1).U8(0).U8(0).U8(1);
    if (version >= 154) b.U8(0);
    b.I32(0x7FFFFFFF);
    b.U8(0).I32(-1).I32(0).I32(0).I32(0).U8(1).I32(0).I32(0x7FFFFFFF);
    if (version >= 102) b.I32(0).I32(0).I32(0);
    if (version >= 110) b.U8(0).U8(0).U8(0);
    if (version >= 141) b.I32(0);
}

void WorkerSaveColor(Bytes& b, int version, int r, int g, int bl) {
    // Versions 198 to 229 and those from 260 on pack a colour into one value with the top byte
    // full, so 200, 150, 100 becomes 0xFFC89664. Versions 230 to 259 fall back to the older four
    // integers, which is why one lower bound is not enough here.
    if ((version >= 198 && version <= 229) || version >= 260)
        b.U32(0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(bl));
    else
        b.I32(0).I32(r).I32(g).I32(bl);
}

void WorkerSaveNames(Bytes& b, const std::vector<std::string>& names) {
    // The count goes first, and an empty list is just a zero. This is the number that the
    // refused-count test overwrites.
    b.I32(static_cast<int32_t>(names.size()));
    for (const std::string& n : names) b.Str(n);
}

// The record in the form of the version; where each count lies goes to
// offsets.
Bytes WorkerSaveRecord(int version, const WorkerSaveRecipe& r, std::map<std::string, size_t>* offsets = nullptr) {
    Bytes b;
    // Called before the count is written, so the offset is that of the count itself and PutI32 can
    // replace it in place. Without a map the call does nothing.
    auto mark = [&](const char* what) {
        if (offsets) (*offsets)[what] = b.size();
    };
    mark("carried");
    WorkerSaveNames(b, r.carried);
    mark("fetch");
    WorkerSaveNames(b, r.fetch);
    mark("ammunition");
    b.I32(static_cast<int32_t>(r.ammunition.size()));
    for (uint32_t h : r.ammunition) b.U32(h);
    mark("equipment");
    // The count comes from the recipe field and the names from the vector, which is the one list
    // here where the two can disagree.
    b.I32(r.equipmentCount);
    for (const std::string& n : r.equipment) b.Str(n);
    // The closing 4 and 5 are the remembered bed cell. The order index between the floats is
    // resolved against the orders at load.
    b.F32(2.5f).I32(r.orderIndex).F32(6.0f).I32(4).I32(5);
    // The 2 after the last float is read back as the wake counter.
    b.F32(1.0f).F32(2.0f).F32(3.0f).U8(1).F32(4.0f).F32(5.0f).I32(2).I32(8).I32(9);
    // Each gated value differs from the default of its member, such as 4.5 against a rest timer of
    // 0 or (11, 12) against an empty climb cell, so a gate that opens too early or too late
    // changes a checked result.
    if (version >= 123) b.F32(4.5f);
    if (version >= 126) b.I32(11).I32(12);
    b.Str("pick");
    mark("food");
    WorkerSaveNames(b, r.food);
    b.I32(r.foodIndex).Str("Urist");
    if (version >= 178) b.I32(9);
    mark("containers");
    WorkerSaveNames(b, r.containers);
    // Records below 101 hold four more integers here, and the last is the fish index. Leaving them
    // out for such a version would put the reader 16 bytes off.
    if (version < 101) b.I32(1).I32(2).I32(3).I32(r.fishIndex);
    b.U8(0).I32(r.timedKind).F32(0.25f).I32(r.liftIndex).I32(r.trolleyIndex).I32(-1).U8(1).U8(0).I32(-1);
    mark("affects");
    b.I32(0);
    WorkerSaveColor(b, version, 200, 150, 100);
    WorkerSaveColor(b, version, 10, 20, 30);
    // The second text is the one checked, so the reader has to take both strings, in this order,
    // from version 83 on.
    if (version >= 83) b.Str("first").Str("second");
    b.I32(0);
    b.F32(r.scaleOffset).F32(13.0f).F32(14.0f).F32(7.5f).I32(-1);
    // These bytes are the siege flags: the first two come with version 142 and the third, checked
    // as horn, with 144.
    if (version >= 142) b.U8(1).U8(1);
    if (version >= 144) b.U8(1);
    if (version >= 183) b.I32(77);
    if (version >= 184) b.F32(123.0f);
    if (version >= 192) b.I32(5);
    if (version >= 195) b.I32(6);
    // The order is soul phase, dwarf number, death number; the distinct values 3 and 1 show
    // whether the last two were swapped.
    if (version >= 267) b.I32(r.soulPhase).I32(3).I32(1);
    // From 165 on six values take the place of a single integer. The 44 in the older form is what
    // the version test expects in speciesValue, which stays 0 for the newer one.
    if (version >= 165)
        b.I32(0).I32(0).I32(0).I32(0).I32(0x7FFFFFFF).U32(321);
    else
        b.I32(44);
    // The agent section closes the record, so a gate handled wrongly above tends to show here as a
    // wrong cell or health, or as bytes left over.
    WorkerSaveAgent(b, version, r);
    return b;
}

// Supplies the tables the names resolve against and puts back the shared state the tests change.
// SaveVersion is global: a test sets it to the version it passes to WorkerSaveRecord before it
// loads, because the record does not carry its own version.
class WorkerSaveTest : public dwarftest::DwarfWorkTest {
protected:
    WorkerSaveTest() {
        LoadTables(kWorkerSaveResources);
        PutFile("data/skills.xml", kWorkerSaveSkills);
        // The skill table is shared between tests, so it is emptied before this fixture is used
        // and again when it ends.
        SkillTypes().clear();
    }
    ~WorkerSaveTest() override {
        // Without this, a test that ran after one of an older version would save and load in that
        // older form.
        SaveVersion = SAVE_FORMAT_VERSION;
        SkillTypes().clear();
    }

    // A fresh dwarf, as the board makes one to load into.
    static Ref<Worker> Fresh() { return Ref<Worker>(new testsupport::PlacedWorker(90, vec2<int>(1, 1))); }

    // The dwarf is not const because Save can change it: one that waits for a fish it does not
    // have is stopped by the saving itself.
    static std::string Saved(Worker& dwarf) {
        engMemoryFile out;
        dwarf.Save(out);
        return out.Bytes();
    }

    // Loads the bytes into a fresh dwarf; null when the load fails, and the
    // whole record must have been read when it succeeds.
    static Ref<Worker> Loaded(const std::string& bytes) {
        Ref<Worker> dwarf = Fresh();
        engMemoryFile in(bytes);
        if (!dwarf->Load(in)) return nullptr;
        // Bytes left over mean that a field was skipped or read too narrow, even though Load
        // reported success.
        EXPECT_EQ(in.Tell(), in.GetSize());
        return dwarf;
    }

    int R(const char* name) const { return Resource(name); }
};

// Gives the dwarf values that differ from those of a new one, saves it, loads it and saves it
// again. The world has to keep its lists unchanged in between, since orders, food, lift and
// trolley are stored as positions in them.
TEST_F(WorkerSaveTest, ASavedDwarfLoadsAndSavesAgainByteForByte) {
    Ref<CharTask> first = Order(vec2<int>(2, 2), CharTaskKind::Dig);
    Ref<CharTask> second = Order(vec2<int>(3, 2), CharTaskKind::Dig);
    Ref<DynamicEntity> loaf(new DynamicEntity(R("bread"), -1));
    // A stone goes in front of the loaf, so the loaf's index is 1. A lost index that came back as
    // 0 would then find the wrong entity instead of passing by luck.
    world->dynamicObjects.push_back(Ref<DynamicEntity>(new DynamicEntity(R("stone"), -1)));
    world->dynamicObjects.push_back(loaf);
    Ref<ItemEntity> lift(new ItemEntity());
    Ref<ItemEntity> trolley(new ItemEntity());
    // The same is done for the item entities: this one takes index 0, the lift 1 and the trolley
    // 2, so swapping the last two shows as well.
    world->objects.push_back(Ref<ItemEntity>(new ItemEntity()));
    world->objects.push_back(lift);
    world->objects.push_back(trolley);

    Ref<Worker> dwarf = Dwarf(vec2<int>(2, 1));
    // Stone stands here twice, so a load that merged duplicates or changed the order would fail.
    dwarf->carried = {R("stone"), R("wood"), R("stone")};
    dwarf->fetchList = {R("wood")};
    dwarf->ammunition = {R("arrow"), R("bolt")};
    dwarf->equipment[SLOT_HELMET] = R("iron_cap");
    dwarf->equipment[SLOT_TOOL1] = R("pick");
    dwarf->workTimer = 1.25f;
    dwarf->currentOrder = second;
    dwarf->timers[0] = 3.0f;
    dwarf->timers[2] = -1.0f;
    dwarf->forcedAttack = true;
    dwarf->wakeCounter = 2;
    dwarf->rememberedTargetCell = vec2<int>(7, 8);
    dwarf->restTimer = 12.0f;
    dwarf->currentTool = R("pick");
    dwarf->foodHistory = {R("bread"), R("bread")};
    dwarf->foodTarget = loaf.Get();
    dwarf->nameIndex = 4;
    dwarf->borrowedContainers = {R("bucket")};
    dwarf->timedActionKind = 3;
    dwarf->liftPlatformOffset = 0.4f;
    dwarf->lift = lift.Get();
    dwarf->trolley = trolley.Get();
    dwarf->divingHelm = R("diver_helm");
    dwarf->AffecterContainer::Add(new AffHealt(2.0f, 3.0f));
    dwarf->skinColor = TBaseColor3<int>(200, 150, 100);
    dwarf->hairColor = TBaseColor3<int>(1, 2, 3);
    dwarf->savedTexts[1] = "kept";
    dwarf->skills.Add(WorkerSaveHash("miner"), nullptr, 20.0f);
    dwarf->scaleOffset = -0.05f;
    dwarf->siegeFlags[2] = true;
    dwarf->distanceWalked = 1000.0f;
    dwarf->carriedAnimal = 31;
    dwarf->soulPhase = 1;
    dwarf->deathNumber = 2;
    dwarf->dwarfNumber = 6;

    const std::string bytes = Saved(*dwarf);
    Ref<Worker> loaded = Loaded(bytes);
    ASSERT_TRUE(loaded);
    // Equal bytes alone would not reveal a member that Save leaves out, since it would be absent
    // both times. The checks below therefore compare chosen members directly.
    EXPECT_EQ(Saved(*loaded), bytes);

    EXPECT_EQ(loaded->carried, dwarf->carried);
    EXPECT_EQ(loaded->ammunition, dwarf->ammunition);
    EXPECT_EQ(loaded->currentOrder.Get(), second.Get());
    // The target is held through its ReferenceCount base, so the loaf is cast to that base and
    // both sides compare as the same pointer type.
    EXPECT_EQ(loaded->foodTarget.Get(), static_cast<ReferenceCount*>(loaf.Get()));
    EXPECT_EQ(loaded->lift.Get(), static_cast<ReferenceCount*>(lift.Get()));
    EXPECT_EQ(loaded->trolley.Get(), static_cast<ReferenceCount*>(trolley.Get()));
    EXPECT_EQ(loaded->bed, nullptr);
    EXPECT_EQ(loaded->personalName, "Urist");
    EXPECT_EQ(loaded->affects.size(), 1u);
    ASSERT_EQ(loaded->skills.entries.size(), 1u);
    EXPECT_FLOAT_EQ(loaded->skills.entries[0].value, 20.0f);
    EXPECT_EQ(loaded->skinColor, dwarf->skinColor);
    EXPECT_EQ(loaded->soulPhase, 1);
    EXPECT_EQ(loaded->id, dwarf->id);
}

TEST_F(WorkerSaveTest, OlderVersionsReadTheFieldsTheirGatesAllow) {
    // A fish of the creature registry, for the records older than 101.
    testsupport::FoeCreature::Listed(500, vec2<int>(4, 4));
    // The fish is second in the registry, so fishIndex 1 names it, while index 0 is a creature of
    // another kind.
    Ref<testsupport::FoeCreature> fish = testsupport::FoeCreature::Listed(501, vec2<int>(5, 4), KIND_FISH);

    struct Case {
        int version;
        bool texts, rest, climb, nameIndex, siege, horn, fish, sharedValue, numbers;
    };
    // The versions stand on both sides of the gates: 82 and 100 around the texts, 100 and 122
    // around the fish, 122 and 125 around the rest timer, 125 and 141 around the climb cell, 141
    // and 164 around the siege flags, 164 and 177 around the shared value, 177 and 266 around the
    // name index, and 266 and the current version around the soul numbers. A new gate needs a row
    // on each side.
    const Case cases[] = {
        {82, false, false, false, false, false, false, true, true, false},
        {100, true, false, false, false, false, false, true, true, false},
        {122, true, false, false, false, false, false, false, true, false},
        {125, true, true, false, false, false, false, false, true, false},
        {141, true, true, true, false, false, false, false, true, false},
        {164, true, true, true, false, true, true, false, true, false},
        {177, true, true, true, false, true, true, false, false, false},
        {266, true, true, true, true, true, true, false, false, false},
        {SAVE_FORMAT_VERSION, true, true, true, true, true, true, false, false, true},
    };
    WorkerSaveRecipe recipe;
    // One recipe serves all the versions: WorkerSaveRecord leaves out this index from 101 on and
    // the soul phase below 267.
    recipe.fishIndex = 1;
    recipe.soulPhase = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        SaveVersion = c.version;
        Ref<Worker> dwarf = Loaded(WorkerSaveRecord(c.version, recipe).data);
        ASSERT_TRUE(dwarf);
        EXPECT_EQ(dwarf->carried, (std::vector<int32_t>{R("stone"), R("wood")}));
        EXPECT_EQ(dwarf->equipment[SLOT_HELMET], R("iron_cap"));
        EXPECT_EQ(dwarf->currentTool, R("pick"));
        EXPECT_EQ(dwarf->rememberedBedCell, vec2<int>(4, 5));
        EXPECT_EQ(dwarf->wakeCounter, 2);
        EXPECT_EQ(dwarf->skinColor, TBaseColor3<int>(200, 150, 100));
        EXPECT_EQ(dwarf->hairColor, TBaseColor3<int>(10, 20, 30));
        EXPECT_FLOAT_EQ(dwarf->workTotal, 7.5f);
        EXPECT_EQ(dwarf->savedTexts[1], c.texts ? "second" : "");
        EXPECT_FLOAT_EQ(dwarf->restTimer, c.rest ? 4.5f : 0.0f);
        EXPECT_EQ(dwarf->climbTargetCell, c.climb ? vec2<int>(11, 12) : vec2<int>());
        // Without a stored value the name index stays at -1, not 0, unlike most of the gated
        // numbers here.
        EXPECT_EQ(dwarf->nameIndex, c.nameIndex ? 9 : -1);
        EXPECT_EQ(dwarf->siegeFlags[0], c.siege);
        EXPECT_EQ(dwarf->siegeFlags[2], c.horn);
        // The fish waits for the creatures, which the board reads after the dwarves.
        EXPECT_EQ(dwarf->fish, nullptr);
        // The load only remembers the index; this call turns it into a creature. For versions from
        // 101 on no index was read, so the fish stays null.
        dwarf->ResolveSavedFish(MonstersManager::Instance()->creatures);
        EXPECT_EQ(dwarf->fish.Get(), c.fish ? static_cast<ReferenceCount*>(fish.Get()) : nullptr);
        EXPECT_EQ(dwarf->speciesValue, c.sharedValue ? 44 : 0);
        // Beyond 266 only: soul phase and the two numbers.
        EXPECT_EQ(dwarf->soulPhase, c.numbers ? 2 : 0);
        EXPECT_EQ(dwarf->dwarfNumber, c.numbers ? 3 : 0);
        EXPECT_EQ(dwarf->deathNumber, c.numbers ? 1 : 0);
        // The gates at 184 and 195 both lie between the rows 177 and 266, so the condition is
        // written out instead of taking a column of its own.
        EXPECT_EQ(dwarf->carriedAnimal, c.version >= 195 ? 6 : 0);
        EXPECT_FLOAT_EQ(dwarf->distanceWalked, c.version >= 184 ? 123.0f : 0.0f);
        // The agent record behind it.
        EXPECT_EQ(dwarf->cell, vec2<int>(3, 6));
        EXPECT_EQ(dwarf->state, AIAction::Walk);
        EXPECT_FLOAT_EQ(dwarf->health, 7.0f);
    }
}

TEST_F(WorkerSaveTest, AFishIndexOutsideTheRegistryOrOnAnotherCreatureGivesNoFish) {
    testsupport::FoeCreature::Listed(500, vec2<int>(4, 4));
    // Version 100 is the last whose record holds a fish index, so the values below really reach
    // the reader.
    SaveVersion = 100;
    // One creature is listed, so 1 is the first index past the end. The negative values check the
    // lower bound, and -7 shows that -1 is not the sole one handled.
    for (int index : {-1, 1, 2, 1000, -7}) {
        SCOPED_TRACE(index);
        WorkerSaveRecipe recipe;
        recipe.fishIndex = index;
        Ref<Worker> dwarf = Loaded(WorkerSaveRecord(100, recipe).data);
        ASSERT_TRUE(dwarf);
        dwarf->ResolveSavedFish(MonstersManager::Instance()->creatures);
        EXPECT_EQ(dwarf->fish, nullptr);
    }
    // Index 0 is a creature, but no fish.
    WorkerSaveRecipe recipe;
    recipe.fishIndex = 0;
    Ref<Worker> dwarf = Loaded(WorkerSaveRecord(100, recipe).data);
    ASSERT_TRUE(dwarf);
    dwarf->ResolveSavedFish(MonstersManager::Instance()->creatures);
    EXPECT_EQ(dwarf->fish, nullptr);
}

// The board reads the creatures after the dwarves: a fish listed before the
// load belongs to the game left, not to the one loaded.
TEST_F(WorkerSaveTest, AnOlderFishIndexNamesTheLoadedCreaturesNotTheOnesListedBefore) {
    PutFile("data/creatures.xml",
            "<creatures><creature name='worker'><params><ai value='worker'/></params></creature></creatures>");
    // The board makes its dwarf from the name worker, so that template has to exist before Load is
    // called.
    XmlLoader::Instance()->LoadTemplates();
    // This creature sits at index 0, exactly where the saved index points. The reference keeps it
    // alive through the load, so a null fish cannot be put down to the creature having been
    // destroyed.
    Ref<testsupport::FoeCreature> stale = testsupport::FoeCreature::Listed(501, vec2<int>(5, 4), KIND_FISH);
    SaveVersion = 100;
    WorkerSaveRecipe recipe;
    recipe.fishIndex = 0;
    Bytes board;
    board.I32(0).I32(1).I32(1).Str("worker");  // no orders, population record, one dwarf
    board.Raw(WorkerSaveRecord(100, recipe).data);
    board.U8(1).I32(4).I32(5).I32(-1).I32(6).I32(7);  // counters
    board.I32(0);                                     // no craft requests
    board.Raw(creaturesection::EmptySection(100));    // no creatures
    AIManager* loaded = AIManager::Instance();
    // Emptied so that the single dwarf found after the load is the one from the bytes.
    loaded->workers.clear();
    engMemoryFile in(board.data);
    ASSERT_TRUE(loaded->Load(in));
    EXPECT_EQ(in.Tell(), in.GetSize());
    ASSERT_EQ(loaded->workers.Size(), 1);
    // Index 0 is looked up in the registry after the empty creature section was read, where it is
    // out of range. Resolving it while the dwarf was being read would have found the stale fish.
    EXPECT_EQ(loaded->workers[0]->fish, nullptr);
    EXPECT_TRUE(MonstersManager::Instance()->creatures.empty());
}

// In the other lists an unknown name keeps its place as -1, so three carried names stay three
// entries. Ammunition closes the gap: arrow, an unknown hash and bolt become two entries.
TEST_F(WorkerSaveTest, UnknownNamesLoadAsMinusOneButUnknownAmmunitionIsDropped) {
    WorkerSaveRecipe recipe;
    recipe.carried = {"stone", "gone_res", "wood"};
    recipe.fetch = {"gone_res"};
    recipe.food = {"bread", "old_pie"};
    recipe.containers = {"old_jar"};
    recipe.ammunition = {WorkerSaveHash("arrow"), WorkerSaveHash("gone_shot"), WorkerSaveHash("bolt")};
    recipe.equipment = {"gone_cap", "", "", "pick", "", "", ""};
    Ref<Worker> dwarf = Loaded(WorkerSaveRecord(SAVE_FORMAT_VERSION, recipe).data);
    ASSERT_TRUE(dwarf);
    EXPECT_EQ(dwarf->carried, (std::vector<int32_t>{R("stone"), -1, R("wood")}));
    EXPECT_EQ(dwarf->fetchList, (std::vector<int32_t>{-1}));
    EXPECT_EQ(dwarf->foodHistory, (std::vector<int32_t>{R("bread"), -1}));
    EXPECT_EQ(dwarf->borrowedContainers, (std::vector<int32_t>{-1}));
    EXPECT_EQ(dwarf->ammunition, (std::vector<int32_t>{R("arrow"), R("bolt")}));
    EXPECT_EQ(dwarf->equipment[SLOT_HELMET], -1);
    EXPECT_EQ(dwarf->equipment[SLOT_TOOL1], R("pick"));
    // A worn item is no longer new.
    EXPECT_FALSE(world->resources[static_cast<size_t>(R("pick"))].unseen);
    // The cap stayed unworn because gone_cap took its slot in this recipe, so loading has not
    // marked the whole table as seen.
    EXPECT_TRUE(world->resources[static_cast<size_t>(R("iron_cap"))].unseen);
}

// With nine names the seventh, bucket, lands in SLOT_ITEM, and stone and wood are read and
// dropped. They still have to be consumed, or the fields after them would be read from the wrong
// place; Loaded checks that by the final position.
TEST_F(WorkerSaveTest, EquipmentBeyondSevenSlotsIsReadAwayAndFewerLeaveTheRestEmpty) {
    struct Case {
        std::vector<std::string> names;
        int32_t tool1;
        int32_t item;
    };
    const Case cases[] = {
        {{"iron_cap", "", "", "pick", "", "", "bucket", "stone", "wood"}, R("pick"), R("bucket")},
        {{"iron_cap", "", "", "pick"}, R("pick"), -1},
        {{}, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.size());
        WorkerSaveRecipe recipe;
        recipe.equipment = c.names;
        recipe.equipmentCount = static_cast<int32_t>(c.names.size());
        Ref<Worker> dwarf = Loaded(WorkerSaveRecord(SAVE_FORMAT_VERSION, recipe).data);
        ASSERT_TRUE(dwarf);
        EXPECT_EQ(dwarf->equipment[SLOT_TOOL1], c.tool1);
        EXPECT_EQ(dwarf->equipment[SLOT_ITEM], c.item);
        // Saved again, the record holds seven slots.
        const std::string again = Saved(*dwarf);
        std::map<std::string, size_t> offsets;
        // Built just for its offsets. They fit the saved bytes because the lists in front of the
        // equipment are the same in both, so a change to those lists in the recipe above would
        // break the lookup.
        WorkerSaveRecord(SAVE_FORMAT_VERSION, WorkerSaveRecipe(), &offsets);
        EXPECT_EQ(savetest::I32At(again, offsets["equipment"]), 7);
    }
}

TEST_F(WorkerSaveTest, ACountTheBytesCannotHoldIsRefusedBeforeAnythingIsKept) {
    for (const char* what : {"carried", "fetch", "ammunition", "equipment", "food", "containers"}) {
        // One count is far larger than the record and the other is negative, which would turn into
        // a huge number if it were converted to unsigned without a check.
        for (int32_t count : {0x10000000, -1}) {
            SCOPED_TRACE(std::string(what) + " " + std::to_string(count));
            std::map<std::string, size_t> offsets;
            Bytes b = WorkerSaveRecord(SAVE_FORMAT_VERSION, WorkerSaveRecipe(), &offsets);
            // at() throws for a label that WorkerSaveRecord does not mark, where operator[] would
            // quietly give 0 and damage the first count instead.
            b.PutI32(offsets.at(what), count);
            savetest::LogErrors errors;
            Ref<Worker> dwarf = Fresh();
            engMemoryFile in(b.data);
            EXPECT_FALSE(dwarf->Load(in));
            // Has to stop the test here, since back() on an empty vector is undefined.
            ASSERT_FALSE(errors.lines.empty());
            EXPECT_NE(errors.lines.back().find("count out of range"), std::string::npos) << errors.lines.back();
            // Capacity is checked and not size, because reserving memory for the bad count before
            // refusing it would leave the size at 0.
            EXPECT_LT(dwarf->carried.capacity(), 100u);
            EXPECT_LT(dwarf->foodHistory.capacity(), 100u);
        }
    }
}

TEST_F(WorkerSaveTest, ACutRecordFailsAtEveryLength) {
    const std::string whole = WorkerSaveRecord(SAVE_FORMAT_VERSION, WorkerSaveRecipe()).data;
    // A step of 3 shares no factor with the width of 4, so through a run of four-byte fields the
    // cut falls on each position inside them: 0, 3, 6 and 9 leave remainders 0, 3, 2 and 1. The
    // whole length is left out, as it would load.
    for (size_t cut = 0; cut < whole.size(); cut += 3) {
        savetest::LogErrors errors;
        Ref<Worker> dwarf = Fresh();
        engMemoryFile in(whole.substr(0, cut));
        EXPECT_FALSE(dwarf->Load(in)) << cut;
        // Every refusal says why.
        EXPECT_FALSE(errors.lines.empty()) << cut;
    }
}

TEST_F(WorkerSaveTest, IndicesResolveAgainstTheListsRestoredBeforeTheDwarves) {
    Ref<CharTask> order = Order(vec2<int>(2, 2), CharTaskKind::Dig);
    Ref<DynamicEntity> loaf(new DynamicEntity(R("bread"), -1));
    world->dynamicObjects.push_back(loaf);
    Ref<ItemEntity> lift(new ItemEntity());
    world->objects.push_back(lift);
    struct Case {
        int32_t index;
        bool found;
    };
    // Each list holds one entry, so 0 is found and 1 is the first index past the end. The others
    // try the negative side and a very large value; none of them makes the load fail, they just
    // leave the reference empty.
    for (const Case& c : {Case{0, true}, Case{1, false}, Case{-1, false}, Case{-5, false}, Case{1 << 30, false}}) {
        SCOPED_TRACE(c.index);
        WorkerSaveRecipe recipe;
        recipe.orderIndex = recipe.foodIndex = recipe.liftIndex = recipe.trolleyIndex = c.index;
        Ref<Worker> dwarf = Loaded(WorkerSaveRecord(SAVE_FORMAT_VERSION, recipe).data);
        ASSERT_TRUE(dwarf);
        EXPECT_EQ(dwarf->currentOrder.Get(), c.found ? order.Get() : nullptr);
        EXPECT_EQ(dwarf->foodTarget.Get(), c.found ? static_cast<ReferenceCount*>(loaf.Get()) : nullptr);
        EXPECT_EQ(dwarf->lift.Get(), c.found ? static_cast<ReferenceCount*>(lift.Get()) : nullptr);
        // Lift and trolley share the list of item entities, so the same index has to give the same
        // entity, or null for both.
        EXPECT_EQ(dwarf->trolley.Get(), dwarf->lift.Get());
    }
}

TEST_F(WorkerSaveTest, AFishWaiterWithoutAFishIsSavedAsArrived) {
    Ref<Worker> dwarf = Dwarf(vec2<int>(2, 1));
    dwarf->state = AIAction::FishingWait;
    Ref<Worker> loaded = Loaded(Saved(*dwarf));
    ASSERT_TRUE(loaded);
    // The dwarf in play is stopped too, not just the copy in the bytes, so saving has an effect on
    // the running game here.
    EXPECT_EQ(dwarf->state, AIAction::Stopped);
    EXPECT_EQ(loaded->state, AIAction::Stopped);

    // With its fish it keeps waiting.
    Ref<testsupport::FoeCreature> fish = testsupport::FoeCreature::Listed(501, vec2<int>(5, 4), KIND_FISH);
    dwarf->state = AIAction::FishingWait;
    dwarf->fish = fish.Get();
    loaded = Loaded(Saved(*dwarf));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->state, AIAction::FishingWait);
}

// Each row writes a state, job, timed kind, soul phase and dead flag, and gives what the dwarf
// should hold once loaded. Kind 12 survives while 17 falls to 0 with state and job untouched. The
// wave alerts clear the state but keep the job, and the haircut clears the job but keeps the
// state.
TEST_F(WorkerSaveTest, AfterTheLoadTheDwarfIsPutRight) {
    struct Case {
        const char* what;
        int32_t state, job, timedKind, soulPhase;
        uint8_t dead;
        int32_t wantState, wantJob, wantKind, wantAlpha;
    };
    const Case cases[] = {
        {"a riding dwarf keeps its kind", AIAction::TimedAction, AIAction::TimedAction, 12, 0, 0, AIAction::TimedAction,
         AIAction::TimedAction, 12, 255},
        {"kind 17 is no ride", AIAction::TimedAction, AIAction::TimedAction, 17, 0, 0, AIAction::TimedAction,
         AIAction::TimedAction, 0, 255},
        {"a dead dwarf with its soul away is not drawn", AIAction::Dead, 0, 0, 2, 1, AIAction::Dead, 0, 0, 0},
        {"a haircut is not resumed", AIAction::Walk, AIAction::Haircut, 0, 0, 0, AIAction::Walk, 0, 0, 255},
        {"the wave alert ends", AIAction::WaveAlert, 0, 0, 0, 0, 0, 0, 0, 255},
        {"the other wave alert ends", AIAction::WaveAlertAlt, AIAction::Walk, 0, 0, 0, 0, AIAction::Walk, 0, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkerSaveRecipe recipe;
        recipe.state = c.state;
        recipe.job = c.job;
        recipe.timedKind = c.timedKind;
        recipe.soulPhase = c.soulPhase;
        recipe.dead = c.dead;
        // The current version is needed here, as the soul phase of the dead dwarf would not be
        // written below 267.
        Ref<Worker> dwarf = Loaded(WorkerSaveRecord(SAVE_FORMAT_VERSION, recipe).data);
        ASSERT_TRUE(dwarf);
        EXPECT_EQ(dwarf->state, c.wantState);
        EXPECT_EQ(dwarf->job, c.wantJob);
        EXPECT_EQ(dwarf->timedActionKind, c.wantKind);
        EXPECT_EQ(dwarf->GetColor().a, c.wantAlpha);
        EXPECT_EQ(dwarf->movedFlag, 1);
    }
}

// This ties WorkerSaveRecord to what Save really writes in the current version. A field added to
// Save makes it fail until the builder has the same field behind its own gate.
TEST_F(WorkerSaveTest, ARecordBuiltByHandSavesBackUnchangedWithItsBedNotYetReserved) {
    // Gives liftIndex 0 something to resolve to, so that the lift can be written back as the same
    // index.
    world->objects.push_back(Ref<ItemEntity>(new ItemEntity()));
    WorkerSaveRecipe recipe;
    recipe.liftIndex = 0;
    const std::string bytes = WorkerSaveRecord(SAVE_FORMAT_VERSION, recipe).data;
    Ref<Worker> dwarf = Loaded(bytes);
    ASSERT_TRUE(dwarf);
    ASSERT_EQ(dwarf->bed, nullptr);
    EXPECT_EQ(dwarf->rememberedBedCell, vec2<int>(4, 5));
    // The bed is still null at this point, so the cell (4, 5) has to be written from the
    // remembered value for the bytes to match.
    EXPECT_EQ(Saved(*dwarf), bytes);
}

TEST_F(WorkerSaveTest, TheLoadedScaleOffsetReplacesTheDrawnOne) {
    Ref<Worker> dwarf = Fresh();
    // As the parameters leave it: the drawn offset added to the scale.
    dwarf->scaleOffset = 0.06f;
    dwarf->drawScale = 1.06f;
    WorkerSaveRecipe recipe;
    recipe.scaleOffset = -0.04f;
    engMemoryFile in(WorkerSaveRecord(SAVE_FORMAT_VERSION, recipe).data);
    ASSERT_TRUE(dwarf->Load(in));
    EXPECT_FLOAT_EQ(dwarf->scaleOffset, -0.04f);
    // The old offset has to come off before the new one goes on: 1.06 - 0.06 - 0.04 = 0.96. Adding
    // the loaded offset alone would give 1.02.
    EXPECT_NEAR(dwarf->drawScale, 0.96f, 1e-5f);
}

}  // namespace
