// The level properties dialog over the shipped layout: one tick row per
// planet, the radius and depth number rows, "Ready" and "Required"; values
// read from the world's level properties on opening and every change
// written straight back.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "ShippedDialogFixture.h"
#include "framework/core/EntityMessage.h"
#include "framework/core/SharedNames.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutButton.h"
#include "framework/ui/engLayoutInput.h"
#include "framework/ui/engLayoutRequest.h"
#include "framework/ui/engLayoutText.h"
#include "ui/PropertiesDialog.h"
#include "world/World.h"
#include "world/generation/PlanetTypes.h"

namespace {

// Counts the changes it hears, then writes them as the dialog does.
class CountingPropertiesDialog : public PropertiesDialog {
public:
    using PropertiesDialog::PropertiesDialog;
    // The index is noted first and the base class then does the real write, so tests can check
    // both that a change was heard and what reached the world.
    void OnPropertyChanged(int index) override {
        changes.push_back(index);
        PropertiesDialog::OnPropertyChanged(index);
    }
    // Row indices in the order heard, one entry for each call; a test that looks at later changes
    // alone clears it first.
    std::vector<int> changes;
};

class PropertiesDialogTest : public dialogtest::ShippedDialogTest {
protected:
    // The test framework builds a new fixture for each test, so each starts with a world whose
    // properties no other test has touched.
    PropertiesDialogTest() : world(new World()) {}

    // The dialog is given a plain pointer, while the fixture's reference keeps the world alive for
    // longer than the dialogs of a test. Opening reads the stored values, so a second call shows
    // what an earlier dialog left behind.
    Ref<CountingPropertiesDialog> OpenDialog() {
        Ref<CountingPropertiesDialog> dialog(new CountingPropertiesDialog(world.Get()));
        dialog->Open();
        return dialog;
    }
    // Children of the list stand in the same order as the dialog's rows, so one index serves for
    // both.
    static engLayoutObject* Row(CountingPropertiesDialog& dialog, int index) {
        engLayoutObject* list = dialog.GetLayout()->FindObject("list");
        return list ? list->GetChild(index) : nullptr;
    }
    // The search starts at the row and not at the layout, because names such as "input" and
    // "check_val" occur once in each row of their kind.
    static engLayoutObject* Part(CountingPropertiesDialog& dialog, int index, const char* var) {
        engLayoutObject* row = Row(dialog, index);
        return row ? row->FindByVar(var) : nullptr;
    }
    // The fallback text matches no expected label, so a missing object makes a comparison fail
    // instead of crashing the test.
    static std::wstring Label(CountingPropertiesDialog& dialog, int index) {
        auto* text = dynamic_cast<engLayoutText*>(Part(dialog, index, "text"));
        return text ? text->GetArgument(1) : L"<no text>";
    }
    static std::wstring Shown(CountingPropertiesDialog& dialog, int index) {
        auto* input = dynamic_cast<engLayoutInput*>(Part(dialog, index, "input"));
        return input ? input->GetInput() : L"<no input>";
    }
    // A missing tick box is reported here, since the false returned for it would otherwise satisfy
    // a test that expects an empty box.
    static bool Ticked(CountingPropertiesDialog& dialog, int index) {
        auto* check = dynamic_cast<engLayoutButton*>(Part(dialog, index, "check_val"));
        EXPECT_NE(check, nullptr) << index;
        return check && check->IsChecked();
    }
    // The event the row's object posts, taken through the dialog's update.
    static void Post(CountingPropertiesDialog& dialog, int index, const char* var, int kind, const TaggedValue& value) {
        engLayoutObject* sender = Part(dialog, index, var);
        // A failed assertion leaves only this helper; the calling test goes on with the event not
        // posted.
        ASSERT_NE(sender, nullptr) << var;
        dialog.GetLayout()->PostEvent(sender, kind, var, value);
        // One short update takes the posted event through the dialog, and the answer 0 says that
        // handling it did not close the dialog.
        EXPECT_EQ(dialog.Update(0.02f), 0);
    }
    static void Step(CountingPropertiesDialog& dialog, int index, const char* var) {
        Post(dialog, index, var, engLayoutRequest::KIND_EVENT, TaggedValue("click"));
    }
    // Posts the whole text as one new value rather than key by key, so an empty text can be sent
    // as well.
    static void Type(CountingPropertiesDialog& dialog, int index, const std::wstring& text) {
        Post(dialog, index, "input", engLayoutRequest::KIND_VALUE, TaggedValue::FromWideString(text));
    }
    static void Tick(CountingPropertiesDialog& dialog, int index, bool on) {
        Post(dialog, index, "check_val", engLayoutRequest::KIND_VALUE, TaggedValue::FromBool(on));
    }

    const EntityMessage& Stored(const char* key) { return world->levelProperties.Get(key); }
    // Writes to the world's map directly, past the dialog, so nothing is added to the changes. The
    // map is set by the hash of the key but read by the key itself.
    void Store(const char* key, const EntityMessage& value) {
        world->levelProperties.Set(HashStringBase<32>(key).hash, value);
    }
    // The key is built from the planet's id and not from its row, so the two must not be exchanged
    // when planets are looked up.
    static std::string PlanetKey(int id) { return "planet_" + std::to_string(id); }
    // The row numbers below are counted from the loaded planets, so adding a planet moves them all
    // along.
    int Planets() { return static_cast<int>(PlanetTypes::Instance()->planets.size()); }
    // Rows after the planets.
    int Radius() { return Planets(); }
    // This row and the next share one stored point, "height_range": the first coordinate is where
    // the depth begins and the second where it ends.
    int From() { return Planets() + 1; }
    int To() { return Planets() + 2; }
    int Ready() { return Planets() + 3; }
    int Required() { return Planets() + 4; }

    Ref<World> world;
};

TEST_F(PropertiesDialogTest, RowsArePlanetsThenRadiusAndDepthThenReadyAndRequired) {
    Ref<CountingPropertiesDialog> dialog = OpenDialog();
    const std::vector<PlanetType> planets = PlanetTypes::Instance()->planets;
    // Two planets are the least the tests here need, as one of them ticks the first and leaves the
    // second unticked.
    ASSERT_GE(planets.size(), 2u);
    struct Expected {
        std::string label, name;
        // Kind 1 is a number row with its limits for stepping; kind 0 is a tick row, whose limits
        // stay 0.
        int kind, minimum, maximum;
    };
    std::vector<Expected> expected;
    for (const PlanetType& planet : planets)
        expected.push_back({"Attach to planet '" + planet.name.ToString() + "'", planet.name.ToString(), 0, 0, 0});
    expected.push_back({"Min. radius from start point", "minRadius", 1, 0, 999});
    expected.push_back({"Occurrence depth, from %", "beginDeep", 1, 0, 999});
    expected.push_back({"Occurrence depth, to %", "endDeep", 1, 0, 999});
    expected.push_back({"Ready", "ready", 0, 0, 0});
    expected.push_back({"Required", "required", 0, 0, 0});

    // Both counts are asserted and not just expected, because the loop below reaches into the rows
    // by index.
    ASSERT_EQ(dialog->rows.size(), expected.size());
    ASSERT_EQ(dialog->GetLayout()->FindObject("list")->GetChildCount(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].label);
        const int index = static_cast<int>(i);
        const PropertyRow& row = dialog->rows[i];
        EXPECT_EQ(row.label, expected[i].label);
        EXPECT_EQ(row.name, expected[i].name);
        EXPECT_EQ(row.kind, expected[i].kind);
        EXPECT_EQ(row.minimum, expected[i].minimum);
        EXPECT_EQ(row.maximum, expected[i].maximum);
        EXPECT_EQ(Label(*dialog, index), std::wstring(expected[i].label.begin(), expected[i].label.end()));
        EXPECT_TRUE(Row(*dialog, index)->GetFlag(engLayoutObject::FLAG_VISIBLE));
        const std::vector<const char*> parts =
            row.kind == 1 ? std::vector<const char*>{"input", "up", "down"} : std::vector<const char*>{"check_val"};
        for (const char* var : parts) {
            // Starts at a value no row has, so a property that cannot be read as a number does not
            // pass for row 0.
            int id = -1;
            ASSERT_NE(Part(*dialog, index, var), nullptr) << var;
            EXPECT_TRUE(Part(*dialog, index, var)->GetProperties().Get(EditPropertiesDialog::PROPERTY_ID).ToInt(id));
            EXPECT_EQ(id, index) << var;
        }
        // Each row holds the parts of its own kind only: a number row has no tick box and a tick
        // row no input.
        EXPECT_EQ(Part(*dialog, index, row.kind == 1 ? "check_val" : "input"), nullptr);
    }
    // The templates themselves stay hidden outside the list.
    EXPECT_FALSE(dialog->GetLayout()->FindObject("value")->GetFlag(engLayoutObject::FLAG_VISIBLE));
    EXPECT_FALSE(dialog->GetLayout()->FindObject("checkbox")->GetFlag(engLayoutObject::FLAG_VISIBLE));
}

TEST_F(PropertiesDialogTest, OpeningShowsTheStoredValuesByTheirKinds) {
    const struct {
        const char* what;
        EntityMessage radius;
        int shownRadius;
    } radii[] = {
        {"absent", EntityMessage(), 0},
        {"integer", EntityMessage::FromInt(7), 7},
        {"float", EntityMessage::FromFloat(12.7f), 12},
        {"negative float", EntityMessage::FromFloat(-3.9f), -3},
        {"boolean", EntityMessage::FromBool(true), 0},
        {"text", EntityMessage::FromText("40"), 0},
    };
    // Floats lose their fraction towards zero: 12.7 shows 12, and -3.9 shows -3 where rounding
    // down would give -4. A boolean or a text counts as no number and shows 0, even the text "40".
    for (const auto& c : radii) {
        SCOPED_TRACE(c.what);
        // Emptied for each case, or the value of the case before would still be read.
        world->levelProperties = TaggedValueMap();
        if (c.radius.kind != EntityMessage::KIND_EMPTY) Store("min_radius_from_start", c.radius);
        Ref<CountingPropertiesDialog> dialog = OpenDialog();
        EXPECT_EQ(dialog->rows[static_cast<size_t>(Radius())].value, c.shownRadius);
        EXPECT_EQ(Shown(*dialog, Radius()), std::to_wstring(c.shownRadius));
    }

    // An id kind reads by its stored integer.
    world->levelProperties = TaggedValueMap();
    EntityMessage id = EntityMessage::FromInt(4);
    // The value is made as an integer and only its kind is replaced, so the number 4 stays
    // readable under the other kind.
    id.kind = EntityMessage::KIND_ID;
    Store("min_radius_from_start", id);
    // Both coordinates lose their fractions when shown, 10.9 as 10 and 60.2 as 60.
    Store("height_range", EntityMessage::FromPoint(vec2<float>(10.9f, 60.2f)));
    const PlanetType& first = PlanetTypes::Instance()->planets[0];
    const PlanetType& second = PlanetTypes::Instance()->planets[1];
    Store(PlanetKey(first.id).c_str(), EntityMessage::FromBool(true));
    // Only a true boolean ticks.
    Store(PlanetKey(second.id).c_str(), EntityMessage::FromInt(1));
    Store("ready", EntityMessage::FromInt(1));
    Store("required", EntityMessage::FromBool(true));
    Ref<CountingPropertiesDialog> dialog = OpenDialog();
    EXPECT_EQ(Shown(*dialog, Radius()), L"4");
    EXPECT_EQ(Shown(*dialog, From()), L"10");
    EXPECT_EQ(Shown(*dialog, To()), L"60");
    EXPECT_TRUE(Ticked(*dialog, 0));
    EXPECT_FALSE(Ticked(*dialog, 1));
    EXPECT_FALSE(dialog->rows[1].ticked);
    EXPECT_FALSE(Ticked(*dialog, Ready()));
    EXPECT_TRUE(Ticked(*dialog, Required()));
    // Opening and the first updates write nothing back.
    for (int i = 0; i < 3; ++i) dialog->Update(0.02f);
    EXPECT_TRUE(dialog->changes.empty());
    EXPECT_TRUE(Ticked(*dialog, 0));
    // The kinds tell whether anything was written back: a tick row writes a boolean, so the
    // integers kept for the second planet and "ready" show that opening only read them.
    EXPECT_EQ(Stored(PlanetKey(first.id).c_str()).kind, EntityMessage::KIND_BOOL);
    EXPECT_EQ(Stored(PlanetKey(second.id).c_str()).kind, EntityMessage::KIND_INT);
    EXPECT_EQ(Stored("ready").kind, EntityMessage::KIND_INT);
    EXPECT_EQ(Stored("min_radius_from_start").kind, EntityMessage::KIND_ID);
}

// The 5 and 80 are shown but not stored. One step up on the first row therefore writes 6 beside
// the 0 of a range that was absent, not beside the 80 on the screen, and the next opening shows 6
// and 0.
TEST_F(PropertiesDialogTest, WithoutARangeTheDepthIs5To80AndAChangeKeepsTheStoredSecond) {
    Ref<CountingPropertiesDialog> dialog = OpenDialog();
    EXPECT_EQ(Shown(*dialog, From()), L"5");
    EXPECT_EQ(Shown(*dialog, To()), L"80");
    Step(*dialog, From(), "up");
    EXPECT_EQ(dialog->changes, std::vector<int>{From()});
    ASSERT_EQ(Stored("height_range").kind, EntityMessage::KIND_POINT);
    EXPECT_EQ(Stored("height_range").GetPoint(), vec2<float>(6.0f, 0.0f));
    EXPECT_EQ(Shown(*dialog, From()), L"6");

    Ref<CountingPropertiesDialog> again = OpenDialog();
    EXPECT_EQ(Shown(*again, From()), L"6");
    EXPECT_EQ(Shown(*again, To()), L"0");
    // The other way round, changing the second coordinate must leave the stored 6 of the first one
    // alone.
    Type(*again, To(), L"70");
    EXPECT_EQ(Stored("height_range").GetPoint(), vec2<float>(6.0f, 70.0f));
}

TEST_F(PropertiesDialogTest, TypedNumbersAreStoredUnclampedAndStepsStayWithinTheRange) {
    const struct {
        std::wstring typed;
        int stored;
    } cases[] = {
        {L"5000", 5000}, {L"abc", 0}, {L"", 0}, {L"  -12x3", -12}, {L"+7", 7}, {L"99999999999", INT_MAX},
    };
    // Spaces before the number are skipped, a sign is accepted and reading stops at the first
    // character that is no digit, so "  -12x3" gives -12. Text without a number gives 0, and a
    // number too large for an int ends at its largest value.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
        world->levelProperties = TaggedValueMap();
        Ref<CountingPropertiesDialog> dialog = OpenDialog();
        Type(*dialog, Radius(), c.typed);
        // A typed text counts as a change even when the number stays the same: "abc" turns an
        // absent radius, shown as 0, into a stored 0.
        EXPECT_EQ(dialog->changes, std::vector<int>{Radius()});
        ASSERT_EQ(Stored("min_radius_from_start").kind, EntityMessage::KIND_INT);
        EXPECT_EQ(Stored("min_radius_from_start").GetInt(-1), c.stored);
    }

    Ref<CountingPropertiesDialog> dialog = OpenDialog();
    Type(*dialog, Radius(), L"5000");
    // The typing has already been heard once; clearing leaves only what the steps add.
    dialog->changes.clear();
    Step(*dialog, Radius(), "up");
    EXPECT_TRUE(dialog->changes.empty()) << "5000 is not below 999";
    EXPECT_EQ(Stored("min_radius_from_start").GetInt(-1), 5000);
    EXPECT_EQ(Shown(*dialog, Radius()), L"5000");
    // A step down is measured against the lower limit alone, so it works from above the range and
    // moves by one to 4999 instead of jumping to 999.
    Step(*dialog, Radius(), "down");
    EXPECT_EQ(dialog->changes, std::vector<int>{Radius()});
    EXPECT_EQ(Stored("min_radius_from_start").GetInt(-1), 4999);
    EXPECT_EQ(Shown(*dialog, Radius()), L"4999");
}

// At a limit the step has no effect on the value, yet the field is filled again from the row. From
// 998 a step up still reaches 999, so the limit itself belongs to the range.
TEST_F(PropertiesDialogTest, AStepAtTheEndChangesNothingButRewritesTheInput) {
    const struct {
        const char* step;
        int start, after;
        bool changed;
    } cases[] = {
        {"down", 0, 0, false}, {"up", 999, 999, false}, {"up", 998, 999, true}, {"down", 1, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.step) + " from " + std::to_string(c.start));
        // Replaces what the case before left in the world, so the map need not be emptied here.
        Store("min_radius_from_start", EntityMessage::FromInt(c.start));
        Ref<CountingPropertiesDialog> dialog = OpenDialog();
        // Something else in the field, to see it rewritten.
        Part(*dialog, Radius(), "input")
            ->ApplyRequest(engLayoutRequest(nullptr, engLayoutRequest::KIND_VALUE, "", TaggedValue("junk")));
        // Makes sure the wrong text really stands in the field; otherwise the check after the step
        // would prove nothing about rewriting.
        ASSERT_EQ(Shown(*dialog, Radius()), L"junk");
        Step(*dialog, Radius(), c.step);
        EXPECT_EQ(dialog->changes.size(), c.changed ? 1u : 0u);
        EXPECT_EQ(dialog->rows[static_cast<size_t>(Radius())].value, c.after);
        EXPECT_EQ(Shown(*dialog, Radius()), std::to_wstring(c.after));
        EXPECT_EQ(Stored("min_radius_from_start").GetInt(-1), c.after);
    }
}

// The step starts from the number shown and not from the stored fraction: 12.7 is read as 12 and
// one step up stores 13, not 13.7.
TEST_F(PropertiesDialogTest, ARadiusStoredAsAFloatIsWrittenBackAsAnInteger) {
    Store("min_radius_from_start", EntityMessage::FromFloat(12.7f));
    Ref<CountingPropertiesDialog> dialog = OpenDialog();
    EXPECT_EQ(Shown(*dialog, Radius()), L"12");
    Step(*dialog, Radius(), "up");
    ASSERT_EQ(Stored("min_radius_from_start").kind, EntityMessage::KIND_INT);
    EXPECT_EQ(Stored("min_radius_from_start").GetInt(-1), 13);
}

TEST_F(PropertiesDialogTest, TicksWriteBooleansUnderThePlanetsIdAndTheirNames) {
    const PlanetType planet = PlanetTypes::Instance()->planets.back();
    const int planetRow = Planets() - 1;
    // An integer 1 does not tick the row, so the first tick has to replace a value of another kind
    // with a boolean.
    Store(PlanetKey(planet.id).c_str(), EntityMessage::FromInt(1));
    Ref<CountingPropertiesDialog> dialog = OpenDialog();
    EXPECT_FALSE(Ticked(*dialog, planetRow));
    const struct {
        int row;
        std::string key;
    } cases[] = {{planetRow, PlanetKey(planet.id)}, {Ready(), "ready"}, {Required(), "required"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Clearing a tick must store a false boolean, not remove the key, which is why the kind is
        // checked in both rounds.
        for (const bool on : {true, false}) {
            Tick(*dialog, c.row, on);
            const EntityMessage& stored = Stored(c.key.c_str());
            ASSERT_EQ(stored.kind, EntityMessage::KIND_BOOL);
            EXPECT_EQ(stored.GetBool(), on);
        }
    }
    // The loop left all three values false. Ticking one alone shows in the next opening that the
    // rows are read back separately.
    Tick(*dialog, Ready(), true);
    Ref<CountingPropertiesDialog> again = OpenDialog();
    EXPECT_TRUE(Ticked(*again, Ready()));
    EXPECT_FALSE(Ticked(*again, planetRow));
}

TEST_F(PropertiesDialogTest, EventsWithoutAValidRowAreIgnored) {
    Ref<CountingPropertiesDialog> dialog = OpenDialog();
    engLayoutObject* up = Part(*dialog, Radius(), "up");
    engLayoutObject* input = Part(*dialog, Radius(), "input");
    const struct {
        const char* what;
        TaggedValue id;
    } cases[] = {{"no id", TaggedValue()}, {"past the rows", TaggedValue(99)}, {"negative", TaggedValue(-1)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The row is found through the property on the sending object, so changing it there leaves
        // the object in its place in the list while its events name no row.
        up->GetProperties().Set(EditPropertiesDialog::PROPERTY_ID, c.id);
        input->GetProperties().Set(EditPropertiesDialog::PROPERTY_ID, c.id);
        Step(*dialog, Radius(), "up");
        Type(*dialog, Radius(), L"3");
    }
    // Not a click, and a value that is no text.
    up->GetProperties().Set(EditPropertiesDialog::PROPERTY_ID, TaggedValue(Radius()));
    // With valid ids back in place, only the content of the next two events can be the reason why
    // they are ignored.
    input->GetProperties().Set(EditPropertiesDialog::PROPERTY_ID, TaggedValue(Radius()));
    Post(*dialog, Radius(), "up", engLayoutRequest::KIND_EVENT, TaggedValue("unclick"));
    Post(*dialog, Radius(), "input", engLayoutRequest::KIND_VALUE, TaggedValue());
    EXPECT_TRUE(dialog->changes.empty());
    // Nothing was stored at all, not even a 0: the key still reads as empty, as it did before the
    // dialog opened.
    EXPECT_EQ(Stored("min_radius_from_start").kind, EntityMessage::KIND_EMPTY);
}

TEST_F(PropertiesDialogTest, PressingTheButtonsStepsAndOkClosesWithTheChangesKept) {
    Ref<CountingPropertiesDialog> dialog = OpenDialog();
    // Runs the dialog for five seconds in all before the first press, since this test goes through
    // the real pointer input and not through posted events.
    for (int i = 0; i < 100; ++i) dialog->Update(0.05f);
    // The button is looked for inside the radius row, because the depth rows have an "up" of their
    // own.
    Click(At(*dialog, "up", Row(*dialog, Radius())));
    for (int i = 0; i < 3; ++i) dialog->Update(0.02f);
    EXPECT_EQ(Stored("min_radius_from_start").GetInt(-1), 1);
    EXPECT_EQ(Shown(*dialog, Radius()), L"1");
    // Typed into the field itself: what it shows is what is stored.
    Click(At(*dialog, "input", Row(*dialog, Radius())));
    // The field already shows the 1 from the step, and the typed character is added behind it, so
    // the number becomes 12 and not 2.
    DialogManager::Instance()->OnChar(L'2');
    for (int i = 0; i < 3; ++i) dialog->Update(0.02f);
    EXPECT_EQ(Shown(*dialog, Radius()), L"12");
    EXPECT_EQ(Stored("min_radius_from_start").GetInt(-1), 12);
    Click(At(*dialog, "ok"));
    int result = 0;
    // Stops at the first answer that is not 0, so a later update cannot replace it; three updates
    // without an answer leave 0 and fail the check below.
    for (int i = 0; i < 3 && result == 0; ++i) result = dialog->Update(0.02f);
    EXPECT_EQ(result, static_cast<int>(HASH_OK));
    // "ok" has nothing left to save, as each change was written when it was made; closing must
    // simply not undo it.
    EXPECT_EQ(Stored("min_radius_from_start").GetInt(-1), 12);
}

}  // namespace
