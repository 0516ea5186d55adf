// The developer recipe editor in the storage: its keys and messages, the
// edits of the shown recipe, and writing it into the recipe file so that
// the recipe parser reads it back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RodadTableFixture.h"
#include "data/PropertyKeywords.h"
#include "framework/core/engXml.h"

namespace rodadtest {
namespace {

// Presses editor keys on the dialog of the shared fixture and follows each one from the key code
// to the recipe in memory, the posted message and, after a save, the text of the recipe file. A
// test picks its target by setting panel->shownRecipe, or selectedResource when there is no recipe
// yet, and then calls Press. Edits of an existing recipe stay in memory until Ctrl+S, so Reload
// has to come after that key, and the tests then look the recipe up again. DeveloperMode and the
// Ctrl state are shared by the whole process.
class RecipeEditorTest : public RodadTableTest {
protected:
    RecipeEditorTest() { DeveloperMode = true; }
    // Both values outlive the fixture, so leaving them set would let the next test start with
    // developer mode on or Ctrl held.
    ~RecipeEditorTest() override {
        DeveloperMode = false;
        engInput::Instance()->control = 0;
    }
    // Sets the Ctrl state on each call, also to 0, so a press with Ctrl does not carry over into
    // the next one. The result is the dialog's answer whether it took the key.
    bool Press(int key, bool ctrl) {
        engInput::Instance()->control = ctrl ? 1 : 0;
        return dialog->OnEditorKey(key);
    }
    // Gathers the texts oldest first and checks on the way that each line carries category 16 and
    // id -1. Without a messager the list is empty, which the tests read as nothing posted.
    std::vector<std::string> EditorLines() const {
        std::vector<std::string> out;
        if (Messager* messager = Messager::PeekInstance())
            for (const MessageEntry& line : messager->lines) {
                EXPECT_EQ(line.category, 16);
                EXPECT_EQ(line.id, -1);
                out.push_back(line.text);
            }
        return out;
    }
    std::string LastLine() const {
        const std::vector<std::string> lines = EditorLines();
        return lines.empty() ? "" : lines.back();
    }
    std::string File() const {
        const std::optional<std::string> text = engine.engine.FileContent(L"data/recipes.xml");
        return text ? *text : "";
    }
    // The recipe file read again into the world's table.
    void Reload() {
        world->LoadRecipes("data/recipes.xml");
        // A fatal failure here leaves Reload alone and the calling test runs on; the file's text
        // is printed to show what could not be read.
        ASSERT_FALSE(world->recipes.empty()) << File();
    }
};

TEST_F(RecipeEditorTest, CtrlESwitchesTheEditorOnlyInDeveloperMode) {
    DeveloperMode = false;
    EXPECT_FALSE(Press(69, true));
    EXPECT_FALSE(dialog->editorEnabled);
    DeveloperMode = true;
    EXPECT_FALSE(Press(69, false)) << "E alone";
    EXPECT_TRUE(Press(69, true));
    EXPECT_TRUE(dialog->editorEnabled);
    EXPECT_EQ(LastLine(), "Recipe editor enabled");
    EXPECT_TRUE(Press(69, true));
    EXPECT_FALSE(dialog->editorEnabled);
    EXPECT_EQ(LastLine(), "Recipe editor disabled");
}

TEST_F(RecipeEditorTest, TheKeysChangeNeedGroupAndCountOfTheShownRecipe) {
    dialog->editorEnabled = true;
    panel->shownRecipe = Index("club");
    Recipe& club = RecipeNamed("club");
    // The rows build on each other: group 5 from the second row stays through all the need rows,
    // and Ctrl+0 brings the need back to 0. The last two rows press minus twice, from 2 to 1 and
    // again at 1, where the count stays but the message is still posted.
    struct Case {
        int key;
        bool ctrl;
        int need;
        int group;
        int count;
        const char* message;
    } cases[] = {
        {50, false, 0, 2, 1, "Group changed to: 2"},
        {53, false, 0, 5, 1, "Group changed to: 5"},
        {49, true, PROPERTY_SMITHY, 5, 1, "Recipe need changed to: smithy"},
        {50, true, PROPERTY_KITCHEN, 5, 1, "Recipe need changed to: kitchen"},
        {51, true, PROPERTY_LAB, 5, 1, "Recipe need changed to: lab"},
        {52, true, PROPERTY_WORKSHOP, 5, 1, "Recipe need changed to: workshop"},
        {53, true, PROPERTY_WORKBENCH, 5, 1, "Recipe need changed to: workbench"},
        {54, true, PROPERTY_MILLSTONE, 5, 1, "Recipe need changed to: millstone"},
        {48, true, 0, 5, 1, "Recipe need changed to: no needs"},
        {107, false, 0, 5, 2, "Produce count changed to: 2"},
        {109, false, 0, 5, 1, "Produce count changed to: 1"},
        {109, false, 0, 5, 1, "Produce count changed to: 1"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Press(c.key, c.ctrl)) << c.message;
        EXPECT_EQ(club.rodadNeed, c.need) << c.message;
        EXPECT_EQ(club.group, c.group) << c.message;
        EXPECT_EQ(club.productCount, c.count) << c.message;
        EXPECT_EQ(LastLine(), c.message);
    }
    // Keys that need Ctrl do nothing without it.
    const size_t lines = EditorLines().size();
    EXPECT_FALSE(Press(48, false));
    EXPECT_FALSE(Press(54, false));
    EXPECT_FALSE(Press(83, false));
    EXPECT_EQ(EditorLines().size(), lines);
    panel->SetRodadNeed(PROPERTY_TOTEM);
    EXPECT_EQ(LastLine(), "Recipe need changed to: no needs") << "an id without a name";
    // Once on, the editor's keys ask for nothing more than the switch.
    DeveloperMode = false;
    EXPECT_TRUE(Press(51, false));
    EXPECT_EQ(club.group, 3);
}

TEST_F(RecipeEditorTest, HListsTheHelpLinesInOrder) {
    dialog->editorEnabled = true;
    EXPECT_TRUE(Press(72, false));
    const std::vector<std::string> expected = {"To change craft need press Ctrl and:",
                                               "0 no needs",
                                               "1 need smithy",
                                               "2 need kitchen",
                                               "3 need lab",
                                               "4 need workshop",
                                               "5 need workbench",
                                               "6 need millstone",
                                               "",
                                               "To change group press number: (1,2,3,4,5)",
                                               "",
                                               "To change produce count press +/-"};
    // The whole list is compared, blank separator lines included. It holds nothing else because
    // setting editorEnabled directly, unlike Ctrl+E, posts no message of its own.
    EXPECT_EQ(EditorLines(), expected);
}

TEST_F(RecipeEditorTest, WithTheEditorOffItsKeysDoNothing) {
    panel->shownRecipe = Index("club");
    const std::string before = File();
    // Digit 2 is tried both ways because it has two edits, group without Ctrl and need with it.
    // Ctrl+S is among the keys, which is why the file is compared as well.
    for (const auto& [key, ctrl] : std::vector<std::pair<int, bool>>{
             {72, false}, {83, true}, {107, false}, {109, false}, {50, false}, {50, true}})
        EXPECT_FALSE(Press(key, ctrl)) << key;
    EXPECT_TRUE(EditorLines().empty());
    EXPECT_EQ(RecipeNamed("club").group, 2);
    EXPECT_EQ(File(), before);
}

TEST_F(RecipeEditorTest, SavingWritesTheGridNeedGroupAndCountThatTheParserReadsBack) {
    dialog->editorEnabled = true;
    SetStock("rope", 5);
    SetStock("wood", 5);
    // The hammer's element already has rodad_need and group, so the save has attributes to fill;
    // the next test shows that a missing one is not added.
    panel->shownRecipe = Index("hammer");
    // Put numbers cells from 0 and the file from 1, so cells 0, 4 and 8 come back as rope-1,
    // wood-5 and wood-9.
    Put("rope", {0});
    Put("wood", {4, 8});
    Press(50, true);
    Press(51, false);
    Press(107, false);
    Press(107, false);
    EXPECT_TRUE(Press(83, true));
    EXPECT_EQ(EditorLines()[EditorLines().size() - 1], "Saving recipe for hammer");
    const Recipe& edited = RecipeNamed("hammer");
    ASSERT_EQ(edited.ingredients.size(), 3u) << "rebuilt in memory";
    EXPECT_EQ(edited.ingredients[0].resource, R("rope"));
    EXPECT_EQ(edited.ingredients[2].cell, 9);

    EXPECT_NE(File().find("ingredients=\"rope-1,wood-5,wood-9\""), std::string::npos) << File();
    EXPECT_FALSE(engine.engine.FileContent(L"data/recipes.xml.tmp")) << "written through a temporary file";
    Reload();
    const Recipe& read = RecipeNamed("hammer");
    EXPECT_EQ(read.rodadNeed, PROPERTY_KITCHEN);
    EXPECT_EQ(read.group, 3);
    EXPECT_EQ(read.productCount, 3);
    ASSERT_EQ(read.ingredients.size(), 3u);
    EXPECT_EQ(read.ingredients[1].resource, R("wood"));
    EXPECT_EQ(read.ingredients[1].cell, 5);
    EXPECT_EQ(RecipeNamed("club").ingredients.size(), 3u) << "the other recipes are kept";
}

TEST_F(RecipeEditorTest, AttributesTheElementLacksAndAnEmptyGridLeaveTheFileAsItWas) {
    dialog->editorEnabled = true;
    panel->shownRecipe = Index("club");
    const std::vector<RecipeIngredient> before = RecipeNamed("club").ingredients;
    Press(50, true);
    EXPECT_EQ(LastLine(), "Recipe need changed to: kitchen");
    Press(83, true);
    EXPECT_EQ(RecipeNamed("club").ingredients.size(), before.size()) << "the empty grid rebuilds nothing";
    EXPECT_NE(File().find("ingredients=\"wood-2,wood-5,rope-8\""), std::string::npos) << File();
    Reload();
    const Recipe& read = RecipeNamed("club");
    EXPECT_EQ(read.rodadNeed, 0) << "the club's element has no rodad_need";
    EXPECT_EQ(read.ingredients.size(), 3u);
}

TEST_F(RecipeEditorTest, AnItemWithoutRecipeGetsOneInTheFileAndInMemory) {
    dialog->editorEnabled = true;
    dialog->selectedResource = R("wood");
    const size_t count = world->recipes.size();
    // One key press does two things: it makes the missing recipe for the selected item and then
    // sets its group to 4.
    EXPECT_TRUE(Press(52, false));
    ASSERT_EQ(world->recipes.size(), count + 1);
    const Recipe& made = world->recipes.back();
    EXPECT_EQ(made.product, R("wood"));
    EXPECT_EQ(made.group, 4);
    EXPECT_EQ(panel->shownRecipe, made.index);
    EXPECT_EQ(world->resources[static_cast<size_t>(R("wood"))].producingRecipe, &world->recipes.back());
    // Every resource's recipe pointer survived the table growing.
    EXPECT_EQ(world->resources[static_cast<size_t>(R("club"))].producingRecipe, &RecipeNamed("club"));
    // The element was written when the recipe was made, still with group 1. The group 4 of the
    // same key press is in memory and needs a save to reach the file.
    EXPECT_NE(File().find("<recipe name=\"wood\" produce=\"wood\" group=\"1\" ingredients=\"\""), std::string::npos)
        << File();

    // Nothing shown and nothing selected: nothing to edit.
    panel->shownRecipe = -1;
    dialog->selectedResource = -1;
    const size_t lines = EditorLines().size();
    EXPECT_TRUE(Press(107, false));
    EXPECT_EQ(EditorLines().size(), lines);
}

TEST_F(RecipeEditorTest, NamesReachTheFileEscaped) {
    // A name that is markup in a file: written only as an attribute value.
    world->resources[static_cast<size_t>(R("hammer"))].name = HashStringBase<32>("ham\"mer&<x>");
    // Item and recipe hold separate names, so both are changed. The file's one element says
    // produce='plank', which leaves the name as its link to this recipe.
    RecipeNamed("hammer").name = HashStringBase<32>("ham\"mer&<x>");
    PutFile("data/recipes.xml",
            "<recipes><recipe name='ham&quot;mer&amp;&lt;x&gt;' produce='plank' "
            "ingredients='wood-1' group='2'/></recipes>");
    dialog->editorEnabled = true;
    panel->shownRecipe = Index("ham\"mer&<x>");
    Press(107, false);
    Press(83, true);
    engXml document;
    ASSERT_TRUE(document.Parse(File())) << File();
    std::string produce;
    ASSERT_TRUE(document.root.FirstChildElement("recipe").GetAttribute("produce", produce));
    // The item's name is taken anew for the save and the count of 2 is appended, so plank gives
    // way to the raw name followed by =2.
    EXPECT_EQ(produce, "ham\"mer&<x>=2");
}

TEST_F(RecipeEditorTest, AFailedWriteKeepsTheOldFileAndTheEditsInMemory) {
    dialog->editorEnabled = true;
    panel->shownRecipe = Index("hammer");
    const std::string before = File();
    Press(107, false);
    // A budget of 0 makes the test engine refuse the write. It is set back to -1 right after, so
    // the second half fails for the missing file and not for the budget.
    engine.engine.writeBudget = 0;
    log->lines.clear();
    Press(83, true);
    engine.engine.writeBudget = -1;
    EXPECT_EQ(File(), before);
    EXPECT_EQ(RecipeNamed("hammer").productCount, 2);
    EXPECT_EQ(log->CountContaining(L"Recipe editor: could not write data/recipes.xml"), 1u);

    // An unreadable file: nothing written, edits kept.
    engine.engine.files.erase(L"data/recipes.xml");
    Press(83, true);
    EXPECT_FALSE(engine.engine.FileContent(L"data/recipes.xml"));
    EXPECT_EQ(RecipeNamed("hammer").productCount, 2);
}

}  // namespace
}  // namespace rodadtest
