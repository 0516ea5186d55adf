// The light and horn spells on a small level: a light goes on a free cell
// with something seen within its radius (anywhere in developer mode), lights
// its cell through its type and goes when its time is up; a horn cast again
// moves or silences the one standing, shows its close button only while
// selected, and a press on that button through the game's pointer removes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HintText.h"
#include "WorldFixtures.h"
#include "framework/core/engLocal.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutText.h"
#include "objects/MHorn.h"
#include "objects/MLight.h"
#include "session/Game.h"
#include "session/Helper.h"

namespace {

struct LightHornSpellTest : worldtest::WorldTest {
    LightHornSpellTest() {
        PutFile("data/items.xml",
                "<items><item name='light' light='4' properties='magic_light'/>"
                "<item name='short_light' light='4' properties='magic_light,radius=0,time=2'/>"
                "<item name='horn' layout='horn_layout' size='40' properties='magic_horn'/>"
                "<item name='long_horn' properties='magic_horn,time=20'/></items>");
        // Only the close button takes a press: the rest lets the click reach
        // the world, which selects the horn.
        PutFile("layouts/horn_layout.xml",
                "<root size=\"40|40\" var=\"horn_layout\">"
                "<obj class=\"group\" name=\"anchor\" center=\"0|0\" size=\"40|40\" visible=\"1\" enabled=\"1\" "
                "var=\"anchor\">"
                "<obj class=\"target\" name=\"area\" center=\"0|0\" size=\"40|40\" visible=\"1\" enabled=\"1\" "
                "var=\"area\"/>"
                "<obj class=\"button\" name=\"close\" center=\"16|-24\" size=\"20|20\" visible=\"0\" enabled=\"1\" "
                "var=\"close\"/>"
                "</obj></root>");
        PutFile("layouts/ui_game.xml",
                "<root size=\"1024|768\" var=\"ui_game\">"
                "<obj class=\"object\" name=\"Help\" var=\"HelpHint\" center=\"512|200\" size=\"280|64\">"
                "<obj class=\"text\" name=\"HelpText\" var=\"HelpHintText\"/></obj></root>");
        LoadTables("");
        world->LoadItems("data/items.xml");
        LoadFixtureBlocks();
        // Open air over a stone floor; columns 20 on of rows 0 to 12 are not
        // yet revealed.
        std::vector<std::string> rows(20, std::string(40, '.'));
        for (int y = 0; y <= 12; ++y) rows[static_cast<size_t>(y)].replace(20, 20, std::string(20, '?'));
        rows[18] = std::string(40, '#');
        rows[19] = std::string(40, 'B');
        Map(rows);
        engLocal::Instance()->strings[HashStringBase<32>("TooFar")] = L"text of TooFar";
        game = StartPlaying();
    }
    ~LightHornSpellTest() override {
        DeveloperMode = false;
        AIManager::ClearInstance();
        Helper::ClearInstance();
        engLocal::ClearInstance();
    }

    const Item* Type(const char* name) const { return world->FindItem(HashStringBase<32>(name)); }
    template <class T>
    std::vector<T*> Standing() const {
        std::vector<T*> out;
        for (const Ref<ItemEntity>& object : world->objects)
            if (auto* spell = dynamic_cast<T*>(object.Get()))
                if (!spell->removed) out.push_back(spell);
        return out;
    }
    std::string Hint() const { return testsupport::FirstHintText(); }
    // The refusal bubble: "TooFar" over the cell's centre for 3 s.
    void ExpectTooFarAt(const vec2<int>& cell) const {
        EXPECT_EQ(Hint(), "text of TooFar");
        if (Helper::Instance()->items.empty()) return;
        const HelpItem& bubble = *Helper::Instance()->items.front();
        EXPECT_EQ(bubble.anchor, HelpItem::ANCHOR_WORLD);
        EXPECT_EQ(bubble.position, vec2<float>(cell.x * 40.0f + 20.0f, cell.y * 40.0f + 20.0f));
        EXPECT_FLOAT_EQ(bubble.life, 3.0f);
    }
    // A press and release of the left button at a world point.
    void ClickAt(const vec2<float>& point) {
        const vec2<float> screen = world->WorldToScreen(point);
        ClickOnScreen(screen);
    }
    void ClickOnScreen(const vec2<float>& screen) {
        const int x = static_cast<int>(screen.x), y = static_cast<int>(screen.y);
        game->OnPointer(4, x, y);
        game->OnPointer(1, x, y);
    }

    Game* game = nullptr;
};

TEST_F(LightHornSpellTest, ALightNeedsAFreeCellWithSomethingSeenWithinItsRadius) {
    const vec2<int> none(-1, -1);
    const struct {
        const char* name;
        const char* type;
        vec2<int> cell;
        // A cell of the dark seen before the cast.
        vec2<int> seen;
        bool developer;
        bool cast;
    } cases[] = {
        {"open and revealed", "light", {5, 10}, none, false, true},
        {"unrevealed, the whole disc of 5 unrevealed", "light", {30, 6}, none, false, false},
        {"unrevealed, one revealed cell in the disc", "light", {30, 6}, {30, 9}, false, true},
        {"unrevealed, radius 0, a revealed cell beside it", "short_light", {30, 6}, {30, 7}, false, false},
        {"revealed but inside the floor", "light", {5, 18}, none, false, false},
        {"inside the floor in developer mode", "light", {5, 18}, none, true, true},
        {"deep in the dark in developer mode", "light", {30, 6}, none, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Helper::ClearInstance();
        world->objects.clear();
        DeveloperMode = c.developer;
        if (c.seen.x >= 0) world->ClearCellFlags(c.seen.x, c.seen.y, CELL_UNREVEALED);
        EXPECT_EQ(MLight::Cast(c.cell, Type(c.type)), c.cast);
        if (c.seen.x >= 0) world->SetCellFlags(c.seen.x, c.seen.y, CELL_UNREVEALED);
        const std::vector<MLight*> lights = Standing<MLight>();
        if (!c.cast) {
            EXPECT_TRUE(lights.empty());
            ExpectTooFarAt(c.cell);
            continue;
        }
        EXPECT_EQ(Hint(), "");
        ASSERT_EQ(lights.size(), 1u);
        EXPECT_EQ(lights[0]->GetCell(), c.cell);
    }
}

// The light is the World's, made from the type: it stands while the spell
// lives and goes with it.
TEST_F(LightHornSpellTest, ALightLitsItsCellForItsLifetimeThenGoesWithItsLight) {
    const struct {
        const char* type;
        float lifetime;
    } cases[] = {{"light", 60.0f}, {"short_light", 2.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        world->objects.clear();
        const vec2<int> cell(6, 12);
        ASSERT_TRUE(MLight::Cast(cell, Type(c.type)));
        ASSERT_EQ(Standing<MLight>().size(), 1u);
        Ref<MLight> light(Standing<MLight>().front());
        EXPECT_FLOAT_EQ(light->lifetime, c.lifetime);
        EXPECT_EQ(light->drawLayer, 94);
        EXPECT_GE(world->FindStaticLight(cell), 0) << "the type's light";

        world->Update(c.lifetime - 0.1f);
        EXPECT_FALSE(light->removed);
        EXPECT_GE(world->FindStaticLight(cell), 0);
        world->Update(0.2f);
        EXPECT_TRUE(light->removed);
        EXPECT_TRUE(Standing<MLight>().empty());
        EXPECT_EQ(world->objects.size(), 0u) << "dropped by the World";
        EXPECT_LT(world->FindStaticLight(cell), 0) << "its light went with it";
    }
}

TEST_F(LightHornSpellTest, AHornCastAgainMovesItAndCastOnItsCellOnlySilencesIt) {
    ASSERT_TRUE(MHorn::Cast({5, 16}, Type("horn")));
    ASSERT_EQ(Standing<MHorn>().size(), 1u);
    MHorn* first = Standing<MHorn>().front();
    EXPECT_FLOAT_EQ(first->lifetime, 180.0f) << "the default without a \"time\"";
    EXPECT_EQ(first->drawLayer, 94);
    EXPECT_TRUE(first->selectable);
    ASSERT_FALSE(MHorn::live.empty());
    EXPECT_EQ(MHorn::live.front(), first) << "the dwarves gather at it";

    const struct {
        const char* name;
        const char* type;
        vec2<int> cell;
        bool cast;
        // Where the one horn left stands; none when (-1, -1).
        vec2<int> standing;
    } cases[] = {
        {"elsewhere: the horn moves", "long_horn", {9, 16}, true, {9, 16}},
        {"on its cell: silenced, none made", "horn", {9, 16}, false, {-1, -1}},
        {"with none standing", "horn", {12, 16}, true, {12, 16}},
        {"on an unrevealed cell: silenced and refused", "horn", {25, 5}, false, {-1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Helper::ClearInstance();
        EXPECT_EQ(MHorn::Cast(c.cell, Type(c.type)), c.cast);
        const std::vector<MHorn*> horns = Standing<MHorn>();
        if (c.standing.x < 0) {
            EXPECT_TRUE(horns.empty());
        } else {
            ASSERT_EQ(horns.size(), 1u);
            EXPECT_EQ(horns[0]->GetCell(), c.standing);
            EXPECT_EQ(horns[0]->item.Get(), Type(c.type));
        }
        if (c.cell.x == 25)
            ExpectTooFarAt(c.cell);
        else
            EXPECT_EQ(Hint(), "");
    }
    // The lifetime ends nothing.
    world->objects.clear();
    ASSERT_TRUE(MHorn::Cast({5, 16}, Type("long_horn")));
    Ref<MHorn> horn(Standing<MHorn>().front());
    EXPECT_FLOAT_EQ(horn->lifetime, 20.0f);
    world->Update(25.0f);
    EXPECT_TRUE(horn->expired);
    EXPECT_FALSE(horn->removed);
}

TEST_F(LightHornSpellTest, TheCloseButtonShowsWhileSelectedAndAPressOnItRemovesTheHorn) {
    ASSERT_TRUE(MHorn::Cast({6, 17}, Type("horn")));
    Ref<MHorn> horn(Standing<MHorn>().front());
    horn->Render(world->scroll);
    ASSERT_NE(horn->closeButton, nullptr) << "the layout's \"close\"";
    EXPECT_FALSE(horn->closeButton->GetFlag(engLayoutObject::FLAG_VISIBLE));

    // A press where the button would be, while it is hidden, is not the horn's.
    const vec2<float> closeAt = horn->closeButton->GetWorldPosition();
    EXPECT_FALSE(horn->HandleCommand(4, static_cast<int>(closeAt.x), static_cast<int>(closeAt.y)));

    // A click on the horn selects it: the button shows.
    ClickAt(horn->GetDrawAnchor());
    ASSERT_TRUE(horn->selected);
    horn->Render(world->scroll);
    EXPECT_TRUE(horn->closeButton->GetFlag(engLayoutObject::FLAG_VISIBLE));
    // A click elsewhere clears it.
    ClickAt(vec2<float>(14 * 40.0f + 20.0f, 10 * 40.0f + 20.0f));
    EXPECT_FALSE(horn->selected);
    horn->Render(world->scroll);
    EXPECT_FALSE(horn->closeButton->GetFlag(engLayoutObject::FLAG_VISIBLE));

    // Selected again, only a left press is the horn's; the button's click
    // removes it in the next update.
    ClickAt(horn->GetDrawAnchor());
    horn->Render(world->scroll);
    const vec2<float> button = horn->closeButton->GetWorldPosition();
    EXPECT_FALSE(horn->HandleCommand(5, static_cast<int>(button.x), static_cast<int>(button.y)));
    ClickOnScreen(button);
    EXPECT_FALSE(horn->removed) << "removed by the update";
    for (int frame = 0; frame < 5 && !horn->removed; ++frame) world->Update(1.0f / 60.0f);
    EXPECT_TRUE(horn->removed);
}

// A horn of a type without a layout takes no press and has no button.
TEST_F(LightHornSpellTest, AHornWithoutALayoutTakesNoPress) {
    ASSERT_TRUE(MHorn::Cast({6, 17}, Type("long_horn")));
    MHorn* horn = Standing<MHorn>().front();
    horn->selected = true;
    horn->Render(world->scroll);
    EXPECT_EQ(horn->closeButton, nullptr);
    EXPECT_FALSE(horn->HandleCommand(4, 100, 100));
}

}  // namespace
