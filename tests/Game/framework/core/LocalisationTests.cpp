// Localised texts and the string table over the real engine's files: common
// files, language-folder files that replace them, keys and their limits,
// the one-entry cache and its warnings, the table's columns and fallback,
// and a change of language at run time.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CoreFixtures.h"
#include "framework/core/RatePromptSettings.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/StringTable.h"
#include "framework/core/engLocal.h"
#include "framework/ui/engLayout.h"

namespace {

using testsupport::Narrow;

// Collects log messages for as long as it lives, so a test can choose the moment from which it
// listens.
struct LogLines : engLog::Listener {
    LogLines() { engLog::Instance()->AddListener(this); }
    ~LogLines() override {
        // The log may already be gone when this object is destroyed, and then there is nothing
        // left to leave.
        if (engLog* log = engLog::PeekInstance()) log->RemoveListener(this);
    }
    void OnLogMessage(const wchar_t* text, unsigned level) override {
        // Converts the text to a string of its own, so the lines stay readable after the logger's
        // buffer has gone.
        lines.push_back({level, Narrow(text)});
    }
    std::vector<std::string> At(unsigned level) const {
        std::vector<std::string> out;
        for (const auto& line : lines)
            if (line.first == level) out.push_back(line.second);
        return out;
    }
    std::vector<std::pair<unsigned, std::string>> lines;
};

// Stands in for the game's application and counts the language notices it receives.
struct CountingApp : engGameApp {
    CountingApp() : engGameApp(L"1.2.3") {}
    void OnLanguageChanged() override {
        ++changes;
        // The new texts are in place when the application hears of it.
        seen = LocalizeWide("menu_start");
    }
    int changes = 0;
    std::wstring seen;
};

// Repeats a whole string, because the letter used below takes two bytes in UTF-8 and the fill
// constructor of std::string can only repeat a single char.
std::string Repeat(const std::string& unit, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += unit;
    return out;
}

const std::string kKey31 = "k123456789012345678901234567890";  // 31 characters

// Writes its files before a test first asks for either store. The stores load when they are
// created, so a file added later is seen only after a reload.
class Localisation : public ::testing::Test {
protected:
    Localisation() {
        world.dir.Write("data/local.xml",
                        "<local prefix=\"menu_\">\n"
                        "    <start>Start game</start>\n"
                        "    <quit>Quit</quit>\n"
                        "    <blank/>\n"
                        "    <commented><!-- a note -->hidden</commented>\n"
                        "    <nested><inner>deep</inner></nested>\n"
                        "    <unicode>Zwölf ☃ 𝄞</unicode>\n"
                        "</local>\n");
        // a.xml and b.xml share two keys, so which text wins shows the loading order. The two
        // texts of 600 letters are longer than the limit, once with one byte per letter and once
        // with two.
        world.dir.Write("data/local/a.xml",
                        "<local>\n"
                        "    <Shared>from a</Shared>\n"
                        "    <wiped>text before</wiped>\n"
                        "    <" + kKey31 + ">long key</" + kKey31 + ">\n"
                        "    <long>" + std::string(600, 'x') + "</long>\n"
                        "    <longwide>" + Repeat("ö", 600) + "</longwide>\n"
                        "</local>\n");
        world.dir.Write("data/local/b.xml",
                        "<local>\n"
                        "    <shared>from b</shared>\n"
                        "    <wiped/>\n"
                        "</local>\n");
        world.dir.Write("data/local/notes.txt", "<local><txt>never read</txt></local>");
        // The Russian files replace the common local.xml and b.xml.
        world.dir.Write("lang/russian/data/local.xml",
                        "<local prefix=\"menu_\"><start>Начать</start></local>\n");
        world.dir.Write("lang/russian/data/local/b.xml",
                        "<local><shared>из b</shared></local>\n");
        // The first line names the languages, with spaces and a closing separator to be ignored.
        // The rows cover an empty cell, a missing cell, an empty line, a surplus field and a last
        // line without a line end.
        world.dir.Write("lang/strings.csv",
                        "English; Russian ;\r\n"
                        "Zero;\r\n"
                        "Yes;Да\r\n"
                        "No;\r\n"
                        "Only\r\n"
                        "\r\n"
                        "Tail;Хвост;extra");
    }
    // Runs before the members are destroyed, so both stores go while the engine still exists, and
    // the next test loads its own files.
    ~Localisation() override {
        engLocal::ClearInstance();
        StringTable::ClearInstance();
    }

    std::string Text(const char* key) { return LocalizeUtf8(key); }

    coretest::RealEngineWorld world;
    // Declared after world, so that it starts listening once the world is built and stops before
    // the world is torn down.
    LogLines log;
};

TEST_F(Localisation, TextsComeFromEveryFileWithPrefixesAndLaterFilesWinning) {
    struct Case {
        const char* key;
        const char* text;
    };
    for (const Case& c : {
             Case{"menu_start", "Start game"},
             Case{"MENU_START", "Start game"},  // letter case is not part of a key
             Case{"menu_blank", ""},
             Case{"menu_commented", ""},        // first child is a comment
             Case{"menu_nested", ""},           // first child is an element
             Case{"menu_unicode", "Zwölf ☃ 𝄞"},
             Case{"shared", "from b"},          // "Shared" of a.xml, replaced by b.xml
             Case{"wiped", ""},                 // an empty element replaces too
             Case{"start", "NOT_FOUND"},        // the prefix is part of the key
             Case{"txt", "NOT_FOUND"},          // only *.xml files are read
         }) {
        EXPECT_EQ(Text(c.key), c.text) << c.key;
    }
    EXPECT_EQ(engLocal::Instance()->language, "english");
    EXPECT_EQ(LocalizeWide("menu_unicode"), std::wstring(L"Zwölf ☃ \U0001D11E"));
    // One line for all the lookups above: the files are read once and not per key.
    EXPECT_EQ(log.At(engLog::LEVEL_DEBUG),
              (std::vector<std::string>{"loaded 'english' locales"}));
}

TEST_F(Localisation, KeysAndTextsAreCutToTheirLimits) {
    // 31 + 9 = 40 characters. The key asked for is cut to 31 before the lookup, so whatever
    // follows the 31st character cannot tell two keys apart.
    EXPECT_EQ(Text((kKey31 + "ABCDEFGHI").c_str()), "long key") << "a 40-character key";
    EXPECT_EQ(Text(kKey31.c_str()), "long key");
    EXPECT_EQ(LocalizeWide("long"), std::wstring(511, L'x'));
    // 1200 bytes are cut to 1023 between two letters, then to 511 letters.
    EXPECT_EQ(LocalizeWide("longwide"), std::wstring(511, L'ö'));
}

TEST_F(Localisation, AMissingKeyWarnsOnceUntilAnotherKeyIsAsked) {
    const std::string warning = "engLocal::Localize() Can't find string 'no_such_key'";
    EXPECT_EQ(Text("no_such_key"), "NOT_FOUND");
    EXPECT_EQ(Text("no_such_key"), "NOT_FOUND");
    // The remembered key is compared without regard to letter case, so the capitals count as the
    // same question and give no further warning.
    EXPECT_EQ(Text("NO_SUCH_KEY"), "NOT_FOUND");
    EXPECT_EQ(log.At(engLog::LEVEL_WARNING), std::vector<std::string>{warning});

    // Only the last key is remembered. Asking for another one pushes the missing key out, and its
    // next lookup warns again.
    EXPECT_EQ(Text("menu_quit"), "Quit");
    EXPECT_EQ(Text("no_such_key"), "NOT_FOUND");
    EXPECT_EQ(log.At(engLog::LEVEL_WARNING), (std::vector<std::string>{warning, warning}));

    // The warning names the key as it was asked, not cut.
    const std::string longKey(40, 'z');
    Text(longKey.c_str());
    EXPECT_EQ(log.At(engLog::LEVEL_WARNING).back(),
              "engLocal::Localize() Can't find string '" + longKey + "'");

    // The answer is the object's own text, replaced by the next call.
    engLocal* local = engLocal::Instance();
    const std::wstring& first = local->Localize("menu_start");
    EXPECT_EQ(&first, &local->lastResult);
    local->Localize("menu_quit");
    EXPECT_EQ(first, L"Quit");
}

TEST_F(Localisation, TheStringTableReadsColumnsRowsAndFallsBack) {
    StringTable* table = StringTable::Instance();
    ASSERT_EQ(table->columns.size(), 2u);
    // Column names are trimmed and put in lower case, and the separator at the end of the header
    // adds no third column.
    EXPECT_EQ(table->columns[0].language, "english");
    EXPECT_EQ(table->columns[1].language, "russian");
    // The header is not counted, but the empty line and the unterminated last line are.
    EXPECT_EQ(table->GetRowCount(), 6);
    EXPECT_EQ(table->currentIndex, 0) << "the engine's language was selected";

    struct Case {
        int row;
        const wchar_t* english;
        const wchar_t* russian;
    };
    // An empty cell takes the text of the first column, except in row 0, where Russian stays empty
    // although English has "Zero". Row numbers outside the table, such as -1 and 6, give an empty
    // text.
    const std::vector<Case> cases = {
        {0, L"Zero", L""},   // row 0 never falls back
        {1, L"Yes", L"Да"},
        {2, L"No", L"No"},   // empty: the first column's text
        {3, L"Only", L"Only"},
        {4, L"", L""},       // an empty line is a row of empty texts
        {5, L"Tail", L"Хвост"},
        {-1, L"", L""},
        {6, L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(table->GetText(c.row), c.english) << c.row;
    table->SelectLanguage("RUSSIAN");
    EXPECT_EQ(table->currentIndex, 1);
    for (const Case& c : cases) EXPECT_EQ(table->GetText(c.row), c.russian) << c.row;
    EXPECT_EQ(table->columns[1].texts[2], L"") << "the fallback is not stored";

    // Writes into the selected column, so the row now has a Russian text of its own and no longer
    // falls back.
    table->SetText(2, L"Нет");
    EXPECT_EQ(table->GetText(2), L"Нет");
    // Rows outside the table are ignored, and the table does not grow to take them.
    table->SetText(6, L"past the end");
    table->SetText(-1, L"before the start");
    EXPECT_EQ(table->GetRowCount(), 6);

    // A language without a column selects none: no fallback to the first.
    table->SelectLanguage("german");
    // The pointer, not the index, tells whether a language is selected. The index still names
    // Russian here, so code that relied on it would read the wrong column.
    EXPECT_EQ(table->current, nullptr);
    EXPECT_EQ(table->currentIndex, 1) << "the index keeps its old value";
    EXPECT_EQ(table->GetText(1), L"");
    // With no column selected there is nowhere to write, so row 1 still reads "Yes" once English
    // is selected again.
    table->SetText(1, L"ignored");
    table->SelectLanguage("english");
    EXPECT_EQ(table->GetText(1), L"Yes");
    EXPECT_EQ(table->GetText(2), L"No") << "the Russian edit stayed in its column";
}

TEST_F(Localisation, AMissingTableGivesEmptyTexts) {
    StringTable* table = StringTable::Instance();
    // Loading first drops what the table held, so a file that cannot be found leaves it without
    // columns.
    table->Load("lang/none.csv");
    EXPECT_TRUE(table->columns.empty());
    EXPECT_EQ(table->current, nullptr);
    table->SelectLanguage("english");
    EXPECT_EQ(table->GetText(0), L"");
}

TEST_F(Localisation, EitherStoreCreatedFirstLeavesBothLoadedAndSelected) {
    StringTable* table = StringTable::Instance();
    // Creating the table also creates the text store, from which it takes the language. The second
    // half of the test starts from the other side.
    ASSERT_NE(engLocal::PeekInstance(), nullptr) << "the table asked for the language";
    EXPECT_EQ(table->GetText(1), L"Yes");
    EXPECT_EQ(Text("menu_quit"), "Quit");

    engLocal::ClearInstance();
    StringTable::ClearInstance();
    // Set while neither store exists, because each selects its language when it is created.
    world.engine->SetString(IEngine::STRING_LANGUAGE, L"Russian");
    EXPECT_EQ(Text("menu_start"), "Начать");
    // Asking for a text has also created the table, with the matching column already selected.
    // Peeking proves this, since it does not create one.
    ASSERT_NE(StringTable::PeekInstance(), nullptr);
    EXPECT_EQ(StringTable::PeekInstance()->GetText(1), L"Да");
}

TEST_F(Localisation, ChangingTheLanguageReloadsEverythingAndTellsTheApplication) {
    auto* app = new CountingApp();
    // The world owns the application from here on. The plain pointer serves to read the counters
    // and is valid until the reset near the end of the test.
    world.app.reset(app);
    EXPECT_EQ(Text("menu_start"), "Start game");
    EXPECT_EQ(Text("no_such_key"), "NOT_FOUND");
    // A second listener, made now, so that it holds only what the change itself logs.
    LogLines changeLog;

    engLocal::Instance()->SetLanguage("Russian");
    EXPECT_EQ(app->changes, 1);
    EXPECT_EQ(app->seen, L"Начать");
    EXPECT_EQ(engLocal::Instance()->language, "Russian") << "kept as given";
    EXPECT_EQ(std::wstring(world.engine->GetString(IEngine::STRING_LANGUAGE)), L"Russian");
    EXPECT_EQ(Text("menu_start"), "Начать");
    // Replacement works by file and not by key: the Russian local.xml has no quit entry, so that
    // key is gone altogether, while a.xml, which has no Russian copy, is still read from the
    // common folder.
    EXPECT_EQ(Text("menu_quit"), "NOT_FOUND") << "the Russian local.xml replaces the common one";
    EXPECT_EQ(Text("shared"), "из b");
    EXPECT_EQ(Text("long"), std::string(511, 'x')) << "a.xml has no Russian copy";
    EXPECT_EQ(StringTable::Instance()->GetText(1), L"Да");
    EXPECT_EQ(changeLog.At(engLog::LEVEL_DEBUG),
              (std::vector<std::string>{"loaded 'Russian' locales"}));

    // The same name in other letters changes nothing and reads nothing.
    world.dir.Write("lang/russian/data/local.xml",
                    "<local prefix=\"menu_\"><start>changed</start></local>\n");
    engLocal::Instance()->SetLanguage("rUSSIAN");
    EXPECT_EQ(app->changes, 1);
    EXPECT_EQ(Text("menu_start"), "Начать");

    // A language with neither files of its own nor a column.
    engLocal::Instance()->SetLanguage("German");
    // Two, not three: the call that differed only in letter case sent no notice.
    EXPECT_EQ(app->changes, 2);
    EXPECT_EQ(Text("menu_start"), "Start game") << "the common files serve it";
    // The two stores differ for an unknown language: the XML texts fall back to the common files,
    // but the table selects no column and gives empty texts.
    EXPECT_EQ(StringTable::Instance()->current, nullptr);
    EXPECT_EQ(StringTable::Instance()->GetText(1), L"");

    // Without an application the change still happens.
    world.app.reset();
    engLocal::Instance()->SetLanguage("English");
    EXPECT_EQ(Text("menu_quit"), "Quit");
    EXPECT_EQ(StringTable::Instance()->GetText(1), L"Yes");
}

// A prompt text that counts its refreshes and its updates.
struct CountingText : engLayoutObject {
    void RefreshText() override { texts.push_back(LocalizeWide("menu_start")); }
    void OnUpdate(float dt) override { updates.push_back(dt); }
    std::vector<std::wstring> texts;
    std::vector<float> updates;
};

TEST_F(Localisation, AChangeReachesTheRatingPromptAndItsLayout) {
    engLocal::Instance()->SetLanguage("english");
    // English is already the current language, so the call returns early and the record is not
    // created.
    EXPECT_EQ(RatePromptSettings::PeekInstance(), nullptr) << "no change, no record";

    engLocal::Instance()->SetLanguage("Russian");
    RatePromptSettings* rating = RatePromptSettings::PeekInstance();
    ASSERT_NE(rating, nullptr) << "the first change makes the record";

    engLayout prompt;
    auto* text = new CountingText();
    auto* hidden = new CountingText();
    auto* paused = new CountingText();
    // A paused parent with a child below it separates the two passes: the refresh must reach that
    // child and the update must not.
    paused->SetFlag(engLayoutObject::FLAG_PAUSED, true);
    prompt.AddChild(text, false, false);
    prompt.AddChild(paused, false, false);
    paused->AddChild(hidden, false, false);
    text->Init();
    paused->Init();
    prompt.LoadAll();
    // Forgets updates made while the layout was set up, so what is found later comes from the
    // language change. The other two lists are not cleared, because nothing may have updated those
    // objects at all.
    text->updates.clear();
    // The record holds a plain pointer to a local object, which is why it is taken back at the
    // end.
    rating->layout = &prompt;

    engLocal::Instance()->SetLanguage("English");
    EXPECT_EQ(text->texts, std::vector<std::wstring>{L"Start game"});
    EXPECT_EQ(hidden->texts, std::vector<std::wstring>{L"Start game"}) << "every descendant";
    // One update with a step of zero lets objects settle with their new texts without moving time
    // forward.
    EXPECT_EQ(text->updates, std::vector<float>{0.0f});
    EXPECT_TRUE(paused->updates.empty());
    EXPECT_TRUE(hidden->updates.empty()) << "a paused object stops its subtree";

    engLocal::Instance()->SetLanguage("ENGLISH");
    // Only the letter case differs from the current language, so there is no second refresh.
    EXPECT_EQ(text->texts.size(), 1u);
    // Must happen before prompt goes out of scope, or the record would keep a pointer to a
    // destroyed layout.
    rating->layout = nullptr;
}

}  // namespace
