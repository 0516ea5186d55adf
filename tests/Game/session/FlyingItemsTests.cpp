// Picking up dropped objects: the flight to the HUD with its trail, the
// recipe and skill descriptions a scroll opens, the flight's update until
// its trail has faded, and its drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ParticleFixtures.h"
#include "WorldFixtures.h"
#include "dwarves/AIManager.h"
#include "framework/media/SoundManager.h"
#include "framework/media/engParticleEmitterRef.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutObject.h"
#include "session/FlyingSprite.h"
#include "session/Game.h"
#include "session/Sounds.h"
#include "session/Sprite.h"
#include "ui/FastPanelDialog.h"
#include "ui/RecipeDialog.h"

namespace {

// Builds a small playing world from in-memory tables, layouts and sounds, then drives it through
// two entry points: a world click, which takes dropped objects and starts their flights, and
// Game::Update, which moves them. A test usually drops an object, clicks its screen position,
// reads the new entry in flyingItems and then steps time until the item arrives or leaves.
// Flights, the open description, the pause flag and the game mode live on the Game, so tests that
// loop over cases reset what the previous case left there. The sound classes and AIManager are
// process-wide, and the destructor clears them between tests.
struct FlyingItemsTest : worldtest::WorldTest {
    // Order matters: pictures, tables, map, layouts and sounds are written first, because
    // StartPlaying and the later clicks work from them. Resource properties steer the cases: bonus
    // is a skill_scroll, and fire is magic while pick is not, so the two recipes lead to different
    // cards.
    FlyingItemsTest() {
        for (const char* picture : {"gfx/gold.png", "gfx/bonus.png", "gfx/scroll.png"}) PutFile(picture, "png");
        LoadTables("<resource name='gold' file='gfx/gold'/>"
                   "<resource name='bonus' file='gfx/bonus' properties='skill_scroll'/>"
                   "<resource name='scroll' file='gfx/scroll'/>"
                   "<resource name='fire' properties='magic'/>"
                   "<resource name='pick'/>",
                   "<recipe name='make_fire' produce='fire' random='gold'/>"
                   "<recipe name='make_pick' produce='pick' random='gold'/>");
        LoadFixtureBlocks();
        std::vector<std::string> rows(20, std::string(30, '.'));
        rows[18] = std::string(30, '#');
        Map(rows);
        PutFile("layouts/ui_game.xml",
                "<root size=\"1024|768\" var=\"ui_game\">"
                "<obj class=\"object\" name=\"inventory\" var=\"inventory\" center=\"900|700\" size=\"60|60\"/>"
                "<obj class=\"object\" name=\"characters\" var=\"characters\" center=\"980|700\" size=\"60|60\"/>"
                "</root>");
        for (const char* card : {"mess_recipe_new", "mess_recipe_text", "mess_skill"})
            PutFile(std::string("layouts/") + card + ".xml",
                    std::string("<root size=\"400|300\" var=\"") + card + "\"></root>");
        // A trail that sheds plenty of long-lived glints.
        PutFile("gfx/particles/tail.xml",
                particletest::Effect("Type=\"point\"", particletest::Emitter("Texture=\"dot\"")));
        std::string sounds = "<sounds>";
        for (const char* name : {"item_fly", "take_magic", "take_scroll", "take_bonus"}) {
            sounds += "<sound name='" + std::string(name) + "' file='sfx/" + name + ".ogg'/>";
            PutFile(std::string("sfx/") + name + ".ogg", "ogg");
        }
        PutFile("data/sounds.xml", sounds + "</sounds>");
        Sounds::Instance()->startupSilence = 0.0f;
        game = StartPlaying();
        game->hud->Open();
    }
    // Runs before the WorldTest destructor, so the world's fixture is still whole while the
    // singletons go. Sounds is cleared ahead of the SoundManager beneath it. Without this, voices
    // and settings of one test would still be there in the next.
    ~FlyingItemsTest() override {
        AIManager::ClearInstance();
        Sounds::ClearInstance();
        SoundManager::ClearInstance();
    }

    // A dropped object lying ready at the world point.
    DynamicEntity& Drop(const char* resource, const vec2<float>& at, int recipe = -1) {
        // State 4 is what makes the object ready for a click; the same object in state 3 is
        // refused. A recipe of -1 means a plain resource, while an index into world->recipes turns
        // the object into a recipe scroll.
        DynamicEntity* object = world->CreateDroppedResource(Resource(resource), recipe);
        object->position = at;
        object->state = 4;
        return *object;
    }
    // The index is the distance from the start of world->recipes, which works only while
    // RecipeNamed returns a reference into that same vector.
    int RecipeIndex(const char* name) { return static_cast<int>(&RecipeNamed(name) - world->recipes.data()); }
    vec2<float> Screen(const vec2<float>& at) const { return world->WorldToScreen(at); }
    bool ClickAt(const vec2<float>& screen) {
        // The cast drops the fraction, so the click the game sees can lie almost a pixel away from
        // the point asked for. Comparisons with a click position therefore allow one pixel.
        return game->OnWorldClick(static_cast<int>(screen.x), static_cast<int>(screen.y));
    }
    // Names of the sounds that started.
    std::vector<std::string> SoundsPlayed() const {
        std::vector<std::string> out;
        // Lists one entry per matching voice, in the order of the voices, so comparing with a
        // one-element vector also proves that none of the other three sounds started. Voices
        // without a sound are skipped, and names are compared by hash because that is how the
        // sound keeps its name.
        for (const Ref<SoundInstance>& voice : Sounds::Instance()->instances)
            for (const char* name : {"item_fly", "take_magic", "take_scroll", "take_bonus"})
                if (voice->sound && voice->sound->name == HashStringBase<32>(name)) out.push_back(name);
        return out;
    }
    // Works only for a var that the ui_game layout declares, here inventory or characters, since
    // the found object is used without a check.
    vec2<float> Button(const char* var) const { return game->hud->GetLayout()->FindObject(var)->GetWorldPosition(); }
    // The common tail alone runs in the idle mode.
    void Step(float dt) {
        // The mode is put back afterwards so that a test can still check what the click set. A
        // mode change made by the update itself would be overwritten here.
        const int kept = game->mode;
        game->mode = GameMode::Idle;
        game->Update(dt);
        game->mode = kept;
    }
    // Frames of 1/25 s, so that the trail takes a step in each.
    void StepFrames(float seconds) {
        // The 0.001 limit absorbs rounding: 1.28 s is 32 frames of 0.04 s, and a tiny float
        // remainder must not add one more frame. A real remainder is still stepped, so 0.1 s gives
        // frames of 0.04, 0.04 and 0.02.
        for (float left = seconds; left > 0.001f; left -= 0.04f) Step(std::min(left, 0.04f));
    }

    Game* game = nullptr;
};

// Follows one flight per HUD button: gold goes to target 0, the inventory, and the skill scroll to
// target 1, the characters. The whole flight lasts 1.3 s, so two steps of 0.65 s land on its
// middle and its end. The turn grows evenly, 900 degrees at the middle and 1800 at the end, and
// the path arches, since at the middle the item is above the higher of its two ends.
TEST_F(FlyingItemsTest, APickUpFliesFromTheObjectToItsHudButtonWithATrail) {
    const struct {
        const char* resource;
        int target;
        const char* button;
    } cases[] = {{"gold", 0, "inventory"}, {"bonus", 1, "characters"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resource);
        // The bonus case opens a description that pauses the game and changes its mode, so each
        // case starts from an empty list, a running game and Play mode.
        game->flyingItems.clear();
        game->paused = false;
        game->mode = GameMode::Play;
        const vec2<float> at(200.0f, 600.0f);
        DynamicEntity& object = Drop(c.resource, at);
        const vec2<float> from = Screen(at);
        const vec2<float> to = Button(c.button);
        // A zero position would mean that the layout had not placed the button, and the end-point
        // checks below would then prove little.
        ASSERT_NE(to, vec2<float>());
        vec2<float> point;
        if (c.target == 1)
            game->hud->GetCharactersButtonPosition(point);
        else
            game->hud->GetInventoryButtonPosition(point);
        ASSERT_EQ(point, to);
        ClickAt(from);

        EXPECT_TRUE(object.taken);
        ASSERT_EQ(game->flyingItems.size(), 1u);
        const FlyingItem& flying = game->flyingItems[0];
        EXPECT_EQ(flying.target, c.target);
        EXPECT_EQ(flying.slot, -1);
        EXPECT_EQ(flying.layer, 1);
        EXPECT_FLOAT_EQ(flying.scale, 0.6f * 40.0f);
        ASSERT_TRUE(flying.trail);
        EXPECT_EQ(flying.trail->GetState(), engParticleEmitterRef::PLAYING);
        EXPECT_EQ(flying.trail->position, from);
        ASSERT_TRUE(flying.item);
        // This reference stays usable after arrival only because the item has a trail, which keeps
        // it in flyingItems. An item without one leaves the list in the very step in which it
        // arrives.
        FlyingSprite& item = *flying.item;
        ASSERT_TRUE(item.sprite);
        EXPECT_EQ(item.sprite->GetImageFile(), std::string("gfx/") + c.resource);
        EXPECT_NE(item.sprite.Get(), world->resources[static_cast<size_t>(Resource(c.resource))].mainImage.Get())
            << "the flight moves a picture of its own";
        EXPECT_EQ(item.GetPosition(), from);
        EXPECT_FLOAT_EQ(item.GetScale(), 0.0f);

        // Half way: grown to full size, turned half, above both ends.
        game->paused = false;
        Step(0.65f);
        EXPECT_FLOAT_EQ(item.GetScale(), 1.0f);
        EXPECT_NEAR(item.GetAngle(), 900.0f, 0.01f);
        EXPECT_NEAR(item.GetPosition().x, (from.x + to.x) / 2.0f, 0.01f);
        EXPECT_LT(item.GetPosition().y, std::min(from.y, to.y));
        EXPECT_FALSE(item.arrived);
        Step(0.65f);
        EXPECT_TRUE(item.arrived);
        EXPECT_NEAR(item.GetPosition().x, to.x, 0.01f);
        EXPECT_NEAR(item.GetPosition().y, to.y, 0.01f);
        EXPECT_NEAR(item.GetAngle(), 1800.0f, 0.01f);
    }
}

TEST_F(FlyingItemsTest, OnlyAReadyObjectWithin60PixelsIsTaken) {
    const vec2<float> click(400.0f, 400.0f);
    const struct {
        const char* name;
        vec2<float> offset;
        int state;
        float timer;
        // The limit is inclusive: an offset of 36 and 48 is exactly 60 pixels away and is taken,
        // while 36 and 48.5 is about 60.4 and is not. The last two cases lie right under the
        // click, so only the state or the running timer can be what refuses them.
        bool taken;
    } cases[] = {
        {"60 px away", {36.0f, 48.0f}, 4, -1.0f, true},
        {"just beyond", {36.0f, 48.5f}, 4, -1.0f, false},
        {"not lying ready", {0.0f, 0.0f}, 3, -1.0f, false},
        {"its pick-up timer runs", {0.0f, 0.0f}, 4, 0.5f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Objects of earlier cases must go, or one that was refused before could answer this click
        // as well.
        world->dynamicObjects.clear();
        game->flyingItems.clear();
        DynamicEntity& object = Drop("gold", click + c.offset);
        object.state = c.state;
        object.pickupTimer = c.timer;
        ClickAt(Screen(click));
        EXPECT_EQ(object.taken, c.taken);
        EXPECT_EQ(game->flyingItems.size(), c.taken ? 1u : 0u);
    }
}

TEST_F(FlyingItemsTest, AnObjectOfNoResourceIsTakenAndEndsTheClick) {
    DynamicEntity& object = Drop("gold", vec2<float>(300.0f, 300.0f));
    // Index 99 lies past the resource table, so there is no picture to fly and no description to
    // open. The object still counts as taken, and the click reports itself as handled.
    object.resourceIndex = 99;
    EXPECT_TRUE(ClickAt(Screen(object.position)));
    EXPECT_TRUE(object.taken);
    EXPECT_TRUE(game->flyingItems.empty());
    EXPECT_FALSE(game->paused);
}

// The recipe's product picks the card: fire is magic and gives the MagicDescDialog with its own
// layout and sound, while pick gives the other card. Either way the click pauses the game,
// switches it to Recipe mode and keeps the former mode in the dialog's userValue.
TEST_F(FlyingItemsTest, ARecipeScrollOpensItsDescriptionOverThePausedGame) {
    const struct {
        const char* recipe;
        const char* product;
        bool magic;
        const char* layout;
        const char* sound;
    } cases[] = {
        {"make_fire", "fire", true, "mess_recipe_text", "take_magic"},
        {"make_pick", "pick", false, "mess_recipe_new", "take_scroll"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recipe);
        game->paused = false;
        game->mode = GameMode::Play;
        game->recipeDialog.Reset();
        // Voices of the previous case would otherwise still be listed by SoundsPlayed and spoil
        // the comparison with a single name.
        Sounds::Instance()->StopAll();
        const vec2<float> at(300.0f, 500.0f);
        Drop("scroll", at, RecipeIndex(c.recipe));
        const vec2<float> click = Screen(at);
        const int stock = world->GetResourceAmount(Resource("scroll"));

        EXPECT_TRUE(ClickAt(click));
        EXPECT_TRUE(game->paused);
        EXPECT_EQ(game->mode, GameMode::Recipe);
        ASSERT_TRUE(game->recipeDialog);
        RecipeDialog& dialog = *game->recipeDialog;
        EXPECT_EQ(dynamic_cast<MagicDescDialog*>(&dialog) != nullptr, c.magic);
        EXPECT_EQ(dialog.GetLayoutName(), c.layout);
        EXPECT_TRUE(dialog.enableOnShow);
        EXPECT_EQ(dialog.selectedResource, Resource(c.product));
        EXPECT_TRUE(RecipeNamed(c.recipe).enabled) << "the card teaches the recipe it shows";
        EXPECT_TRUE(dialog.IsShown());
        EXPECT_EQ(dialog.userValue, GameMode::Play);
        EXPECT_EQ(dialog.openMode, 1);
        EXPECT_NEAR(dialog.zoomStart.x, click.x, 1.0f);
        EXPECT_NEAR(dialog.zoomStart.y, click.y, 1.0f);
        EXPECT_FLOAT_EQ(dialog.zoomTime, 0.5f);
        EXPECT_EQ(SoundsPlayed(), std::vector<std::string>{c.sound});
        // The list is not cleared between cases, so the newest flight is the last one. Recipe
        // scrolls fly to the inventory, unlike skill scrolls.
        EXPECT_EQ(game->flyingItems.back().target, 0);
        EXPECT_EQ(world->GetResourceAmount(Resource("scroll")), stock) << "a recipe scroll adds nothing to the stock";
    }
}

// Differs from a recipe scroll in three ways: the stock grows, the flight goes to the characters
// button, and the dialog has enableOnShow off, as there is no recipe to teach.
TEST_F(FlyingItemsTest, ASkillScrollGrowsTheStockByOneAndOpensTheSkillDescription) {
    const int stock = world->GetResourceAmount(Resource("bonus"));
    const vec2<float> at(300.0f, 500.0f);
    Drop("bonus", at);
    EXPECT_TRUE(ClickAt(Screen(at)));
    EXPECT_EQ(world->GetResourceAmount(Resource("bonus")), stock + 1);
    ASSERT_TRUE(game->recipeDialog);
    EXPECT_NE(dynamic_cast<SkillDescDialog*>(game->recipeDialog.Get()), nullptr);
    EXPECT_EQ(game->recipeDialog->GetLayoutName(), "mess_skill");
    EXPECT_EQ(game->recipeDialog->selectedResource, Resource("bonus"));
    EXPECT_FALSE(game->recipeDialog->enableOnShow);
    EXPECT_TRUE(game->paused);
    EXPECT_EQ(game->mode, GameMode::Recipe);
    EXPECT_EQ(SoundsPlayed(), std::vector<std::string>{"take_bonus"});
    ASSERT_EQ(game->flyingItems.size(), 1u);
    EXPECT_EQ(game->flyingItems[0].target, 1);
}

TEST_F(FlyingItemsTest, APlainPickUpOpensNothingAndTheNextObjectIsTakenToo) {
    Drop("gold", vec2<float>(300.0f, 500.0f));
    Drop("gold", vec2<float>(310.0f, 500.0f));
    // The click lies 5 pixels from both objects, well within reach, so one click starts two
    // flights. A scroll's description would have paused the game instead.
    ClickAt(Screen(vec2<float>(305.0f, 500.0f)));
    EXPECT_EQ(game->flyingItems.size(), 2u);
    EXPECT_FALSE(game->recipeDialog);
    EXPECT_FALSE(game->paused);
    EXPECT_EQ(game->mode, GameMode::Play);
    EXPECT_TRUE(SoundsPlayed().empty());
}

TEST_F(FlyingItemsTest, APausedGameHoldsAPausableItemAndItsSoundUntilItGoesOn) {
    Drop("gold", vec2<float>(300.0f, 500.0f));
    Drop("gold", vec2<float>(600.0f, 500.0f));
    ClickAt(Screen(vec2<float>(300.0f, 500.0f)));
    ClickAt(Screen(vec2<float>(600.0f, 500.0f)));
    ASSERT_EQ(game->flyingItems.size(), 2u);
    // Items from a click are not pausable by default, so the first is marked by hand and the
    // second serves as the control. The drops are 300 pixels apart so that each click takes just
    // one of them.
    game->flyingItems[0].pausable = true;
    game->flyingItems[0].soundPending = true;
    const vec2<float> still = game->flyingItems[0].item->GetPosition();
    const vec2<float> moving = game->flyingItems[1].item->GetPosition();

    game->paused = true;
    Step(0.2f);
    EXPECT_EQ(game->flyingItems[0].item->GetPosition(), still);
    EXPECT_TRUE(game->flyingItems[0].soundPending);
    EXPECT_NE(game->flyingItems[1].item->GetPosition(), moving) << "an item that is not pausable flies on";
    EXPECT_TRUE(SoundsPlayed().empty());

    game->paused = false;
    Step(0.2f);
    EXPECT_NE(game->flyingItems[0].item->GetPosition(), still);
    EXPECT_FALSE(game->flyingItems[0].soundPending);
    // The first running step clears soundPending; the started voice is looked for only after one
    // more step.
    Step(0.2f);
    EXPECT_EQ(SoundsPlayed(), std::vector<std::string>{"item_fly"});
}

TEST_F(FlyingItemsTest, AnArrivedItemStaysUntilItsTrailFadesThenFlashesItsSlotAndLeaves) {
    Drop("gold", vec2<float>(300.0f, 500.0f));
    ClickAt(Screen(vec2<float>(300.0f, 500.0f)));
    ASSERT_EQ(game->flyingItems.size(), 1u);
    // A picked-up drop has slot -1, so a slot is set by hand to see it hidden during the flight
    // and shown at the end.
    game->flyingItems[0].slot = 3;
    FastPanelDialog& hud = *game->hud;
    hud.slotShown[3] = false;
    const int refreshes = hud.refreshes;
    // 32 frames bring the flight to 1.28 s, just short of its 1.3 s, so the next frame of 0.04 s
    // is the one in which it arrives.
    StepFrames(1.28f);
    ASSERT_FALSE(game->flyingItems[0].item->arrived);

    // Arrival: the running trail is stopped and the button waits for it.
    Step(0.04f);
    ASSERT_EQ(game->flyingItems.size(), 1u);
    engParticleEmitterRef& trail = *game->flyingItems[0].trail;
    EXPECT_TRUE(game->flyingItems[0].item->arrived);
    EXPECT_EQ(trail.GetState(), engParticleEmitterRef::STOPPING);
    EXPECT_EQ(hud.inventoryPulses, 0);
    ASSERT_GE(trail.GetLiveCount(), 5);

    // While five or more glints live the item stays; the button flashes.
    int frames = 0;
    // The cap of 1000 frames, 40 s of game time, keeps a trail that never fades from hanging the
    // test; the check after the loop then reports it.
    while (!game->flyingItems.empty() && frames < 1000) {
        const int live = game->flyingItems[0].trail->GetLiveCount();
        EXPECT_FALSE(hud.slotShown[3]);
        EXPECT_EQ(hud.refreshes, refreshes);
        Step(0.04f);
        ++frames;
        if (!game->flyingItems.empty()) {
            // The count was read before the step, so an item that outlived the step must have had
            // at least five glints going into it. Once fewer are left, the next step removes it,
            // shows its slot and refreshes the HUD once.
            EXPECT_GE(live, 5);
        }
    }
    ASSERT_TRUE(game->flyingItems.empty()) << "the trail never faded";
    EXPECT_GT(frames, 1);
    EXPECT_GE(hud.inventoryPulses, 1);
    EXPECT_EQ(hud.charactersPulses, 0);
    EXPECT_TRUE(hud.slotShown[3]) << "the slot shows what arrived";
    EXPECT_EQ(hud.refreshes, refreshes + 1);
}

TEST_F(FlyingItemsTest, AnItemWithoutATrailFlashesAndLeavesOnArrival) {
    Drop("bonus", vec2<float>(300.0f, 500.0f));
    ClickAt(Screen(vec2<float>(300.0f, 500.0f)));
    ASSERT_EQ(game->flyingItems.size(), 1u);
    game->flyingItems[0].trail.reset();
    game->paused = false;
    const int refreshes = game->hud->refreshes;
    // One step covers the whole flight, so arrival, the flash and removal all happen in a single
    // update. With slot -1 there is no hidden slot to bring back, and every slot ends up shown.
    Step(1.3f);
    EXPECT_TRUE(game->flyingItems.empty());
    EXPECT_EQ(game->hud->charactersPulses, 1);
    EXPECT_EQ(game->hud->inventoryPulses, 0);
    EXPECT_EQ(game->hud->refreshes, refreshes + 1);
    for (bool shown : game->hud->slotShown) EXPECT_TRUE(shown);
}

TEST_F(FlyingItemsTest, ItemsAreDrawnAtTheirOffsetOverTheHudOrWithTheWorldUntilArrived) {
    Drop("gold", vec2<float>(300.0f, 500.0f));
    ClickAt(Screen(vec2<float>(300.0f, 500.0f)));
    ASSERT_EQ(game->flyingItems.size(), 1u);
    FlyingItem& flying = game->flyingItems[0];
    // With the trail gone, the flight's own picture is what the drawing checks look at. The
    // arrived flag is later set by hand and only Draw is called, so no update can remove the item
    // between cases.
    flying.trail.reset();
    Step(0.65f);
    const vec2<float> at = flying.item->GetPosition();
    // The drawn width: the item's scale times its size, whole pixels, over
    // the 64 pixels of the picture.
    const float fitted = static_cast<float>(static_cast<int>(flying.item->GetScale() * flying.scale)) / 64.0f;
    const auto drawnAt = [&]() {
        int count = 0;
        // Other pictures go through the same engine call, so the item is recognised by its
        // position, and its angle and scale are then checked on the matching call.
        for (const testsupport::EngineCall& call : engine.engine.CallsNamed("DrawTextureTransformed"))
            if (std::abs(call.numbers[1] - at.x) < 0.01 && std::abs(call.numbers[2] - at.y) < 0.01) {
                EXPECT_NEAR(call.numbers[3], flying.item->GetAngle(), 0.01);
                EXPECT_NEAR(call.numbers[4], fitted, 1e-5);
                ++count;
            }
        return count;
    };
    const struct {
        const char* name;
        int layer;
        bool arrived;
        int mode;
        int drawn;
    } cases[] = {
        {"over the HUD", 1, false, GameMode::Play, 1},
        {"over the HUD in a menu", 1, false, GameMode::MainMenuPending, 1},
        {"over the HUD, arrived", 1, true, GameMode::Play, 1},
        {"with the world", 0, false, GameMode::Play, 1},
        {"with the world, arrived", 0, true, GameMode::Play, 0},
        {"with the world in a menu", 0, false, GameMode::MainMenuPending, 0},
    };
    // Layer 1 is drawn in every case here, arrived or not, menu or not. Layer 0 needs both an item
    // still in flight and a mode in which the world is drawn.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        flying.layer = c.layer;
        flying.item->arrived = c.arrived;
        game->mode = c.mode;
        engine.engine.ClearCalls();
        game->Draw();
        EXPECT_EQ(drawnAt(), c.drawn);
    }
}

// Not a flight, but drawn beside it: the selected resource's picture follows
// the pointer, except while a sign is being placed.
TEST_F(FlyingItemsTest, TheSelectedResourceIsShownBesideThePointer) {
    game->lastPointer = vec2<int>(100, 200);
    // The picture is centred 15 pixels to the right of the pointer and 15 above it, so a pointer
    // at 100, 200 gives 115, 185.
    const auto drawnBesideThePointer = [&]() {
        int count = 0;
        for (const testsupport::EngineCall& call : engine.engine.CallsNamed("DrawTextureTransformed"))
            count += std::abs(call.numbers[1] - 115.0) < 0.01 && std::abs(call.numbers[2] - 185.0) < 0.01;
        return count;
    };
    const struct {
        const char* name;
        int selected;
        bool signPlacing;
        int drawn;
    } cases[] = {
        {"a resource selected", Resource("gold"), false, 1},
        {"nothing selected", -1, false, 0},
        {"a sign being placed", Resource("gold"), true, 0},
        {"past the table", 99, false, 0},
    };
    // The index must lie within the resource table: both -1 and 99 draw nothing, and neither may
    // be used to look up a picture.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game->hud->armed = c.selected;
        game->hud->placing = c.signPlacing;
        engine.engine.ClearCalls();
        game->Draw();
        EXPECT_EQ(drawnBesideThePointer(), c.drawn);
    }
}

}  // namespace
