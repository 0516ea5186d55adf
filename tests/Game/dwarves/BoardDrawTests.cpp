// The board's drawing passes on the recording engine: which layer shows an
// order's mark, the suspended mark and its blink, the colour left behind,
// and which dwarves each layer draws.
#include <gtest/gtest.h>

#include <algorithm>

#include "LabelFont.h"
#include "DwarfWorkFixtures.h"
#include "data/Scale.h"
#include "framework/core/GlobalObjects.h"
#include "framework/media/FontRegistry.h"
#include "framework/media/engFont.h"
#include "framework/media/engParticleEmitterRef.h"
#include "session/DebugDisplay.h"
#include "session/Sprite.h"
#include "world/DynamicLighting.h"

namespace {

using dwarftest::DwarfWorkTest;

// The slot numbers expected below follow this order: 1 is the plain highlight, 2 fishing, 3
// harvest, 4 water and 5 building.
const char* const kEffects[] = {"tile_breaking",          "tile_highlight",      "tile_highlight_fishing",
                                "tile_highlight_harvest", "tile_highlight_water", "tile_building"};
// Parking spot far outside the small test maps, whose cells are 40 pixels wide, so no mark can
// land there by chance.
const vec2<float> kAway(-5000.0f, -5000.0f);

// A dwarf that notes which of its drawing operations ran, with the offset
// given and the engine colour each one found.
class DrawnWorker : public testsupport::PlacedWorker {
public:
    using PlacedWorker::PlacedWorker;
    // The colour is kept as ints, red first and alpha last, so a case can compare it with a plain
    // list of four numbers.
    struct Call {
        std::string what;
        vec2<float> offset;
        std::vector<int> colour;
    };
    // None of the three overrides calls the base class, so a recorded dwarf puts no quads or text
    // of its own on the engine. The name noted tells the tests which of the three the manager
    // chose.
    void Draw(const vec2<float>& offset) override { Note("plain", offset); }
    void DrawEffects(const vec2<float>& offset) override { Note("effects", offset); }
    void DrawOverlay(float dx, float dy) override { Note("overlay", vec2<float>(dx, dy)); }
    // Reduces the record to the operation names in call order, so one comparison checks what ran,
    // how often and in what order.
    std::vector<std::string> What() const {
        std::vector<std::string> out;
        for (const Call& c : calls) out.push_back(c.what);
        return out;
    }
    // Grows until a test clears it; a dwarf reused over several cases needs that before each
    // drawing pass.
    std::vector<Call> calls;

private:
    // Reads the engine colour at the moment of the call. DrawAgents is expected to put the old
    // colour back before it returns, so a tint could not be seen by looking at the engine
    // afterwards.
    void Note(const char* what, const vec2<float>& offset) {
        uint8_t c[4] = {0, 0, 0, 0};
        g_Engine->GetColor(&c[0], &c[1], &c[2], &c[3]);
        calls.push_back({what, offset, {c[0], c[1], c[2], c[3]}});
    }
};

// The marker a dwarf shows in the dark; counts its draws.
class CountedMarker : public Sprite {
public:
    void Draw(bool zoomed) override {
        (void)zoomed;
        ++draws;
    }
    int draws = 0;
};

// Each test gets a world at zero scroll with an 800 x 600 view, so a cell's screen box is simply
// its column and row times 40. The map itself is left to the test, because the layouts differ.
class BoardDrawTest : public DwarfWorkTest {
protected:
    // The order matters: pictures and the layout are in place before the items that name them, and
    // the items before the blocks that refer to them by item name.
    BoardDrawTest() {
        // Pictures of what build orders preview: objects and a right-aligned
        // block, each 20 x 10 pixels.
        for (const char* picture : {"gfx/lantern", "gfx/banner", "gfx/shelf"}) {
            PutFile(std::string(picture) + ".png", "x");
            // The size is registered under the path with and without the extension, so a lookup by
            // either spelling finds 20 x 10. The fitted boxes expected in the preview test all
            // rest on that size.
            for (const char* suffix : {"", ".png"})
                engine.engine.textureSizesByPath[testsupport::Wide(std::string(picture) + suffix)] = {20, 10};
        }
        // Three ways an object can be shown: a square box, a box standing on the floor, and a
        // layout in place of the picture. The sign names a picture as well, which lets a test
        // prove that the layout wins.
        PutFile("data/items.xml",
                "<items><item name='lantern' file='gfx/lantern' size='30,30'/>"
                "<item name='banner' file='gfx/banner' size='30,60' align='down'/>"
                "<item name='sign' file='gfx/banner' size='20,20' layout='sign_ui'/></items>");
        // The layout's larger side is 40 while the sign is 20 wide, so its scale comes out as 0.5
        // and not as a neutral 1.
        PutFile("layouts/sign_ui.xml", "<root><obj class='image' name='board' size='40|20' image0='gfx/lantern'/></root>");
        world->LoadItems("data/items.xml");
        LoadFixtureBlocks(
            "<block name='lanternblock' item='lantern'/>"
            "<block name='bannerblock' item='banner'/>"
            "<block name='signblock' item='sign'/>"
            "<block name='shelf' file='gfx/shelf' properties='align=right'/>"
            "<block name='mirrorshelf' file='gfx/shelf' properties='align=right,mirrorx'/>"
            "<block name='crop' file='gfx/crop' properties='plant'/>"
            "<block name='pool' file='gfx/pool' through='true' properties='water'/>"
            "<block name='seedling' file='gfx/seedling' properties='seed'/>");
        // The effects and the two ban pictures are put in place before LoadSkyTextures. Tests that
        // rely on them first assert that the emitter or the marker textures exist.
        for (const char* name : kEffects) PutEffect(name);
        PutFile("gfx/extra/activity_ban.png", "x");
        PutFile("gfx/extra/lock_ban_up.png", "x");
        world->LoadSkyTextures();
        world->viewportSize = vec2<int>(800, 600);
        world->scroll = vec2<float>();
        // The manager is a singleton that outlives one test, so it has to be pointed at this
        // test's world before any drawing.
        AIManager::Instance()->world = world.Get();
    }
    // Both are global state: a debug flag left on, or a font left registered, would add labels to
    // whatever test runs next.
    ~BoardDrawTest() override {
        DebugDisplay = false;
        FontRegistry::ClearInstance();
    }

    // A network game on a row with an unrevealed cell at its right end.
    Game* PeerGame() {
        // The lobby is installed before the game is made. Callers assert IsNetworkGame()
        // themselves, since without it the peer's dwarves would be skipped and an expectation of
        // "nothing drawn" would pass for the wrong reason.
        nettest::InstallPlayingLobby(false);
        Game* game = new Game();
        game->multiplayer = 1;
        CurrentWorld = world.Get();
        // The symbol stands at the end of the top row, so the dark cell is {3, 0} and the cells
        // {0, 0} to {2, 0} are open.
        legend['?'] = worldtest::MapSymbol{"", "", CELL_UNREVEALED, 0};
        Map({"...?",
             "####"});
        return game;
    }

    // Parks every highlight emitter far away; one that moved was drawn.
    void ParkEmitters() {
        // Move takes a distance, not a target, hence the subtraction. The positions are small
        // whole numbers, so the sum comes out at exactly -5000 and MovedEmitters can compare
        // without a tolerance.
        for (engParticleEmitterRef* e : world->highlightEmitters)
            if (e) e->Move(kAway - e->position);
    }
    // Call ParkEmitters before the drawing pass, or marks from an earlier pass are reported again.
    // The slots come back in ascending order, whatever order they were drawn in.
    std::vector<int> MovedEmitters() const {
        std::vector<int> out;
        // An empty slot counts as not drawn. A missing effect therefore looks the same as a mark
        // that was rightly left out.
        for (int i = 0; i < 6; ++i)
            if (world->highlightEmitters[i] && world->highlightEmitters[i]->position.x != kAway.x) out.push_back(i);
        return out;
    }
    // Textures of the quads drawn since the calls were cleared.
    std::vector<int> QuadTextures() const {
        std::vector<int> out;
        // The first eight numbers of a recorded quad are its corners, four x values and then four
        // y values; the texture follows at index 8.
        for (const auto& call : engine.engine.CallsNamed("DrawQuadTextured")) out.push_back(static_cast<int>(call.numbers[8]));
        return out;
    }
};

TEST_F(BoardDrawTest, EachOrderShowsItsMarkInItsLayer) {
    legend['c'] = worldtest::MapSymbol{"crop", "", 0, 0};
    legend['p'] = worldtest::MapSymbol{"pool", "", 0, 0};
    legend['t'] = worldtest::MapSymbol{"top", "", 0, 0};
    Map({"#bcpt.",
         "######"});
    // With the emitters missing, every case that expects no mark would pass without testing
    // anything.
    ASSERT_NE(world->highlightEmitters[1], nullptr);
    const int stone = TypeIndex("stone"), back = TypeIndex("back"), crop = TypeIndex("crop"),
              pool = TypeIndex("pool"), top = TypeIndex("top");
    // Each row is one order drawn in one layer. The same order often appears twice, once in the
    // layer that shows it and once in a layer that must not: the stone dig gives slot 1 in layer
    // 82 and nothing in 14 or 92.
    const struct {
        const char* name;
        vec2<int> cell;
        int kind;
        // The block type the order was given for, or -1 for fishing, which has no block.
        int param2;
        int layer;
        std::vector<int> drawn;
    } cases[] = {
        {"stone dig in the front layer", {0, 0}, CharTaskKind::Dig, stone, 82, {1}},
        {"stone dig not behind", {0, 0}, CharTaskKind::Dig, stone, 14, {}},
        {"back wall dig behind", {1, 0}, CharTaskKind::Dig, back, 14, {1}},
        {"back wall dig not in front", {1, 0}, CharTaskKind::Dig, back, 82, {}},
        {"harvest", {2, 0}, CharTaskKind::Dig, crop, 82, {3}},
        {"water not among the marks", {3, 0}, CharTaskKind::Dig, pool, 82, {}},
        {"water over everything", {3, 0}, CharTaskKind::Dig, pool, 92, {4}},
        {"top block in its own mark and over everything", {4, 0}, CharTaskKind::Dig, top, 92, {1}},
        {"fishing in open air", {5, 0}, CharTaskKind::Fishing, -1, 82, {2}},
        {"light order never", {0, 0}, CharTaskKind::Light, stone, 82, {}},
        {"stone dig not over everything", {0, 0}, CharTaskKind::Dig, stone, 92, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The manager draws whatever orders it holds, so the previous case's order must go first.
        AIManager::Instance()->orders.clear();
        Order(c.cell, c.kind, -1, c.param2);
        ParkEmitters();
        AIManager::Instance()->DrawOrderMarks(c.layer);
        EXPECT_EQ(MovedEmitters(), c.drawn);
    }
    // The emitter lands on the cell's centre.
    AIManager::Instance()->orders.clear();
    Order({2, 0}, CharTaskKind::Dig, -1, crop);
    AIManager::Instance()->DrawOrderMarks(82);
    // Column 2 starts at 2 x 40 = 80 and its centre is 20 further, which gives 100; row 0 has its
    // centre at 20.
    EXPECT_EQ(world->highlightEmitters[3]->position.x, 100.0f);
    EXPECT_EQ(world->highlightEmitters[3]->position.y, 20.0f);
}

TEST_F(BoardDrawTest, ASuspendedOrderShowsTheBanAndBlinks) {
    Map({"##",
         "##"});
    // In every row the order is inactive; what varies is the keep flag, the cell's extra value and
    // a blink on the cell. The blink shows the ban while its toggle count is odd, so 3 draws it
    // and 4 hides it.
    const struct {
        const char* name;
        uint8_t active;
        uint8_t keep;
        uint8_t extra;
        int toggles;  // of a blink on the cell; 0 none
        int texture;  // 0 ban, 1 lock, -1 none
    } cases[] = {
        {"suspended, not kept", 0, 0, 0, 0, 0},
        {"held", 0, 0, 4, 0, 1},
        {"kept while suspended", 0, 1, 0, 0, -1},
        {"blink, odd phase", 0, 0, 0, 3, 0},
        {"blink, even phase", 0, 0, 0, 4, -1},
    };
    // A missing texture would make the comparison with the drawn quads meaningless, so both must
    // have loaded.
    ASSERT_GE(world->markerTextures[0], 0);
    ASSERT_GE(world->markerTextures[1], 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AIManager::Instance()->orders.clear();
        world->blinks.clear();
        // The first two values are the cell, the same {1, 1} the order stands on.
        if (c.toggles) world->blinks.push_back({1, 1, 1.0f, c.toggles, 0});
        // Written in every case, zero included, so the held case's 4 does not carry over to the
        // rows after it.
        world->CellAt(1, 1)->extra = c.extra;
        Ref<CharTask> order = Order({1, 1}, CharTaskKind::Dig, -1, TypeIndex("stone"));
        order->active = c.active;
        order->keepWhenSuspended = c.keep;
        engine.engine.ClearCalls();
        // A colour unlike the expected white: if the pass set no colour at all, the check at the
        // end of the case would fail.
        engine.engine.SetColor(10, 20, 30, 40);
        ParkEmitters();
        AIManager::Instance()->DrawOrderMarks(82);
        if (c.texture < 0) {
            EXPECT_TRUE(QuadTextures().empty());
        } else {
            EXPECT_EQ(QuadTextures(), std::vector<int>{world->markerTextures[c.texture]});
            // The ban or lock takes the highlight's place; the two are not shown together.
            EXPECT_TRUE(MovedEmitters().empty());
        }
        // The mark colour is back whatever was drawn.
        EXPECT_EQ(std::vector<int>(engine.engine.colour, engine.engine.colour + 4),
                  (std::vector<int>{255, 255, 255, 255}));
    }
}

TEST_F(BoardDrawTest, BuildOrdersShowWhatWillBeBuilt) {
    Map({"...",
         "###"});
    // A build order carries an index into the resources, and the resource names the block to be
    // built. Index 0 leads to the seed and index 1 to stone, matching the resource column of the
    // cases.
    world->resources.resize(2);
    world->resources[0].buildBlockIndex = TypeIndex("seedling");
    world->resources[1].buildBlockIndex = TypeIndex("stone");
    const struct {
        const char* name;
        int resource;
        uint8_t active;
        std::vector<int> drawn;
        bool ban;
    } cases[] = {
        {"a seed shows the harvest mark alone", 0, 1, {3}, false},
        {"a suspended seed too", 0, 0, {3}, false},
        {"a block shows the building mark", 1, 1, {5}, false},
        {"a suspended block shows the ban", 1, 0, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Building and replacing are expected to look the same, so both kinds run through each
        // case.
        for (int kind : {CharTaskKind::Build, CharTaskKind::Replace}) {
            AIManager::Instance()->orders.clear();
            Ref<CharTask> order = Order({1, 0}, kind, c.resource, -1);
            order->active = c.active;
            // An order kept while suspended shows no ban, so the flag has to be off for the ban
            // cases to mean anything.
            order->keepWhenSuspended = 0;
            ParkEmitters();
            engine.engine.ClearCalls();
            AIManager::Instance()->DrawOrderMarks(92);
            EXPECT_EQ(MovedEmitters(), c.drawn);
            const std::vector<int> textures = QuadTextures();
            // The preview picture may be a textured quad too, so only the quads with the ban
            // texture are counted.
            EXPECT_EQ(std::count(textures.begin(), textures.end(), world->markerTextures[0]), c.ban ? 1 : 0);
            // The preview colour first, the mark colour after.
            const auto colours = engine.engine.CallsNamed("SetColor");
            // Two colour changes are the least that can hold both the preview's and the mark's;
            // with fewer, the first and last checks would look at the same call.
            ASSERT_GE(colours.size(), 2u);
            EXPECT_EQ(colours.front().numbers, (std::vector<double>{255, 255, 255, 100}));
            EXPECT_EQ(colours.back().numbers, (std::vector<double>{255, 255, 255, 255}));
            // In the open cell's mark layer only a suspended order's ban.
            ParkEmitters();
            engine.engine.ClearCalls();
            AIManager::Instance()->DrawOrderMarks(82);
            EXPECT_TRUE(MovedEmitters().empty());
            // A suspended seed gets its ban here in layer 82, although layer 92 shows only its
            // harvest mark.
            EXPECT_EQ(QuadTextures(), c.active ? std::vector<int>{} : std::vector<int>{world->markerTextures[0]});
        }
    }
}

TEST_F(BoardDrawTest, BuildPreviewsDrawTheObjectOrTheBlockPictureFitted) {
    Map({"...",
         "###"});
    const char* const built[] = {"lanternblock", "bannerblock", "shelf", "mirrorshelf", "signblock"};
    world->resources.resize(5);
    // The resource number in a case is the position in this list, so 4 below means the sign.
    for (int i = 0; i < 5; ++i) world->resources[static_cast<size_t>(i)].buildBlockIndex = TypeIndex(built[i]);
    // The cell {1, 0} covers x 40 to 80 and y 0 to 40. The lantern's 20 x 10 picture fits a 30 x
    // 30 box as 30 x 15 around the centre (60, 20), giving 45 to 75 and 12.5 to 27.5. The shelf's
    // picture grows to the cell's height of 40 and so is 80 wide, covering one neighbouring cell
    // as well.
    const struct {
        const char* name;
        int resource;
        bool placeable;  // whether the placement test passes at the cell
        float left, top, right, bottom;
    } cases[] = {
        // A square object keeps its picture's proportions, centred on the cell.
        {"object, square", 0, true, 45, 12.5f, 75, 27.5f},
        // A bottom-aligned object stands on the cell's floor.
        {"object, bottom-aligned", 1, true, 45, -20, 75, 40},
        // Right-aligned and twice the cell's width: the fit flag decides the side.
        {"block, placeable", 2, true, 40, 0, 120, 40},
        {"block, not placeable", 2, false, 0, 0, 80, 40},
        {"block mirrored by its type, not placeable", 3, false, 40, 0, 120, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AIManager::Instance()->orders.clear();
        // An order flag on the cell is what makes the placement test fail. It is rewritten for
        // each case so that one row does not decide the next.
        world->CellAt(1, 0)->flags = c.placeable ? 0 : CELL_ORDER;
        Order({1, 0}, CharTaskKind::Build, c.resource, -1);
        // Recognisable values: the preview runs the placement test, and these must come through it
        // unchanged.
        world->buildError = 7;
        world->buildBlockedCell = vec2<int>(5, 6);
        engine.engine.ClearCalls();
        AIManager::Instance()->DrawOrderMarks(92);
        const auto quads = engine.engine.CallsNamed("DrawQuadTextured");
        ASSERT_FALSE(quads.empty());
        const std::vector<double>& q = quads.front().numbers;
        // Smallest and largest values are taken because mirroring can swap the corners; the box
        // must match, not the order of its corners.
        EXPECT_FLOAT_EQ(std::min({q[0], q[1], q[2], q[3]}), c.left);
        EXPECT_FLOAT_EQ(std::max({q[0], q[1], q[2], q[3]}), c.right);
        EXPECT_FLOAT_EQ(std::min({q[4], q[5], q[6], q[7]}), c.top);
        EXPECT_FLOAT_EQ(std::max({q[4], q[5], q[6], q[7]}), c.bottom);
        // In the preview colour.
        const auto colours = engine.engine.CallsNamed("SetColor");
        ASSERT_FALSE(colours.empty());
        EXPECT_EQ(colours.front().numbers, (std::vector<double>{255, 255, 255, 100}));
        // The build panel's refusal reason is not the drawing's business.
        EXPECT_EQ(world->buildError, 7);
        EXPECT_EQ(world->buildBlockedCell.x, 5);
        EXPECT_EQ(world->buildBlockedCell.y, 6);
    }
    // An object with a layout shows the layout, not its picture: scaled by
    // the type's width over the layout's larger side (20 / 40) and centred
    // on the cell, its 40 x 20 box lies from (50, 15) to (70, 25).
    AIManager::Instance()->orders.clear();
    Order({1, 0}, CharTaskKind::Build, 4, -1);
    engine.engine.ClearCalls();
    AIManager::Instance()->DrawOrderMarks(92);
    EXPECT_TRUE(engine.engine.CallsNamed("DrawQuadTextured").empty());
    const auto layouts = engine.engine.CallsNamed("DrawTextureRotated");
    ASSERT_EQ(layouts.size(), 1u);
    // Numbers 1 and 2 of this call are the position and 4 and 5 the scale for each axis.
    EXPECT_FLOAT_EQ(layouts[0].numbers[1], 50.0f);
    EXPECT_FLOAT_EQ(layouts[0].numbers[2], 15.0f);
    EXPECT_FLOAT_EQ(layouts[0].numbers[4], 0.5f);
    EXPECT_FLOAT_EQ(layouts[0].numbers[5], 0.5f);
}

TEST_F(BoardDrawTest, DebugLabelsAndOrdersOutOfViewOnlyWhereAsked) {
    Map({"##",
         "##"});
    auto* font = new testsupport::LabelFont();
    // The labels go through the font registry, so the recording font must be in it before the
    // pass. The fixture's destructor clears the registry.
    FontRegistry::Instance()->fonts.push_back(font);
    Ref<CharTask> order = Order({1, 1}, CharTaskKind::Dig, -1, TypeIndex("stone"));
    // The label is built from the flags: "v" for an active order and "w" for one kept when
    // suspended. With both flags off, or debug off, no text is drawn at all.
    const struct {
        bool debug;
        uint8_t active;
        uint8_t keep;
        std::vector<std::string> texts;
    } cases[] = {
        {false, 1, 1, {}}, {true, 1, 1, {"vw"}}, {true, 1, 0, {"v"}}, {true, 0, 1, {"w"}}, {true, 0, 0, {}},
    };
    for (const auto& c : cases) {
        DebugDisplay = c.debug;
        order->active = c.active;
        order->keepWhenSuspended = c.keep;
        font->texts.clear();
        AIManager::Instance()->DrawOrderMarks(82);
        // The flags are cast to int because uint8_t would be printed as a character in the failure
        // message.
        EXPECT_EQ(font->texts, c.texts) << c.debug << int(c.active) << int(c.keep);
    }
    ParkEmitters();
    world->scroll = vec2<float>(-2000.0f, 0.0f);
    AIManager::Instance()->DrawOrderMarks(82);
    EXPECT_TRUE(MovedEmitters().empty()) << "an order out of view is skipped";
}

TEST_F(BoardDrawTest, EachLayerDrawsItsDwarves) {
    legend['?'] = worldtest::MapSymbol{"", "", CELL_UNREVEALED, 0};
    Map({"...?",
         "####"});
    Ref<Worker> awake = Dwarf({1, 0});
    Ref<Worker> asleep = Dwarf({2, 0}, 71);
    // The other dwarf keeps its default layer, which the cases show to be 83. Layers 16 and 93
    // belong to neither, so nothing may be drawn there.
    asleep->drawLayer = 79;
    testsupport::ScriptedAnimation* a = Animation(*awake);
    testsupport::ScriptedAnimation* b = Animation(*asleep);
    const struct {
        int layer;
        int drawsAwake;
        int drawsAsleep;
    } cases[] = {{83, 1, 0}, {79, 0, 1}, {16, 0, 0}, {93, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layer);
        // Both counters belong to animations shared by all cases, so they start from zero each
        // time.
        a->draws = b->draws = 0;
        AIManager::Instance()->DrawAgents(c.layer);
        EXPECT_EQ(a->draws, c.drawsAwake);
        EXPECT_EQ(b->draws, c.drawsAsleep);
    }
    // Out of view: not drawn.
    a->draws = 0;
    // The dwarf in column 1 ends up nearly 2000 pixels left of the view, far more than any margin
    // for its size.
    world->scroll = vec2<float>(-2000.0f, 0.0f);
    AIManager::Instance()->DrawAgents(83);
    EXPECT_EQ(a->draws, 0);
    world->scroll = vec2<float>();

}

TEST_F(BoardDrawTest, APeersDwarfInTheDarkShowsNoBody) {
    Game* game = PeerGame();
    ASSERT_TRUE(game->IsNetworkGame());
    Ref<Worker> remote(new testsupport::PlacedWorker(90, vec2<int>(3, 0), world.Get()));
    // Peers' dwarves live in their own list; put among the workers, this one would be drawn as an
    // own dwarf and the darkness would not matter.
    AIManager::Instance()->remoteWorkers.push_back(remote);
    testsupport::ScriptedAnimation* r = Animation(*remote);
    engine.engine.SetColor(10, 20, 30, 40);
    AIManager::Instance()->DrawAgents(83);
    EXPECT_EQ(r->draws, 0);
    // Skipping the body must also leave the colour alone, or the next thing drawn would take a
    // wrong tint.
    EXPECT_EQ(std::vector<int>(engine.engine.colour, engine.engine.colour + 4), (std::vector<int>{10, 20, 30, 40}));
}

TEST_F(BoardDrawTest, FineDetailGatesTheBodyLayerAndOtherLayersDrawEffects) {
    Map({"...",
         "###"});
    Ref<DrawnWorker> dwarf(new DrawnWorker(70, vec2<int>(1, 0), world.Get()));
    dwarf->drawLayer = 83;
    AIManager::Instance()->workers.push_back(dwarf);
    // A small, uneven scroll keeps the dwarf in view, yet shows whether x and y are passed on
    // unswapped and with their signs.
    world->scroll = vec2<float>(-3.0f, 2.0f);
    Scale* scale = Scale::Instance();
    // The zoom is shared by all tests and is put back at the end. The loop uses only EXPECT
    // checks, because a failing ASSERT would leave the test before the zoom is restored.
    const int zoomBefore = scale->index;
    const struct {
        int zoomIndex;  // 0: zoom 1.0, 3: zoom 0.3 (no fine detail)
        int layer;
        std::vector<std::string> drawn;
    } cases[] = {
        {0, 78, {"plain"}},   // every dwarf, whatever its own layer
        {3, 78, {}},          // nothing without fine detail
        {3, 83, {"effects"}}, // its own layer is not gated
        {0, 83, {"effects"}},
        {0, 79, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.zoomIndex) + " at layer " + std::to_string(c.layer));
        scale->index = c.zoomIndex;
        dwarf->calls.clear();
        AIManager::Instance()->DrawAgents(c.layer);
        EXPECT_EQ(dwarf->What(), c.drawn);
        for (const auto& call : dwarf->calls) {
            EXPECT_EQ(call.offset.x, -3.0f);
            EXPECT_EQ(call.offset.y, 2.0f);
        }
    }
    scale->index = zoomBefore;
}

TEST_F(BoardDrawTest, APeersDwarfIsTintedByItsLightOrShowsOnlyItsDarkMarker) {
    Game* game = PeerGame();
    ASSERT_TRUE(game->IsNetworkGame());
    const struct {
        const char* name;
        vec2<int> cell;
        int layer;
        std::vector<std::string> drawn;
        int markers;
    } cases[] = {
        {"dark, its own layer: the marker alone", {3, 0}, 83, {}, 1},
        {"dark, the body layer: nothing", {3, 0}, 78, {}, 0},
        {"dark, another layer: nothing", {3, 0}, 79, {}, 0},
        {"lit, its own layer", {1, 0}, 83, {"effects"}, 0},
        {"lit, the body layer", {1, 0}, 78, {"plain"}, 0},
    };
    // A new dwarf and marker are made for each case, so their counts start empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AIManager::Instance()->remoteWorkers.clear();
        Ref<DrawnWorker> remote(new DrawnWorker(90, c.cell, world.Get()));
        remote->drawLayer = 83;
        auto* marker = new CountedMarker();
        // The dwarf's reference holds the marker; the plain pointer is only for reading the count
        // while the dwarf is alive.
        remote->marker = Ref<Sprite>(marker);
        AIManager::Instance()->remoteWorkers.push_back(remote);
        // The light where it stands (its own lamp included).
        const float at[2] = {remote->position.x, remote->position.y};
        // The expected tint is computed from the dwarf's own position and not written as fixed
        // numbers, so it follows changes in the lighting. Row 0 is fixed because every case stands
        // there.
        const TBaseColor3<int> light = DynamicLighting::LightColorAt(*world, at, world->CellAt(c.cell.x, 0)->flags, -1);
        const std::vector<int> tint = {light.r, light.g, light.b, 255};
        if (!c.drawn.empty()) {
            // Makes sure the lit cases are lit: light below 2 in all three channels would count as
            // dark, and the dwarf would rightly not be drawn.
            ASSERT_FALSE(light.r < 2 && light.g < 2 && light.b < 2);
        }
        engine.engine.SetColor(10, 20, 30, 40);
        AIManager::Instance()->DrawAgents(c.layer);
        EXPECT_EQ(remote->What(), c.drawn);
        EXPECT_EQ(marker->draws, c.markers);
        // Each operation must have found the tint already set, at full alpha. In the dark cases
        // there are no calls and the loop checks nothing.
        for (const auto& call : remote->calls) EXPECT_EQ(call.colour, tint);
        // What is drawn next keeps the colour it had.
        EXPECT_EQ(std::vector<int>(engine.engine.colour, engine.engine.colour + 4), (std::vector<int>{10, 20, 30, 40}));
    }
    // Outside a network game the peer's dwarves are not drawn.
    game->multiplayer = 0;
    ASSERT_FALSE(game->IsNetworkGame());
    AIManager::Instance()->remoteWorkers.clear();
    Ref<DrawnWorker> remote(new DrawnWorker(90, vec2<int>(1, 0), world.Get()));
    remote->drawLayer = 83;
    AIManager::Instance()->remoteWorkers.push_back(remote);
    AIManager::Instance()->DrawAgents(83);
    EXPECT_TRUE(remote->calls.empty());
}

TEST_F(BoardDrawTest, TheOverlayPassDrawsEveryVisibleDwarfAndDebugTextForOwnOnes) {
    Map({"....",
         "####"});
    auto* font = new testsupport::LabelFont();
    FontRegistry::Instance()->fonts.push_back(font);
    Ref<DrawnWorker> own(new DrawnWorker(70, vec2<int>(1, 0), world.Get()));
    Ref<DrawnWorker> peer(new DrawnWorker(90, vec2<int>(2, 0), world.Get()));
    AIManager::Instance()->workers.push_back(own);
    AIManager::Instance()->remoteWorkers.push_back(peer);
    // No network game is set up here, yet the peer's overlay is expected: unlike DrawAgents, this
    // pass does not depend on one.
    world->scroll = vec2<float>(-4.0f, 6.0f);
    const struct {
        bool debug;
        float scrollX;
        std::vector<std::string> own;
        std::vector<std::string> peer;
        size_t labels;
    } cases[] = {
        {false, -4.0f, {"overlay"}, {"overlay"}, 0},
        {true, -4.0f, {"overlay"}, {"overlay"}, 1},  // the debug text is the own dwarf's alone
        {true, -2000.0f, {}, {}, 0},                 // out of view
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.debug) + " " + std::to_string(c.scrollX));
        DebugDisplay = c.debug;
        // Only x changes between the cases; y stays at 6, which the offset check below relies on.
        world->scroll.x = c.scrollX;
        own->calls.clear();
        peer->calls.clear();
        font->texts.clear();
        AIManager::Instance()->DrawOverlays();
        EXPECT_EQ(own->What(), c.own);
        EXPECT_EQ(peer->What(), c.peer);
        for (const auto* dwarf : {own.Get(), peer.Get()})
            for (const auto& call : dwarf->calls) {
                EXPECT_EQ(call.offset.x, c.scrollX);
                EXPECT_EQ(call.offset.y, 6.0f);
            }
        // This has to stop the test on a mismatch, because the next check reads the first label.
        ASSERT_EQ(font->texts.size(), c.labels);
        if (c.labels) {
            EXPECT_EQ(font->texts[0], own->GetDebugText());
        }
    }
}

}  // namespace
