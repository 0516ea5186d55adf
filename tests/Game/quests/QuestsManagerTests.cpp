// The quests of a running game: their texts and awards from the quest file,
// their save record with its end positions and version gates, and the
// registry that activates, advances, completes and keeps them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DataFixtures.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engMemoryFile.h"
#include "framework/core/engXml.h"
#include "quests/QuestsManager.h"
#include "session/EventsManager.h"
#include "session/GameSaveHeader.h"
#include "session/NotifyManager.h"

namespace {

using savetest::Bytes;

// Counts the events of one kind; its saved state is its current count.
class QmCountRequire : public QuestRequire {
public:
    // The count goes into the base's requiredCount. Neither it nor kind is part of the saved
    // state, so a loader would have to get both elsewhere.
    QmCountRequire(int kind_, int required) : kind(kind_) { requiredCount = required; }
    void LoadXml(const engXmlNode&) override {}
    // The kind is compared first, and && stops there on a mismatch. An event of another kind
    // therefore leaves the count as it is and returns false, which lets one event be offered to
    // quests with different needs.
    bool OnEvent(int eventKind, const std::vector<TaggedValue>&) override {
        return eventKind == kind && AddOne();
    }
    void SaveState(engFile& stream) override { WriteInt32(stream, currentCount); }
    bool LoadState(engFile& stream) override { return ReadInt32(stream, &currentCount); }
    // The id is written ahead of the state in a quest's record. The byte-for-byte test repeats
    // this number, so the two must change together.
    uint32_t GetClassId() const override { return 0x51AB0001u; }

    int kind;
};

// Gives each test small tables, a notify manager and an events manager without a running game.
// Registries are built over a quest file the test writes itself, and time moves just when a test
// calls Tick().
class QmQuestsTest : public datatest::DataTest {
protected:
    QmQuestsTest() {
        // Tests rely on the order of the recipes: make_shopless is index 1 in the byte-for-byte
        // record and make_bench is index 2 in the version gates. A new recipe belongs at the end
        // of the list. The shopless and bench resources carry the two properties that random
        // awards must skip.
        LoadTables(
            "<resource name='alpha'/><resource name='beta'/><resource name='gamma'/>"
            "<resource name='shopless' properties='no_shop'/><resource name='bench' properties='workshop'/>",
            "<recipe name='make_alpha' produce='alpha'/><recipe name='make_shopless' produce='shopless'/>"
            "<recipe name='make_bench' produce='bench'/>");
        // The pointer is not kept because the new manager is reached through Instance(). The
        // destructor clears it again, so notices still pending in one test do not run in the next.
        new NotifyManager();
        events = new EventsManager();
        events->enabled = true;
        // SaveVersion is a global that the record tests overwrite. Its value is kept here and put
        // back in the destructor, as a leftover old version would change how later tests read
        // their records.
        savedVersion = SaveVersion;
    }
    ~QmQuestsTest() override {
        SaveVersion = savedVersion;
        NotifyManager::ClearInstance();
        EventsManager::ClearInstance();
    }

    // A registry over a quest file with these quest elements.
    QuestsManager* Registry(const std::string& quests) {
        // The file has to be in place first: the constructor already reads the quest names from
        // it. Each call replaces the file, which lets a test save under one set of quests and load
        // under another.
        PutFile("data/quests.xml", "<quests>" + quests + "</quests>");
        return new QuestsManager();
    }
    // A quest that runs, with counting requirements of these (kind, count).
    Ref<QuestInstance> Running(QuestsManager* registry, const char* name,
                               std::initializer_list<std::pair<int, int>> needs) {
        // The quest is filled by hand instead of from the file: the two flags mark its first stage
        // as read, and randomAwards is off so that chance plays no part. The requirements go in
        // before the activation, since a running quest with an empty list completes on the next
        // event of any kind.
        Ref<QuestInstance> quest(registry->CreateQuest(name));
        quest->requirementsLoaded = 1;
        quest->hasName = 1;
        quest->randomAwards = 0;
        for (const auto& [kind, count] : needs) quest->requirements.push_back(new QmCountRequire(kind, count));
        registry->ActivateQuest(quest.Get());
        return quest;
    }
    // A quest element parsed from its text.
    Ref<QuestInstance> FromXml(const std::string& element, bool requirementsOnly) {
        engXml xml;
        EXPECT_TRUE(xml.Parse(element));
        Ref<QuestInstance> quest(new QuestInstance());
        // LoadXml() stops early on a quest whose texts count as loaded, and a new instance starts
        // out that way. Without this line the second stage could not be tested.
        quest->textsLoaded = 0;
        quest->LoadXml(xml.root, requirementsOnly);
        return quest;
    }
    // Stands in for the game's frames: the delayed start of the next quest comes due as these
    // seconds add up.
    void Tick(float seconds) { NotifyManager::Instance()->Update(seconds); }
    std::string Saved(const QuestsManager& registry) {
        engMemoryFile out;
        registry.Save(out);
        return out.Bytes();
    }

    EventsManager* events = nullptr;
    int32_t savedVersion = 0;
};

// ---- Texts -------------------------------------------------------------------------

TEST_F(QmQuestsTest, TitlesFillTheirPlaceholdersInTurnAndPlainKeysShowAsTheyAre) {
    PutFile("data/local/qm.xml",
            "<local><QmFour>Raise %1 with %2 by %3</QmFour><QmPart>copper</QmPart>"
            "<QmDesc>Dig, then build.</QmDesc></local>");
    engLocal::Instance()->LoadFile(L"data/local/qm.xml");
    PutFile("data/tech_locale.csv", "qm_metal;Metal works\n");
    LoadTechLocale();
    // The title is split at its commas: the first part is the pattern, the others fill %1, %2 and
    // so on. A part with '%' is looked up in the local texts, one with '#' in the technology
    // texts, and a plain one is used as it is. In the second case the unknown '#' key gives an
    // empty text, hence the two spaces after "Raise", while %2 and %3 stay because no part is left
    // for them.
    const struct {
        const char* title;
        const char* desc;
        const char* titleText;
        const char* descText;
    } cases[] = {
        {"%QmFour,#qm_metal,%QmPart,plainly", "%QmDesc", "Raise Metal works with copper by plainly", "Dig, then build."},
        {"%QmFour,#qm_unknown", "", "Raise  with %2 by %3", ""},
        {"Just a title", "Kept, as it is", "Just a title", "Kept, as it is"},
        // The description is one key, its ',' included: no such text.
        {"%QmPart", "%QmDesc,more", "copper", "NOT_FOUND"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        Ref<QuestInstance> quest(new QuestInstance());
        quest->titleKey = c.title;
        quest->descKey = c.desc;
        quest->FormatText();
        EXPECT_EQ(quest->titleText, c.titleText);
        EXPECT_EQ(quest->descText, c.descText);
    }
}

TEST_F(QmQuestsTest, TheQuestElementIsReadInTwoStages) {
    // With requirementsOnly set, the call reads the name, technology, requirements, awards and
    // activation flag, and leaves title, description and file for later. The flag's value is
    // matched without regard to case, as 'TRUE' shows.
    Ref<QuestInstance> quest = FromXml(
        "<quest name='qm_first' tech='qm_tech' title='  %QmT  ' desc=' %QmD ' file='gfx/q' important='false'"
        " activate_on_process='TRUE'><require><unknown_kind count='2'/></require>"
        "<awards exp='7' resources='alpha-3,beta'/></quest>",
        true);
    EXPECT_STREQ(quest->name.text, "qm_first");
    EXPECT_EQ(quest->hasName, 1);
    EXPECT_EQ(quest->requirementsLoaded, 1);
    EXPECT_EQ(quest->techHash, HashStringBase<32>("qm_tech").hash);
    EXPECT_EQ(quest->activateOnProcess, 1);
    EXPECT_TRUE(quest->requirements.empty()) << "an unknown kind is skipped";
    EXPECT_EQ(quest->textsLoaded, 0);
    EXPECT_TRUE(quest->titleKey.empty());

    engXml xml;
    ASSERT_TRUE(xml.Parse("<quest name='other' title='  %QmT  ' desc=' %QmD ' file='gfx/q'>"
                          "<awards exp='99'/></quest>"));
    // The second element differs on purpose. Its name and its 99 experience are ignored because
    // the first stage is marked as read, but its missing activate_on_process turns the flag from 1
    // back to 0. The texts are now taken, with the blanks around them trimmed.
    quest->LoadXml(xml.root, false);
    EXPECT_STREQ(quest->name.text, "qm_first") << "the first stage is not read twice";
    EXPECT_EQ(quest->awards.experience, 7);
    EXPECT_EQ(quest->activateOnProcess, 0) << "read on every call";
    EXPECT_EQ(quest->textsLoaded, 1);
    EXPECT_EQ(quest->titleKey, "%QmT");
    EXPECT_EQ(quest->descKey, "%QmD");
    EXPECT_EQ(quest->file, "gfx/q");
    quest->LoadXml(xml.root, false);
    EXPECT_EQ(quest->activateOnProcess, 0) << "loaded texts end every later call";
}

TEST_F(QmQuestsTest, AwardsReadCountsDefaultsAndSkipUnknownResources) {
    const int alpha = Resource("alpha");
    const int beta = Resource("beta");
    using Awards = std::vector<std::pair<int32_t, int32_t>>;
    // A resource without "-count" gives one piece, so "alpha-3,beta" becomes 3 and 1. No awards
    // element means 0 experience, whereas an element without exp means 20. An unknown name is
    // dropped without ending the list, and a resource named twice stays two entries instead of
    // being summed.
    const struct {
        const char* awards;
        int32_t experience;
        Awards resources;
    } cases[] = {
        {"<awards exp='5' resources='alpha-3,beta'/>", 5, {{alpha, 3}, {beta, 1}}},
        {"", 0, {}},
        {"<awards resources='nothing-2,alpha,alpha-2'/>", 20, {{alpha, 1}, {alpha, 2}}},
        {"<awards exp='12'/>", 12, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.awards);
        Ref<QuestInstance> quest = FromXml(std::string("<quest name='q'>") + c.awards + "</quest>", true);
        EXPECT_EQ(quest->awards.experience, c.experience);
        EXPECT_EQ(quest->awards.resources, c.resources);
    }
}

TEST_F(QmQuestsTest, RandomAwardsSkipExcludedResourcesAndTakeTheLevelRowsTenth) {
    CharLevels* levels = CharLevels::Instance();
    // At level 1 the default experience comes from the row with 150, and a tenth of it is the 15
    // expected below. The first row's 0 would give 0, so a wrong row shows up at once.
    levels->levelTable = {{1, 0, 1}, {2, 150, 1}, {3, 400, 1}};
    levels->level = 1;
    // Turns off all recipes before enabling the named ones, because the cases share one world.
    // With alpha as the one resource that may be awarded, the random draw has a single possible
    // result and can be compared exactly.
    const auto craftable = [this](std::initializer_list<const char*> names) {
        for (Recipe& recipe : world->recipes) recipe.enabled = recipe.crafted = recipe.allowed = false;
        for (const char* name : names) {
            Recipe& recipe = RecipeNamed(name);
            recipe.enabled = recipe.crafted = recipe.allowed = true;
        }
    };
    using Awards = std::vector<std::pair<int32_t, int32_t>>;
    const struct {
        int32_t experience;
        int32_t expected;
        std::initializer_list<const char*> recipes;
        Awards resources;
    } cases[] = {
        {0, 15, {"make_alpha"}, {{Resource("alpha"), 1}}},
        {-3, 15, {"make_alpha", "make_shopless", "make_bench"}, {{Resource("alpha"), 1}}},
        {1, 1, {}, {}},
        // Two excluded resources drawn in turn: the draws still end.
        {40, 40, {"make_shopless", "make_bench"}, {}},
    };
    // Experience of zero or less counts as not set and is replaced by 15, while 1 and 40 stay. A
    // resource is drawn for one piece if a craftable, non-excluded one exists; otherwise the list
    // stays empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.experience);
        craftable(c.recipes);
        QuestAwards awards;
        awards.experience = c.experience;
        awards.FillRandom();
        EXPECT_EQ(awards.experience, c.expected);
        EXPECT_EQ(awards.resources, c.resources);
    }
    // Level 7 lies past the three rows, so the experience stays 0 instead of reading outside the
    // table. Alpha is craftable here, which shows that the two entries already present are what
    // stops the draw.
    levels->level = 7;
    craftable({"make_alpha"});
    QuestAwards full;
    full.resources = {{1, 1}, {2, 1}};
    full.FillRandom();
    EXPECT_EQ(full.experience, 0) << "no row for the level";
    EXPECT_EQ(full.resources, (Awards{{1, 1}, {2, 1}})) << "two entries already";
}

// ---- The save record ---------------------------------------------------------------

TEST_F(QmQuestsTest, TheRecordIsWrittenByteForByteWithItsEndPositions) {
    SaveVersion = SAVE_FORMAT_VERSION;
    Ref<QuestInstance> quest(new QuestInstance());
    quest->name = HashStringBase<32>("qm_rec");
    quest->placeX = 3;
    quest->placeY = -4;
    quest->active = 1;
    quest->viewed = 1;
    quest->hasName = 1;
    quest->requirementsLoaded = 1;
    quest->randomAwards = 0;
    quest->recipeIndex = 1;
    quest->awards.experience = 9;
    // Resource 99 is not in the tables. It is still written, as hash 0 with its count, so the
    // number of entries stays in step with the 2 stored ahead of them.
    quest->awards.resources = {{Resource("beta"), 2}, {99, 1}};
    quest->titleKey = "%T";
    quest->descKey = "%D";
    quest->file = "f";
    quest->techHash = 0xABCDu;
    // The plain pointer is kept just to set the count before the quest's list takes the
    // requirement over. Of the two numbers the progress 2 reaches the record; the required 5 does
    // not, because SaveState() leaves it out.
    auto* first = new QmCountRequire(QUEST_EVENT_DIG, 5);
    first->currentCount = 2;
    quest->requirements.push_back(first);
    quest->requirements.push_back(new QmCountRequire(QUEST_EVENT_KILL, 1));
    engMemoryFile out;
    quest->Save(out);

    Bytes expected;
    // Order of the fields: hold flag, place, then active, completed, viewed, hasName, textsLoaded,
    // requirementsLoaded, completionShown and randomAwards, one byte each. textsLoaded is 1 though
    // the test never sets it, as that is a new instance's value.
    expected.U8(0).I32(3).I32(-4).U8(1).U8(0).U8(1).U8(1).U8(1).U8(1).U8(0).U8(0);
    // The recipe is stored as the hash of its name, not as index 1, so a save still finds it after
    // the recipe table has been reordered.
    expected.U32(HashStringBase<32>("make_shopless").hash);
    expected.I32(9).I32(2).U32(HashStringBase<32>("beta").hash).I32(2).U32(0).I32(1);
    expected.I32(2);
    // Each requirement starts with a word holding the stream position just after its state. It is
    // written as 0 and patched once the state's length is known. Here 49 bytes come before the
    // first requirement, which takes 12 (end, id, count): the word at 49 holds 61, and the one at
    // 61 holds 73.
    const size_t firstEnd = expected.data.size();
    expected.I32(0).U32(0x51AB0001u).I32(2);
    expected.PutI32(firstEnd, static_cast<int32_t>(expected.data.size()));
    const size_t secondEnd = expected.data.size();
    expected.I32(0).U32(0x51AB0001u).I32(0);
    expected.PutI32(secondEnd, static_cast<int32_t>(expected.data.size()));
    // The strings are not in the order of the quest element: name, description, file, then title.
    // The technology hash closes the record.
    expected.Str("qm_rec").Str("%D").Str("f").Str("%T").U32(0xABCDu);
    EXPECT_EQ(out.Bytes(), expected.data);
}

// The record of one quest as a given version wrote it: requirements are
// (type id, state bytes) pairs, each given its end position.
std::string QmRecord(int version, uint32_t recipe, const std::vector<std::pair<uint32_t, std::string>>& requirements,
                     const char* name = "qm_old") {
    Bytes b;
    b.U8(1).I32(7).I32(8).U8(1).U8(0).U8(1);
    // Records up to version 121 go straight from the viewed flag to the awards. Later ones have
    // five more flags and the recipe word in between, so a reader with the wrong version would
    // take these nine bytes for award data.
    if (version > 121) b.U8(1).U8(0).U8(1).U8(1).U8(0).U32(recipe);
    b.I32(4).I32(0);
    b.I32(static_cast<int32_t>(requirements.size()));
    for (const auto& [type, state] : requirements) {
        // The position of the end word is remembered so that it can be patched after the state. A
        // state of any length fits, an empty one included.
        const size_t at = b.data.size();
        b.I32(0).U32(type).Raw(state);
        b.PutI32(at, static_cast<int32_t>(b.data.size()));
    }
    b.Str(name).Str("%D").Str("").Str("Title");
    if (version >= 159) b.U32(0x77u);
    return b.data;
}

TEST_F(QmQuestsTest, RecordsLoadByTheirVersionsGates) {
    const uint32_t recipeHash = HashStringBase<32>("make_bench").hash;
    // At 121 the later fields keep a new instance's values, such as recipeIndex -1. From 122 to
    // 147 the recipe word is an index and is taken as it stands: 5 stays 5 though the table has
    // three recipes. From 148 it is a hash, so make_bench becomes 2 and the unknown 0x1234 becomes
    // -1. The technology hash is read from 159 on and is 0 before.
    const struct {
        int version;
        uint32_t storedRecipe;
        uint8_t hasName, textsLoaded, requirementsLoaded, completionShown, randomAwards;
        int32_t recipeIndex;
        uint32_t techHash;
    } cases[] = {
        {121, 0, 0, 1, 0, 0, 1, -1, 0},
        {122, 5, 1, 0, 1, 1, 0, 5, 0},
        {147, 5, 1, 0, 1, 1, 0, 5, 0},
        {148, recipeHash, 1, 0, 1, 1, 0, 2, 0},
        {158, 0x1234u, 1, 0, 1, 1, 0, -1, 0},
        {159, recipeHash, 1, 0, 1, 1, 0, 2, 0x77u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // Load() takes the version from this global and not from the record, so it has to be set
        // before the read.
        SaveVersion = c.version;
        const std::string bytes = QmRecord(c.version, c.storedRecipe, {});
        engMemoryFile in(bytes);
        Ref<QuestInstance> quest(new QuestInstance());
        ASSERT_TRUE(quest->Load(in));
        // Ending exactly at the last byte shows that no gate read a field too many or too few,
        // which the values alone could miss.
        EXPECT_EQ(in.Tell(), static_cast<int>(bytes.size()));
        EXPECT_EQ(quest->onHold, 1);
        EXPECT_EQ(quest->placeX, 7);
        EXPECT_EQ(quest->placeY, 8);
        EXPECT_EQ(quest->active, 1);
        EXPECT_EQ(quest->viewed, 1);
        EXPECT_EQ(quest->hasName, c.hasName);
        EXPECT_EQ(quest->textsLoaded, c.textsLoaded);
        EXPECT_EQ(quest->requirementsLoaded, c.requirementsLoaded);
        EXPECT_EQ(quest->completionShown, c.completionShown);
        EXPECT_EQ(quest->randomAwards, c.randomAwards);
        EXPECT_EQ(quest->recipeIndex, c.recipeIndex);
        EXPECT_EQ(quest->techHash, c.techHash);
        EXPECT_EQ(quest->awards.experience, 4);
        EXPECT_STREQ(quest->name.text, "qm_old");
        EXPECT_EQ(quest->titleText, "Title");
    }
}

TEST_F(QmQuestsTest, ARequirementOfARemovedKindIsSkippedToItsEndAndTheNextReads) {
    SaveVersion = SAVE_FORMAT_VERSION;
    const uint32_t shop = QuestRequireShop::TypeId();
    const uint32_t food = QuestRequireFoodToTable::TypeId();
    // A kind this game no longer has, a shop record, a food record cut short
    // (kept, its rest skipped) and another removed kind with no state.
    const std::string bytes = QmRecord(SAVE_FORMAT_VERSION, 0,
                                       {{0xDEAD0001u, std::string(10, 'x')},
                                        {shop, Bytes().I32(2).I32(5).data},
                                        {food, Bytes().I32(1).data},
                                        {0xDEAD0002u, ""}});
    engMemoryFile in(bytes);
    Ref<QuestInstance> quest(new QuestInstance());
    ASSERT_TRUE(quest->Load(in));
    // The stored end position, and not the number of bytes a requirement's reader took, decides
    // where the next one begins. That is why two of the four survive and the strings behind them
    // still line up. A shop state holds the progress first and the required count second, here 2
    // and 5.
    ASSERT_EQ(quest->requirements.size(), 2u);
    EXPECT_EQ(quest->requirements[0]->GetClassId(), shop);
    EXPECT_EQ(quest->requirements[0]->currentCount, 2);
    EXPECT_EQ(quest->requirements[0]->requiredCount, 5);
    EXPECT_EQ(quest->requirements[1]->GetClassId(), food);
    EXPECT_STREQ(quest->name.text, "qm_old") << "the strings after the skipped records read in place";
    EXPECT_EQ(in.Tell(), static_cast<int>(bytes.size()));
}

TEST_F(QmQuestsTest, EndPositionsBehindOrBeyondAndCountsTooLargeFailTheRecord) {
    SaveVersion = SAVE_FORMAT_VERSION;
    const std::string good = QmRecord(SAVE_FORMAT_VERSION, 0, {{0xDEAD0001u, "abcd"}});
    // Finds the requirement by the bytes of its id, lowest first; the explicit length 4 is needed
    // because the second byte is zero. The end word lies 4 bytes before the id, at 33. The
    // requirement count is at head - 4 and the award count at head - 8, since this record has no
    // awards between them.
    const size_t head = good.find(std::string("\x01\x00\xAD\xDE", 4)) - 4;
    // A correct end would be 45: the end word at 33, the id at 37 and four state bytes. The first
    // case's 37 would end the requirement before its id. The last case asks for 0x10000000 awards,
    // which at 8 bytes each come to 2^31 bytes, one more than a signed 32-bit size can hold.
    const struct {
        const char* what;
        size_t at;
        int32_t value;
    } cases[] = {
        {"an end at its own head", head, static_cast<int32_t>(head + 4)},
        {"an end behind", head, 3},
        {"an end beyond the stream", head, static_cast<int32_t>(good.size() + 1)},
        {"more requirements than bytes", head - 4, 1000},
        {"a negative requirement count", head - 4, -1},
        {"more awards than bytes", head - 8, 0x10000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the good record again and changes a single word, so a failure can
        // be put down to that word.
        Bytes b;
        b.data = good;
        b.PutI32(c.at, c.value);
        engMemoryFile in(b.data);
        Ref<QuestInstance> quest(new QuestInstance());
        EXPECT_FALSE(quest->Load(in));
    }
}

// ---- The registry ------------------------------------------------------------------

TEST_F(QmQuestsTest, TheFileQuestsAreCreatedInOrderWithoutTheirTexts) {
    QuestsManager* registry =
        Registry("<quest name='one' title='%A'/><other name='x'/><quest name='two' activate_on_process='true'/>");
    // The constructor has collected the names in file order and passed over the element that is
    // not a quest. The quests themselves come into being with CreateQuests(), and their title keys
    // just when LoadQuestTexts() asks for them.
    EXPECT_EQ(registry->fileQuestNames, (std::vector<HashStringBase<32>>{HashStringBase<32>("one"),
                                                                         HashStringBase<32>("two")}));
    registry->CreateQuests();
    ASSERT_EQ(registry->quests.size(), 2u);
    EXPECT_STREQ(registry->quests[0]->name.text, "one");
    EXPECT_EQ(registry->quests[0]->textsLoaded, 0);
    EXPECT_TRUE(registry->quests[0]->titleKey.empty());
    EXPECT_EQ(registry->quests[1]->activateOnProcess, 1);
    registry->LoadQuestTexts(registry->quests[0].Get());
    EXPECT_EQ(registry->quests[0]->titleKey, "%A");

    // A file that does not parse gives a registry without names, and CreateQuests() on it simply
    // makes nothing.
    PutFile("data/quests.xml", "<quests><quest");
    QuestsManager* broken = new QuestsManager();
    broken->CreateQuests();
    EXPECT_TRUE(broken->quests.empty());
    EXPECT_TRUE(broken->fileQuestNames.empty());
}

TEST_F(QmQuestsTest, TheNextQuestWaitsWhileTwoRunAndForTheDelayAfterACompletion) {
    QuestsManager* registry = Registry("");
    Ref<QuestInstance> a = Running(registry, "a", {{QUEST_EVENT_SHOP, 1}});
    Ref<QuestInstance> b = Running(registry, "b", {{QUEST_EVENT_FOOD_TO_TABLE, 1}});
    Ref<QuestInstance> next(registry->CreateQuest("next"));
    // Filled by hand like the quests from Running(), but left inactive: this is the one
    // StartNextQuest() should pick once there is room.
    next->requirementsLoaded = next->hasName = 1;
    next->randomAwards = 0;
    next->requirements.push_back(new QmCountRequire(QUEST_EVENT_KILL, 1));
    registry->StartNextQuest();
    EXPECT_FALSE(next->active) << "two run";

    // Completing the first quest leaves room for another, yet nothing starts at once: the
    // completion posts a delayed start.
    registry->OnGameEvent(QUEST_EVENT_SHOP, {});
    EXPECT_TRUE(a->completed);
    EXPECT_EQ(registry->activeQuests.size(), 1u);
    EXPECT_FALSE(next->active);
    Tick(2.0f);
    // A second completion restarts the delay.
    registry->OnGameEvent(QUEST_EVENT_FOOD_TO_TABLE, {});
    EXPECT_TRUE(b->completed);
    EXPECT_EQ(NotifyManager::Instance()->pending.size(), 1u) << "replaced, not added";
    // It is now 6.9 s since the first completion but 4.9 s since the second. A delay counted from
    // the first would have run out already. The next 0.2 s bring the second to 5.1 s, past the 5 s
    // delay.
    Tick(4.9f);
    EXPECT_FALSE(next->active);
    Tick(0.2f);
    EXPECT_TRUE(next->active);
    EXPECT_EQ(registry->activeQuests.size(), 1u);
}

TEST_F(QmQuestsTest, AnActivateOnProcessQuestStartsOnItsFirstProgressAndCompletesLater) {
    QuestsManager* registry = Registry("");
    Ref<QuestInstance> quest(registry->CreateQuest("hunt"));
    // The quest is never activated by the test. The flag alone makes the registry offer events to
    // it while it is inactive, and the first one that adds progress starts it.
    quest->requirementsLoaded = quest->hasName = quest->activateOnProcess = 1;
    quest->randomAwards = 0;
    auto* kills = new QmCountRequire(QUEST_EVENT_KILL, 2);
    quest->requirements.push_back(kills);
    registry->OnGameEvent(QUEST_EVENT_SHOP, {});
    EXPECT_FALSE(quest->active) << "no progress";
    registry->OnGameEvent(QUEST_EVENT_KILL, {TaggedValue(0x8000)});
    EXPECT_TRUE(quest->active);
    EXPECT_EQ(kills->currentCount, 1) << "the starting event's progress is kept";
    EXPECT_FALSE(quest->completed);
    registry->OnGameEvent(QUEST_EVENT_KILL, {TaggedValue(0x8000)});
    EXPECT_TRUE(quest->completed);

    // One that is met at once starts, and completes only on a later event.
    Ref<QuestInstance> once(registry->CreateQuest("once"));
    once->requirementsLoaded = once->hasName = once->activateOnProcess = 1;
    once->randomAwards = 0;
    once->requirements.push_back(new QmCountRequire(QUEST_EVENT_SHOP, 1));
    registry->OnGameEvent(QUEST_EVENT_SHOP, {});
    EXPECT_TRUE(once->active);
    EXPECT_FALSE(once->completed);
    // A dig adds nothing to a shop requirement. The quest ends here because each event also checks
    // whether a running quest's requirements are met, whatever the event's kind.
    registry->OnGameEvent(QUEST_EVENT_DIG, {});
    EXPECT_TRUE(once->completed);
}

TEST_F(QmQuestsTest, AKillAdvancesEveryRunningQuestAndPlacesComeFromTheRightKinds) {
    QuestsManager* registry = Registry("");
    Ref<QuestInstance> first = Running(registry, "first", {{QUEST_EVENT_KILL, 2}});
    Ref<QuestInstance> second = Running(registry, "second", {{QUEST_EVENT_KILL, 1}});
    // Both quests see the same kill: one goes to 1 of 2, the other is done and leaves the running
    // list. Completing a quest in the middle of the event must not keep the others from getting
    // it.
    registry->OnGameEvent(QUEST_EVENT_KILL, {TaggedValue(0x8000), TaggedValue::FromIntPair({5, 6})});
    EXPECT_EQ(first->requirements[0]->currentCount, 1);
    EXPECT_TRUE(second->completed);
    EXPECT_EQ(second->placeX, 0) << "a kill carries no place";

    // Each kind is sent with the same two values, so the kind alone decides whether the cell 11,
    // 12 becomes the quest's place. Digging for a resource and collecting also carry a cell here
    // but leave the place at 0, 0.
    const struct {
        int kind;
        bool placed;
    } cases[] = {{QUEST_EVENT_DIG, true},        {QUEST_EVENT_BUILD, true},      {QUEST_EVENT_HOUSE_ACTIVATE, true},
                 {QUEST_EVENT_HOUSE_AREA, true}, {QUEST_EVENT_FIND_HIDDEN, true}, {QUEST_EVENT_DIG_RES, false},
                 {QUEST_EVENT_COLLECT, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Ref<QuestInstance> quest = Running(registry, "placed", {{c.kind, 1}});
        registry->OnGameEvent(c.kind, {TaggedValue(1), TaggedValue::FromIntPair({11, 12})});
        EXPECT_TRUE(quest->completed);
        EXPECT_EQ(quest->placeX, c.placed ? 11 : 0);
        EXPECT_EQ(quest->placeY, c.placed ? 12 : 0);
    }
    // A running quest without requirements ends with any event; one done
    // already too.
    Ref<QuestInstance> empty = Running(registry, "empty", {});
    registry->OnGameEvent(QUEST_EVENT_FOOD_TO_TABLE, {});
    EXPECT_TRUE(empty->completed);
}

TEST_F(QmQuestsTest, ActivationListsOneNoticeAndSkipsCompletedOrRunningQuests) {
    QuestsManager* registry = Registry("");
    Ref<QuestInstance> done(registry->CreateQuest("named"));
    done->completed = 1;
    Ref<QuestInstance> open(registry->CreateQuest("named"));
    open->randomAwards = 0;
    // Two quests share the name. The search passes over the completed one and starts the open one
    // instead of stopping at the first match. The second call finds one completed and one running,
    // so it changes nothing.
    registry->ActivateQuestByName(HashStringBase<32>("named"));
    EXPECT_FALSE(done->active);
    EXPECT_TRUE(open->active);
    registry->ActivateQuestByName(HashStringBase<32>("named"));
    EXPECT_EQ(registry->activeQuests.size(), 1u);
    Ref<QuestInstance> another(registry->CreateQuest("another"));
    another->randomAwards = 0;
    registry->ActivateQuest(another.Get());
    ASSERT_EQ(events->events.size(), 1u) << "one new-quest notice at most";
    const InfoEvent& notice = *events->events[0];
    EXPECT_EQ(notice.kind, INFO_EVENT_TASK_NEW);
    EXPECT_EQ(notice.validTime, -1.0f);
    EXPECT_EQ(notice.cell.x, 0);
    EXPECT_EQ(notice.cell.y, 0);
    EXPECT_TRUE(notice.IsActive());
    // Opening the notice ends it, with its age set to -1, and posts the request for the diary. The
    // single pending entry below also shows that the activations posted nothing themselves.
    events->events[0]->OnOpened();
    EXPECT_FALSE(notice.IsActive());
    EXPECT_EQ(notice.age, -1.0f);
    EXPECT_EQ(NotifyManager::Instance()->pending.size(), 1u) << "the diary is asked for";
}

TEST_F(QmQuestsTest, ShownCompletionsLeaveAtTheNextCleanUp) {
    QuestsManager* registry = Registry("");
    Ref<QuestInstance> shown(registry->CreateQuest("shown"));
    shown->completed = shown->completionShown = 1;
    Ref<QuestInstance> unseen(registry->CreateQuest("unseen"));
    unseen->completed = 1;
    Ref<QuestInstance> running(registry->CreateQuest("running"));
    running->completionShown = 1;
    // A quest leaves when it is both completed and shown. "unseen" lacks the second and "running"
    // the first, so both stay, in their old order. The call also sets the timer for the next
    // clean-up to 1 s.
    registry->RemoveShownCompleted();
    EXPECT_EQ(registry->cleanupTimer, 1.0f);
    ASSERT_EQ(registry->quests.size(), 2u);
    EXPECT_EQ(registry->quests[0].Get(), unseen.Get());
    EXPECT_EQ(registry->quests[1].Get(), running.Get());
}

TEST_F(QmQuestsTest, TheSectionKeepsQuestsAndListsAndDropsWhatTheFileLost) {
    SaveVersion = SAVE_FORMAT_VERSION;
    QuestsManager* before = Registry("<quest name='kept'/><quest name='lost'/>");
    // The three quests cover the cases of a load: "kept" is in both files, "lost" just in the
    // first, and "tree_made" in neither but in furtherQuests. The section must be saved before the
    // second Registry() call replaces the quest file.
    Ref<QuestInstance> kept = Running(before, "kept", {{QUEST_EVENT_SHOP, 3}});
    kept->requirements[0]->currentCount = 0;
    Ref<QuestInstance> lost = Running(before, "lost", {});
    Ref<QuestInstance> tree(before->CreateQuest("tree_made"));
    before->furtherQuests.push_back(tree);
    const std::string bytes = Saved(*before);

    QuestsManager* after = Registry("<quest name='kept'/>");
    engMemoryFile in(bytes);
    ASSERT_TRUE(after->Load(in));
    ASSERT_EQ(after->quests.size(), 2u) << "the lost quest is dropped, the tree's is kept";
    EXPECT_STREQ(after->quests[0]->name.text, "kept");
    EXPECT_STREQ(after->quests[1]->name.text, "tree_made");
    ASSERT_EQ(after->activeQuests.size(), 1u);
    // The lists are saved as name hashes and resolved against the loaded quests. Comparing
    // pointers makes sure they refer to the registry's own objects, because progress made on a
    // copy would not reach the quest that is saved.
    EXPECT_EQ(after->activeQuests[0].Get(), after->quests[0].Get());
    ASSERT_EQ(after->furtherQuests.size(), 1u);
    EXPECT_EQ(after->furtherQuests[0].Get(), after->quests[1].Get());
}

TEST_F(QmQuestsTest, ABrokenSectionFailsWithALogLineAndKeepsTheRegistry) {
    SaveVersion = SAVE_FORMAT_VERSION;
    QuestsManager* source = Registry("<quest name='a'/>");
    Running(source, "a", {});
    const std::string good = Saved(*source);
    // The section holds a quest count, the records, the active names and the further names, both
    // lists with a count in front. With one active and no further quest the last 12 bytes are 1, a
    // hash and 0, which is what the two substr() cases at the end cut into. Three records cannot
    // fit in 60 bytes, since one takes at least 37 without its strings.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"the old forward end word", Bytes().I32(0x7fffffff).data},
        {"more quests than bytes", Bytes().I32(3).data + std::string(60, '\0')},
        {"a negative quest count", Bytes().I32(-1).data},
        {"a cut record", good.substr(0, good.size() / 2)},
        {"more active names than bytes", good.substr(0, good.size() - 12) + Bytes().I32(9).U32(1).data},
        {"no further list", good.substr(0, good.size() - 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The registry already has a running quest that the broken section does not know. Finding
        // it untouched afterwards means that Load() may replace the quests and lists just when the
        // whole section has been read.
        QuestsManager* registry = Registry("<quest name='a'/>");
        Ref<QuestInstance> mine = Running(registry, "mine", {});
        // Created anew in each case, right before the load, so that the single line expected below
        // belongs to this load.
        savetest::LogErrors errors;
        engMemoryFile in(c.bytes);
        EXPECT_FALSE(registry->Load(in));
        ASSERT_EQ(errors.lines.size(), 1u);
        EXPECT_EQ(errors.lines[0].rfind("QuestsManager::Load() ", 0), 0u) << errors.lines[0];
        ASSERT_EQ(registry->quests.size(), 1u);
        EXPECT_EQ(registry->quests[0].Get(), mine.Get());
        EXPECT_EQ(registry->activeQuests.size(), 1u);
    }
}

}  // namespace
