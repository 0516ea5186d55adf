// The editor's level list over the shipped layout and map files in a
// temporary user folder, pressed through the dialog manager as the program
// passes the pointer on: pages of seven, the remembered page, the marks read
// from each map's header, the file search's order and the answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ButtonIds.h"
#include "IEngine.h"
#include "LayoutProbes.h"
#include "ShippedDialogFixture.h"
#include "framework/core/EntityMessage.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/ReferenceCount.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutObject.h"
#include "session/GameSaveHeader.h"
#include "ui/SelectLevelDialog.h"
#include "world/World.h"

namespace levellisttest {

namespace fs = std::filesystem;
using testsupport::Centre;
using testsupport::Narrow;
using testsupport::Shown;
using testsupport::Visible;

// Sends a whole click at one point: move, left down, left up. The stored pointer is set before
// each OnPointer call, so code that reads engInput and code that takes the arguments see the same
// position.
void Press(const vec2<int>& point) {
    for (int kind : {IEngine::MOUSE_MOVE, IEngine::MOUSE_LEFT_DOWN, IEngine::MOUSE_LEFT_UP}) {
        engInput::Instance()->pointer = point;
        DialogManager::Instance()->OnPointer(kind, point.x, point.y);
    }
}

// What one row shows.
struct RowShown {
    // The defaults describe a blank row: empty name and neither mark. Expected lists below rely on
    // this when they write {} or give only a name.
    std::string name;
    bool ready = false;
    bool required = false;
    bool operator==(const RowShown& o) const { return name == o.name && ready == o.ready && required == o.required; }
};

// Lets gtest print both row lists readably when a comparison fails.
std::ostream& operator<<(std::ostream& out, const RowShown& r) {
    return out << "{" << r.name << ", ready " << r.ready << ", required " << r.required << "}";
}

std::vector<RowShown> Blank(size_t n) { return std::vector<RowShown>(n); }

class SelectLevelDialogTest : public dialogtest::ShippedDialogTest {
protected:
    // The remembered page is static and outlives each dialog, so it is cleared here and in the
    // destructor; otherwise a test that pages down would change where the next one opens. The
    // folder has no trailing slash, which is why PathOf adds one.
    SelectLevelDialogTest() {
        SelectLevelDialog::rememberedPage = 0;
        folder = FileSystemHelper::Instance()->GetUserFolder() + L"levels";
        fs::create_directories(Narrow(folder));
    }
    ~SelectLevelDialogTest() override {
        dialog.Reset();
        SelectLevelDialog::rememberedPage = 0;
    }

    std::string PathOf(const std::string& name) const { return Narrow(folder) + "/" + name; }

    // A small map written by the game's own writer, its level properties
    // holding what is given.
    void PutMap(const std::string& name, std::optional<EntityMessage> ready = std::nullopt,
                std::optional<EntityMessage> required = std::nullopt) {
        Ref<World> map(new World());
        map->InitGrid(3, 3);
        // An absent optional leaves the key out of the map altogether, which is a different case
        // from a stored false.
        if (ready) map->levelProperties.Set(HashStringBase<32>("ready").hash, *ready);
        if (required) map->levelProperties.Set(HashStringBase<32>("required").hash, *required);
        // A failed ASSERT returns from PutMap alone; the calling test carries on without that map.
        ASSERT_TRUE(map->SaveMapFile(testsupport::Wide(PathOf(name))));
    }
    void PutBytes(const std::string& name, const std::string& bytes) {
        // Binary mode keeps the bytes exactly as given. The temporary stream closes at the end of
        // the statement, so the file is complete before a dialog reads it.
        std::ofstream(PathOf(name), std::ios::binary) << bytes;
    }
    void PutMaps(int count) {
        for (int i = 1; i <= count; ++i) PutMap(Numbered(i));
    }
    // The zero padding makes text order equal number order up to 99: 9 gives m09.map, which sorts
    // before m10.map.
    static std::string Numbered(int i) { return "m" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".map"; }

    // Each call replaces the dialog held by the fixture, so a reference returned by an earlier
    // call must not be used afterwards. The folder is set before Open, which is when the list has
    // to be ready to show.
    SelectLevelDialog& OpenDialog() {
        dialog = new SelectLevelDialog();
        dialog->SetFolder(folder);
        dialog->newButtonMode = 0;
        dialog->Open();
        dialog->Update(0.25f);
        return *dialog;
    }
    engLayoutObject* Object(const char* var) const { return dialog->GetLayout()->FindObject(var); }
    engLayoutObject* Row(int r) const { return Object("list")->GetChild(r); }
    // Reads the rows back from the layout and not from the dialog's entries, so a comparison
    // covers what is displayed, including leftovers in rows that should be blank.
    std::vector<RowShown> Rows() const {
        std::vector<RowShown> out;
        for (int r = 0; r < Object("list")->GetChildCount(); ++r) {
            engLayoutObject* row = Row(r);
            out.push_back({Shown(row->FindByVar("tex")), Visible(row->FindByVar("ready")),
                           Visible(row->FindByVar("required"))});
        }
        return out;
    }
    // The answer of a press on the object.
    int PressOn(engLayoutObject* object) {
        // The click itself returns nothing; the answer is picked up by the Update that follows. 0
        // means the dialog gave no answer.
        Press(Centre(object));
        return dialog->Update(0.0f);
    }

    std::wstring folder;
    // Object, Row, Rows and PressOn all go through this, so a dialog must have been opened before
    // they are called.
    Ref<SelectLevelDialog> dialog;
};

// Both ends are included: NamedRows(8, 14) gives the seven rows m08.map to m14.map, all without
// marks.
std::vector<RowShown> NamedRows(int first, int last) {
    std::vector<RowShown> out;
    for (int i = first; i <= last; ++i) out.push_back({"m" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".map"});
    return out;
}

TEST_F(SelectLevelDialogTest, FifteenMapsMakePagesOfSevenSevenAndOne) {
    PutMaps(15);
    SelectLevelDialog& d = OpenDialog();
    // An ASSERT, because the loops below index seven rows and can't go on with fewer.
    ASSERT_EQ(Object("list")->GetChildCount(), 7);
    EXPECT_EQ(d.entries.size(), 15u);
    EXPECT_EQ(d.pageCount, 3);

    // 15 maps fill two pages of seven, 14 in all, so the third page holds m15.map and six blank
    // rows.
    std::vector<RowShown> last = NamedRows(15, 15);
    for (const RowShown& blank : Blank(6)) last.push_back(blank);
    struct PageCase {
        int page;
        std::vector<RowShown> rows;
        bool up;
        bool down;
    };
    // The cases must stay in page order, since each one after the first is reached by a single
    // press on "down" from the one before.
    const PageCase pages[] = {{0, NamedRows(1, 7), false, true}, {1, NamedRows(8, 14), true, true}, {2, last, true, false}};
    for (const PageCase& c : pages) {
        SCOPED_TRACE(c.page);
        if (c.page > 0) {
            EXPECT_EQ(PressOn(Object("down")), 0);
        }
        EXPECT_EQ(d.page, c.page);
        EXPECT_EQ(SelectLevelDialog::rememberedPage, c.page);
        EXPECT_EQ(Rows(), c.rows);
        // The first two pages show every row; on page 2 the condition holds for row 0 alone.
        for (int r = 0; r < 7; ++r) EXPECT_EQ(Visible(Row(r)), c.page < 2 || r == 0) << r;
        EXPECT_EQ(Visible(Object("up")), c.up);
        EXPECT_EQ(Visible(Object("down")), c.down);
    }
    // Back up one page, and at the first page "up" leaves it there.
    EXPECT_EQ(PressOn(Object("up")), 0);
    EXPECT_EQ(d.page, 1);
    EXPECT_EQ(Rows(), NamedRows(8, 14));
    PressOn(Object("up"));
    // On page 0 the "up" button is hidden, so the event is handed straight to OnButton to check
    // that the page doesn't drop below 0.
    d.OnButton(engLayoutRequest(Object("up"), engLayoutRequest::KIND_EVENT, "up", TaggedValue::FromString("unclick")));
    EXPECT_EQ(d.page, 0);
}

TEST_F(SelectLevelDialogTest, TheRememberedPageSurvivesReopeningUntilItNoLongerFits) {
    PutMaps(15);
    OpenDialog();
    PressOn(Object("down"));
    PressOn(Object("down"));
    ASSERT_EQ(dialog->page, 2);

    // Closed and opened again: the same page.
    SelectLevelDialog& again = OpenDialog();
    EXPECT_EQ(again.page, 2);
    EXPECT_EQ(Rows().front(), RowShown{"m15.map"});

    // Leaves m01.map to m05.map, which fit on one page, so the remembered page 2 is now out of
    // range.
    for (int i = 6; i <= 15; ++i) fs::remove(PathOf(Numbered(i)));
    SelectLevelDialog& shrunk = OpenDialog();
    EXPECT_EQ(shrunk.pageCount, 1);
    EXPECT_EQ(shrunk.page, 0);
    std::vector<RowShown> rows = NamedRows(1, 5);
    rows.push_back({});
    rows.push_back({});
    EXPECT_EQ(Rows(), rows);
    EXPECT_FALSE(Visible(Object("up")));
    EXPECT_FALSE(Visible(Object("down")));
    // Opening only corrects the page shown, not the one remembered.
    EXPECT_EQ(SelectLevelDialog::rememberedPage, 2);
}

TEST_F(SelectLevelDialogTest, MarksComeOnlyFromStoredBooleans) {
    struct MarkCase {
        const char* name;
        std::optional<EntityMessage> ready;
        std::optional<EntityMessage> required;
        bool readyShown;
        bool requiredShown;
    };
    // The letter prefixes make the listing order match the table order, which the comparison by
    // index below depends on. The integer 1 and the text "1" must not count as true.
    const MarkCase cases[] = {
        {"a_both.map", EntityMessage::FromBool(true), EntityMessage::FromBool(true), true, true},
        {"b_ready.map", EntityMessage::FromBool(true), EntityMessage::FromBool(false), true, false},
        {"c_int.map", EntityMessage::FromInt(1), EntityMessage::FromBool(true), false, true},
        {"d_text.map", EntityMessage::FromText("1"), EntityMessage::FromInt(1), false, false},
        {"e_none.map", std::nullopt, std::nullopt, false, false},
    };
    std::vector<RowShown> expected;
    for (const MarkCase& c : cases) {
        PutMap(c.name, c.ready, c.required);
        expected.push_back({c.name, c.readyShown, c.requiredShown});
    }
    SelectLevelDialog& d = OpenDialog();
    for (const RowShown& blank : Blank(2)) expected.push_back(blank);
    EXPECT_EQ(Rows(), expected);
    ASSERT_EQ(d.entries.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(d.entries[i].ready, cases[i].readyShown) << cases[i].name;
        EXPECT_EQ(d.entries[i].required, cases[i].requiredShown) << cases[i].name;
    }
    // A property of another type is passed over quietly and isn't reported as a problem.
    EXPECT_TRUE(log->Problems().empty());
}

TEST_F(SelectLevelDialogTest, AnUnreadableMapIsListedWithoutMarks) {
    // A map whose header is whole, then ones cut or from a later game.
    std::string header;
    // Appends the four bytes of the value as they lie in memory.
    const auto int32 = [&header](int32_t v) { header.append(reinterpret_cast<const char*>(&v), 4); };
    int32(SAVE_FORMAT_VERSION);
    for (int i = 0; i < 4; ++i) int32(0);
    // The number of properties, at offset 20 after five integers. One property follows: key hash,
    // kind and a single value byte, which makes 33 bytes in all.
    int32(1);
    int32(static_cast<int32_t>(HashStringBase<32>("ready").hash));
    int32(EntityMessage::KIND_BOOL);
    header.push_back('\1');
    std::string newer = header;
    const int32_t later = SAVE_FORMAT_VERSION + 1;
    newer.replace(0, 4, reinterpret_cast<const char*>(&later), 4);
    // The cut file loses just its last byte, the property's value. The huge one keeps the first 20
    // bytes and then claims 2147483647 properties with no data behind them.
    const std::pair<const char*, std::string> files[] = {
        {"a_whole.map", header},
        {"b_empty.map", ""},
        {"c_cut.map", header.substr(0, header.size() - 1)},
        {"d_newer.map", newer},
        {"e_huge_count.map", header.substr(0, 20) + std::string("\xff\xff\xff\x7f", 4)},
    };
    for (const auto& [name, bytes] : files) PutBytes(name, bytes);
    // A sound map sorted after the bad ones shows that the listing carries on past them with its
    // marks intact.
    PutMap("f_real.map", EntityMessage::FromBool(true), EntityMessage::FromBool(true));

    SelectLevelDialog& d = OpenDialog();
    std::vector<RowShown> expected = {{"a_whole.map", true, false}, {"b_empty.map"},   {"c_cut.map"},
                                      {"d_newer.map"},              {"e_huge_count.map"}, {"f_real.map", true, true},
                                      {}};
    EXPECT_EQ(Rows(), expected);
    EXPECT_EQ(d.entries.size(), 6u);
    // Each of these three must be reported exactly once; the newer file's log message is not
    // checked here.
    for (const char* name : {"b_empty.map", "c_cut.map", "e_huge_count.map"})
        EXPECT_EQ(log->CountContaining(L"can't read the header of '" + folder + L"/" + testsupport::Wide(name) + L"'"), 1u)
            << name;
    // An unreadable entry is still chosen by its row.
    EXPECT_EQ(PressOn(Row(2)), buttonid::OK);
    EXPECT_EQ(d.GetSelectedName(), L"c_cut.map");
}

TEST_F(SelectLevelDialogTest, NamesComeInTheFileSearchOrder) {
    // Written out of order; other extensions stay out.
    for (const char* name : {"m2.map", "z.map", "m10.map", "a.map"}) PutMap(name);
    PutBytes("notes.txt", "x");
    // Has ".map" inside its name but doesn't end with it, so it must stay out.
    PutBytes("old.map.bak", "x");
    SelectLevelDialog& d = OpenDialog();
    std::vector<std::wstring> names;
    for (const LevelListEntry& e : d.entries) names.push_back(e.name);
    // Names compare character by character, so m10.map comes before m2.map because '1' sorts
    // before '2'.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"a.map", L"m10.map", L"m2.map", L"z.map"}));
    std::vector<RowShown> expected = {{"a.map"}, {"m10.map"}, {"m2.map"}, {"z.map"}, {}, {}, {}};
    EXPECT_EQ(Rows(), expected);
}

TEST_F(SelectLevelDialogTest, RowsAndButtonsAnswer) {
    PutMaps(9);
    SelectLevelDialog& d = OpenDialog();
    EXPECT_EQ(PressOn(Row(3)), buttonid::OK);
    EXPECT_EQ(d.GetSelectedName(), L"m04.map");

    PressOn(Object("down"));
    // Row 1 on page 1 is entry 1 * 7 + 1 = 8, counted from 0, which is m09.map. A row number used
    // without the page would give m02.map.
    EXPECT_EQ(PressOn(Row(1)), buttonid::OK);
    EXPECT_EQ(d.GetSelectedName(), L"m09.map");
    // A blank row answers nothing and keeps the last choice.
    EXPECT_EQ(PressOn(Row(2)), 0);
    EXPECT_EQ(PressOn(Row(6)), 0);
    EXPECT_EQ(d.GetSelectedName(), L"m09.map");

    for (const auto& [var, answer] : {std::pair<const char*, int>{"new", buttonid::NEW}, {"cancel", buttonid::CANCEL}}) {
        SCOPED_TRACE(var);
        // A fresh dialog for each button, so an answer left from the previous press can't be
        // mistaken for this one. From here on d no longer refers to the open dialog.
        OpenDialog();
        EXPECT_EQ(PressOn(Object(var)), answer);
    }
    // A press released elsewhere is no choice.
    SelectLevelDialog& other = OpenDialog();
    // The remembered page is still 1 here, so row 0 shows m08.map. The Update takes the answer of
    // this full click before the pointer is moved away.
    Press(Centre(Row(0)));
    other.Update(0.0f);
    engInput::Instance()->pointer = vec2<int>(1, 1);
    DialogManager::Instance()->OnPointer(IEngine::MOUSE_MOVE, 1, 1);
    // The check below means something only if the row has lost its hover; the "unclick" then
    // arrives with the pointer elsewhere and must give 0.
    ASSERT_FALSE(Row(0)->IsHovered());
    EXPECT_EQ(other.OnButton(engLayoutRequest(Row(0), engLayoutRequest::KIND_EVENT, "item",
                                              TaggedValue::FromString("unclick"))),
              0);
}

TEST_F(SelectLevelDialogTest, AnEmptyFolderGivesOnePageWithoutRows) {
    SelectLevelDialog& d = OpenDialog();
    EXPECT_TRUE(d.entries.empty());
    // With no entries the count is still 1, so page 0 stays a valid page.
    EXPECT_EQ(d.pageCount, 1);
    EXPECT_EQ(Rows(), Blank(7));
    // A row without a map would be a blank button that does nothing.
    for (int r = 0; r < 7; ++r) EXPECT_FALSE(Visible(Row(r))) << r;
    EXPECT_FALSE(Visible(Object("up")));
    EXPECT_FALSE(Visible(Object("down")));
    // Presses at the places of a hidden row and a hidden button must neither answer, choose a name
    // nor turn the page.
    EXPECT_EQ(PressOn(Row(0)), 0);
    EXPECT_EQ(d.GetSelectedName(), L"");
    EXPECT_EQ(PressOn(Object("down")), 0);
    EXPECT_EQ(d.page, 0);
}

TEST_F(SelectLevelDialogTest, TheNewButtonFollowsItsMode) {
    // Mode 1 hides it; another value then leaves it hidden; 0 shows it.
    const std::pair<int, bool> modes[] = {{0, true}, {1, false}, {5, false}, {0, true}, {-1, true}};
    // Built by hand because OpenDialog would make a new dialog and set the mode to 0 each time,
    // losing the state carried between openings.
    dialog = new SelectLevelDialog();
    dialog->SetFolder(folder);
    EXPECT_EQ(dialog->newButtonMode, 0);
    for (const auto& [mode, shown] : modes) {
        SCOPED_TRACE(mode);
        dialog->newButtonMode = mode;
        dialog->Open();
        dialog->Update(0.25f);
        EXPECT_EQ(Visible(Object("new")), shown);
    }
}

TEST_F(SelectLevelDialogTest, AFolderHoldingAPlaceholderIsListedAsItIs) {
    // "%2x" would be replaced if the path were ever used as a format string. PathOf and OpenDialog
    // both read this member, so the map and the dialog use the new folder.
    folder = FileSystemHelper::Instance()->GetUserFolder() + L"lv%2x";
    fs::create_directories(Narrow(folder));
    PutMap("a.map", EntityMessage::FromBool(true));
    SelectLevelDialog& d = OpenDialog();
    EXPECT_EQ(d.GetFolder(), folder);
    ASSERT_EQ(d.entries.size(), 1u);
    // The mark shows that the map's header was read through this path too, not just that its name
    // was found.
    EXPECT_TRUE(d.entries[0].ready);
    EXPECT_TRUE(log->Problems().empty());
}

}  // namespace levellisttest
