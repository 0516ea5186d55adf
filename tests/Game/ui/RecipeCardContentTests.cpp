// The shipped card layouts: each holds the objects the cards address, as the
// kind of object they need, is kept in the layout writer's form, and opens
// with every picture it names; the station names and the card's sound are
// there.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "LayoutWriterForm.h"
#include "ShippedDialogFixture.h"
#include "framework/core/StringHelpers.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutButton.h"
#include "framework/ui/engLayoutText.h"
#include "session/Sounds.h"
#include "ui/RecipeDialog.h"

namespace {

// A static table lists three base layouts with the objects they must hold, and every base entry is
// followed by a nameless copy standing for its phone variant. The copy's place in the table
// matters, because its name is built from the entry just before it. The first two tests walk the
// table by index and load or check the files; the last two go past it, opening the dialogs
// themselves and looking up the shipped names and sound.
struct CardLayout {
    const char* name;
    std::vector<const char*> texts;
    std::vector<const char*> objects;
};

const std::vector<CardLayout>& CardLayouts() {
    static const std::vector<CardLayout> layouts = [] {
        // Objects in the first list must be text objects; those in the second only have to exist,
        // whatever their type.
        const CardLayout recipe{"mess_recipe_new",
                                {"name", "desc", "count", "req_text"},
                                {"req_group", "res_ico", "qsign", "recipe", "gr_info1", "gr_info2"}};
        const CardLayout spell{"mess_recipe_text", {"name", "desc", "manaCount"}, {"res_ico", "mana"}};
        const CardLayout skill{"mess_skill", {"name", "desc"}, {"ico"}};
        std::vector<CardLayout> all;
        for (const CardLayout& layout : {recipe, spell, skill}) {
            all.push_back(layout);
            CardLayout phone = layout;
            // A null name marks the phone variant. Entries alternate between base and phone, so
            // entry 3 is the phone copy of entry 2.
            phone.name = nullptr;
            all.push_back(phone);
        }
        return all;
    }();
    return layouts;
}

std::string CardLayoutName(const CardLayout& layout, size_t index) {
    if (layout.name) return layout.name;
    // Needs an index of at least 1, which holds because the table opens with a named entry. Index
    // 3 takes the name at 2 and gives mess_recipe_text_iphone.
    return std::string(CardLayouts()[index - 1].name) + "_iphone";
}

class RecipeCardContent : public dialogtest::ShippedDialogTest {};

TEST_F(RecipeCardContent, TheCardsHoldEveryObjectTheyAddress) {
    const std::vector<CardLayout>& layouts = CardLayouts();
    for (size_t i = 0; i < layouts.size(); ++i) {
        const std::string name = CardLayoutName(layouts[i], i);
        SCOPED_TRACE(name);
        engLayout layout;
        ASSERT_TRUE(layout.Load(name));
        for (const char* var : layouts[i].texts)
            EXPECT_NE(dynamic_cast<engLayoutText*>(layout.FindObject(var)), nullptr) << var;
        for (const char* var : layouts[i].objects) EXPECT_NE(layout.FindObject(var), nullptr) << var;
        // A click anywhere reaches a button: the card itself or what lies around it.
        EXPECT_NE(dynamic_cast<engLayoutButton*>(layout.FindObject("frame")), nullptr);
        EXPECT_NE(dynamic_cast<engLayoutButton*>(layout.FindObject("back")), nullptr);
        // Only the recipe entry and its phone copy list four texts, against three and two for the
        // others, so the count picks out the layouts with a grid. A fourth text on another card
        // would send it in here too.
        if (std::string(layouts[i].texts.size() == 4 ? "recipe" : "") == "recipe") {
            engLayoutObject* grid = layout.FindObject("recipe");
            engLayoutObject* marks = layout.FindObject("qsign");
            ASSERT_NE(grid, nullptr);
            ASSERT_NE(marks, nullptr);
            // Both counts are settled before the loop below asks for children 0 to 8.
            ASSERT_EQ(grid->GetChildCount(), 9);
            ASSERT_EQ(marks->GetChildCount(), 9);
            for (int c = 0; c < 9; ++c) EXPECT_EQ(grid->GetChild(c)->GetVar(), "ico");
            // Every stat kind has its object in one of the two groups, with a value.
            for (const char* kind : {"armor", "damage", "durability", "feeding", "minning", "comfort", "lumbering",
                                     "healing", "accuracy", "distance"}) {
                engLayoutObject* found = nullptr;
                // The second group is searched only when the first has no object of this kind.
                for (const char* group : {"gr_info1", "gr_info2"})
                    if (!found) found = layout.FindObject(group)->FindByVar(kind);
                ASSERT_NE(found, nullptr) << kind;
                EXPECT_NE(dynamic_cast<engLayoutText*>(found->FindByVar("val")), nullptr) << kind;
            }
        }
        layout.Release();
    }
}

TEST_F(RecipeCardContent, TheCardsAreKeptInTheWritersForm) {
    const std::vector<CardLayout>& layouts = CardLayouts();
    for (size_t i = 0; i < layouts.size(); ++i)
        testsupport::ExpectLayoutInWritersForm(CardLayoutName(layouts[i], i), dir.path());
}

TEST_F(RecipeCardContent, TheCardsOpenWithEverythingTheyName) {
    Sounds::Instance()->startupSilence = 0.0f;
    {
        Ref<RecipeDialog> recipe(new RecipeDialog("mess_recipe_new"));
        recipe->Open();
        Ref<MagicDescDialog> spell(new MagicDescDialog());
        spell->Open();
        Ref<SkillDescDialog> skill(new SkillDescDialog(-1));
        skill->Open();
        for (Dialog* card : {static_cast<Dialog*>(recipe.Get()), static_cast<Dialog*>(spell.Get()),
                             static_cast<Dialog*>(skill.Get())}) {
            EXPECT_TRUE(card->IsShown()) << card->GetLayoutName();
            card->Update(0.5f);
            card->Draw();
        }
    }
    // Comparing with an empty list makes a failure print the problems themselves.
    EXPECT_EQ(log->Problems(), std::vector<std::string>());
}

TEST_F(RecipeCardContent, TheStationNamesAndTheCardSoundAreShipped) {
    // Lab is the one key whose text differs from it, so that row shows a real lookup and not just
    // the key handed back.
    const struct {
        const char* key;
        const char* text;
    } stations[] = {{"Kitchen", "Kitchen"}, {"Lab", "Laboratory"},      {"Workshop", "Workshop"},
                    {"Smithy", "Smithy"},   {"Workbench", "Workbench"}, {"Millstone", "Millstone"}};
    for (const auto& s : stations) EXPECT_EQ(LocalizeUtf8(s.key), s.text) << s.key;
    Sounds::Instance()->startupSilence = 0.0f;
    EXPECT_NE(Sounds::Instance()->GetSound("info_appear"), nullptr);
}

}  // namespace
