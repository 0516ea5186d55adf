// A dwarf's needs over time and what they show: hunger and starvation, the
// decision to go eating, low health, being stuck in water, healing in bed,
// one thought bubble at a time, and the notices of the events panel.
#include <gtest/gtest.h>

#include <string>

#include "DwarfWorkFixtures.h"
#include "creatures/Wish.h"
#include "data/LevelConfig.h"
#include "dwarves/WorkerEvents.h"
#include "objects/DynamicEntity.h"
#include "session/EventsManager.h"
#include "session/Game.h"
#include "ui/FastPanelDialog.h"
#include "world/houses/Houses.h"
#include "world/nature/BlocksManager.h"

namespace {

// These numbers are positions in a dwarf's wishKinds, which Needy fills from its name list in the
// same order: 2 is "hangry", 4 is "inwater". Reordering that list without changing the numbers
// makes HasWish look for the wrong bubble.
constexpr int kScared = 0;
constexpr int kNobed = 1;
constexpr int kHangry = 2;
constexpr int kWantSleep = 3;
constexpr int kInWater = 4;
constexpr int kThinking = 6;

// A test takes a dwarf from Needy, steps it with UpdateVitals (food, health, sleep) or CheckNeeds
// (bubbles, notices, the eat job), then reads the outcome through HasWish and Listed. The world
// and the managers live for the whole test, so loops over cases have to empty the lists
// themselves.
class NeedsTest : public dwarftest::DwarfWorkTest {
protected:
    NeedsTest() {
        LoadFixtureBlocks(
            "<block name='table' file='gfx/table' through='true' properties='table'/>"
            "<block name='cot' file='gfx/cot' through='true' properties='healt=x2'/>");
        legend['t'] = worldtest::MapSymbol{"table", "", 0, 0};
        legend['c'] = worldtest::MapSymbol{"cot", "", 0, 0};
        // Cells are written x, y with y growing downwards, so the table stands at {3, 1}, the cot
        // at {8, 1}, and row 2 is the floor.
        Map({"............", "...t....c...", "############"});
        LoadTables("<resource name='bread' application='food' properties='satiety=2'/>");
        BlocksManager::Instance()->GetOrCreate({3, 1}, TypeIndex("table"), true);
        Config* config = Config::Instance();
        // The values are picked for easy sums: one point of food lasts 30 seconds standing and 20
        // walking, and one point of health comes back in 4 seconds. The 25 returns as the
        // validTime of a hunger notice in the last test.
        config->satietydecrement = 30.0f;
        config->satietydecrementrun = 20.0f;
        config->healtrestoretime = 4;
        config->eventvalidtimehunger = 25.0f;
        // A plain pointer that the fixture never deletes; the destructor goes through
        // ClearInstance instead, so nothing may use notices after that call.
        notices = new EventsManager(nullptr);
    }
    ~NeedsTest() override {
        EventsManager::ClearInstance();
        // LevelConfig outlives the test, and the bed test leaves isBiome true, which would triple
        // the healing in whatever runs next.
        LevelConfig::Instance()->isBiome = false;
    }

    // A dwarf that knows its need bubbles, with 10 of everything.
    Ref<Worker> Needy(const vec2<int>& at = {6, 1}, uint32_t id = 70) {
        Ref<Worker> dwarf = Dwarf(at, id);
        static const char* const kNames[9] = {"scared", "nobed",    "hangry",    "want_sleep", "inwater",
                                              "dialog", "thinking", "need_home", "waiting"};
        for (int i = 0; i < 9; ++i) {
            // The wishes are made on the first call and reused, so two dwarves in one test share
            // them. Resetting showCounts to 0 removes any limit on how often a bubble shows, which
            // keeps bubbles from going away by themselves.
            wishes[i] = wishes[i] ? wishes[i] : Ref<Wish>(new Wish());
            wishes[i]->name = kNames[i];
            wishes[i]->showCounts = 0;
            dwarf->wishKinds[i] = wishes[i];
        }
        // Food 8 is above both limits the tests probe: 3, where hunger begins, and 7, which is
        // still too little to regain health. A test that wants a need sets its values after this
        // call.
        dwarf->satiety = 10;
        dwarf->food = 8.0f;
        dwarf->maxHealth = dwarf->health = 10.0f;
        return dwarf;
    }
    // Compares the wish object, not its name, and says only that the bubble is in the dwarf's
    // list. Whether it is on screen at the moment is the bubble's own visible flag.
    static bool HasWish(const Worker& dwarf, int kind) {
        for (const Ref<WishEntity>& bubble : dwarf.wishBubbles)
            if (bubble && bubble->wish == dwarf.wishKinds[kind].Get()) return true;
        return false;
    }
    // Counts instead of answering yes or no, so that a notice posted twice is caught as well as a
    // missing one.
    int Listed(int kind) const {
        int n = 0;
        for (const Ref<InfoEvent>& event : notices->events) n += event->kind == kind ? 1 : 0;
        return n;
    }
    void LayBread() {
        DynamicEntity* bread = world->CreateDroppedResource(Resource("bread"), -1);
        bread->attachment = 1;
        // The bread has to end up in the table's cell, because the hunger test expects a dwarf to
        // set off only for food on a table.
        bread->position = world->CellCenter({3, 1});
    }
    // A bed in a house at the cell, reserved by the dwarf.
    Ref<House> GiveBed(Worker& dwarf, const vec2<int>& at) {
        // The house is not entered in world->houses->houses; the test of the remembered bed does
        // that itself. Callers keep the returned reference, since the bed item is given just a raw
        // pointer to its house.
        world->houses = new Houses(world.Get());
        Ref<House> house(new House());
        house->valid = 1;
        Ref<HouseItem> item(new HouseItem(at, house.Get()));
        house->bedItems.push_back(item);
        dwarf.bed = new BedReservation();
        dwarf.bed->cell = at;
        dwarf.bed->bed = item.Get();
        dwarf.bed->houseValid = 1;
        // With the cot's factor x2 this makes 0.5 x 2 = 1 health per second.
        dwarf.bed->healRate = 0.5f;
        return house;
    }

    Ref<Wish> wishes[9];
    EventsManager* notices = nullptr;
};

// In 0.6 seconds a standing dwarf loses 0.6 / 30 = 0.02 food and ends at 5.98, a walking one loses
// 0.6 / 20 = 0.03 and ends at 5.97, and a sleeper loses nothing.
TEST_F(NeedsTest, HungerCostsSatietyByStateAndStarvingCostsOneHealth) {
    const struct {
        const char* name;
        int state;
        float food, expected;
    } cases[] = {
        {"idle", AIAction::None, 6.0f, 6.0f - 0.6f / 30.0f},
        {"asleep", AIAction::Sleep, 6.0f, 6.0f},
        {"walking", AIAction::Walk, 6.0f, 6.0f - 0.6f / 20.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Worker> dwarf = Needy();
        dwarf->state = c.state;
        dwarf->food = c.food;
        dwarf->UpdateVitals(0.6f);
        EXPECT_NEAR(dwarf->food, c.expected, 1e-5f);
        // The next case makes another dwarf with the same id 70, so the old one has to leave the
        // list first.
        AIManager::Instance()->workers.clear();
    }
    Ref<Worker> dwarf = Needy();
    // The step costs 0.02, more than the 0.01 left. Running out takes one health and puts food
    // back to 3, so the next loss comes only after those 3 points are used up and not on the
    // following update.
    dwarf->food = 0.01f;
    dwarf->health = 7.5f;
    dwarf->UpdateVitals(0.6f);
    EXPECT_EQ(dwarf->food, 3.0f);
    EXPECT_EQ(dwarf->health, 6.5f);
}

TEST_F(NeedsTest, AWellFedDwarfRegainsHealthUpToItsMaximum) {
    Ref<Worker> dwarf = Needy();
    // One second at a restore time of 4 gives 1 / 4 = 0.25 health.
    dwarf->health = 5.0f;
    dwarf->UpdateVitals(1.0f);
    EXPECT_NEAR(dwarf->health, 5.25f, 1e-5f);
    dwarf->food = 7.0f;
    dwarf->UpdateVitals(1.0f);
    EXPECT_NEAR(dwarf->health, 5.25f, 1e-5f) << "satiety 7 is not enough";
    dwarf->food = 9.0f;
    // Two seconds would add 0.5 and reach 10.4; the result has to stop at maxHealth.
    dwarf->health = 9.9f;
    dwarf->UpdateVitals(2.0f);
    EXPECT_EQ(dwarf->health, 10.0f);
}

// The limit is strict on both sides: below 3 the bubble appears and the dwarf tries to eat, above
// 3 the flag is cleared, and at exactly 3 hungerNotice stays as it was. The first two rows differ
// only in that earlier flag.
TEST_F(NeedsTest, HungerShowsItsBubbleAndTheNoticeOnlyWithoutFoodOnATable) {
    const struct {
        const char* name;
        float food;
        bool noticeBefore, bread;
        bool bubble, noticeAfter, eats;
        int listed;
    } cases[] = {
        {"exactly 3, no notice yet", 3.0f, false, false, false, false, false, 0},
        {"exactly 3, noticed before", 3.0f, true, false, false, true, false, 0},
        // The eat job finds no food and clears the flag for the next try.
        {"2.9 without food", 2.9f, false, false, true, false, false, 1},
        {"2.9 with food on a table", 2.9f, false, true, true, true, true, 0},
        {"3.1 clears the notice", 3.1f, true, false, false, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The bread has to lie there before CheckNeeds runs, because the choice between eating and
        // posting a notice falls within that one call.
        if (c.bread) LayBread();
        Ref<Worker> dwarf = Needy();
        dwarf->food = c.food;
        dwarf->hungerNotice = c.noticeBefore;
        dwarf->CheckNeeds(dwarftest::kStep);
        EXPECT_EQ(HasWish(*dwarf, kHangry), c.bubble);
        EXPECT_EQ(dwarf->hungerNotice, c.noticeAfter);
        EXPECT_EQ(dwarf->job, c.eats ? AIAction::Eat : AIAction::None);
        EXPECT_EQ(Listed(INFO_EVENT_HUNGRY), c.listed);
        // Otherwise the dwarf, the bread and the posted notice would carry over and change the
        // outcome of the next row.
        AIManager::Instance()->workers.clear();
        world->dynamicObjects.clear();
        notices->events.clear();
    }
}

TEST_F(NeedsTest, LowHealthPostsOnceAndSleepHidesTheBubble) {
    Ref<Worker> dwarf = Needy();
    dwarf->health = 2.5f;
    dwarf->CheckNeeds(dwarftest::kStep);
    dwarf->CheckNeeds(dwarftest::kStep);
    EXPECT_TRUE(HasWish(*dwarf, kWantSleep));
    EXPECT_EQ(Listed(INFO_EVENT_LOW_HEALT), 1);
    // Emptying the panel shows that lowHealthNotice holds back the second post, and not a
    // comparison with a notice still listed.
    notices->events.clear();
    dwarf->CheckNeeds(dwarftest::kStep);
    EXPECT_EQ(Listed(INFO_EVENT_LOW_HEALT), 0) << "once per episode";
    // Health is still 2.5 here, so it is the sleep alone that takes the bubble away.
    dwarf->state = AIAction::Sleep;
    dwarf->CheckNeeds(dwarftest::kStep);
    EXPECT_FALSE(HasWish(*dwarf, kWantSleep));
    // Recovery clears the flag, which ends the episode.
    dwarf->health = 3.5f;
    dwarf->CheckNeeds(dwarftest::kStep);
    EXPECT_FALSE(dwarf->lowHealthNotice);
}

// A dwarf counts as stuck when it is deep and not moving, or has been at the surface for more than
// 5.5 seconds. In both cases its health must also be below a third of the maximum: 3.0 is under 10
// / 3 = 3.33, while 3.33 itself does not count.
TEST_F(NeedsTest, OnlyAWeakDwarfStuckInWaterCallsForHelp) {
    const struct {
        const char* name;
        bool swimming;
        float swum;
        int depth;
        float vx, health;
        bool bubble;
    } cases[] = {
        {"deep, still and weak", false, 0.0f, 4, 0.0f, 3.0f, true},
        {"long at the surface and weak", true, 5.6f, 0, 0.0f, 3.0f, true},
        {"5.5 s at the surface", true, 5.5f, 0, 0.0f, 3.0f, false},
        {"deep but swimming away", false, 0.0f, 4, 1.0f, 3.0f, false},
        {"deep, still, a third of its health", false, 0.0f, 4, 0.0f, 10.0f / 3.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Worker> dwarf = Needy();
        dwarf->swimming = c.swimming;
        dwarf->timeInWater = c.swum;
        dwarf->waterDepth = c.depth;
        dwarf->velocity = vec2<float>(c.vx, 0.0f);
        dwarf->health = c.health;
        dwarf->CheckNeeds(dwarftest::kStep);
        EXPECT_EQ(HasWish(*dwarf, kInWater), c.bubble);
        // Bubble, notice and flag are expected to go together, so a case that shows no bubble must
        // not post or set the flag either.
        EXPECT_EQ(Listed(INFO_EVENT_INWATER), c.bubble ? 1 : 0);
        EXPECT_EQ(dwarf->inWaterNotice, c.bubble);
        AIManager::Instance()->workers.clear();
        notices->events.clear();
    }
}

TEST_F(NeedsTest, OneBubbleShowsAtATime) {
    Ref<Worker> dwarf = Needy();
    // Wishes no need takes away.
    for (int kind : {kScared, kThinking}) {
        dwarf->AddWish(wishes[kind].Get(), false, -1);
        // One round takes about 1 + 2 + 3 = 6 seconds, so the 600 steps of 0.05 (30 seconds) leave
        // room for several turns of both bubbles.
        dwarf->wishBubbles.back()->beforeDelay = 1.0f;
        dwarf->wishBubbles.back()->showTime = 2.0f;
        dwarf->wishBubbles.back()->interval = 3.0f;
    }
    int most = 0;
    bool secondShown = false;
    for (int i = 0; i < 600; ++i) {
        dwarf->CheckNeeds(0.05f);
        int showing = 0;
        for (const Ref<WishEntity>& bubble : dwarf->wishBubbles) showing += bubble->visible ? 1 : 0;
        // Keeps the highest count of the whole run, so an overlap of a single step is enough to
        // fail.
        most = std::max(most, showing);
        // Stops the test before wishBubbles[1] is read from a list that has become too short.
        ASSERT_EQ(dwarf->wishBubbles.size(), 2u);
        secondShown = secondShown || dwarf->wishBubbles[1]->visible;
    }
    EXPECT_EQ(most, 1);
    EXPECT_TRUE(secondShown) << "the other bubble gets its turn";
    // A wish with a limit goes once it has shown that often.
    wishes[kNobed]->showCounts = 1;
    dwarf->AddWish(wishes[kNobed].Get(), false, -1);
    // The cap of 4000 steps, 200 seconds, lets the test fail instead of looping forever if the
    // bubble never leaves.
    for (int i = 0; i < 4000 && HasWish(*dwarf, kNobed); ++i) dwarf->CheckNeeds(0.05f);
    EXPECT_FALSE(HasWish(*dwarf, kNobed));
}

TEST_F(NeedsTest, BedsHealByRateAndBlockThreeTimesFasterOnABiomeLevel) {
    // The colony bed gives 0.5 x 2 x 0.5 = 0.5 health and ends at 4.5; the biome bed gives three
    // times that and ends at 5.5.
    for (bool biome : {false, true}) {
        SCOPED_TRACE(biome ? "biome" : "colony");
        LevelConfig::Instance()->isBiome = biome;
        Ref<Worker> dwarf = Needy({8, 1});
        Ref<House> house = GiveBed(*dwarf, {8, 1});
        dwarf->state = AIAction::Sleep;
        // Food is 8, so an awake dwarf would gain 0.5 / 4 = 0.125 in the same time. The expected
        // values leave no room for that: healing in bed replaces it and is not added to it.
        dwarf->health = 4.0f;
        dwarf->UpdateVitals(0.5f);
        // rate 0.5 x block "healt" x2 x 0.5 s.
        EXPECT_NEAR(dwarf->health, 4.0f + (biome ? 3.0f : 1.0f) * 0.5f, 1e-5f);
        EXPECT_EQ(dwarf->state, AIAction::Sleep);
        AIManager::Instance()->workers.clear();
    }
}

TEST_F(NeedsTest, ASleeperWakesWhenRestedOrWhenItsHouseFails) {
    Ref<Worker> dwarf = Needy({8, 1});
    Ref<House> house = GiveBed(*dwarf, {8, 1});
    dwarf->state = AIAction::Sleep;
    // Full health alone does not wake the sleeper; restTimer has to have run out too, as the
    // second update shows.
    dwarf->health = 10.0f;
    dwarf->restTimer = 1.0f;
    dwarf->UpdateVitals(0.1f);
    EXPECT_EQ(dwarf->state, AIAction::Sleep) << "resting a while longer";
    dwarf->restTimer = 0.0f;
    dwarf->UpdateVitals(0.1f);
    EXPECT_EQ(dwarf->state, AIAction::None);

    dwarf->state = AIAction::Sleep;
    dwarf->health = 5.0f;
    // The reservation's own houseValid still says 1, so the waking has to come from the house
    // itself. That update heals nothing, neither by bed nor by food, hence the exact 5.0.
    house->valid = 0;
    dwarf->UpdateVitals(0.1f);
    EXPECT_EQ(dwarf->state, AIAction::None) << "the house fell: awake at once";
    EXPECT_EQ(dwarf->health, 5.0f);
}

TEST_F(NeedsTest, ASleeperWithoutABedTakesTheOneItRemembersOrForgetsIt) {
    Ref<Worker> dwarf = Needy({8, 1});
    Ref<House> house = GiveBed(*dwarf, {8, 1});
    // A remembered bed is looked up by its cell among the listed houses, so this house has to be
    // in the list.
    world->houses->houses.push_back(house);
    // Taken before the reservation is dropped, to prove later that the same bed was found again.
    // The house's bedItems keeps the item alive meanwhile.
    const ReferenceCount* item = dwarf->bed->bed.Get();
    dwarf->bed.Reset();
    dwarf->state = AIAction::Sleep;
    dwarf->health = 5.0f;
    dwarf->rememberedBedCell = vec2<int>(8, 1);
    dwarf->UpdateVitals(0.1f);
    ASSERT_TRUE(dwarf->bed);
    EXPECT_EQ(dwarf->bed->bed.Get(), item);
    // A default vec2<int>() means that no bed is remembered. Both outcomes, found and not found,
    // use the memory up, so the lookup is not repeated.
    EXPECT_EQ(dwarf->rememberedBedCell, vec2<int>());
    // The new reservation heals at rate 1, not at GiveBed's 0.5, which would have reached only
    // 5.1.
    EXPECT_EQ(dwarf->state, AIAction::Sleep);
    // Rate 1 x block "healt" x2 x 0.1 s.
    EXPECT_NEAR(dwarf->health, 5.2f, 1e-5f);

    // No bed at the remembered cell: forgotten, and awake for want of a bed.
    dwarf->bed.Reset();
    dwarf->rememberedBedCell = vec2<int>(9, 1);
    dwarf->UpdateVitals(0.1f);
    EXPECT_EQ(dwarf->rememberedBedCell, vec2<int>());
    EXPECT_FALSE(dwarf->bed);
    EXPECT_EQ(dwarf->state, AIAction::None);
}

TEST_F(NeedsTest, OpeningTheLowHealthNoticeSelectsTheDwarfInThePanel) {
    Game* game = StartPlaying();
    Ref<Worker> dwarf = Needy();
    dwarf->health = 2.0f;
    Ref<InfoEvent> weak(new WorkerLowHealtEvent(dwarf.Get()));
    EXPECT_TRUE(weak->IsActive());
    // CheckNeeds has not run, so the bubble comes from opening the notice alone.
    weak->OnOpened();
    EXPECT_TRUE(HasWish(*dwarf, kWantSleep));
    EXPECT_EQ(game->hud->GetSelected(), dwarf.Get());
    dwarf->health = 3.5f;
    EXPECT_FALSE(weak->IsActive());
}

TEST_F(NeedsTest, TheNoticesFollowTheirDwarfAndCompareByDwarfOrCell) {
    Ref<Worker> dwarf = Needy({6, 1}, 70);
    Ref<Worker> other = Needy({9, 1}, 71);
    Ref<InfoEvent> hungry(new WorkerHungryEvent(dwarf.Get()));
    Ref<InfoEvent> again(new WorkerHungryEvent(dwarf.Get()));
    Ref<InfoEvent> otherHungry(new WorkerHungryEvent(other.Get()));
    Ref<InfoEvent> weak(new WorkerLowHealtEvent(dwarf.Get()));
    // Written as plain numbers on purpose of the check: renumbering the notice kinds fails here,
    // while comparing with the names would not notice.
    EXPECT_EQ(hungry->kind, 3);
    EXPECT_EQ(weak->kind, 5);
    EXPECT_EQ(Ref<InfoEvent>(new WorkerInWaterEvent(dwarf.Get()))->kind, 4);
    EXPECT_EQ(hungry->validTime, 25.0f);
    EXPECT_EQ(hungry->linger, 3.0f);
    // Two notices are the same when both their kind and their dwarf match; the next two lines
    // change one of these each.
    EXPECT_TRUE(hungry->SameAs(*again));
    EXPECT_FALSE(hungry->SameAs(*otherHungry));
    EXPECT_FALSE(hungry->SameAs(*weak));
    // At exactly 3 an existing notice stays active, although CheckNeeds would not post a new one
    // there; 3.1 ends it.
    dwarf->food = 3.0f;
    EXPECT_TRUE(hungry->IsActive());
    dwarf->food = 3.1f;
    EXPECT_FALSE(hungry->IsActive());
    dwarf->food = 1.0f;
    // The cell is read from the dwarf when asked for, so the notice follows a dwarf that has moved
    // since it was made.
    dwarf->cell = vec2<int>(7, 1);
    EXPECT_EQ(hungry->GetCell(), vec2<int>(7, 1));
    // Opening it shows the bubble again from its start.
    hungry->OnOpened();
    ASSERT_TRUE(HasWish(*dwarf, kHangry));
    dwarf->wishBubbles[0]->shownCount = 4;
    hungry->OnOpened();
    EXPECT_EQ(dwarf->wishBubbles[0]->shownCount, 0);

    // A death notice holds a cell and no dwarf, so two of them are the same when their cells are
    // equal.
    DieEvent died({4, 1});
    DieEvent there({4, 1});
    DieEvent elsewhere({5, 1});
    EXPECT_EQ(died.kind, 18);
    EXPECT_TRUE(died.IsActive());
    EXPECT_TRUE(died.SameAs(there));
    EXPECT_FALSE(died.SameAs(elsewhere));
    EXPECT_EQ(died.GetCell(), vec2<int>(4, 1));
}

}  // namespace
