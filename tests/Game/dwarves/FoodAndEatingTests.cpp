// What a dwarf eats and drinks: the variety rule and its history, food and
// drinks found beside a table, elixirs and their refusals, the start of the
// eat job, the eat job's steps from the path to the next meal, and the walk
// to bed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DwarfWorkFixtures.h"
#include "creatures/PathMan.h"
#include "dwarves/Affects.h"
#include "net/OnlineAchievements.h"
#include "objects/DynamicEntity.h"
#include "session/Game.h"
#include "world/nature/BlocksManager.h"

namespace {

// Each test drives a worker's eating by hand on a three-row map with one table, with no game loop
// running. The fixture loads the table block and resources whose properties the rules under test
// read, and offers helpers to lay portions, make a hungry dwarf and set stock counts. A test
// either calls the feeding methods directly and reads fill, history and affects, or sets job and
// state and steps the job itself. The world, the worker list and the achievements outlive a single
// case, so loops that make a new dwarf clear the worker list and, where portions were laid, the
// object list.
class FoodAndEatingTest : public dwarftest::DwarfWorkTest {
protected:
    FoodAndEatingTest() {
        LoadFixtureBlocks("<block name='table' file='gfx/table' through='true' properties='table'/>");
        legend['t'] = worldtest::MapSymbol{"table", "", 0, 0};
        // The 't' stands in column 3 of row 1, the cell kTable names, so the two must be moved
        // together. The legend entry has to exist before the map that uses it.
        Map({"............", "...t........", "############"});
        // Only the resources marked elixir count as drinks. Swift names a time while heal does
        // not, which lets a test tell a given duration from the default one, and wisdom's mana is
        // a fraction to show that only whole points are added.
        LoadTables(
            "<resource name='bread' application='food' properties='satiety=2'/>"
            "<resource name='pie' application='food' properties='satiety=3'/>"
            "<resource name='soup' application='food' properties='satiety=4'/>"
            "<resource name='stew' application='food' properties='satiety=5'/>"
            "<resource name='roast' application='food' properties='satiety=2,healt=3'/>"
            "<resource name='ale' application='food' properties='elixir,speed=x1.2,satiety=1'/>"
            "<resource name='swift' application='food' properties='elixir,speed=x1.5,time=10,mana=2,satiety=2'/>"
            "<resource name='rage' application='food' properties='elixir,damage=x2'/>"
            "<resource name='heal' application='food' properties='elixir,healt=4'/>"
            "<resource name='spirit' application='food' properties='elixir,revival'/>"
            "<resource name='wisdom' application='food' properties='elixir,mana=3.7,forget'/>"
            "<resource name='glow' application='food' properties='elixir,aura=shine,time=4'/>"
            "<resource name='feast' application='food' properties='satiety=3,aura=shine'/>"
            "<resource name='stone' application='block'/>");
        BlocksManager::Instance()->GetOrCreate(kTable, TypeIndex("table"), true);
        // With 3, a history that ends in three breads turns the next bread down in the eat job.
        // Eat itself does not apply this limit: tests that call it directly go far beyond three.
        Config::Instance()->maxmonoreseat = 3;
        // The unlock counts are static, so they are emptied before and after each test; otherwise
        // a count left by one test would spoil the exact 0 and 1 expected in another.
        OnlineAchievements::ClearState();
    }
    ~FoodAndEatingTest() override { OnlineAchievements::ClearState(); }

    static constexpr vec2<int> kTable{3, 1};

    // A portion lying at the cell as a table holds it.
    DynamicEntity* Lay(const char* resource, const vec2<int>& at = kTable) {
        // The world's object list holds the portion and the returned pointer does not own it, so a
        // test must not use the pointer after clearing dynamicObjects.
        DynamicEntity* object = world->CreateDroppedResource(Resource(resource), -1);
        // The search for food passes over a portion whose attachment is 0, even when it lies in
        // the table's own cell.
        object->attachment = 1;
        object->position = world->CellCenter(at);
        return object;
    }
    // A hungry dwarf with room for 100.
    Ref<Worker> Eater(const vec2<int>& at = {6, 1}, uint32_t id = 70) {
        Ref<Worker> dwarf = Dwarf(at, id);
        // Here satiety is the upper limit and food the present fill. A limit of 100 keeps the cap
        // out of the way, so each meal's gain can be measured whole.
        dwarf->satiety = 100;
        dwarf->food = 0.0f;
        return dwarf;
    }
    // Returns a reference, so a test can set the count as well as read it. The index is used
    // unchecked, so the name must be one of the loaded resources.
    int& Stock(const char* resource) { return world->resources[static_cast<size_t>(Resource(resource))].stock; }
};

// The gain depends on the run of equal meals just before and on the number of kinds eaten. Bread
// is worth 2: the first two portions give 2 each, the third 1.8 and the fourth 1.6. A third kind
// gives a tenth more, so soup gives 4.4, and a fourth kind two tenths more, so stew gives 6. Going
// back to a known dish after a change costs nothing, but earns no bonus while only two kinds were
// eaten.
TEST_F(FoodAndEatingTest, VarietyPaysAndTheSameDishAgainPaysLess) {
    const struct {
        const char* name;
        std::vector<const char*> meals;
        // The gain of each meal, in units of its own satiety.
        std::vector<float> factors;
    } cases[] = {
        {"the same four times", {"bread", "bread", "bread", "bread"}, {1.0f, 1.0f, 0.9f, 0.8f}},
        {"four different", {"bread", "pie", "soup", "stew"}, {1.0f, 1.0f, 1.1f, 1.2f}},
        {"back to the first", {"bread", "pie", "bread"}, {1.0f, 1.0f, 1.0f}},
        {"a third kind after two", {"bread", "pie", "bread", "soup"}, {1.0f, 1.0f, 1.0f, 1.1f}},
        {"a change after repeats", {"bread", "bread", "pie"}, {1.0f, 1.0f, 1.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Worker> dwarf = Eater();
        for (size_t i = 0; i < c.meals.size(); ++i) {
            // The dish's own satiety is read from the loaded table, so the factors stay right if
            // the numbers in the fixture change.
            const float v = world->resources[static_cast<size_t>(Resource(c.meals[i]))].properties.GetFloat(
                PROPERTY_SATIETY, 0.0f, 0.0f);
            // The fill adds up over the meals of a case, so only the difference shows what one
            // meal gave.
            const float before = dwarf->food;
            dwarf->Eat(Resource(c.meals[i]));
            EXPECT_NEAR(dwarf->food - before, c.factors[i] * v, 1e-4f) << "meal " << i + 1;
            EXPECT_EQ(dwarf->state, AIAction::Eating);
        }
        AIManager::Instance()->workers.clear();
    }
}

// With r equal portions just before, a meal gives v - (r - 1) v / 10, so the gain sinks by a tenth
// of v per repeat, reaches zero and then turns into a loss.
TEST_F(FoodAndEatingTest, LongRepeatsTakeSatietyButNeverBelowZeroAndTheHistoryKeepsTwenty) {
    Ref<Worker> dwarf = Eater();
    const int bread = Resource("bread");
    for (int i = 0; i < 11; ++i) dwarf->Eat(bread);
    const float before = dwarf->food;
    // The twelfth: r = 11, v - 10 v / 10 = 0.
    dwarf->Eat(bread);
    EXPECT_NEAR(dwarf->food, before, 1e-4f);
    // The thirteenth bread has r = 12 and gives 2 - 11 * 2 / 10 = -0.2. From a fill of 0.1 that
    // would be -0.1, and the fill stops at zero instead.
    dwarf->food = 0.1f;
    dwarf->Eat(bread);
    EXPECT_EQ(dwarf->food, 0.0f);
    // These ten bring the breads to 23, of which the history keeps the last twenty.
    for (int i = 0; i < 10; ++i) dwarf->Eat(bread);
    EXPECT_EQ(dwarf->foodHistory.size(), 20u);
    // The pie pushes the oldest bread out, so the length stays at twenty with the newest meal at
    // the back.
    dwarf->Eat(Resource("pie"));
    ASSERT_EQ(dwarf->foodHistory.size(), 20u);
    EXPECT_EQ(dwarf->foodHistory.back(), Resource("pie"));
    // Nineteen breads are still in the history, but only the unbroken run at its end counts, and
    // the pie has ended it.
    EXPECT_EQ(dwarf->CountRepeatsOfLast(bread), 0);
    EXPECT_EQ(dwarf->CountRepeatsOfLast(Resource("pie")), 1);
    // Nothing for what is no food, nor for the stock's stone.
    const std::vector<int32_t> kept = dwarf->foodHistory;
    dwarf->Eat(Resource("stone"));
    // Neither -1 nor 999 belongs to a loaded resource; both must be turned down before anything is
    // written to the history.
    dwarf->Eat(-1);
    dwarf->Eat(999);
    EXPECT_EQ(dwarf->foodHistory, kept);
}

// The health of a food arrives as an affect on the dwarf. Roast names no time, so the two seconds
// are the default duration.
TEST_F(FoodAndEatingTest, AFoodWithHealthHealsOverTwoSeconds) {
    Ref<Worker> dwarf = Eater();
    dwarf->health = 5.0f;
    dwarf->Eat(Resource("roast"));
    ASSERT_EQ(dwarf->affects.size(), 1u);
    auto* healing = dynamic_cast<AffHealt*>(dwarf->affects[0].Get());
    ASSERT_NE(healing, nullptr);
    EXPECT_EQ(healing->value, 3.0f);
    EXPECT_EQ(healing->duration, 2.0f);
}

// The reach is one cell from the table on both axes, diagonals included, and is measured from the
// table rather than from the dwarf. The dwarf stands at column 6, so the bread at column 5 lies
// right beside it and is still not found.
TEST_F(FoodAndEatingTest, FoodIsFoundOnAndBesideATableButNotTwoCellsAway) {
    const struct {
        const char* name;
        vec2<int> at;
        bool found;
    } cases[] = {
        {"on the table", {3, 1}, true},
        {"beside it", {4, 1}, true},
        {"diagonally beside it", {2, 0}, true},
        {"two cells beside it", {5, 1}, false},
        {"two cells to the other side", {1, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Worker> dwarf = Eater();
        DynamicEntity* bread = Lay("bread", c.at);
        EXPECT_EQ(dwarf->FindFoodOnTable(), c.found ? bread : nullptr);
        // A bread left over from the case before would be found in place of this one.
        world->dynamicObjects.clear();
        AIManager::Instance()->workers.clear();
    }
}

// The portions laid first stay in the world through the whole test, so each later search has to
// pass over them again before it chooses.
TEST_F(FoodAndEatingTest, TheSearchPrefersWhatWasNotEatenLatelyAndLeavesDrinksApart) {
    Ref<Worker> dwarf = Eater();
    EXPECT_EQ(dwarf->FindFoodOnTable(), nullptr);
    // Not food, not lying on the table, or already going.
    Lay("stone");
    Lay("bread")->attachment = 0;
    Lay("pie")->FadeOutAndRemove(0.0f, 0.2f);
    DynamicEntity* ale = Lay("ale");
    EXPECT_EQ(dwarf->FindFoodOnTable(), nullptr);
    EXPECT_EQ(dwarf->FindBeerOnTable(), ale);

    // The order of laying matters: with an empty history nothing sets the three apart and the
    // first one laid is taken.
    DynamicEntity* bread = Lay("bread");
    DynamicEntity* soup = Lay("soup");
    DynamicEntity* stew = Lay("stew");
    // Empty history: the first.
    EXPECT_EQ(dwarf->FindFoodOnTable(), bread);
    // Bread and soup eaten, soup last: the stew was never eaten.
    dwarf->foodHistory = {Resource("bread"), Resource("soup")};
    EXPECT_EQ(dwarf->FindFoodOnTable(), stew);
    // All three eaten: the one eaten longest ago.
    dwarf->foodHistory = {Resource("soup"), Resource("stew"), Resource("bread"), Resource("stew")};
    EXPECT_EQ(dwarf->FindFoodOnTable(), soup);
}

// The expected stock is 3 in each row, for two different reasons. An elixir from the stock is
// counted out and back in, while one from a table never touched the stock, and putting it back
// there would make 4.
TEST_F(FoodAndEatingTest, ARefusedElixirGoesBackOnlyToTheStockItCameFrom) {
    const struct {
        const char* name;
        const char* elixir;
        bool fromStock;
        int stockAfter;
    } cases[] = {
        {"speed from the stock", "swift", true, 3},
        {"speed from a table", "swift", false, 3},
        {"damage from the stock", "rage", true, 3},
        {"damage from a table", "rage", false, 3},
        {"revival from the stock, no soul waits", "spirit", true, 3},
        {"revival from a table, no soul waits", "spirit", false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Game* game = StartPlaying();
        // Mana starts well below its maximum, so the 2 points of the swift elixir would show if
        // they were added in spite of the refusal.
        game->mana = 1.0f;
        game->maxMana = 10.0f;
        Ref<Worker> dwarf = Eater();
        // The dwarf already has a speed and a damage affect, and that is what turns the new ones
        // down. The count of two afterwards shows that nothing was added or replaced.
        dwarf->Add(new AffBeer(1.1f, 60.0f));
        dwarf->Add(new AffDamage(1.1f, 60.0f));
        Stock(c.elixir) = 3;
        dwarf->ApplyFoodAffects(Resource(c.elixir), false, c.fromStock);
        EXPECT_EQ(Stock(c.elixir), c.stockAfter);
        EXPECT_EQ(dwarf->affects.size(), 2u);
        if (std::string(c.elixir) != "spirit") {
            // Nothing after the refusal: no mana, no satiety, no drinking.
            EXPECT_EQ(game->mana, 1.0f);
            EXPECT_EQ(dwarf->food, 0.0f);
            EXPECT_EQ(dwarf->state, AIAction::None);
        }
        AIManager::Instance()->workers.clear();
        Game::ClearInstance();
    }
}

// The second argument of ApplyFoodAffects makes the effect instant and the third says that the
// elixir comes from the stock.
TEST_F(FoodAndEatingTest, AnElixirActsAndTakesFromTheStockOnlyWhenThereIsSome) {
    Game* game = StartPlaying();
    game->mana = 9.0f;
    game->maxMana = 10.0f;
    Ref<Worker> dwarf = Eater();
    dwarf->health = 5.0f;
    dwarf->maxHealth = 20.0f;

    // None in stock: nothing at all.
    dwarf->ApplyFoodAffects(Resource("swift"), false, true);
    EXPECT_TRUE(dwarf->affects.empty());
    // Not an elixir: nothing either.
    Stock("bread") = 2;
    dwarf->ApplyFoodAffects(Resource("bread"), false, true);
    EXPECT_EQ(Stock("bread"), 2);

    // One drink does everything at once: the stock falls from 2 to 1, the speed affect gets the
    // elixir's own time of 10, mana goes from 9 + 2 to the cap of 10, and the satiety of 2 is
    // added to an empty dwarf.
    Stock("swift") = 2;
    dwarf->ApplyFoodAffects(Resource("swift"), false, true);
    EXPECT_EQ(Stock("swift"), 1);
    ASSERT_EQ(dwarf->affects.size(), 1u);
    EXPECT_EQ(dwarf->affects[0]->GetTypeId(), AffBeer::TypeId());
    auto* beer = static_cast<AffBeer*>(dwarf->affects[0].Get());
    EXPECT_NEAR(beer->value, 1.5f, 1e-6f);
    EXPECT_EQ(beer->duration, 10.0f);
    EXPECT_EQ(game->mana, 10.0f) << "mana is capped at the maximum";
    EXPECT_EQ(dwarf->food, 2.0f);
    EXPECT_EQ(dwarf->state, AIAction::Eating);

    // Healing without a time lasts 2 s; instant heals at once, capped.
    Stock("heal") = 5;
    dwarf->ApplyFoodAffects(Resource("heal"), false, true);
    auto* healing = dynamic_cast<AffHealt*>(dwarf->affects.back().Get());
    ASSERT_NE(healing, nullptr);
    EXPECT_EQ(healing->duration, 2.0f);
    EXPECT_EQ(healing->value, 4.0f);
    // The drink before left the dwarf in the eating state; it is reset so that the next check can
    // show that an instant elixir does not set it again.
    dwarf->SetState(AIAction::None);
    dwarf->ApplyFoodAffects(Resource("heal"), true, true);
    // 5 + 4 = 9. The healing affect added just before has given nothing yet, because no time
    // passes in this test.
    EXPECT_EQ(dwarf->health, 9.0f);
    EXPECT_EQ(dwarf->state, AIAction::None) << "instant skips the drinking";
    // 19 + 4 would be 23, so the maximum of 20 takes hold.
    dwarf->health = 19.0f;
    dwarf->ApplyFoodAffects(Resource("heal"), true, true);
    EXPECT_EQ(dwarf->health, 20.0f);

    // Mana is added whole; forgetting empties the skills.
    game->mana = 0.0f;
    dwarf->skills.entries.resize(2);
    Stock("wisdom") = 1;
    dwarf->ApplyFoodAffects(Resource("wisdom"), true, true);
    EXPECT_EQ(game->mana, 3.0f);
    EXPECT_TRUE(dwarf->skills.entries.empty());

    // A waiting soul is revived.
    dwarf->soulPhase = 2;
    Stock("spirit") = 1;
    dwarf->ApplyFoodAffects(Resource("spirit"), true, true);
    EXPECT_EQ(dwarf->soulPhase, 3);
    EXPECT_EQ(Stock("spirit"), 0);
}

// A time in the properties makes the effect timed: the elixir starts with 4 seconds remaining. The
// feast names none, so its effect is untimed, with 0 remaining, and is drawn in front of the body.
TEST_F(FoodAndEatingTest, AnElixirsAuraLastsItsTimeBehindTheBodyAndAFoodsUntilItBurnsOut) {
    PutEffect("shine");
    Ref<Worker> dwarf = Eater();
    Stock("glow") = 1;
    dwarf->ApplyFoodAffects(Resource("glow"), false, true);
    ASSERT_EQ(dwarf->attachedEffects.size(), 1u);
    const AttachedEffect elixir = dwarf->attachedEffects[0];
    EXPECT_GE(elixir.slot, 0);
    EXPECT_TRUE(elixir.timed);
    EXPECT_TRUE(elixir.behind);
    EXPECT_EQ(elixir.remaining, 4.0f);
    dwarf->Eat(Resource("feast"));
    ASSERT_EQ(dwarf->attachedEffects.size(), 2u);
    EXPECT_FALSE(dwarf->attachedEffects[1].timed);
    EXPECT_FALSE(dwarf->attachedEffects[1].behind);
    EXPECT_EQ(dwarf->attachedEffects[1].remaining, 0.0f);
}

// The check runs when a dwarf drinks and wants a beer affect in each dwarf on the worker list. The
// third dwarf joins without one, so its own drink is what completes the set of three.
TEST_F(FoodAndEatingTest, TheFeastNeedsBeerInEveryListedDwarfTheDeadToo) {
    Ref<Worker> first = Eater({6, 1}, 70);
    Ref<Worker> dead = Eater({7, 1}, 71);
    dead->state = AIAction::Dead;
    Stock("ale") = 5;
    first->ApplyFoodAffects(Resource("ale"), false, true);
    EXPECT_EQ(OnlineAchievements::unlocked[10], 0u) << "the dead dwarf has no beer";
    dead->Add(new AffBeer(1.2f, 30.0f));
    Ref<Worker> third = Eater({8, 1}, 72);
    third->ApplyFoodAffects(Resource("ale"), false, true);
    EXPECT_EQ(OnlineAchievements::unlocked[10], 1u);
}

TEST_F(FoodAndEatingTest, StartingToEatNeedsFoodATableAndNoCooldownUnlessForced) {
    Ref<Worker> dwarf = Eater();
    // No food: refused, retried only after the cooldown.
    EXPECT_FALSE(dwarf->StartEating(true));
    EXPECT_EQ(dwarf->job, AIAction::None);
    EXPECT_EQ(dwarf->timers[1], 5.0f);
    DynamicEntity* bread = Lay("bread");
    EXPECT_FALSE(dwarf->StartEating(false)) << "the cooldown runs";
    EXPECT_EQ(dwarf->job, AIAction::None);
    EXPECT_TRUE(dwarf->StartEating(true));
    EXPECT_EQ(dwarf->job, AIAction::Eat);
    EXPECT_EQ(dwarf->state, AIAction::WaitForPath);
    // The reservation is held on both sides: the dwarf knows its portion and the portion knows its
    // dwarf. Code that drops one side has to drop the other.
    EXPECT_EQ(dwarf->foodTarget.Get(), bread);
    EXPECT_EQ(bread->worker, dwarf.Get());
    ASSERT_EQ(dwarf->pathMan->requests.size(), 1u);
    EXPECT_EQ(dwarf->pathMan->requests[0]->goal, kTable);
    // A steered dwarf eats only when its player says so.
    Ref<Worker> steered = Eater({8, 1}, 71);
    steered->directControl = 1;
    EXPECT_FALSE(steered->StartEating(true));
    EXPECT_EQ(steered->job, AIAction::None);
}

TEST_F(FoodAndEatingTest, TheEatJobGoesFromTheSearchToTheMealAndOnUntilTheTableIsBare) {
    Ref<Worker> dwarf = Eater(kTable);
    dwarf->satiety = 10;
    dwarf->food = 2.0f;
    DynamicEntity* first = Lay("bread");
    DynamicEntity* second = Lay("bread");
    // One meal: the search, the arrival (the walk itself is the agent's), the
    // portion taken and the eating pose ended.
    const auto meal = [&]() {
        for (int i = 0; i < 30 && dwarf->state == AIAction::WaitForPath; ++i) dwarf->DoEatTask(dwarftest::kStep);
        ASSERT_EQ(dwarf->state, AIAction::Walk);
        // The path index is put behind the last point and the state set to Stopped, which is how
        // the job recognises an arrival. One step then leads to Eat, and the next takes the
        // portion and lets go of the target.
        dwarf->path->index = static_cast<int>(dwarf->path->points.size());
        dwarf->state = AIAction::Stopped;
        dwarf->DoEatTask(dwarftest::kStep);
        ASSERT_EQ(dwarf->state, AIAction::Eat);
        dwarf->DoEatTask(dwarftest::kStep);
        ASSERT_EQ(dwarf->state, AIAction::Eating);
        EXPECT_EQ(dwarf->job, AIAction::Eat);
        EXPECT_FALSE(dwarf->foodTarget);
        // Leaving the eating state stands for the end of the pose; only the step after it decides
        // whether the dwarf goes for another portion.
        dwarf->SetState(AIAction::None);
        dwarf->DoEatTask(dwarftest::kStep);
    };
    ASSERT_TRUE(dwarf->StartEating(true));
    meal();
    EXPECT_TRUE(first->fading) << "the eaten portion goes";
    EXPECT_EQ(dwarf->food, 4.0f);
    // 4 of 10: it goes for the second portion.
    EXPECT_EQ(dwarf->job, AIAction::Eat);
    EXPECT_EQ(dwarf->foodTarget.Get(), second);
    // The second bread still gives its full 2, which makes 6 of 10. The dwarf is not full, so it
    // is the bare table that ends the job and starts the cooldown.
    meal();
    EXPECT_EQ(dwarf->foodHistory.size(), 2u);
    EXPECT_EQ(dwarf->job, AIAction::None) << "nothing left on the table";
    EXPECT_EQ(dwarf->timers[1], 5.0f);
}

// The limits are exact: 8.0 already stops a dwarf while another is hungry, and with nobody hungry
// a fill of 9.6 of 10 goes on where 9.7 stops.
TEST_F(FoodAndEatingTest, BetweenMealsTheDwarfEatsOnTo8WhileAnotherIsHungryElseToItsFill) {
    const struct {
        const char* name;
        float food;
        bool otherHungry;
        bool eatsOn;
    } cases[] = {
        {"7.9, another hungry", 7.9f, true, true},       {"8.0, another hungry", 8.0f, true, false},
        {"7.9, nobody else hungry", 7.9f, false, true},  {"9.6, nobody else hungry", 9.6f, false, true},
        {"9.7, nobody else hungry", 9.7f, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Lay("bread");
        Ref<Worker> dwarf = Eater({6, 1}, 70);
        dwarf->satiety = 10;
        dwarf->food = c.food;
        Ref<Worker> other = Eater({9, 1}, 71);
        // A dwarf counts as hungry below 3, whatever its own limit: here the limit is 100 and 3.0
        // is already enough.
        other->food = c.otherHungry ? 2.9f : 3.0f;
        // Job Eat with state None is the moment between two meals, when the next step has to
        // choose.
        dwarf->job = AIAction::Eat;
        dwarf->state = AIAction::None;
        dwarf->DoEatTask(dwarftest::kStep);
        EXPECT_EQ(dwarf->job, c.eatsOn ? AIAction::Eat : AIAction::None);
        EXPECT_EQ(dwarf->state, c.eatsOn ? AIAction::WaitForPath : AIAction::None);
        AIManager::Instance()->workers.clear();
        world->dynamicObjects.clear();
    }
}

TEST_F(FoodAndEatingTest, AFourthPortionOfTheSameFoodInARowIsRefused) {
    const struct {
        const char* name;
        const char* food;
        bool eats;
    } cases[] = {
        {"the same as the last three", "bread", false},
        {"another food", "pie", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Worker> dwarf = Eater({3, 1});
        dwarf->foodHistory = {Resource("pie"), Resource("bread"), Resource("bread"), Resource("bread")};
        Lay(c.food);
        // The start is accepted for both foods. The repeat rule is applied only on arrival, in the
        // step that would otherwise lead from Stopped to Eat.
        ASSERT_TRUE(dwarf->StartEating(true));
        // The dwarf stands at the table already: the search ends at once.
        for (int i = 0; i < 30 && dwarf->state == AIAction::WaitForPath; ++i) dwarf->DoEatTask(dwarftest::kStep);
        ASSERT_EQ(dwarf->state, AIAction::Walk);
        dwarf->path->index = static_cast<int>(dwarf->path->points.size());
        dwarf->state = AIAction::Stopped;
        dwarf->DoEatTask(dwarftest::kStep);
        EXPECT_EQ(dwarf->job, c.eats ? AIAction::Eat : AIAction::None);
        EXPECT_EQ(dwarf->state == AIAction::Eat, c.eats);
        AIManager::Instance()->workers.clear();
        world->dynamicObjects.clear();
    }
}

// The portion disappears after the arrival but before it is taken. The dwarf's target must not be
// relied on to still be there, and the job has to end without an entry in the history.
TEST_F(FoodAndEatingTest, FoodThatWentBeforeTheMealEndsGivesNothing) {
    Ref<Worker> dwarf = Eater({3, 1});
    DynamicEntity* bread = Lay("bread");
    dwarf->foodTarget = bread;
    dwarf->job = AIAction::Eat;
    dwarf->state = AIAction::Eat;
    world->dynamicObjects.clear();
    dwarf->DoEatTask(dwarftest::kStep);
    EXPECT_TRUE(dwarf->foodHistory.empty());
    EXPECT_EQ(dwarf->job, AIAction::None);
    EXPECT_EQ(dwarf->state, AIAction::None);
}

// A refused bed also loses its reservation, so the dwarf does not keep a claim on a place it
// cannot use. A dwarf that merely stands in the cell does not occupy the bed: in the first case
// the other one is there too, but awake.
TEST_F(FoodAndEatingTest, ADwarfArrivingAtItsBedLiesDownUnlessSomeoneSleepsThere) {
    const struct {
        const char* name;
        bool occupied;
        bool otherAlive;
    } cases[] = {
        {"a free bed", false, true},
        {"someone sleeps there", true, true},
        {"a dead one lies there", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Worker> dwarf = Dwarf({5, 1}, 70);
        dwarf->bed = new BedReservation();
        dwarf->bed->cell = {5, 1};
        GivePath(*dwarf, {{5, 1}});
        dwarf->path->index = 1;
        dwarf->job = AIAction::GoSleep;
        dwarf->state = AIAction::Stopped;
        Ref<Worker> other = Dwarf({5, 1}, 71);
        other->state = c.occupied ? AIAction::Sleep : AIAction::None;
        // The removed flag stands for death here. The state stays Sleep, so the check cannot go by
        // the state alone.
        if (!c.otherAlive) other->removed = true;
        dwarf->DoSleepWalkTask(dwarftest::kStep);
        const bool liesDown = !c.occupied || !c.otherAlive;
        EXPECT_EQ(dwarf->state, liesDown ? AIAction::Sleep : AIAction::None);
        EXPECT_EQ(dwarf->job, AIAction::None);
        EXPECT_EQ(static_cast<bool>(dwarf->bed), liesDown);
        AIManager::Instance()->workers.clear();
    }
}

TEST_F(FoodAndEatingTest, AnAttackWaitsForAllItsSearches) {
    Ref<Worker> dwarf = Dwarf({5, 1});
    dwarf->job = AIAction::Attack;
    dwarf->state = AIAction::WaitForPath;
    dwarf->pathMan->RequestPath({5, 1}, {8, 1});
    dwarf->DoAttackPathStep(dwarftest::kStep);
    EXPECT_EQ(dwarf->state, AIAction::WaitForPath);
    // The search is marked finished by hand and has brought no path, so once nothing is pending
    // the attack's wait ends with state None.
    dwarf->pathMan->requests[0]->finished = 1;
    dwarf->DoAttackPathStep(dwarftest::kStep);
    EXPECT_EQ(dwarf->state, AIAction::None);
}

}  // namespace
