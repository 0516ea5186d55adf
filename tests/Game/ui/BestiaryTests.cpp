// The diary's bestiary: its text table and catalogue readers, the order of
// the creatures met, the achievement for a catalogue seen whole, the log
// line of a missing catalogue, the developer key; and its pages over the
// shipped layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AchievementsKit.h"
#include "CoreFixtures.h"
#include "ShippedDialogFixture.h"
#include "data/XmlLoader.h"
#include "framework/core/engXml.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutImageHolder.h"
#include "framework/ui/engLayoutText.h"
#include "net/OnlineAchievements.h"
#include "session/Game.h"
#include "session/Messager.h"
#include "session/ProfileAccess.h"
#include "ui/DiaryDialog.h"

namespace {

// Runs small texts and XML snippets through the two bestiary readers, then has DiaryDialog load
// and page the result. Texts and catalogue join on the hashed creature name: ParseBestiaryLocale
// fills a table keyed by it, and ReadBestiaryCatalogue takes that table and returns the entries.
// The dialog reaches the met creatures through g_ProfileAccess.metCreatures, which both fixtures
// point at metList. A test therefore fills metList before the dialog loads, and can read back what
// the dialog adds to it. The hook and the achievement state outlive a dialog, so both fixtures set
// them up in the constructor and reset them in the destructor.
std::vector<int32_t> metList;

// The met list holds bare hashes, not names, so a test name goes through the same
// HashStringBase<32> as the catalogue's creatures to compare equal.
int32_t Hash(const char* name) { return static_cast<int32_t>(HashStringBase<32>(name).hash); }

// Keeps the order of the entries, so one vector comparison checks which creatures are present, how
// often and in what order.
std::vector<std::string> Kinds(const std::vector<BestiaryEntry>& entries) {
    std::vector<std::string> out;
    for (const BestiaryEntry& e : entries) out.push_back(e.creature.ToString());
    return out;
}

// Takes only the texts, in log order; a test that cares about the category reads Messager's lines
// itself.
std::vector<std::string> LogTexts() {
    std::vector<std::string> out;
    for (const MessageEntry& line : Messager::Instance()->lines) out.push_back(line.text);
    return out;
}

// A field's meaning comes from its place after the empty ones are gone. In "goblin;;Green and
// greedy." the third field moves up and becomes the name, and the description stays empty. Fields
// past the third are dropped, and so is a trailing carriage return.
TEST(BestiaryLocale, FieldsSplitAtSemicolonsWithEmptyOnesDropped) {
    struct Case {
        const char* text;
        const char* key;
        const char* name;
        const char* description;
    } cases[] = {
        {"goblin;Goblin;Green and greedy.", "goblin", "Goblin", "Green and greedy."},
        {"goblin;;Green and greedy.", "goblin", "Green and greedy.", ""},
        {"goblin;;;Goblin;;Green", "goblin", "Goblin", "Green"},
        {"goblin;Goblin", "goblin", "Goblin", ""},
        {"goblin;Goblin;Green;ignored;also ignored", "goblin", "Goblin", "Green"},
        {"goblin;Goblin;Green\r", "goblin", "Goblin", "Green"},
        {"a_very_long_creature_kind_name_beyond_limit;Long;Cut", "a_very_long_creature_kind_name_", "Long", "Cut"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new table for each case, so a size of 1 shows that this line alone made exactly one
        // entry.
        BestiaryTexts table;
        ParseBestiaryLocale(c.text, table);
        ASSERT_EQ(table.size(), 1u);
        // The key is hashed from the expected, already cut name. HashStringBase<32> keeps 31
        // characters, so the overlong kind ends after "name_", and the lookup succeeds only if the
        // parser's hash is that of the cut name too.
        const auto found = table.find(HashStringBase<32>(c.key));
        ASSERT_NE(found, table.end());
        // The lookup goes by hash; this checks that the characters kept with it match as well.
        EXPECT_EQ(found->first.ToString(), c.key);
        EXPECT_EQ(found->second.name, c.name);
        EXPECT_EQ(found->second.description, c.description);
    }
}

TEST(BestiaryLocale, LinesOfOneFieldAreIgnoredAndALaterLineReplaces) {
    BestiaryTexts table;
    // Traced line by line: "goblin" has one field, ";;" and the blank line have none, so all three
    // are skipped. Zombie and goblin are then added, and "goblin;Raider" replaces goblin. The last
    // "zombie;;" is down to one field once the empty ones are dropped, so it does not wipe the
    // zombie's texts.
    ParseBestiaryLocale("goblin\n;;\n\nzombie;Zombie;Slow\r\ngoblin;Goblin;Old\ngoblin;Raider\nzombie;;", table);
    // Checked before the lookups below, because operator[] would insert a missing key and change
    // the size.
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[HashStringBase<32>("goblin")].name, "Raider");
    EXPECT_EQ(table[HashStringBase<32>("goblin")].description, "") << "the whole texts are replaced";
    EXPECT_EQ(table[HashStringBase<32>("zombie")].name, "Zombie");
    EXPECT_EQ(table[HashStringBase<32>("zombie")].description, "Slow");
}

// There is no trimming and no case folding: " harmless" and "Harmless" both miss the word and get
// 2, the same as an empty or absent attribute.
TEST(BestiaryCatalogue, HostilityWordsAreComparedExactlyAndOthersGiveDanger) {
    struct Case {
        const char* attribute;
        int danger;
    } cases[] = {{"hostility='harmless'", 0},  {"hostility='nodanger'", 1}, {"hostility='danger'", 2},
                 {"hostility='verydanger'", 3}, {"hostility='Harmless'", 2}, {"hostility='VERYDANGER'", 2},
                 {"hostility=' harmless'", 2}, {"hostility=''", 2},         {"", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        engXml document;
        ASSERT_TRUE(document.Parse(std::string("<b><beast creature='slug' ") + c.attribute + "/></b>"));
        // The empty second argument is a text table without lines; the danger does not depend on
        // it.
        const std::vector<BestiaryEntry> entries = ReadBestiaryCatalogue(document, {});
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].danger, c.danger);
    }
}

// The element name matters only for finding the start. "early" stands before the first beast and
// is skipped, while "late" sits in a note element after it and is still taken.
TEST(BestiaryCatalogue, ReadingStartsAtTheFirstBeastAndTakesEveryLaterSiblingWithItsTexts) {
    engXml document;
    ASSERT_TRUE(document.Parse("<b><other creature='early'/><beast creature='slug' file='gfx/slug'/>"
                               "<note creature='late'/><beast creature='sheep'/></b>"));
    BestiaryTexts table;
    ParseBestiaryLocale("slug;Slug;Slimy", table);
    const std::vector<BestiaryEntry> entries = ReadBestiaryCatalogue(document, table);
    EXPECT_EQ(Kinds(entries), (std::vector<std::string>{"slug", "late", "sheep"}));
    EXPECT_EQ(entries[0].picture, "gfx/slug");
    EXPECT_EQ(entries[0].name, "Slug");
    EXPECT_EQ(entries[0].description, "Slimy");
    EXPECT_EQ(entries[2].name, "") << "no texts without a line";
}

// ---- Loading through the diary ------------------------------------------------------------

class BestiaryLoadTest : public ::testing::Test, public coretest::FakeEngineWorld {
protected:
    BestiaryLoadTest() {
        metList.clear();
        // The lambda returns the address of metList, not a copy, so a test may assign metList
        // later without setting the hook again.
        g_ProfileAccess.metCreatures = [] { return &metList; };
        OnlineAchievements::ClearState();
        Messager::ClearInstance();
    }
    // Resets everything any test of this fixture touches, including the developer flag and the
    // control key, so a test that stops early at an ASSERT leaves nothing switched on for the next
    // one.
    ~BestiaryLoadTest() override {
        g_ProfileAccess = ProfileAccess();
        OnlineAchievements::ClearState();
        Messager::ClearInstance();
        XmlLoader::ClearInstance();
        DeveloperMode = false;
        engInput::Instance()->control = 0;
    }
    // Replaces the catalogue on each call. An empty argument still gives a well-formed root
    // without children, which counts as a loaded catalogue, unlike a missing or empty file.
    void PutCatalogue(const std::string& beasts) {
        engine.PutFile(L"data/beastiary.xml", "<beastiary>" + beasts + "</beastiary>");
    }
};

TEST_F(BestiaryLoadTest, MetCreaturesAreShownInTheOrderMetNotTheFilesOrder) {
    PutCatalogue("<beast creature='goblin'/><beast creature='slug'/><beast creature='sheep'/>"
                 "<beast creature='slug' file='second'/>");
    engine.PutFile(L"data/beastiary_locale.csv", "sheep;Sheep;Woolly\n");
    // The dragon is met but has no catalogue entry, and the goblin has an entry but was not met.
    // Both drop out, which leaves sheep and slug in this list's order.
    metList = {Hash("sheep"), Hash("dragon"), Hash("slug")};
    Ref<DiaryDialog> d(new DiaryDialog(DiaryDialog::NOTES));
    // Called directly, without Open, so this test needs no layout.
    d->LoadBestiary();
    EXPECT_EQ(Kinds(d->bestiaryEntries), (std::vector<std::string>{"sheep", "slug"}));
    EXPECT_EQ(d->bestiaryEntries[0].name, "Sheep");
    // The slug stands twice in the catalogue. The first has no file attribute, so a picture of
    // "second" here would mean the later duplicate had won.
    EXPECT_EQ(d->bestiaryEntries[1].picture, "") << "the first entry of a creature";
    EXPECT_EQ(d->bestiaryTexts.size(), 1u);
    EXPECT_TRUE(testsupport::UnlockedAchievements().empty()) << "the goblin was never met";
}

// The achievement asks that no catalogue entry is left unmet. With no entries that holds at once,
// so the empty catalogue unlocks it even with nothing met. The order of meeting plays no part.
TEST_F(BestiaryLoadTest, ACatalogueSeenWholeUnlocksItsAchievementAnEmptyOneToo) {
    struct Case {
        const char* name;
        const char* beasts;
        std::vector<int32_t> met;
        bool unlocked;
    } cases[] = {
        {"empty catalogue", "", {}, true},
        {"all met", "<beast creature='goblin'/><beast creature='slug'/>", {Hash("slug"), Hash("goblin")}, true},
        {"one missing", "<beast creature='goblin'/><beast creature='slug'/>", {Hash("slug")}, false},
        {"nothing met", "<beast creature='goblin'/>", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the unlock from "all met" would carry over into "one missing" and make it
        // fail.
        OnlineAchievements::ClearState();
        PutCatalogue(c.beasts);
        metList = c.met;
        Ref<DiaryDialog> d(new DiaryDialog(DiaryDialog::NOTES));
        d->LoadBestiary();
        EXPECT_EQ(testsupport::UnlockedAchievements().count(DiaryDialog::ACHIEVEMENT_ALL_BESTIARY) == 1, c.unlocked);
        // Ties the dialog's index to its identifier, so reordering the table of identifiers is
        // noticed here.
        EXPECT_EQ(std::string(OnlineAchievements::IDENTIFIERS[DiaryDialog::ACHIEVEMENT_ALL_BESTIARY]),
                  "ACH_OPEN_ALL_BEASTIARY");
    }
}

TEST_F(BestiaryLoadTest, AMissingOrBrokenCatalogueIsLoggedAndShowsNothing) {
    // The cast gives the braced list a single element type, const char*, which a bare nullptr
    // would not.
    for (const char* content : {static_cast<const char*>(nullptr), "<beastiary><beast", ""}) {
        SCOPED_TRACE(content ? content : "missing");
        Messager::ClearInstance();
        // Removes the file of the previous pass, so the null case really has none.
        engine.files.erase(L"data/beastiary.xml");
        if (content) engine.PutFile(L"data/beastiary.xml", content);
        metList = {Hash("goblin")};
        Ref<DiaryDialog> d(new DiaryDialog(DiaryDialog::NOTES));
        d->LoadBestiary();
        EXPECT_TRUE(d->bestiaryEntries.empty());
        // Missing, cut off and empty files all give the same single line, with a backslash in the
        // path although the file is stored under a forward slash.
        EXPECT_EQ(LogTexts(), (std::vector<std::string>{"Error loading xml: data\\beastiary.xml corrupt."}));
        ASSERT_EQ(Messager::Instance()->lines.size(), 1u);
        EXPECT_EQ(Messager::Instance()->lines[0].category, 2);
        // Nothing is unlocked here, although the list of entries is empty too: a failed load must
        // not pass for an empty catalogue seen whole.
        EXPECT_TRUE(testsupport::UnlockedAchievements().empty());
    }
}

TEST_F(BestiaryLoadTest, TheDeveloperKeyCountsEveryCreatureAsMetAndLogsIt) {
    engine.PutFile(L"data/templates.xml", "<templates/>");
    engine.PutFile(L"data/creatures.xml",
                   "<creatures><creature name='goblin'/><creature name='slug'/><creature name='sheep'/></creatures>");
    PutCatalogue("<beast creature='sheep'/><beast creature='goblin'/>");
    // Made only after the files are in place, so whatever it reads of them is there.
    XmlLoader::Instance();
    metList = {Hash("slug")};
    Ref<DiaryDialog> d(new DiaryDialog(DiaryDialog::BESTIARY));
    d->tab = DiaryDialog::BESTIARY;
    struct Case {
        // All three conditions are needed, and each of the first three cases lacks exactly one.
        // The enabled case must stay last, because it extends metList and the list is not restored
        // between cases.
        bool developer;
        int control;
        int tab;
        bool enabled;
    } cases[] = {{false, 1, DiaryDialog::BESTIARY, false},
                 {true, 0, DiaryDialog::BESTIARY, false},
                 {true, 1, DiaryDialog::NOTES, false},
                 {true, 1, DiaryDialog::BESTIARY, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.developer << c.control << c.tab);
        Messager::ClearInstance();
        DeveloperMode = c.developer;
        engInput::Instance()->control = c.control;
        d->tab = c.tab;
        // The dialog was never opened here, so the flag is set by hand before the key is sent.
        d->inputActive = true;
        d->OnKey('A', true);
        if (!c.enabled) {
            EXPECT_TRUE(Messager::Instance()->lines.empty());
            EXPECT_EQ(metList, (std::vector<int32_t>{Hash("slug")}));
            continue;
        }
        ASSERT_FALSE(Messager::Instance()->lines.empty());
        EXPECT_EQ(Messager::Instance()->lines[0].text, "enable all beastiaries");
        EXPECT_EQ(Messager::Instance()->lines[0].category, 16);
        // The slug stays first and is not added twice; the missing creatures follow in the order
        // of creatures.xml.
        EXPECT_EQ(metList, (std::vector<int32_t>{Hash("slug"), Hash("goblin"), Hash("sheep")}));
        // The entries are rebuilt at once. They follow the met list, goblin before sheep, though
        // the catalogue has them the other way round; the slug has no entry.
        EXPECT_EQ(Kinds(d->bestiaryEntries), (std::vector<std::string>{"goblin", "sheep"}));
        EXPECT_EQ(testsupport::UnlockedAchievements().count(DiaryDialog::ACHIEVEMENT_ALL_BESTIARY), 1u);
    }
}

// ---- Pages over the shipped layout ------------------------------------------------------------

class BestiaryPagesTest : public dialogtest::ShippedDialogTest {
protected:
    BestiaryPagesTest() {
        metList.clear();
        g_ProfileAccess.metCreatures = [] { return &metList; };
        OnlineAchievements::ClearState();
    }
    ~BestiaryPagesTest() override {
        // Released first, while the hook still points at metList; left to the member's own
        // destruction, the dialog would outlive the resets below.
        dialog.Reset();
        g_ProfileAccess = ProfileAccess();
        OnlineAchievements::ClearState();
    }
    // metList has to be filled before this call, since opening decides from it which tab and
    // spread to show. The reference is valid as long as the member dialog holds the object.
    DiaryDialog& OpenDialog(int tab) {
        dialog = new DiaryDialog(tab);
        dialog->Open();
        dialog->Update(0.25f);
        return *dialog;
    }
    engLayoutObject* Find(const char* var) { return dialog->GetLayout()->FindObject(var); }
    // A missing object counts as hidden, so an EXPECT_FALSE on this does not prove that the object
    // exists.
    static bool Visible(engLayoutObject* o) { return o && o->GetFlag(engLayoutObject::FLAG_VISIBLE); }
    static std::string Arg(engLayoutObject* o) {
        auto* text = dynamic_cast<engLayoutText*>(o);
        return text && text->GetArgument(1) ? testsupport::Narrow(text->GetArgument(1)) : std::string("<none>");
    }

    Ref<DiaryDialog> dialog;
};

TEST_F(BestiaryPagesTest, WithNothingMetTheTabIsHiddenAndTheNotesShow) {
    DiaryDialog& d = OpenDialog(DiaryDialog::BESTIARY);
    // The bestiary was asked for, but with no entries the dialog falls back to the notes.
    EXPECT_EQ(d.tab, DiaryDialog::NOTES);
    EXPECT_FALSE(Visible(Find("sw_beastiary")));
    EXPECT_TRUE(Visible(Find("tab_notes")));
    EXPECT_FALSE(Visible(Find("tab_beastiary")));
}

TEST_F(BestiaryPagesTest, ThreeCreaturesTakeTwoSpreadsAndTheDiaryOpenedHereShowsTheLastMet) {
    metList = {Hash("sheep"), Hash("goblin"), Hash("frostling")};
    DiaryDialog& d = OpenDialog(DiaryDialog::BESTIARY);
    ASSERT_EQ(d.tab, DiaryDialog::BESTIARY);
    // Two creatures fit a spread: three make pages 1 to 3 on spreads 0 and 1, and the last spread
    // has only its left half filled.
    EXPECT_EQ(d.spreadCount, 2);
    EXPECT_EQ(d.pageCount, 3);
    EXPECT_EQ(d.spread, 1) << "opened at the end";
    // The wish to open at the end is used up by the first showing; the return to the tab further
    // down relies on that.
    EXPECT_FALSE(d.openAtEnd);
    EXPECT_TRUE(Visible(Find("beast1")));
    EXPECT_FALSE(Visible(Find("beast2")));
    engLayoutObject* left = Find("beast1");
    EXPECT_EQ(Arg(left->FindByVar("name")), "Frostling");
    auto* preview = dynamic_cast<engLayoutImageHolder*>(left->FindByVar("preview"));
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GetImageName(0), "gfx/ui/beastiary/frostling");
    engLayoutObject* rating = left->FindByVar("hostility");
    // The rating has one child per danger level and only the child with the creature's own level
    // shows. For the frostling that is 3, the level of "verydanger".
    for (int r = 0; r < rating->GetChildCount(); ++r) EXPECT_EQ(Visible(rating->GetChild(r)), r == 3) << r;
    // Spread 1 starts at page 1 * 2 + 1 = 3.
    EXPECT_EQ(Arg(Find("pageh1")), "3");
    EXPECT_FALSE(Visible(Find("pageh2")));
    EXPECT_TRUE(Visible(Find("prev")));
    EXPECT_FALSE(Visible(Find("next")));

    d.OnButton(engLayoutRequest(Find("prev"), engLayoutRequest::KIND_EVENT, "prev", TaggedValue("click")));
    EXPECT_EQ(d.spread, 0);
    EXPECT_EQ(Arg(Find("beast1")->FindByVar("name")), "Sheep");
    EXPECT_EQ(Arg(Find("beast2")->FindByVar("name")), "Goblin");
    EXPECT_TRUE(Visible(Find("beast2")));
    // The tab entered again starts at its first spread.
    d.OnButton(engLayoutRequest(Find("sw_notes"), engLayoutRequest::KIND_VALUE, "sw_notes", TaggedValue::FromBool(true)));
    // Leaving for the notes first makes this a real entry into the tab, which puts the spread back
    // to 0.
    d.OnButton(engLayoutRequest(Find("sw_beastiary"), engLayoutRequest::KIND_VALUE, "sw_beastiary",
                                TaggedValue::FromBool(true)));
    EXPECT_EQ(d.tab, DiaryDialog::BESTIARY);
    EXPECT_EQ(d.spread, 0);
    EXPECT_TRUE(Visible(Find("tab_beastiary")));
}

}  // namespace
