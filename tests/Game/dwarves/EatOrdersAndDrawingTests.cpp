// The player's food orders (an elixir clicked on a dwarf, keys E and F) and
// the dwarf's effect drawing: the sleeper lower, the dead in their cell's
// light, the fishing line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DwarfWorkFixtures.h"
#include "data/Scale.h"
#include "dwarves/Affects.h"
#include "framework/ui/engInput.h"
#include "objects/DynamicEntity.h"
#include "session/Game.h"
#include "ui/FastPanelDialog.h"
#include "world/nature/BlocksManager.h"

namespace {

// Sends the player's clicks and keys through the Game and checks what reaches the dwarf, then
// checks DrawEffects by the engine calls it leaves behind. The order tests share a board with a
// table, two foods and a running game: they list dwarfs with the AIManager, set the armed resource
// or the selection in the hud, and only then send the input. The drawing tests need no game; they
// set a dwarf's state by hand, draw it, and read back positions, colours and lines. The Ctrl flag
// and DeveloperMode live outside the fixtures, so the tests put them back.
class EatOrdersTest : public dwarftest::DwarfWorkTest {
protected:
    EatOrdersTest() {
        LoadFixtureBlocks("<block name='table' file='gfx/table' through='true' properties='table'/>");
        // Map reads the 't' of the second row through this symbol, so the block and its symbol
        // have to exist before Map is called.
        legend['t'] = worldtest::MapSymbol{"table", "", 0, 0};
        Map({"............", "...t........", "############"});
        LoadTables(
            "<resource name='bread' application='food' properties='satiety=2'/>"
            "<resource name='swift' application='food' properties='elixir,speed=x1.5'/>");
        BlocksManager::Instance()->GetOrCreate({3, 1}, TypeIndex("table"), true);
        game = StartPlaying();
    }
    // The input singleton outlives the test. Resetting Ctrl here also covers a test that stops
    // early, so that the next one does not start with the key held.
    ~EatOrdersTest() override { engInput::Instance()->control = 0; }

    // A dwarf whose body fills its cell, so that the pointer finds it.
    class WideDwarf : public testsupport::PlacedWorker {
    public:
        WideDwarf(const vec2<int>& at, uint32_t id) : PlacedWorker(id, at) {}
        BBox GetBoundingBox() override { return BBox(position, vec2<float>(40.0f, 40.0f)); }
    };
    Ref<Worker> Diner(const vec2<int>& at, uint32_t id, float food) {
        Ref<Worker> dwarf(new WideDwarf(at, id));
        dwarf->health = dwarf->maxHealth = 10.0f;
        dwarf->satiety = 10;
        // Food is what Ctrl+E judges hunger by, so it varies from dwarf to dwarf while satiety
        // stays at 10.
        dwarf->food = food;
        AIManager::Instance()->workers.push_back(dwarf);
        return dwarf;
    }
    // Puts the bread by hand at the centre of {3, 1}, the table's cell, so that an order to eat
    // has something to go for.
    void LayBread() {
        DynamicEntity* bread = world->CreateDroppedResource(Resource("bread"), -1);
        bread->attachment = 1;
        bread->position = world->CellCenter({3, 1});
    }
    int& Stock(const char* name) { return world->resources[static_cast<size_t>(Resource(name))].stock; }
    // Clicks the centre of a cell: {6, 1} becomes the point (260, 60).
    bool Click(int x, int y) { return game->OnWorldClick(x * 40 + 20, y * 40 + 20); }
    Game* game = nullptr;
};

TEST_F(EatOrdersTest, AnElixirClickedOnADwarfLeavesTheStockAndActs) {
    Ref<Worker> dwarf = Diner({6, 1}, 70, 5.0f);
    game->hud->armed = Resource("swift");
    Stock("swift") = 0;
    // The click counts as handled even with an empty stock, so its result alone does not tell
    // whether the elixir was used.
    EXPECT_TRUE(Click(6, 1));
    EXPECT_TRUE(dwarf->affects.empty()) << "none in stock: nothing happens";
    Stock("swift") = 2;
    EXPECT_TRUE(Click(6, 1));
    EXPECT_EQ(Stock("swift"), 1);
    ASSERT_EQ(dwarf->affects.size(), 1u);
    EXPECT_EQ(dwarf->affects[0]->GetTypeId(), AffBeer::TypeId());
    // A second one is refused and goes back.
    EXPECT_TRUE(Click(6, 1));
    EXPECT_EQ(Stock("swift"), 1);
}

TEST_F(EatOrdersTest, ESendsTheSelectedDwarfToEatEvenInItsCooldownAndCtrlEEveryHungryOne) {
    LayBread();
    Ref<Worker> selected = Diner({5, 1}, 71, 9.0f);
    // The limit for Ctrl+E lies at 7: 6.9 is hungry, 7.0 is not, and the selected dwarf with 9.0
    // eats only on a direct order.
    Ref<Worker> hungry = Diner({7, 1}, 72, 6.9f);
    Ref<Worker> fed = Diner({8, 1}, 73, 7.0f);
    Ref<Worker> dead = Diner({9, 1}, 74, 1.0f);
    // With food at 1.0 this dwarf would be the hungriest, so only the removed flag can keep it
    // from being sent.
    dead->removed = true;
    selected->timers[1] = 3.0f;
    game->hud->selected = Ref<AI>(selected.Get());
    // Without the developer's mode a plain E opens the character view.
    DeveloperMode = true;
    game->OnKey('E', true);
    DeveloperMode = false;
    EXPECT_EQ(selected->job, AIAction::Eat);
    EXPECT_EQ(hungry->job, AIAction::None);

    // Clears the Eat left by the plain key; otherwise the check after Ctrl+E could not tell an old
    // order from a new one.
    selected->job = selected->state = AIAction::None;
    engInput::Instance()->control = 1;
    game->OnKey('E', true);
    EXPECT_EQ(selected->job, AIAction::None);
    EXPECT_EQ(hungry->job, AIAction::Eat);
    EXPECT_EQ(fed->job, AIAction::None);
    EXPECT_EQ(dead->job, AIAction::None);
}

TEST_F(EatOrdersTest, FSendsTheSelectedDwarfToEatAndCtrlFStillSwitchesDeveloperMode) {
    LayBread();
    Ref<Worker> selected = Diner({5, 1}, 71, 9.0f);
    game->hud->selected = Ref<AI>(selected.Get());
    // Unlike E, F is sent without turning the developer's mode on first.
    game->OnKey('F', true);
    EXPECT_EQ(selected->job, AIAction::Eat);
    selected->job = selected->state = AIAction::None;
    engInput::Instance()->control = 1;
    const bool before = DeveloperMode;
    game->OnKey('F', true);
    EXPECT_NE(DeveloperMode, before);
    EXPECT_EQ(selected->job, AIAction::None);
    DeveloperMode = before;
}

class EffectDrawingTest : public dwarftest::DwarfWorkTest {
protected:
    EffectDrawingTest() {
        LoadFixtureBlocks();
        Map({"......", "......", "######"});
    }
    // Returns the arguments of each SetColor in call order, so a test can also count back from the
    // last one.
    std::vector<std::vector<double>> Colours() const {
        std::vector<std::vector<double>> out;
        for (const testsupport::EngineCall& call : engine.engine.CallsNamed("SetColor")) out.push_back(call.numbers);
        return out;
    }
};

TEST_F(EffectDrawingTest, ASleeperIsDrawnAQuarterCellLowerAndTheDeadInTheirCellsLight) {
    Ref<Worker> dwarf = Dwarf({2, 1});
    testsupport::ScriptedAnimation* animation = Animation(*dwarf);
    dwarf->DrawEffects(vec2<float>(10.0f, 20.0f));
    // Copied before the next draw overwrites drawnAt; the sleeper is measured against this.
    const vec2<float> awake = animation->drawnAt;
    dwarf->state = AIAction::Sleep;
    dwarf->DrawEffects(vec2<float>(10.0f, 20.0f));
    EXPECT_EQ(animation->drawnAt.x, awake.x);
    EXPECT_EQ(animation->drawnAt.y, awake.y - 10.0f) << "40 / 4 toward the top of the screen";

    dwarf->state = AIAction::Dead;
    const vec2<int> raw = dwarf->rawCell;
    // The light is sampled at the middle of the raw cell: for {2, 1} that is (100, 60).
    const float centre[2] = {raw.x * 40.0f + 20.0f, raw.y * 40.0f + 20.0f};
    const TBaseColor3<int> light = DynamicLighting::LightColorAt(*world, centre, 0, -1);
    // Drops the colours of the two earlier draws, so that a match can only come from drawing the
    // dead dwarf.
    engine.engine.ClearCalls();
    dwarf->DrawEffects(vec2<float>(10.0f, 20.0f));
    const std::vector<double> lit = {double(light.r), double(light.g), double(light.b), 255.0};
    bool found = false;
    for (const auto& colour : Colours()) found = found || colour == lit;
    EXPECT_TRUE(found) << "the body takes the light of its cell";
}

TEST_F(EffectDrawingTest, TheFishingLineHangsFromThePoleInLightGrey) {
    Ref<Worker> dwarf = Dwarf({2, 1});
    Animation(*dwarf);
    const float s = Scale::Instance()->GetZoom();
    dwarf->lineTip = vec2<float>(100.0f, 50.0f);
    dwarf->lineLength = 30.0f;
    const struct {
        const char* name;
        int job, state, timedKind;
        bool line;
    } cases[] = {
        {"waiting for a bite", AIAction::Fishing, AIAction::FishingWait, 0, true},
        {"reeling in", AIAction::None, AIAction::TimedAction, 2, true},
        {"walking", AIAction::Fishing, AIAction::Walk, 0, false},
    };
    // The state decides, not the job: a timed action of kind 2 shows the line with no job at all,
    // while a dwarf with the fishing job that is still walking shows none.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dwarf->job = c.job;
        dwarf->state = c.state;
        dwarf->timedActionKind = c.timedKind;
        engine.engine.ClearCalls();
        dwarf->DrawEffects(vec2<float>(5.0f, 7.0f));
        const std::vector<testsupport::EngineCall> lines = engine.engine.CallsNamed("DrawLine");
        ASSERT_EQ(lines.size(), c.line ? 1u : 0u);
        if (!c.line) continue;
        // The tip is relative to the draw offset: (100 + 5, 50 + 7) is the upper end, and 30
        // further down gives 87. The zoom is applied last, to both ends.
        EXPECT_EQ(lines[0].numbers, (std::vector<double>{105.0 * s, 57.0 * s, 105.0 * s, 87.0 * s}));
        const std::vector<std::string> order = engine.engine.CallNames({"SetColor", "DrawLine"});
        ASSERT_GE(order.size(), 2u);
        // With a single line drawn, being next to last means that exactly one SetColor follows it.
        // The line's own colour is therefore the next to last colour, not the last.
        EXPECT_EQ(order[order.size() - 2], "DrawLine");
        const auto colours = Colours();
        EXPECT_EQ(colours[colours.size() - 2], (std::vector<double>{200, 200, 200, 255}));
    }
    // The state is the one that drew a line above, so only the zero tip can suppress it.
    dwarf->lineTip = vec2<float>();
    dwarf->job = AIAction::Fishing;
    dwarf->state = AIAction::FishingWait;
    engine.engine.ClearCalls();
    dwarf->DrawEffects(vec2<float>(5.0f, 7.0f));
    EXPECT_EQ(engine.engine.CountOf("DrawLine"), 0u) << "no tip, no line";
}

}  // namespace
