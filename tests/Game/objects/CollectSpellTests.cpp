// The collection spell on a small level: the free, visible items within its
// radius go into the stock (one each), a dwarf fetching one gives up the
// errand, their icons spiral into the spell and fade over its last second,
// and the spell goes once expired, at once when its effect has nothing left
// to fade; saved, it is stored as finished.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "PlacedWorker.h"
#include "WorldFixtures.h"
#include "creatures/AI.h"
#include "data/Config.h"
#include "data/Scale.h"
#include "framework/core/engLocal.h"
#include "framework/core/engMemoryFile.h"
#include "framework/media/engParticleEmitterRef.h"
#include "objects/MCollect.h"
#include "session/Game.h"
#include "session/Helper.h"

namespace {

// Casts the spell by item type on a 30 x 20 level and steps it by hand to watch the stock, the
// flying icons and its own end. Cast answers yes or no, so a test fetches the new spell from the
// world's objects; one that casts repeatedly empties that list first, or it would find the old
// spell. The item types differ in radius, lifetime and effect, and the tests pick the one whose
// timing they need. The worker board, the help bubbles, the texts and the game clock are global,
// and the destructor resets them.
struct CollectSpellTest : worldtest::WorldTest {
    CollectSpellTest() {
        // The effect is put in place before the items are loaded, because the glowing type names
        // it.
        PutEffect("gather");
        // The plain type gives neither radius nor time and so shows the defaults, such as a
        // lifetime of 60 s. The quick one lives for half a second, less than the icons' one-second
        // fade.
        PutFile("data/items.xml",
                "<items><item name='collect' properties='magic_collect,radius=3,time=2'/>"
                "<item name='plain_collect' properties='magic_collect'/>"
                "<item name='quick_collect' properties='magic_collect,time=0.5'/>"
                "<item name='glowing_collect' effect='gather' properties='magic_collect,time=2'/></items>");
        PutFile("layouts/ui_game.xml",
                "<root size=\"1024|768\" var=\"ui_game\">"
                "<obj class=\"object\" name=\"Help\" var=\"HelpHint\" center=\"512|200\" size=\"280|64\">"
                "<obj class=\"text\" name=\"HelpText\" var=\"HelpHintText\"/></obj></root>");
        PutFile("gfx/res_stone.png", "png");
        LoadTables("<resource name='stone_piece' file='gfx/res_stone'/><resource name='log' file='gfx/res_stone'/>");
        world->LoadItems("data/items.xml");
        LoadFixtureBlocks();
        // Columns 20 to 29 of rows 0 to 9 are unrevealed, and row 18 is the stone floor, so row 17
        // is where things lie on the ground. The refusal test aims at one cell in each of these
        // two areas.
        std::vector<std::string> rows(20, std::string(30, '.'));
        for (int y = 0; y < 10; ++y) rows[static_cast<size_t>(y)].replace(20, 10, std::string(10, '?'));
        rows[18] = std::string(30, '#');
        rows[19] = std::string(30, 'B');
        Map(rows);
        engLocal::Instance()->strings[HashStringBase<32>("TooFar")] = L"text of TooFar";
        game = StartPlaying();
        // A value other than the usual 0 makes it visible that a collected item is stamped with
        // the game clock.
        GameClock = 42.0f;
    }
    ~CollectSpellTest() override {
        AIManager::ClearInstance();
        Helper::ClearInstance();
        engLocal::ClearInstance();
        GameClock = 0.0f;
    }

    const Item* Type(const char* name) const { return world->FindItem(HashStringBase<32>(name)); }
    // An item of the resource lying at the cell's centre.
    DynamicEntity* Drop(const char* resource, const vec2<int>& cell) {
        DynamicEntity* item = world->CreateDroppedResource(Resource(resource), -1);
        item->SetPosition(cell.x * 40.0f + 20.0f, cell.y * 40.0f + 20.0f);
        return item;
    }
    // Returns the first collection among the world's objects, or null when a cast was refused. The
    // pointer does not keep the spell alive; tests that need it to last wrap it in a Ref.
    MCollect* Spell() const {
        for (const Ref<ItemEntity>& object : world->objects)
            if (auto* spell = dynamic_cast<MCollect*>(object.Get())) return spell;
        return nullptr;
    }
    int Stock(const char* resource) const { return world->GetResourceAmount(Resource(resource)); }
    // The spell's updates over that many seconds, a frame at a time.
    static void Step(MCollect& spell, float seconds) {
        for (float t = 0.0f; t + 1e-4f < seconds; t += 1.0f / 60.0f) spell.Update(1.0f / 60.0f);
    }
    // The cast is unchecked, so this may be given nothing but sprites that are SpriteAnimations,
    // as the spell's icons are.
    static int Alpha(Sprite& sprite) { return static_cast<SpriteAnimations&>(sprite).GetColor().a; }

    Game* game = nullptr;
};

TEST_F(CollectSpellTest, TheFreeVisibleItemsWithinTheRadiusGoIntoTheStock) {
    const vec2<int> at(10, 17);
    // The first two dwarfs are put on the board and the third is not. The spell can end the errand
    // of a dwarf the board knows, which is why the third keeps its job although its item is taken.
    Ref<Worker> fetching(new testsupport::PlacedWorker(1, {14, 17}));
    Ref<Worker> walking(new testsupport::PlacedWorker(2, {14, 17}));
    Ref<Worker> unknown(new testsupport::PlacedWorker(3, {14, 17}));
    AIManager::Instance()->workers.push_back(fetching);
    AIManager::Instance()->workers.push_back(walking);
    fetching->SetJob(AIAction::Steal);
    walking->SetJob(AIAction::Walk);
    unknown->SetJob(AIAction::Steal);

    struct Case {
        const char* name;
        vec2<int> cell;
        bool taken;
        // The item comes last and has a default, so the table can leave it out; it is filled in
        // once the rows exist.
        DynamicEntity* item = nullptr;
    };
    // Distance is measured in a straight line from (10, 17) with radius 3: (13, 17) is exactly 3
    // away and counts, (12, 15) is about 2.83 away, and (12, 14) about 3.61 and too far.
    Case cases[] = {
        {"on the spell's cell", at, true},
        {"at the radius", {13, 17}, true},
        {"on the radius's diagonal inside", {12, 15}, true},
        {"just beyond the radius", {12, 14}, false},
        {"beyond the radius", {14, 17}, false},
        {"claimed", {9, 17}, false},
        {"already invisible", {11, 17}, false},
        {"waited for by a dwarf", {10, 16}, false},
        {"fetched by a dwarf carrying", {8, 17}, true},
        {"held by a walking dwarf", {8, 16}, true},
        {"held by a dwarf the board no longer knows", {9, 16}, true},
    };
    for (Case& c : cases) c.item = Drop("stone_piece", c.cell);
    // These indices follow the order of the table, so a row added in the middle shifts them. An
    // item with a waiting holder is left alone, whereas one with an assigned worker is taken.
    cases[5].item->claimed = 1;
    cases[6].item->visible = 0;
    cases[7].item->holders.push_back(walking.Get());
    cases[8].item->worker = fetching.Get();
    cases[9].item->worker = walking.Get();
    cases[10].item->worker = unknown.Get();
    const int stock = Stock("stone_piece");

    ASSERT_TRUE(MCollect::Cast(at, Type("collect")));
    MCollect* spell = Spell();
    ASSERT_NE(spell, nullptr);
    int taken = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool gone = c.item->visible == 0;
        // This item was invisible before the cast, so its visibility says nothing. That it was
        // left out shows in its active flag and in the stock, which does not count it.
        if (std::string(c.name) != "already invisible") {
            EXPECT_EQ(gone, c.taken);
        }
        if (!c.taken) {
            EXPECT_EQ(c.item->active, 1) << "left as it was";
            continue;
        }
        ++taken;
        EXPECT_EQ(c.item->active, 0);
        EXPECT_FLOAT_EQ(c.item->stampTime, 42.0f) << "its rest time is the game clock";
    }
    // Six rows of the table are taken, so the stock grows by 6 and six icons fly.
    EXPECT_EQ(Stock("stone_piece"), stock + taken) << "one each";
    EXPECT_EQ(spell->icons.size(), static_cast<size_t>(taken));
    EXPECT_EQ(fetching->GetJob(), AIAction::None) << "the errand is over";
    EXPECT_EQ(fetching->GetState(), AIAction::Arrive);
    EXPECT_EQ(walking->GetJob(), AIAction::Walk) << "only a fetching dwarf gives up";
    EXPECT_EQ(unknown->GetJob(), AIAction::Steal) << "a dwarf the board lost is not touched";

    // The World drops what turned invisible.
    world->Update(1.0f / 60.0f);
    size_t lying = 0;
    for (const Ref<DynamicEntity>& item : world->dynamicObjects) lying += item && item->visible ? 1 : 0;
    EXPECT_EQ(world->dynamicObjects.size(), lying);
    AIManager::Instance()->workers.clear();
}

TEST_F(CollectSpellTest, ABlockedOrUnrevealedCellIsRefusedAndTakesNothing) {
    const struct {
        const char* name;
        vec2<int> cell;
    } cases[] = {{"inside the floor", {5, 18}}, {"unrevealed", {22, 5}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh helper per case, so that the bubble at the front is the one this refusal raised.
        Helper::ClearInstance();
        // The item lies one cell above the target and well within the radius, so a cast that went
        // through would take it.
        DynamicEntity* item = Drop("log", {c.cell.x, c.cell.y - 1});
        EXPECT_FALSE(MCollect::Cast(c.cell, Type("collect")));
        EXPECT_EQ(Spell(), nullptr);
        EXPECT_EQ(item->visible, 1);
        ASSERT_FALSE(Helper::Instance()->items.empty());
        const HelpItem& bubble = *Helper::Instance()->items.front();
        EXPECT_EQ(bubble.position, vec2<float>(c.cell.x * 40.0f + 20.0f, c.cell.y * 40.0f + 20.0f));
        EXPECT_FLOAT_EQ(bubble.life, 3.0f);
    }
}

TEST_F(CollectSpellTest, IconsSpiralIntoTheSpellTurningAndFadeOverTheLastSecond) {
    const struct {
        const char* type;
        float lifetime;
        float flight;
    } cases[] = {{"plain_collect", 60.0f, 5.0f}, {"collect", 2.0f, 2.0f}, {"quick_collect", 0.5f, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The spell of the last case would otherwise be the first one Spell finds.
        world->objects.clear();
        SeedRandom(7u);
        DynamicEntity* item = Drop("log", {11, 16});
        const vec2<float> from = item->position;
        ASSERT_TRUE(MCollect::Cast({10, 17}, Type(c.type)));
        MCollect* spell = Spell();
        ASSERT_NE(spell, nullptr);
        EXPECT_FLOAT_EQ(spell->lifetime, c.lifetime);
        EXPECT_EQ(spell->drawLayer, 94);
        ASSERT_EQ(spell->icons.size(), 1u);
        Sprite& icon = *spell->icons[0].sprite;
        EXPECT_EQ(icon.GetImageFile(), "gfx/res_stone");
        EXPECT_EQ(icon.GetPosition(), from);
        EXPECT_FLOAT_EQ(spell->icons[0].x, from.x);
        EXPECT_FLOAT_EQ(spell->icons[0].y, from.y);

        // Whole before the last second (or at once for a flight under one).
        const float fadeStart = std::max(0.0f, c.flight - 1.0f);
        // For the 5 s flight the fade starts at 4 s: at 3.95 s the icon is still whole, and 0.55 s
        // later it is half a second into the fade, at about 127 of 255.
        if (fadeStart > 0.1f) {
            Step(*spell, fadeStart - 0.05f);
            EXPECT_EQ(Alpha(icon), 255);
            Step(*spell, 0.55f);
        } else {
            // A flight of half a second has no whole phase. A quarter of a second into the
            // one-second fade leaves 255 * 0.75, about 191.
            Step(*spell, 0.25f);
            EXPECT_NEAR(Alpha(icon), 191, 8) << "the fade started at once";
            Step(*spell, 0.25f);
        }
        EXPECT_LT(Alpha(icon), 160);
        EXPECT_GT(Alpha(icon), 0);
        // At the flight's end it sits on the spell, turned one to five
        // whole turns.
        Step(*spell, c.flight);
        EXPECT_NEAR(icon.GetPosition().x, spell->position.x, 0.5f);
        EXPECT_NEAR(icon.GetPosition().y, spell->position.y, 0.5f);
        EXPECT_GE(std::fabs(icon.GetAngle()), 360.0f);
        EXPECT_LE(std::fabs(icon.GetAngle()), 1800.0f);
    }
}

// Drawn over the view's offset at the zoom, sized to "resourcesize", its own
// place kept; a faded icon is not drawn.
TEST_F(CollectSpellTest, IconsAreDrawnWhereTheyFlyInTheViewAtTheResourceSize) {
    Config::Instance()->resourcesize = 32;
    Drop("log", {12, 17});
    ASSERT_TRUE(MCollect::Cast({10, 17}, Type("collect")));
    MCollect* spell = Spell();
    ASSERT_NE(spell, nullptr);
    ASSERT_EQ(spell->icons.size(), 1u);
    Sprite& icon = *spell->icons[0].sprite;
    // A quarter of the 2 s flight: the icon has left its item's place, and the fade, which starts
    // at 1 s, has not begun.
    Step(*spell, 0.5f);
    const vec2<float> at = icon.GetPosition();
    const float zoom = Scale::Instance()->GetZoom();
    // Forgets the earlier calls, so the one draw counted below belongs to this Render.
    engine.engine.ClearCalls();
    spell->Render(vec2<float>(15.0f, -7.0f));
    const std::vector<testsupport::EngineCall> draws = engine.engine.CallsNamed("DrawTextureTransformed");
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_GE(draws[0].numbers.size(), 6u);
    EXPECT_NEAR(draws[0].numbers[1], (at.x + 15.0f) * zoom, 0.01);
    EXPECT_NEAR(draws[0].numbers[2], (at.y - 7.0f) * zoom, 0.01);
    // The fixture's pictures are 64 pixels square.
    EXPECT_NEAR(draws[0].numbers[4], 32.0f * zoom / 64.0f, 1e-4);
    EXPECT_NEAR(draws[0].numbers[5], 32.0f * zoom / 64.0f, 1e-4);
    EXPECT_EQ(icon.GetPosition(), at) << "its place is kept";

    // With the half second above this makes 2.5 s, past the end of the flight, so the icon has
    // faded out completely.
    Step(*spell, 2.0f);
    ASSERT_EQ(Alpha(icon), 0);
    engine.engine.ClearCalls();
    spell->Render(vec2<float>(15.0f, -7.0f));
    EXPECT_TRUE(engine.engine.CallsNamed("DrawTextureTransformed").empty());
}

TEST_F(CollectSpellTest, AnExpiredCollectionGoesOnceItsEffectHasNothingLeftToFade) {
    const struct {
        const char* name;
        const char* type;
        // What the effect is doing when the spell expires.
        int effectState;
        // Updates of 1/30 s after expiry until it goes; 1 means at once.
        int updatesAtMost;
    } cases[] = {
        {"no effect", "collect", -1, 1},
        {"an effect that already ended", "glowing_collect", engParticleEmitterRef::IDLE, 1},
        {"a playing effect fades out first", "glowing_collect", engParticleEmitterRef::PLAYING, 399},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world->objects.clear();
        ASSERT_TRUE(MCollect::Cast({10, 17}, Type(c.type)));
        Ref<MCollect> spell(Spell());
        ASSERT_TRUE(spell);
        // This first update gets the effect going while the spell still has 1.5 s to live.
        spell->Update(0.5f);
        EXPECT_FALSE(spell->removed);
        if (c.effectState >= 0) {
            ASSERT_TRUE(spell->effect) << "the type's effect";
            if (c.effectState == engParticleEmitterRef::IDLE) spell->effect->Clear();
            EXPECT_EQ(spell->effect->GetState(), c.effectState);
        }
        // Together with the 0.5 s above this is 2.1 s, just over the lifetime of 2, so the spell
        // expires in this update.
        spell->Update(1.6f);
        ASSERT_TRUE(spell->expired);
        if (c.effectState == engParticleEmitterRef::PLAYING) {
            EXPECT_FALSE(spell->removed);
            EXPECT_EQ(spell->effect->GetState(), engParticleEmitterRef::STOPPING) << "asked to fade out";
        }
        // The count starts at 1 for the update that expired the spell. If that one already removed
        // it, the loop does not run; a spell that stays is given up at 400, which fails the check
        // for its removal.
        int updates = 1;
        while (!spell->removed && updates < 400) {
            spell->Update(1.0f / 30.0f);
            ++updates;
        }
        EXPECT_TRUE(spell->removed);
        if (c.updatesAtMost == 1) {
            EXPECT_EQ(updates, 1) << "gone in the update that found it expired";
        } else {
            EXPECT_GT(updates, 1) << "the effect fades first";
            EXPECT_LE(updates, c.updatesAtMost);
        }
    }
}

// Drawn between its updates, as in play: the drawing must not start the
// fading effect again, or the spell would never go while it is on screen.
TEST_F(CollectSpellTest, AnExpiredCollectionOnScreenStillFadesOutAndGoes) {
    ASSERT_TRUE(MCollect::Cast({10, 17}, Type("glowing_collect")));
    Ref<MCollect> spell(Spell());
    ASSERT_TRUE(spell);
    spell->Update(0.5f);
    spell->Render(vec2<float>());
    ASSERT_TRUE(spell->effect) << "the type's effect";
    ASSERT_EQ(spell->effect->GetState(), engParticleEmitterRef::PLAYING);
    spell->Update(1.6f);
    ASSERT_TRUE(spell->expired);
    int frames = 0;
    while (!spell->removed && frames < 400) {
        // Drawing comes before the update in each pass, so the effect is drawn at least once in
        // its stopping state before it can end.
        spell->Render(vec2<float>());
        EXPECT_NE(spell->effect->GetState(), engParticleEmitterRef::PLAYING) << "started again at frame " << frames;
        spell->Update(1.0f / 30.0f);
        ++frames;
    }
    EXPECT_TRUE(spell->removed);
}

// Saving stores the spell finished: it and the copy read back end at their
// next update.
TEST_F(CollectSpellTest, ASavedCollectionIsStoredFinishedAndEndsAtTheNextUpdate) {
    Drop("log", {11, 17});
    ASSERT_TRUE(MCollect::Cast({10, 17}, Type("plain_collect")));
    Ref<MCollect> spell(Spell());
    spell->Update(0.5f);
    // The default 60 s less the half second just run: the spell is far from finished by itself, so
    // the zero lifetime below comes from saving.
    ASSERT_FLOAT_EQ(spell->lifetime, 59.5f);
    engMemoryFile out;
    ASSERT_TRUE(spell->Save(out));
    const std::string bytes = out.Bytes();
    ASSERT_GE(bytes.size(), 5u);
    // Four zero bytes of lifetime and a one for the expired flag. The length is given because a
    // string built from the literal alone would stop at its first zero byte.
    EXPECT_EQ(bytes.substr(0, 5), std::string("\0\0\0\0\1", 5)) << "lifetime 0, expired";
    // Saving also changes the spell in play: its own lifetime is now 0, so it ends along with the
    // record.
    EXPECT_FLOAT_EQ(spell->lifetime, 0.0f);

    Ref<ItemEntity> back(World::ConstructEntity(Type("plain_collect")));
    auto* loaded = dynamic_cast<MCollect*>(back.Get());
    ASSERT_NE(loaded, nullptr);
    engMemoryFile in(bytes);
    ASSERT_TRUE(loaded->Load(in));
    // The icons are not restored; what they stood for went into the stock at the cast.
    EXPECT_TRUE(loaded->icons.empty());
    // This type has no effect to fade, so a single update is enough to remove both the saved spell
    // and the loaded one.
    for (MCollect* one : {spell.Get(), loaded}) {
        EXPECT_FALSE(one->removed);
        one->Update(1.0f / 60.0f);
        EXPECT_TRUE(one->removed);
    }
}

}  // namespace
