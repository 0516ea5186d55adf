// The dwarf's parameters from its description, its animation names, its
// wish bubbles and the animation it chooses for what it does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "PlacedWorker.h"
#include "WorldFixtures.h"
#include "data/XmlLoader.h"
#include "Platform.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "dwarves/Worker.h"
#include "dwarves/WorkerLooks.h"
#include "framework/core/Random.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "EnemyStub.h"
#include "ScriptedAnimation.h"
#include "SpineFixtures.h"
#include "data/ResourceType.h"
#include "session/Sounds.h"
#include "session/Sprite.h"

namespace {

// Builds a small fixture world and gets dwarves from XML text, so that a test can compare the
// fields LoadParams fills with the description it wrote. The looks lists and the AIManager are
// shared by the whole process, so they are reset around each test; otherwise one test's first
// description would decide the next one's colours. The map is three rows of '?' over a floor row.
class WorkerParamsTest : public worldtest::WorldTest {
protected:
    WorkerParamsTest() {
        LoadFixtureBlocks();
        SharedWorkerLooks() = WorkerLooks();
        Map({"??????", "??????", "??????", "######"});
    }
    ~WorkerParamsTest() override {
        AIManager::ClearInstance();
        SharedWorkerLooks() = WorkerLooks();
    }

    // Puts params inside the params element and extra beside it, which is where colors and
    // ani_boots belong. The health of 200 is the base for values given as shares, so '40%' comes
    // out as 80. The node handed to LoadParams is empty, so what a test sees comes from the
    // template or from defaults. Each call overwrites the same file and reloads the templates, so
    // a test may load two descriptions in turn.
    Ref<Worker> Load(const std::string& params, const std::string& extra = "") {
        PutFile("data/creatures.xml", "<creatures><creature name='worker'><params><ai value='worker'/>"
                                      "<healt value='200'/>" + params + "</params>" + extra + "</creature></creatures>");
        XmlLoader::Instance()->LoadTemplates();
        Ref<Worker> w = new testsupport::PlacedWorker(7, vec2<int>(2, 2), world.Get());
        engXmlNode node;
        w->LoadParams(node);
        return w;
    }
};

// With 200 health the four thresholds 150, 100, 50 and 30 are 0.75, 0.5, 0.25 and 0.15 of it, so
// changing the health in Load changes these numbers too.
TEST_F(WorkerParamsTest, MissingKeysTakeTheirDefaults) {
    Ref<Worker> w = Load("");
    EXPECT_EQ(w->skinColor, TBaseColor3<int>(255, 161, 121));
    EXPECT_EQ(w->hairColor, TBaseColor3<int>(149, 66, 0));
    EXPECT_FLOAT_EQ(w->fatalAttackHealth, 150.0f);
    EXPECT_FLOAT_EQ(w->attackHealth, 100.0f);
    EXPECT_FLOAT_EQ(w->escapeAloneHealth, 50.0f);
    EXPECT_FLOAT_EQ(w->escapeMostHealth, 30.0f);
    EXPECT_FLOAT_EQ(w->callHelpRadius, 12.0f);
    EXPECT_FLOAT_EQ(w->baseArmor, 0.1f);
    EXPECT_EQ(w->retreat, 3);
    EXPECT_EQ(w->tints[0], TBaseColor3<int>(255, 0, 0));
    EXPECT_EQ(w->tints[1], TBaseColor3<int>(0, 255, 0));
}

TEST_F(WorkerParamsTest, KeysOfTheDescriptionAreRead) {
    // Shares are accepted in two spellings, '40%' and '0.3'. The glow colour is split at '|',
    // while slot names are split at commas and lose the space after them. One skin and one hair
    // triple are listed, so the colour picked from each list is certain.
    Ref<Worker> w = Load("<rest_healt value='40%'/><retreat value='5'/><attack_healt value='0.3'/>"
                         "<call_help_radius value='7'/><glow_slots enemy_color='9|8|7' slots='eye, gem'/>",
                         "<colors><skin value='1,2,3'/><hair value='4,5,6'/></colors>");
    EXPECT_FLOAT_EQ(w->restHealth, 80.0f);
    EXPECT_EQ(w->retreat, 5);
    EXPECT_FLOAT_EQ(w->attackHealth, 60.0f);
    EXPECT_FLOAT_EQ(w->callHelpRadius, 7.0f);
    EXPECT_EQ(w->tints[0], TBaseColor3<int>(9, 8, 7));
    EXPECT_EQ(w->glowSlots, (std::vector<std::string>{"eye", "gem"}));
    EXPECT_EQ(w->skinColor, TBaseColor3<int>(1, 2, 3));
    EXPECT_EQ(w->hairColor, TBaseColor3<int>(4, 5, 6));
}

// The first description read fills the shared lists and later ones leave them as they are. The
// second dwarf therefore gets skin 1,2,3, although its own description offers only 9,9,9 and
// 8,8,8.
TEST_F(WorkerParamsTest, ASecondDescriptionLeavesTheSharedListsAlone) {
    Load("", "<colors><skin value='1,2,3'/></colors><ani_boots><slot value='foot'><cloth alias='iron' ani='iron_boot'/>"
             "</slot><hide_slots value='sock'/></ani_boots>");
    // A copy, not a reference: the second Load works on the same shared object, and a reference
    // would compare that object with itself.
    const WorkerLooks before = SharedWorkerLooks();
    Ref<Worker> second = Load("", "<colors><skin value='9,9,9,8,8,8'/></colors><ani_boots><slot value='toe'/></ani_boots>");
    const WorkerLooks& after = SharedWorkerLooks();
    EXPECT_EQ(after.skinColors, before.skinColors);
    EXPECT_EQ(after.tableSlots[LOOK_BOOTS].size(), 1u);
    EXPECT_EQ(after.bootsHiddenSlots, (std::vector<std::string>{"sock"}));
    EXPECT_EQ(second->skinColor, TBaseColor3<int>(1, 2, 3));
}

// Names are tried from 1 upwards until one is missing. idle_day3 does not exist, so idle_day4 is
// not reached, and without idle_night1 the night list never gets to idle_night2. The common wishes
// follow the specific ones in both lists.
TEST_F(WorkerParamsTest, NumberedWishesStopAtTheFirstGap) {
    PutFile("data/wishes.xml", "<wishes><wish name='idle_day1'/><wish name='idle_day2'/><wish name='idle_day4'/>"
                               "<wish name='idle_common1'/><wish name='idle_night2'/></wishes>");
    // The manager is dropped and made again after the wishes file is in place, so that the new
    // instance knows these wishes before the dwarf looks them up.
    AIManager::ClearInstance();
    AIManager::Instance();
    Ref<Worker> w = Load("");
    std::vector<std::string> day, night;
    // Index 0 holds the day list and index 1 the night list.
    for (auto& wish : w->idleWishes[0]) day.push_back(wish->name);
    for (auto& wish : w->idleWishes[1]) night.push_back(wish->name);
    EXPECT_EQ(day, (std::vector<std::string>{"idle_day1", "idle_day2", "idle_common1"}));
    EXPECT_EQ(night, (std::vector<std::string>{"idle_common1"}));
}

TEST_F(WorkerParamsTest, TheScaleOffsetIsOneDrawOfTheTwister) {
    PutFile("data/creatures.xml", "<creatures><creature name='worker'><params><scale value='1.2'/></params>"
                                  "</creature></creatures>");
    XmlLoader::Instance()->LoadTemplates();
    for (uint32_t seed : {1u, 77u, 4096u}) {
        Ref<Worker> w = new testsupport::PlacedWorker(7, vec2<int>(2, 2), world.Get());
        // Seeding comes after the dwarf is made, so nothing its construction might draw can shift
        // the number LoadParams gets.
        SeedRandom(seed);
        // The copy has the same state as the global generator, so its next number is the one
        // LoadParams must use. If LoadParams took another draw before the scale, the offsets would
        // no longer match.
        MT19937 copy = GlobalRandom;
        engXmlNode node;
        w->LoadParams(node);
        const double r = static_cast<double>(copy.Next()) / 4294967296.0;
        EXPECT_FLOAT_EQ(w->scaleOffset, static_cast<float>(r * 0.15 - 0.07)) << seed;
        EXPECT_GE(w->scaleOffset, -0.07f);
        EXPECT_LT(w->scaleOffset, 0.08f);
        EXPECT_FLOAT_EQ(w->drawScale, 1.2f + w->scaleOffset);
    }
}

// The board's template dwarf reads the description too, but is never seen:
// a level made from a seed must not depend on when the board was made.
TEST_F(WorkerParamsTest, TheBoardsTemplateDwarfTakesNoDrawOfTheTwister) {
    PutFile("data/creatures.xml", "<creatures><creature name='worker'><params><scale value='1.2'/></params>"
                                  "</creature></creatures>");
    XmlLoader::Instance()->LoadTemplates();
    // Both generators start from a known state. The twister is checked by comparing its next
    // number with that of an untouched copy, the platform's generator by reading its state.
    SeedRandom(99);
    Platform::rand_seed(7);
    MT19937 expected = GlobalRandom;
    AIManager* board = AIManager::Instance();
    // The world must be set before the template dwarf is made.
    board->world = world.Get();
    board->MakeTemplateWorker();
    ASSERT_TRUE(board->templateWorker);
    // Guards the two checks below: a dwarf that had read nothing would leave the generators alone
    // as well.
    EXPECT_NE(board->templateWorker->drawScale, 0.0f) << "the description was read";
    EXPECT_EQ(GlobalRandom.Next(), expected.Next());
    EXPECT_EQ(Platform::rand_state(), 7u) << "the skin and hair draws come from the engine's generator";
    AIManager::ClearInstance();
}

// These slot numbers are fixed: the animation choice and the step sounds work with the bare
// numbers, so a name that moved to another slot would play the wrong animation. The highest one
// here is 101, hence a table of at least 102 entries.
TEST_F(WorkerParamsTest, TheNameTableKeepsRegisteredSlots) {
    Ref<Worker> w = Load("");
    struct Case {
        const char* name;
        int slot;
    };
    const Case cases[] = {{"move", 1},        {"action_up", 38}, {"action_down", 39}, {"walk_carry", 40},
                          {"sitting", 51},    {"swim_to_walk", 78}, {"slide_off", 81}, {"dig", 91},
                          {"inventory_exile", 101}};
    for (const Case& c : cases) EXPECT_EQ(AI::FindAnimationIndex(HashStringBase<32>(c.name)), c.slot) << c.name;
    EXPECT_GE(w->animationTable.size(), 102u);
}

TEST(WorkerShowsTool, TrueForTheToolRowsOnly) {
    const std::vector<int> shown = {1,  2,  12, 20, 23, 24, 25, 36, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 52,
                                    60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 86, 87, 88, 89, 90, 91, 92, 93,
                                    94, 95, 96};
    // The range runs past both ends of the slots 0 to 101, so that -1 and the numbers above the
    // table are shown to answer false too.
    for (int slot = -1; slot <= 103; ++slot) {
        const bool expected = std::find(shown.begin(), shown.end(), slot) != shown.end();
        EXPECT_EQ(Worker::ShowsTool(slot), expected) << slot;
    }
}

TEST_F(WorkerParamsTest, AddWishRefusesWhatItMustAndRemoveWishSwapsTheLast) {
    Ref<Wish> a = new Wish(), b = new Wish(), c = new Wish();
    // The delay before the bubble is a whole number drawn from this range. The upper end 4.9 is
    // cut to 4, so only 2, 3 and 4 can come out.
    a->before = FloatRange{2.0f, 4.9f};
    Ref<Worker> w = new testsupport::PlacedWorker(7, vec2<int>(2, 2), world.Get());
    // Each refusal is tested alone: the flag that caused the last one is put back to 0 before the
    // next is set, so an empty list has just one possible cause.
    w->AddWish(nullptr, false, false, 0);
    EXPECT_TRUE(w->wishBubbles.empty());
    w->directControl = 1;
    w->AddWish(a.Get(), false, false, 0);
    EXPECT_TRUE(w->wishBubbles.empty());
    w->directControl = 0;
    w->carriedOff = 1;
    w->AddWish(a.Get(), false, false, 0);
    EXPECT_TRUE(w->wishBubbles.empty()) << "inactive";
    w->carriedOff = 0;
    // The delay is random, so it is drawn repeatedly. The list is cleared each time because a wish
    // already shown is not added again.
    for (int i = 0; i < 20; ++i) {
        w->wishBubbles.clear();
        w->AddWish(a.Get(), true, false, 5);
        ASSERT_EQ(w->wishBubbles.size(), 1u);
        const float delay = w->wishBubbles[0]->beforeDelay;
        EXPECT_EQ(delay, static_cast<float>(static_cast<int>(delay)));
        EXPECT_GE(delay, 2.0f);
        EXPECT_LE(delay, 4.0f);
    }
    // Refused because a is still in the list from the last round; b and c go in below with the
    // very same arguments.
    w->AddWish(a.Get(), false, true, 0);
    EXPECT_EQ(w->wishBubbles.size(), 1u);
    w->AddWish(b.Get(), false, true, 0);
    w->AddWish(c.Get(), false, true, 0);
    EXPECT_FLOAT_EQ(w->wishBubbles[1]->beforeDelay, 0.0f);
    // Removal moves the last bubble into the gap instead of shifting the rest: a, b, c becomes c,
    // b. Code that walks the list while removing must not rely on its order.
    w->RemoveWish(a.Get());
    ASSERT_EQ(w->wishBubbles.size(), 2u);
    EXPECT_EQ(w->wishBubbles[0]->wish, c.Get());
    EXPECT_EQ(w->wishBubbles[1]->wish, b.Get());
}

// A dwarf whose table holds scripted animations in the slots a case gives.
class AnimationChoiceTest : public WorkerParamsTest {
protected:
    // The legend must hold the new symbols before Map reads the rows. The dwarf stands at (2, 0)
    // with rock right below it at (2, 1), and rows count downwards.
    AnimationChoiceTest() {
        LoadFixtureBlocks("<block name='rock' file='gfx/rock' properties='stone'/>"
                          "<block name='oak' file='gfx/oak' properties='tree'/>"
                          "<block name='snow' file='gfx/snow' properties='snow'/>"
                          "<block name='plank' file='gfx/plank' through='true' stayon='true'/>");
        legend['r'] = worldtest::MapSymbol{"rock", "", 0, 0};
        legend['s'] = worldtest::MapSymbol{"snow", "", 0, 0};
        legend['p'] = worldtest::MapSymbol{"plank", "", 0, 0};
        LoadTables("<resource name='ore' application='none'/>"
                   "<resource name='rifle' application='creature' class='weapon' properties='rifle'/>"
                   "<resource name='pistol' application='creature' class='weapon' properties='pistol'/>"
                   "<resource name='bow' application='creature' class='weapon' properties='archer'/>"
                   "<resource name='crossbow' application='creature' class='weapon' properties='archer,heavy'/>"
                   "<resource name='sword' application='creature' class='weapon' properties='sword'/>");
        Map({"......", "s.r.p.", "..d...", "rrrrrr"});
        dwarf = new testsupport::PlacedWorker(7, vec2<int>(2, 0), world.Get());
        // The table is emptied at once, so that a choice can only find what Give puts in.
        dwarf->animationTable.assign(102, nullptr);
        for (int slot = 0; slot < 102; ++slot) stubs.push_back(new testsupport::ScriptedAnimation());
    }
    // Members are destroyed in reverse order, the stubs before the dwarf, so the table is emptied
    // first and the dwarf is torn down without scripted animations in it.
    ~AnimationChoiceTest() override { dwarf->animationTable.assign(102, nullptr); }

    // Replaces the whole table: slots not listed are null, which is how a case makes the choice do
    // without an animation. The stubs themselves are not reset, so a finished flag or an event set
    // earlier in the test remains.
    void Give(std::initializer_list<int> slots) {
        dwarf->animationTable.assign(102, nullptr);
        for (int slot : slots) dwarf->animationTable[static_cast<size_t>(slot)] = stubs[static_cast<size_t>(slot)].Get();
    }
    // An unknown name fails the test without stopping it and gives -1, which the cases also use
    // for an empty hand.
    int Resource(const char* name) {
        const ResourceType* type = FindResourceByName(HashStringBase<32>(name));
        EXPECT_NE(type, nullptr) << name;
        return type ? type->index : -1;
    }

    Ref<Worker> dwarf;
    // One stub for each slot, at the same index as in the table, so a test can finish or trigger
    // the animation of one slot through stubs[slot].
    std::vector<Ref<testsupport::ScriptedAnimation>> stubs;
};

// The direction counts only while the upward animation, slot 90, is in the table; without it
// digging below uses the plain slot 91. A tree takes 93 even though it lies below, and an order
// without a block type takes 91 wherever it lies.
TEST_F(AnimationChoiceTest, DiggingChoosesByTheBlockAndWhereItLies) {
    struct Case {
        const char* what;
        vec2<int> order;
        int blockType;  // -1: no block type
        std::initializer_list<int> slots;
        int expected;
    };
    const int rock = Block("rock")->index;
    const int oak = Block("oak")->index;
    const Case cases[] = {
        {"below, with dig_up and dig_down", {2, 1}, rock, {90, 91, 92}, 92},
        {"below, without dig_up", {2, 1}, rock, {91, 92}, 91},
        {"above", {2, -1}, rock, {90, 91, 92}, 90},
        {"beside", {3, 0}, rock, {90, 91, 92}, 91},
        {"a tree", {2, 1}, oak, {90, 91, 92, 93}, 93},
        {"no block type", {2, 1}, -1, {90, 91, 92}, 91},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Give(c.slots);
        // Starting again from 2 keeps the last case's digging animation from influencing this one.
        dwarf->animationIndex = 2;
        dwarf->state = AIAction::Dig;
        dwarf->currentOrder = new CharTask(c.order.x, c.order.y, 1, -1, c.blockType, nullptr);
        EXPECT_TRUE(dwarf->ChooseWorkerAnimation());
        EXPECT_EQ(dwarf->animationIndex, c.expected);
    }
}

// A weapon in hand counts before the load: with two resources and a pistol the choice is 43, not
// 40. One resource is not enough for the carrying walk, two are. Attack and Escape as the job turn
// the walk into a run.
TEST_F(AnimationChoiceTest, WalkingChoosesByLoadWeaponSpeedAndHealth) {
    struct Case {
        const char* what;
        size_t carried;
        const char* weapon;
        float health;
        int job;
        int expected;
    };
    const Case cases[] = {
        {"one carried resource", 1, nullptr, 100, 0, 1},
        {"two carried resources", 2, nullptr, 100, 0, 40},
        {"a pistol in hand", 2, "pistol", 100, 0, 43},
        {"a rifle in hand", 0, "rifle", 100, 0, 44},
        {"hurt", 0, nullptr, 30, 0, 42},
        {"running at an enemy", 0, nullptr, 100, AIAction::Attack, 49},
        {"escaping with a rifle", 0, "rifle", 100, AIAction::Escape, 48},
    };
    // Slots 24, 25 and 47 are the expected result of no case. They are filled so that a wrong
    // choice has somewhere to go and shows up.
    Give({1, 2, 24, 25, 40, 42, 43, 44, 47, 48, 49});
    dwarf->maxHealth = 100.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dwarf->state = AIAction::Walk;
        dwarf->job = c.job;
        dwarf->velocity.x = 40.0f;
        dwarf->animationIndex = 2;
        dwarf->carried.assign(c.carried, Resource("ore"));
        dwarf->weaponIndex = c.weapon ? Resource(c.weapon) : -1;
        dwarf->health = c.health;
        EXPECT_TRUE(dwarf->ChooseWorkerAnimation());
        EXPECT_EQ(dwarf->animationIndex, c.expected);
        // A running walk cycle is kept; standing still stops it.
        dwarf->carried.clear();
        // The load is gone but the dwarf still moves, so the two-resource case must stay at 40
        // with nothing left to carry.
        dwarf->ChooseWorkerAnimation();
        EXPECT_EQ(dwarf->animationIndex, c.expected);
        dwarf->velocity.x = 0.0f;
        dwarf->ChooseWorkerAnimation();
        EXPECT_EQ(dwarf->animationIndex, 2);
    }
}

// Each weapon has its own limits for aiming up or down: a rifle still aims level at 30 degrees and
// aims up at 40, while a bow is level at 40 and aims up at 50. The crossbow shares the archer
// property with the bow, but heavy gives it 94 instead of 95.
TEST_F(AnimationChoiceTest, RangedAttacksAimByTheTargetsAngle) {
    struct Case {
        const char* weapon;
        float degrees;  // up from the horizontal
        int expected;
    };
    const Case cases[] = {
        {"rifle", 40, 64},  {"rifle", 30, 63},  {"rifle", -40, 65}, {"pistol", 40, 61}, {"pistol", -40, 62},
        {"bow", 40, 23},    {"bow", 50, 95},    {"bow", -50, 96},   {"crossbow", 50, 94},
    };
    Give({23, 60, 61, 62, 63, 64, 65, 94, 95, 96});
    Ref<EnemyStub> enemy = new EnemyStub();
    dwarf->target = enemy.Get();
    dwarf->ranged = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.weapon) + " " + std::to_string(c.degrees));
        const float radians = c.degrees * 3.14159265f / 180.0f;
        // The enemy stays 200 units to the left, so only the angle differs between cases. Y grows
        // downwards, so a positive angle needs a negative y: 30 degrees gives about (-173, -100).
        enemy->position = dwarf->position + vec2<float>(-200.0f * std::cos(radians), -200.0f * std::sin(radians));
        dwarf->weaponIndex = Resource(c.weapon);
        dwarf->state = AIAction::Attack;
        dwarf->animationIndex = 2;
        dwarf->ChooseWorkerAnimation();
        EXPECT_EQ(dwarf->animationIndex, c.expected);
    }
    // The dwarf belongs to the fixture and outlives this test body, so it lets go of the local
    // enemy here.
    dwarf->target.Reset();
}

TEST_F(AnimationChoiceTest, MeleeAttacksTakeTheWeaponsAnimationAndKeepItToTheEnd) {
    // Slot 8 is left empty on purpose of the last check: the bare-handed blow is chosen by number
    // even when the table has no animation for it.
    Give({86, 87, 88, 89});
    dwarf->state = AIAction::Attack;
    dwarf->weaponIndex = Resource("sword");
    dwarf->animationIndex = 2;
    dwarf->ChooseWorkerAnimation();
    EXPECT_EQ(dwarf->animationIndex, 88);
    // The sword is taken away in mid-blow. The running animation must not change until it reports
    // that it has finished.
    dwarf->weaponIndex = -1;
    dwarf->ChooseWorkerAnimation();
    EXPECT_EQ(dwarf->animationIndex, 88) << "kept until it has finished";
    stubs[88]->finished = true;
    dwarf->ChooseWorkerAnimation();
    EXPECT_EQ(dwarf->animationIndex, 8) << "no weapon of the four: the bare-handed blow";
}

// The ground is the block one cell below the dwarf: from (2, 0) that is the rock at (2, 1), and
// from (2, 1) the dirt at (2, 2). Swimming is asked first, since the water case stands over the
// same rock and still sounds of water.
TEST_F(AnimationChoiceTest, AStepSoundsByTheGroundOrTheWater) {
    PutFile("data/sounds.xml", "<sounds><sound name='gnome_step_stone' file='sounds/s.ogg'/>"
                               "<sound name='gnome_step_dirt' file='sounds/d.ogg'/>"
                               "<sound name='gnome_step_snow' file='sounds/d.ogg'/>"
                               "<sound name='gnome_step_wood' file='sounds/d.ogg'/>"
                               "<sound name='gnome_swim' file='sounds/w.ogg'/></sounds>");
    PutFile("sounds/s.ogg", "x");
    PutFile("sounds/d.ogg", "x");
    PutFile("sounds/w.ogg", "x");
    // The bank is made anew once the files exist, so that it holds the sounds listed above.
    Sounds::ClearInstance();
    Sounds* bank = Sounds::Instance();
    // With the silence after startup set to zero, a sound may start right away.
    bank->startupSilence = 0.0f;
    struct Case {
        const char* what;
        vec2<int> cell;
        bool swimming;
        int slot;
        const char* expected;  // null: none
    };
    const Case cases[] = {
        {"on stone", {2, 0}, false, 25, nullptr},  // run is not a footstep slot
        {"on stone", {2, 0}, false, 1, "gnome_step_stone"},
        {"on dirt", {2, 1}, false, 40, "gnome_step_dirt"},
        {"in water", {2, 0}, true, 30, "gnome_swim"},
        {"on snow", {0, 0}, false, 41, "gnome_step_snow"},
        {"on a plank one stands on", {4, 0}, false, 42, "gnome_step_wood"},
        {"over air", {1, 0}, false, 1, nullptr},
    };
    Give({1, 25, 30, 40, 41, 42});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Voices of earlier cases would otherwise be counted again.
        bank->instances.clear();
        dwarf->rawCell = c.cell;
        dwarf->swimming = c.swimming ? 1 : 0;
        dwarf->animationIndex = c.slot;
        stubs[static_cast<size_t>(c.slot)]->event = "step";
        dwarf->PlayFootsteps();
        std::vector<std::string> played;
        for (const Ref<SoundInstance>& voice : bank->instances)
            if (voice->sound) played.push_back(voice->sound->name.ToString());
        if (c.expected) {
            EXPECT_EQ(played, std::vector<std::string>{c.expected});
        } else {
            EXPECT_TRUE(played.empty());
        }
        // Slot 25 ignores the event and leaves it in place. The footstep slots clear it even when
        // no sound follows, as over air, so a single step cannot sound on every update.
        EXPECT_EQ(stubs[static_cast<size_t>(c.slot)]->event.empty(), c.slot != 25) << "the step is taken once";
    }
    Sounds::ClearInstance();
}

// When the dialog animation ends the dwarf goes to slot 16 and draws a number modulo 20. A 10
// frees both dwarves from their job; any other number passes the turn to the partner. That is one
// chance in 20, about 10 releases in 200 seeds, so the bounds of 1 to 29 leave ample room.
TEST_F(AnimationChoiceTest, AnIdleDialogReleasesBothDwarvesWhenTheDrawIsTen) {
    Give({16, 72});
    Ref<Worker> partner = new testsupport::PlacedWorker(8, vec2<int>(3, 0), world.Get());
    int released = 0;
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        // The whole dialog is set up again for each seed, since a round changes both jobs, both
        // flags and the animation.
        dwarf->dialogPartner = partner;
        dwarf->job = partner->job = AIAction::FollowOther;
        dwarf->inDialog = true;
        partner->inDialog = false;
        dwarf->animationIndex = 72;
        stubs[72]->finished = true;
        SeedRandom(seed);
        // The copy foretells the number UpdateDialogAnimation will draw, so each seed has an exact
        // expected outcome and not just a likely one.
        MT19937 copy = GlobalRandom;
        const bool ten = static_cast<int>(copy.Next() % 20u) == 10;
        dwarf->UpdateDialogAnimation();
        EXPECT_EQ(dwarf->animationIndex, 16);
        EXPECT_FALSE(dwarf->inDialog);
        const bool both = dwarf->job == AIAction::None && partner->job == AIAction::None;
        EXPECT_EQ(both, ten) << seed;
        EXPECT_EQ(partner->inDialog, !both) << "otherwise the partner answers";
        released += both ? 1 : 0;
    }
    EXPECT_GT(released, 0);
    EXPECT_LT(released, 30);
    dwarf->dialogPartner.Reset();
}

// The carried resources stack up the slot's axis, each scaled into the
// height limit and tilted by the facing; a picture without size is not drawn.
TEST_F(WorkerParamsTest, CarriedResourcesStackAlongTheSlot) {
    LoadTables("<resource name='ore' file='gfx/ore'/>"
               "<resource name='flat' file='gfx/flat'/>"
               "<resource name='log' file='gfx/log'/>"
               "<resource name='lamp' file='gfx/lamp_off' properties='light'/>");
    auto& engine = this->engine.engine;
    auto type = [](const char* name) { return FindResourceByName(HashStringBase<32>(name)); };
    // Fresh pictures, each of the size the engine answers when it loads.
    auto picture = [&](const char* file, std::pair<int, int> size) {
        engine.textureDefaultSize = size;
        PutFile(std::string(file) + ".png", "png");
        Ref<MaskSprite> made = CreateMaskSprite(file, "");
        // Asking for the handle loads the picture now, while its own size is set. If loading
        // waited until the first draw, all the pictures would get the size set last.
        made->GetImageHandle();
        return made;
    };
    type("ore")->images = {picture("gfx/ore_pic", {20, 10})};
    type("flat")->images = {picture("gfx/flat_pic", {0, 0})};
    type("log")->images = {picture("gfx/log_pic", {100, 40})};
    type("lamp")->images = {picture("gfx/lamp_off_pic", {30, 30}), picture("gfx/lamp_on_pic", {12, 12})};
    const int lampOn = type("lamp")->images[1]->GetImageHandle();

    Ref<Worker> w = new testsupport::PlacedWorker(7, vec2<int>(2, 2), world.Get());
    w->height = 46;
    // 999 is no resource, and flat has a picture of size zero. Both sit in the middle of the list
    // to show that the log and the lamp after them are still drawn.
    w->carried = {type("ore")->index, type("flat")->index, 999, type("log")->index, type("lamp")->index};
    // degrees: the top edge's turn as the engine counts angles.
    struct Shown {
        double cx, cy, width, height, degrees;
        int texture;
    };
    auto draw = [&](float angle) {
        // Earlier calls are dropped so that only the quads of this draw are measured.
        engine.ClearCalls();
        w->DrawCarriedResources(100.0f, 200.0f, angle);
        std::vector<Shown> shown;
        for (const auto& quad : engine.CallsNamed("DrawQuadTextured")) {
            const auto& n = quad.numbers;
            // A quad's numbers are the four corner x values, the four y values and then the
            // texture. The mean of the corners is the centre, corner 0 to 1 the top edge and
            // corner 0 to 3 the side, so the measures hold for a tilted picture too.
            const double cx = (n[0] + n[1] + n[2] + n[3]) / 4, cy = (n[4] + n[5] + n[6] + n[7]) / 4;
            const double width = std::hypot(n[1] - n[0], n[5] - n[4]);
            const double height = std::hypot(n[3] - n[0], n[7] - n[4]);
            // The y difference is taken backwards because y grows downwards on the screen, which
            // makes a counterclockwise turn positive.
            shown.push_back({cx, cy, width, height, std::atan2(n[4] - n[5], n[1] - n[0]) * 180 / 3.14159265,
                             static_cast<int>(n[8])});
        }
        return shown;
    };

    w->facing = 1;
    std::vector<Shown> shown = draw(0.0f);
    ASSERT_EQ(shown.size(), 3u) << "the flat picture and the bad index draw nothing";
    // The limit is 46 * 0.55 = 25.3. The log of 100 by 40 is scaled by 0.253 to 25.3 by 10.12,
    // while the ore and the lamp fit and keep their size. The centres lie 7, 21 and 28 above the
    // anchor at y 200.
    const double limit = 46 * 0.55;
    const double expected[3][4] = {{193, 20, 10, 0}, {179, limit, limit * 0.4, 0}, {172, 12, 12, 0}};
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(shown[k].cx, 100, 1e-3);
        EXPECT_NEAR(shown[k].cy, expected[k][0], 1e-3);
        EXPECT_NEAR(shown[k].width, expected[k][1], 1e-3);
        EXPECT_NEAR(shown[k].height, expected[k][2], 1e-3);
        EXPECT_NEAR(shown[k].degrees, 15, 1e-2);
    }
    EXPECT_EQ(shown[2].texture, lampOn) << "a light shows its second picture";

    // Along a slot turned 90 degrees the stack runs sideways; facing left
    // tilts the other way.
    w->facing = -1;
    // The ore's distance of 7 now runs to the left, from x 100 to 93, and y stays 200. Its tilt is
    // -15, so the pictures follow the slot's axis in position but do not turn with it.
    shown = draw(90.0f);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_NEAR(shown[0].cx, 93, 1e-3);
    EXPECT_NEAR(shown[0].cy, 200, 1e-3);
    EXPECT_NEAR(shown[0].degrees, -15, 1e-2);

    // Asleep or with an animal in the bag: nothing.
    w->state = AIAction::Sleep;
    EXPECT_TRUE(draw(0.0f).empty());
    // The state is put back first, so that the animal alone accounts for the second empty result.
    w->state = AIAction::None;
    w->carriedAnimal = 1;
    EXPECT_TRUE(draw(0.0f).empty());
}

// An item's skins dress the slots of its class's table: a slot the skin
// names shows its attachment, one it leaves out is hidden; boots with a skin
// hide the slots boots hide.
TEST_F(WorkerParamsTest, AnItemsSkinDressesItsTablesSlots) {
    spinetest::PutHero(engine.engine, "anim/hero", false);
    spinetest::PutRegistry(engine.engine, "<hero path='anim/hero' json='hero.json'/>");
    // The animator is made anew after the registry is written, so that it can find the hero by
    // name.
    SpineAnimator::ClearInstance();
    LoadTables("<resource name='iron_hat' application='creature' class='helmet' properties='ani_items=iron'/>"
               "<resource name='plain_hat' application='creature' class='helmet'/>"
               "<resource name='iron_boots' application='creature' class='boots' properties='ani_items=iron'/>");
    WorkerLooks& looks = SharedWorkerLooks();
    // Both tables get the same content: slots arm and cape, and a skin iron whose group 0 names
    // only arm. Wearing iron must therefore show arm and hide cape.
    for (int table : {int(LOOK_HELMET), int(LOOK_BOOTS)}) {
        looks.tableSlots[table] = {HashStringBase<32>("arm"), HashStringBase<32>("cape")};
        // The index leads from the hash of the skin's name to its position in groups, which is set
        // on the next line.
        looks.tables[table].index[HashStringBase<32>("iron").hash] = 0;
        looks.tables[table].groups = {{{HashStringBase<32>("arm"), "arm"}}};
    }
    looks.bootsHiddenSlots = {"body"};
    SpineAnimator* animator = SpineAnimator::Instance();
    Ref<SpineAnimationEntity> hero(animator->CreateEntity(animator->FindAnimation("hero")));
    ASSERT_TRUE(hero->EnsureCreated());
    std::vector<SpineAnimationEntity*> skeletons = {hero.Get()};
    // A slot without an entry in slotSettings has not been touched and counts as visible.
    auto visible = [&](const char* slot) {
        for (const SpineSlotSettings& settings : hero->slotSettings)
            if (settings.name == HashStringBase<32>(slot)) return settings.visible;
        return true;
    };
    auto id = [](const char* name) { return FindResourceByName(HashStringBase<32>(name))->index; };

    // No worker is passed: the call works on the skeletons in the list alone. The hat without
    // ani_items comes first, while no slot has been changed yet.
    Worker::ShowItemVisual(nullptr, id("plain_hat"), SLOT_HELMET, skeletons);
    EXPECT_TRUE(visible("arm") && visible("cape") && visible("body")) << "no skin changes nothing here";
    Worker::ShowItemVisual(nullptr, id("iron_hat"), SLOT_HELMET, skeletons);
    EXPECT_TRUE(visible("arm"));
    EXPECT_FALSE(visible("cape"));
    EXPECT_TRUE(visible("body"));
    // The iron hat left body visible, so its hiding here comes from the boots' own list of hidden
    // slots.
    Worker::ShowItemVisual(nullptr, id("iron_boots"), SLOT_BOOTS, skeletons);
    EXPECT_FALSE(visible("body"));
    // The entity came from the animator, so it is released before the animator goes.
    hero.Reset();
    SpineAnimator::ClearInstance();
}

}  // namespace
