// The description cards over a small world of their own: a bow, a magic
// staff, arrows, armour, a spell with its magic item, a skill scroll and a
// few recipes, with the shipped card layouts.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "SourceText.h"
#include "TestSupport.h"
#include "WorldFixtures.h"
#include "data/GameSettings.h"
#include "framework/core/engLocal.h"
#include "dwarves/AIManager.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutObject.h"
#include "framework/ui/engLayoutText.h"
#include "session/Sounds.h"
#include "ui/RecipeDialog.h"

namespace cardtest {

// Builds a small world in the constructor, then gives tests short ways to read an open card. The
// constructor writes each data file before the loader or singleton that reads it is used, and the
// destructor drops the singletons so that nothing carries over to the next test. The readers build
// on one another: a variable name becomes an object, the object a visibility or a text. A missing
// object comes back as a marker string, which a test cannot mistake for an empty text.
class RecipeCardTest : public worldtest::WorldTest {
protected:
    RecipeCardTest() {
        for (const char* picture : {"gfx/bow.png", "gfx/wood.png", "gfx/gem.png", "gfx/scroll.png"})
            PutFile(picture, "png");
        // An ingredient is a name and a cell counted from 1, so wood-1,wood-3,gem-5 fills child
        // indexes 0, 2 and 4 of the grid. A produce of arrows=4 yields four at once. Armour, stew
        // and wood have no recipe, and gem is the only resource that shines; tests depend on these
        // differences.
        LoadTables(
            "<resource name='wood' file='gfx/wood' title='Wood'/>"
            "<resource name='gem' file='gfx/gem' title='Gem' properties='shine'/>"
            "<resource name='bow' file='gfx/bow' title='Bow' desc='Shoots %1 and %2' desc_param1='far'"
            " desc_param2='true' application='creature' class='weapon'"
            " properties='missile,attack=6,accuracy=0.6,distance=9'/>"
            "<resource name='sling' file='gfx/bow' application='creature' properties='missile,attack=2'/>"
            "<resource name='staff' file='gfx/bow' application='creature' class='weapon'"
            " properties='missile,magic_staff=3,distance=7,attack=3'/>"
            "<resource name='arrows' file='gfx/bow' application='creature' properties='arrow,attack=4'/>"
            "<resource name='armour' file='gfx/bow' application='creature' class='cloth' properties='armor=0.33'/>"
            "<resource name='fire' file='gfx/scroll' title='Fire' desc='Burns %1' application='creature'"
            " properties='magic,magic_item=magic_fireball,use_mana=20'/>"
            "<resource name='rain' file='gfx/scroll' application='creature' properties='magic,magic_item=magic_light'/>"
            "<resource name='lore' file='gfx/scroll' title='Lore' desc='Learn %1' properties='skill_scroll'/>"
            "<resource name='stew' file='gfx/wood' application='food' properties='satiety=5'/>",
            "<recipe name='make_bow' produce='bow' ingredients='wood-1,wood-3,gem-5' rodad_need='smithy'/>"
            "<recipe name='make_arrows' produce='arrows=4' ingredients='wood-2'/>"
            "<recipe name='make_staff' produce='staff' ingredients='gem-5' rodad_need='lab'/>"
            "<recipe name='make_fire' produce='fire' ingredients='gem-1'/>"
            "<recipe name='make_rain' produce='rain' ingredients='gem-2'/>");
        PutFile("data/items.xml",
                "<items><item name='fireball' file='gfx/bow' size='40' properties='magic_fireball,use_mana=25'/>"
                "</items>");
        world->LoadItems("data/items.xml");
        // The real layouts are copied from the source tree, so a changed object name in the
        // content shows up in these tests.
        for (const char* card : {"mess_recipe_new", "mess_recipe_text", "mess_skill"}) {
            const std::string file = std::string("layouts/") + card + ".xml";
            const std::string text = testsupport::SourceFile("content/main/" + file);
            // EXPECT is used because the fatal ASSERT macros cannot be used in a constructor.
            EXPECT_FALSE(text.empty()) << file;
            PutFile(file, text);
        }
        PutFile("data/local.xml", "<local><Smithy>Smithy</Smithy><Lab>Lab</Lab></local>");
        // Dropped after the file is written, so the next lookup builds a new instance instead of
        // using one made earlier.
        engLocal::ClearInstance();
        PutEffect("res_glow_invent");
        PutFile("data/sounds.xml", "<sounds><sound name='info_appear' file='sfx/info.ogg'/></sounds>");
        PutFile("sfx/info.ogg", "ogg");
        Sounds::Instance()->startupSilence = 0.0f;
        // The scales are static and outlive a card. Without this, a test could run with scales
        // worked out from another test's tables.
        RecipeDialog::ForgetStatScales();
    }
    ~RecipeCardTest() override {
        DialogManager::ClearInstance();
        engLocal::ClearInstance();
        AIManager::ClearInstance();
        Sounds::ClearInstance();
    }

    static engLayoutObject* Object(Dialog& dialog, const char* var) {
        // Null both without a layout and without the object; the readers below accept that null.
        return dialog.GetLayout() ? dialog.GetLayout()->FindObject(var) : nullptr;
    }
    // Reads the object's own flag only: a child can count as visible inside a hidden group.
    static bool Visible(engLayoutObject* object) { return object && object->GetFlag(engLayoutObject::FLAG_VISIBLE); }
    static std::string TextOf(engLayoutObject* object) {
        auto* text = dynamic_cast<engLayoutText*>(object);
        return text ? testsupport::Narrow(text->GetArgument(1)) : std::string("<no text object>");
    }
    static std::string Text(Dialog& dialog, const char* var) { return TextOf(Object(dialog, var)); }
    // The "val" of a stat object, or "hidden" when the object is not shown.
    static std::string Stat(Dialog& dialog, const char* group, const char* kind) {
        engLayoutObject* holder = Object(dialog, group);
        engLayoutObject* object = holder ? holder->FindByVar(kind) : nullptr;
        if (!object) return "<missing>";
        // Tested before the text is read, so whatever text a hidden object holds is not reported
        // as a shown value.
        if (!Visible(object)) return "hidden";
        return TextOf(object->FindByVar("val"));
    }
    int SoundsStarted(const char* name) const {
        int n = 0;
        // Names are compared by their 32-bit hash, and slots without a voice or a sound are
        // skipped.
        for (const Ref<SoundInstance>& voice : Sounds::Instance()->instances)
            if (voice && voice->sound && voice->sound->name == HashStringBase<32>(name)) ++n;
        return n;
    }
};

}  // namespace cardtest
