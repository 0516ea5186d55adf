// The minimap: its class grid (sampling step, classes, rebuild every 4 s),
// its drawing replayed from the recording engine, its attack marks, its
// pointer handling, and the map in a played level.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "IEngine.h"
#include "LobbyFixtures.h"
#include "PlacedWorker.h"
#include "PlayingGameFixture.h"
#include "WorldFixtures.h"
#include "dwarves/AIManager.h"
#include "framework/media/engParticleEmitterRef.h"
#include "session/Game.h"
#include "ui/FastPanelDialog.h"
#include "ui/MiniMap.h"

namespace {

class MiniMapGridTest : public worldtest::WorldTest {
protected:
    MiniMapGridTest() {
        LoadFixtureBlocks(
            "<block name='ice' file='gfx/ice' properties='ice'><childs><block name='slush' file='gfx/s'/></childs>"
            "</block>"
            "<block name='frost' file='gfx/frost' properties='biome_ice'><childs><block name='rime' file='gfx/r'/>"
            "</childs></block>");
        CurrentWorld = world.Get();
    }
    ~MiniMapGridTest() override { MiniMap::ClearInstance(); }

    // An empty, revealed level of that size.
    void Fresh(int width, int height, int horizon) {
        world->InitGrid(width, height);
        for (WorldCell& cell : world->cells) cell.flags = 0;
        world->horizonRow = horizon;
    }

    int32_t ClassAt(const MiniMap& map, int column, int row) const {
        return map.cells[static_cast<size_t>(column + row * map.gridWidth)];
    }
};

TEST_F(MiniMapGridTest, TheStepGrowsWithTheWidthAndTheRemainderIsNotSampled) {
    const struct Case {
        int width;
        int height;
        int gridWidth;
        int gridHeight;
    } cases[] = {
        {75, 50, 75, 50},   {139, 12, 139, 12}, {140, 12, 70, 6}, {209, 12, 104, 6},  {210, 12, 70, 4},
        {151, 101, 75, 50}, {699, 20, 77, 2},   {700, 20, 70, 2}, {1000, 30, 100, 3}, {30, 10, 30, 10},
    };
    MiniMap* map = MiniMap::Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Fresh(c.width, c.height, 0);
        map->Rebuild();
        EXPECT_EQ(map->gridWidth, c.gridWidth);
        EXPECT_EQ(map->gridHeight, c.gridHeight);
        EXPECT_EQ(map->cells.size(), static_cast<size_t>(c.gridWidth * c.gridHeight));
    }

    // 151 x 101 at step 2: the grid cell (1, 1) is the world cell (2, 2),
    // nothing else of its square; the last column and row belong to none.
    Fresh(151, 101, 0);
    for (const vec2<int> cell : {vec2<int>(3, 3), vec2<int>(150, 0), vec2<int>(0, 100)})
        world->CellAt(cell.x, cell.y)->fg = static_cast<int16_t>(TypeIndex("stone"));
    map->Rebuild();
    EXPECT_EQ(ClassAt(*map, 1, 1), MiniMap::CLASS_UNDERGROUND);
    world->CellAt(2, 2)->fg = static_cast<int16_t>(TypeIndex("stone"));
    map->Rebuild();
    EXPECT_EQ(ClassAt(*map, 1, 1), MiniMap::CLASS_SOLID);
    for (int32_t kind : map->cells) EXPECT_NE(kind, MiniMap::CLASS_UNREVEALED);
    int solid = 0;
    for (int32_t kind : map->cells) solid += kind == MiniMap::CLASS_SOLID;
    EXPECT_EQ(solid, 1);
}

TEST_F(MiniMapGridTest, EachSampledCellGetsItsClass) {
    const struct Case {
        const char* name;
        const char* fg;
        const char* bg;
        int row;
        bool unrevealed;
        int32_t expected;
    } cases[] = {
        {"unrevealed stone", "stone", "back", 8, true, MiniMap::CLASS_UNREVEALED},
        {"unrevealed air", "", "", 1, true, MiniMap::CLASS_UNREVEALED},
        {"air above the surface", "", "", 4, false, MiniMap::CLASS_SKY},
        {"air on the surface row", "", "", 5, false, MiniMap::CLASS_UNDERGROUND},
        {"air below", "", "", 6, false, MiniMap::CLASS_UNDERGROUND},
        {"a through block above the surface", "glass", "", 2, false, MiniMap::CLASS_SKY},
        {"a through block below the surface", "glass", "", 7, false, MiniMap::CLASS_UNDERGROUND},
        {"a through block before a back wall", "glass", "back", 2, false, MiniMap::CLASS_BACK_WALL},
        {"a back wall in the sky", "", "back", 1, false, MiniMap::CLASS_BACK_WALL},
        {"stone", "stone", "", 1, false, MiniMap::CLASS_SOLID},
        {"ice", "ice", "", 8, false, MiniMap::CLASS_ICE},
        {"biome ice", "frost", "", 8, false, MiniMap::CLASS_ICE},
        {"a child of biome ice", "frost_rime", "", 8, false, MiniMap::CLASS_ICE},
        {"a child of plain ice is rock", "ice_slush", "", 8, false, MiniMap::CLASS_SOLID},
    };
    MiniMap* map = MiniMap::Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh(10, 10, 5);
        WorldCell* cell = world->CellAt(3, c.row);
        cell->fg = static_cast<int16_t>(*c.fg ? TypeIndex(c.fg) : -1);
        cell->bg = static_cast<int16_t>(*c.bg ? TypeIndex(c.bg) : -1);
        if (c.unrevealed) cell->flags |= CELL_UNREVEALED;
        map->Rebuild();
        EXPECT_EQ(ClassAt(*map, 3, c.row), c.expected);
    }

    // A type index the level does not have counts as no block.
    Fresh(10, 10, 5);
    world->CellAt(1, 1)->fg = static_cast<int16_t>(world->blockTypes.size());
    world->CellAt(1, 1)->bg = 30000;
    map->Rebuild();
    EXPECT_EQ(ClassAt(*map, 1, 1), MiniMap::CLASS_SKY);
}

// ---- Drawing, marks and pointer ---------------------------------------------------------

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}
// What one Draw put on the screen, replayed from the recorded calls with
// the colour each was drawn in.
struct Fill {
    float x, y, w, h;
    Rgb colour;
};
struct Line {
    float x0, y0, x1, y1;
    Rgb colour;
};
struct Dot {
    float x, y, scale;
    Rgb colour;
};
struct Drawn {
    std::vector<Fill> fills;
    std::vector<Line> lines;
    std::vector<Dot> dots;

    // The colour of the last fill covering the point; none when uncovered.
    std::optional<Rgb> ColourAt(float x, float y) const {
        std::optional<Rgb> out;
        for (const Fill& f : fills)
            if (x >= f.x && x < f.x + f.w && y >= f.y && y < f.y + f.h) out = f.colour;
        return out;
    }
    size_t FillsIn(const Rgb& c) const {
        return static_cast<size_t>(std::count_if(fills.begin(), fills.end(), [&](const Fill& f) { return f.colour == c; }));
    }
};

class MiniMapDrawTest : public MiniMapGridTest {
protected:
    MiniMapDrawTest() {
        PutEffect("minimap_attack");
        PutFile("gfx/templates/round.png", "png");
    }
    ~MiniMapDrawTest() override {
        if (AIManager* board = AIManager::PeekInstance()) {
            board->workers.clear();
            board->remoteWorkers.clear();
        }
        AIManager::ClearInstance();
        Game::ClearInstance();
        LobbyInstance::ClearInstance();
    }

    // A revealed 20 x 10 level, the map 200 pixels wide at (30, 40), fitted
    // and sampled by its first update.
    MiniMap* Fitted() {
        Fresh(20, 10, 5);
        MiniMap* map = MiniMap::Instance();
        map->size = 200.0f;
        map->left = 30.0f;
        map->top = 40.0f;
        map->Update(0.0f);
        return map;
    }

    Drawn DrawAndReplay(MiniMap& map) {
        engine.engine.ClearCalls();
        map.Draw();
        Drawn out;
        Rgb colour{255, 255, 255};
        for (const testsupport::EngineCall& call : engine.engine.Calls()) {
            const std::vector<double>& n = call.numbers;
            const auto f = [&](size_t i) { return static_cast<float>(n[i]); };
            if (call.name == "SetColor") {
                colour = Rgb{static_cast<int>(n[0]), static_cast<int>(n[1]), static_cast<int>(n[2])};
                EXPECT_EQ(n[3], 255.0) << "every colour of the map is opaque";
            } else if (call.name == "DrawQuad") {
                out.fills.push_back(Fill{f(0), f(4), f(1) - f(0), f(6) - f(4), colour});
            } else if (call.name == "DrawLine") {
                out.lines.push_back(Line{f(0), f(1), f(2), f(3), colour});
            } else if (call.name == "DrawTextureRotated") {
                EXPECT_EQ(n[3], 0.0);
                EXPECT_FLOAT_EQ(f(4), f(5));
                out.dots.push_back(Dot{f(1), f(2), f(4), colour});
            }
        }
        return out;
    }

    Ref<Worker> Dwarf(const vec2<int>& cell, uint32_t id) {
        Ref<Worker> dwarf(new testsupport::PlacedWorker(id, cell, world.Get()));
        dwarf->tints[0] = TBaseColor3<int>(200, 10, 20);  // enemy
        dwarf->tints[1] = TBaseColor3<int>(20, 10, 200);  // friend
        return dwarf;
    }
};

TEST_F(MiniMapDrawTest, EachClassHasItsColourOverTheBackgroundAndTheSkyShowsThrough) {
    Fresh(20, 10, 5);
    // One sample of each class in row 6, sky at (0, 2).
    const struct Case {
        int column;
        const char* fg;
        const char* bg;
        bool unrevealed;
        Rgb colour;
    } cases[] = {
        {1, "stone", "", true, {0, 0, 0}},          {2, "", "", false, {59, 28, 5}},
        {3, "", "back", false, {134, 63, 11}},      {4, "stone", "", false, {176, 84, 15}},
        {5, "ice", "", false, {206, 236, 255}},
    };
    for (const Case& c : cases) {
        WorldCell* cell = world->CellAt(c.column, 6);
        cell->fg = static_cast<int16_t>(*c.fg ? TypeIndex(c.fg) : -1);
        cell->bg = static_cast<int16_t>(*c.bg ? TypeIndex(c.bg) : -1);
        if (c.unrevealed) cell->flags |= CELL_UNREVEALED;
    }
    world->trackedCell = vec2<int>(15, 2);
    MiniMap* map = MiniMap::Instance();
    map->size = 200.0f;
    map->left = 30.0f;
    map->top = 40.0f;
    map->Update(0.0f);
    ASSERT_FLOAT_EQ(map->width, 200.0f);
    ASSERT_FLOAT_EQ(map->height, 100.0f);
    const Drawn drawn = DrawAndReplay(*map);

    ASSERT_FALSE(drawn.fills.empty());
    const Fill& background = drawn.fills[0];
    EXPECT_EQ(background.colour, (Rgb{33, 143, 174}));
    EXPECT_FLOAT_EQ(background.x, 30.0f);
    EXPECT_FLOAT_EQ(background.y, 40.0f);
    EXPECT_FLOAT_EQ(background.w, 200.0f);
    EXPECT_FLOAT_EQ(background.h, 100.0f);

    // 10 x 10 pixels a sample: the centre of (column, 6).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(drawn.ColourAt(30.0f + 10.0f * c.column + 5.0f, 40.0f + 65.0f), c.colour);
    }
    EXPECT_EQ(drawn.ColourAt(35.0f, 65.0f), (Rgb{33, 143, 174})) << "the sky is the background";
    // Every sample's square in its class's colour, the sky's in the
    // background's, whatever quads cover them.
    for (int row = 0; row < map->gridHeight; ++row)
        for (int column = 0; column < map->gridWidth; ++column) {
            if (column == 15 && row == 2) continue;  // under the home box
            const int32_t kind = ClassAt(*map, column, row);
            const Rgb expected = kind == MiniMap::CLASS_SKY ? Rgb{33, 143, 174}
                                 : kind == MiniMap::CLASS_UNREVEALED ? Rgb{0, 0, 0}
                                 : kind == MiniMap::CLASS_UNDERGROUND ? Rgb{59, 28, 5}
                                 : kind == MiniMap::CLASS_BACK_WALL ? Rgb{134, 63, 11}
                                 : kind == MiniMap::CLASS_SOLID ? Rgb{176, 84, 15}
                                                                 : Rgb{206, 236, 255};
            for (const vec2<float> corner : {vec2<float>(0.5f, 0.5f), vec2<float>(9.5f, 9.5f)})
                EXPECT_EQ(drawn.ColourAt(30.0f + 10.0f * column + corner.x, 40.0f + 10.0f * row + corner.y), expected)
                    << column << ", " << row;
        }
    // No terrain quad reaches into the sky rows, and equal neighbours along
    // a row share one quad.
    for (size_t i = 1; i + 1 < drawn.fills.size(); ++i) EXPECT_GE(drawn.fills[i].y, 90.0f);
    EXPECT_EQ(drawn.fills.size(), 1u + (1u + 7u + 3u) + 1u);

    // The home box: 7 x 5 pixels from the home cell's point.
    const Fill& home = drawn.fills.back();
    EXPECT_EQ(home.colour, (Rgb{0, 80, 0}));
    EXPECT_FLOAT_EQ(home.x, 30.0f + 150.0f);
    EXPECT_FLOAT_EQ(home.y, 40.0f + 20.0f);
    EXPECT_FLOAT_EQ(home.w, 7.0f);
    EXPECT_FLOAT_EQ(home.h, 5.0f);

    // The view's frame in white, then the border in grey, four lines each.
    ASSERT_EQ(drawn.lines.size(), 8u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(drawn.lines[i].colour, (Rgb{255, 255, 255}));
    for (int i = 4; i < 8; ++i) EXPECT_EQ(drawn.lines[i].colour, (Rgb{100, 100, 100}));
    EXPECT_FLOAT_EQ(drawn.lines[4].x0, 30.0f);
    EXPECT_FLOAT_EQ(drawn.lines[4].y0, 40.0f);
    EXPECT_FLOAT_EQ(drawn.lines[5].x0, 230.0f);
    EXPECT_FLOAT_EQ(drawn.lines[6].y0, 140.0f);

    // A class outside the table is drawn white.
    map->cells[0] = 9;
    EXPECT_EQ(DrawAndReplay(*map).ColourAt(35.0f, 45.0f), (Rgb{255, 255, 255}));
    // Hidden: nothing at all.
    map->shown = false;
    engine.engine.ClearCalls();
    map->Draw();
    EXPECT_TRUE(engine.engine.Calls().empty());
}

TEST_F(MiniMapDrawTest, TheViewFrameIsTheVisiblePartOfTheWorld) {
    MiniMap* map = Fitted();
    // The world is 800 x 400 pixels; a 200 x 100 view at (400, 100).
    world->scroll = vec2<float>(-400.0f, -100.0f);
    world->viewSizeWorld = vec2<float>(200.0f, 100.0f);
    const Drawn drawn = DrawAndReplay(*map);
    ASSERT_EQ(drawn.lines.size(), 8u);
    const Line& topEdge = drawn.lines[0];
    EXPECT_FLOAT_EQ(topEdge.x0, 30.0f + 100.0f);
    EXPECT_FLOAT_EQ(topEdge.y0, 40.0f + 25.0f);
    EXPECT_FLOAT_EQ(topEdge.x1, 30.0f + 150.0f);
    const Line& rightEdge = drawn.lines[1];
    EXPECT_FLOAT_EQ(rightEdge.y1, 40.0f + 50.0f);
}

TEST_F(MiniMapDrawTest, OnlyANetworkGameDrawsTheOtherHomeAndTheOtherSidesDwarves) {
    world->spawnCells = {vec2<int>(2, 2), vec2<int>(16, 4)};
    MiniMap* map = Fitted();
    world->trackedCell = vec2<int>(2, 2);
    AIManager* board = AIManager::Instance();
    board->workers.push_back(Dwarf(vec2<int>(4, 6), 1));
    Ref<Worker> gone = Dwarf(vec2<int>(5, 6), 2);
    gone->active = 0;
    board->workers.push_back(gone);
    board->remoteWorkers.push_back(Dwarf(vec2<int>(12, 6), 3));

    const Rgb otherHome{80, 0, 0};
    const struct Case {
        const char* name;
        bool game;
        int multiplayer;
        bool coop;
        size_t dots;
        Rgb other;
    } cases[] = {
        {"no game", false, 0, false, 1, {}},
        {"a single-player game", true, 0, false, 1, {}},
        {"a competitive network match", true, 1, false, 2, {200, 10, 20}},
        {"a co-operative network match", true, 1, true, 2, {20, 10, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game::ClearInstance();
        LobbyInstance::ClearInstance();
        if (c.game && c.multiplayer) {
            Game* game = new Game();
            game->multiplayer = c.multiplayer;
            nettest::InstallPlayingLobby(false)->gameModeChoice = c.coop ? LOBBY_CHOICE_COOP : 0;
            CurrentWorld = world.Get();
        } else if (c.game) {
            new Game();
            CurrentWorld = world.Get();
        }
        const Drawn drawn = DrawAndReplay(*map);
        ASSERT_EQ(drawn.dots.size(), c.dots);
        // The own dwarf at its pixel point (4.5, 6.5 cells) in green, at 0.6.
        EXPECT_FLOAT_EQ(drawn.dots[0].x, 30.0f + 45.0f);
        EXPECT_FLOAT_EQ(drawn.dots[0].y, 40.0f + 65.0f);
        EXPECT_FLOAT_EQ(drawn.dots[0].scale, 0.6f);
        EXPECT_EQ(drawn.dots[0].colour, (Rgb{0, 255, 0}));
        if (c.dots > 1) {
            EXPECT_EQ(drawn.dots[1].colour, c.other);
            EXPECT_FLOAT_EQ(drawn.dots[1].x, 30.0f + 125.0f);
        }
        // The other home: 10 x 8, 5 left of and 4 above the cell's point.
        EXPECT_EQ(drawn.FillsIn(otherHome), c.multiplayer ? 1u : 0u);
        if (c.multiplayer) {
            const Fill& other = *std::find_if(drawn.fills.begin(), drawn.fills.end(),
                                              [&](const Fill& f) { return f.colour == otherHome; });
            EXPECT_FLOAT_EQ(other.x, 30.0f + 160.0f - 5.0f);
            EXPECT_FLOAT_EQ(other.y, 40.0f + 40.0f - 4.0f);
            EXPECT_FLOAT_EQ(other.w, 10.0f);
            EXPECT_FLOAT_EQ(other.h, 8.0f);
        }
    }
    // A network game with one home draws none of the other.
    world->spawnCells.resize(1);
    EXPECT_EQ(DrawAndReplay(*map).FillsIn(otherHome), 0u);
}

TEST_F(MiniMapDrawTest, AttacksCloserThanTenCellsShareOneMark) {
    const struct Case {
        vec2<int> second;
        size_t marks;
    } cases[] = {
        {{9, 0}, 1}, {{10, 0}, 2}, {{0, -9}, 1}, {{7, 7}, 1}, {{6, 8}, 2}, {{-10, 0}, 2}, {{0, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.second.x) + ", " + std::to_string(c.second.y));
        MiniMap::ClearInstance();
        MiniMap* map = Fitted();
        map->AddAttackMark(10, 5);
        map->AddAttackMark(10 + c.second.x, 5 + c.second.y);
        EXPECT_EQ(map->marks.size(), c.marks);
    }
    // The mark's effect starts at the cell's point on the map.
    MiniMap::ClearInstance();
    MiniMap* map = Fitted();
    map->AddAttackMark(5, 5);
    ASSERT_EQ(map->marks.size(), 1u);
    ASSERT_NE(map->marks[0].effect, nullptr);
    EXPECT_EQ(map->marks[0].effect->GetState(), engParticleEmitterRef::PLAYING);
    EXPECT_FLOAT_EQ(map->marks[0].effect->position.x, 30.0f + 50.0f);
    EXPECT_FLOAT_EQ(map->marks[0].effect->position.y, 40.0f + 50.0f);
    EXPECT_FLOAT_EQ(map->marks[0].secondsLeft, 5.0f);
}

TEST_F(MiniMapDrawTest, AMarkLastsFiveSecondsEvenWhileTheMapIsHidden) {
    MiniMap* map = Fitted();
    map->AddAttackMark(2, 2);
    for (int i = 0; i < 4; ++i) map->Update(0.5f);
    map->AddAttackMark(15, 2);
    map->shown = false;
    for (int i = 0; i < 5; ++i) map->Update(0.5f);
    EXPECT_EQ(map->MarkCells(), (std::vector<vec2<int>>{vec2<int>(2, 2), vec2<int>(15, 2)}));
    map->Update(0.5f);  // 5 s for the first
    EXPECT_EQ(map->MarkCells(), std::vector<vec2<int>>{vec2<int>(15, 2)});
    // A new attack where the old mark was is marked again.
    map->AddAttackMark(3, 2);
    EXPECT_EQ(map->marks.size(), 2u);
    for (int i = 0; i < 4; ++i) map->Update(0.5f);
    EXPECT_EQ(map->MarkCells(), std::vector<vec2<int>>{vec2<int>(3, 2)});
    // A mark whose effect went is dropped at the next update.
    map->marks[0].effect.reset();
    map->Update(0.0f);
    EXPECT_TRUE(map->marks.empty());
}

TEST_F(MiniMapDrawTest, WithoutTheEffectNoMarkIsAdded) {
    engine.engine.files.erase(testsupport::RecordingEngine::Normalize(L"gfx/particles/minimap_attack.xml"));
    engParticleManager::ClearInstance();
    MiniMap* map = Fitted();
    map->AddAttackMark(2, 2);
    EXPECT_TRUE(map->marks.empty());
}

TEST_F(MiniMapDrawTest, APressCentresTheCameraAndADragScrollsOnlyInsideTheMap) {
    MiniMap::ClearInstance();
    world->InitGrid(100, 50);
    for (WorldCell& cell : world->cells) cell.flags = 0;
    Game* game = StartPlaying();
    MiniMap* map = MiniMap::Instance();
    map->size = 200.0f;
    map->left = 30.0f;
    map->top = 40.0f;
    map->Update(0.0f);
    ASSERT_FLOAT_EQ(map->height, 100.0f);
    const vec2<float> view = world->viewSizeWorld;
    ASSERT_GT(view.x, 0.0f);
    // The scroll that centres the world pixel point, as the view keeps it.
    const auto centred = [&](float x, float y) {
        const vec2<float> keep = world->scroll;
        world->SetScroll(view.x * 0.5f - x, view.y * 0.5f - y);
        const vec2<float> out = world->scroll;
        world->scroll = keep;
        return out;
    };
    using E = IEngine;
    // The map is 200 x 100 pixels over 4000 x 2000 world pixels: 20 a pixel.
    EXPECT_FALSE(map->OnPointer(E::MOUSE_DRAG, 130, 90)) << "a drag without a press";
    EXPECT_FALSE(map->OnPointer(E::MOUSE_LEFT_DOWN, 29, 90));
    EXPECT_FALSE(map->dragging);

    const vec2<float> before = world->scroll;
    ASSERT_TRUE(map->OnPointer(E::MOUSE_LEFT_DOWN, 130, 90));
    EXPECT_TRUE(map->dragging);
    const vec2<float> pressed = centred(2000.0f, 1000.0f);
    EXPECT_EQ(world->scroll, pressed);
    // The drawing glides there over 0.2 s.
    EXPECT_EQ(game->cameraOffsetAnimation.GetPosition(), before - pressed);
    game->cameraOffsetAnimation.UpdateAnimations(0.1f);
    EXPECT_NE(game->cameraOffsetAnimation.GetPosition(), vec2<float>());
    game->cameraOffsetAnimation.UpdateAnimations(0.1f);
    EXPECT_EQ(game->cameraOffsetAnimation.GetPosition(), vec2<float>());

    // Dragging outside keeps the event and moves nothing.
    EXPECT_TRUE(map->OnPointer(E::MOUSE_DRAG, 300, 90));
    EXPECT_TRUE(map->OnPointer(E::MOUSE_DRAG, 130, 141));
    EXPECT_EQ(world->scroll, pressed);
    // Back inside (the far corner included) it scrolls at once.
    EXPECT_TRUE(map->OnPointer(E::MOUSE_DRAG, 80, 65));
    EXPECT_EQ(world->scroll, centred(1000.0f, 500.0f));
    EXPECT_TRUE(map->OnPointer(E::MOUSE_DRAG, 230, 140));
    EXPECT_EQ(world->scroll, centred(4000.0f, 2000.0f));
    // Other kinds are not the map's.
    EXPECT_FALSE(map->OnPointer(E::MOUSE_MOVE, 130, 90));
    EXPECT_FALSE(map->OnPointer(E::MOUSE_RIGHT_DOWN, 130, 90));
    // The release ends the drag, wherever it is, and is not consumed.
    EXPECT_FALSE(map->OnPointer(E::MOUSE_LEFT_UP, 500, 500));
    EXPECT_FALSE(map->dragging);
    const vec2<float> released = world->scroll;
    EXPECT_FALSE(map->OnPointer(E::MOUSE_DRAG, 80, 65));
    EXPECT_EQ(world->scroll, released);
    // A press on the top-left edge counts as inside; a hidden map takes nothing.
    EXPECT_TRUE(map->OnPointer(E::MOUSE_LEFT_DOWN, 30, 40));
    map->OnPointer(E::MOUSE_LEFT_UP, 30, 40);
    map->shown = false;
    EXPECT_FALSE(map->OnPointer(E::MOUSE_LEFT_DOWN, 130, 90));
    EXPECT_FALSE(map->dragging);
    AIManager::Instance()->workers.clear();
}

// ---- In play ---------------------------------------------------------------------------

class MiniMapInPlayTest : public gametest::PlayingGameTest {
protected:
    ~MiniMapInPlayTest() override { MiniMap::ClearInstance(); }
};

TEST_F(MiniMapInPlayTest, TheGridFollowsTheLevelEveryFourSeconds) {
    Load();
    Play();
    Step(1);
    MiniMap* map = MiniMap::Instance();
    World* world = game->world.Get();
    const int step = std::clamp(world->width / 70, 1, 10);
    ASSERT_EQ(map->gridWidth, world->width / step);
    ASSERT_EQ(map->gridHeight, world->height / step);

    ASSERT_EQ(map->cells[0], MiniMap::CLASS_SKY) << "the level's upper-left cell is open sky";

    // The frames until the next rebuild, which sets the countdown again.
    const auto untilRebuild = [&] {
        int frames = 0;
        for (;;) {
            const float before = map->rebuildCountdown;
            Step(1);
            ++frames;
            if (map->rebuildCountdown > before || frames > 300) return frames;
        }
    };
    untilRebuild();
    // A back wall appears in the sky: the grid shows it at the next
    // rebuild, 4 s later, not before.
    int wall = -1;
    for (size_t i = 0; i < world->blockTypes.size() && wall < 0; ++i)
        if (world->blockTypes[i] && !world->blockTypes[i]->through) wall = static_cast<int>(i);
    ASSERT_GE(wall, 0);
    world->CellAt(0, 0)->bg = static_cast<int16_t>(wall);
    Step(1);
    EXPECT_EQ(map->cells[0], MiniMap::CLASS_SKY);
    const int frames = 1 + untilRebuild();
    EXPECT_GE(frames, 239);
    EXPECT_LE(frames, 241);
    EXPECT_EQ(map->cells[0], MiniMap::CLASS_BACK_WALL);
}

}  // namespace

namespace {

TEST_F(MiniMapInPlayTest, ThePanelPlacesTheMapAndAPressOnItMovesTheCamera) {
    Load();
    Play();
    Step(1);
    ASSERT_NE(game->hud.Get(), nullptr);
    MiniMap* map = MiniMap::Instance();
    ASSERT_TRUE(map->shown);
    // The panel writes the map's size and place as it draws; the next
    // update fits the World into it.
    game->Draw();
    ASSERT_GT(map->size, 0.0f);
    Step(1);
    ASSERT_GT(map->width, 0.0f);
    ASSERT_GT(map->height, 0.0f);
    World* world = game->world.Get();
    EXPECT_FLOAT_EQ(std::max(map->width, map->height), map->size);

    // A press in the map's middle, through the game's pointer handling.
    world->scroll = vec2<float>();
    const int x = static_cast<int>(map->left + map->width * 0.5f);
    const int y = static_cast<int>(map->top + map->height * 0.5f);
    game->OnPointer(IEngine::MOUSE_LEFT_DOWN, x, y);
    EXPECT_TRUE(map->dragging);
    const vec2<float> target(static_cast<float>(world->width * world->blockSize) * (x - map->left) / map->width,
                             static_cast<float>(world->height * world->blockSize) * (y - map->top) / map->height);
    const vec2<float> centre(world->viewSizeWorld.x * 0.5f - world->scroll.x,
                             world->viewSizeWorld.y * 0.5f - world->scroll.y);
    EXPECT_NEAR(centre.x, target.x, 1.0f);
    EXPECT_NEAR(centre.y, target.y, world->viewSizeWorld.y * 0.5f) << "the view stays inside the level";
    EXPECT_NE(world->scroll, vec2<float>());
    game->OnPointer(IEngine::MOUSE_LEFT_UP, x, y);
    EXPECT_FALSE(map->dragging);

    // An attack mark made in play goes by itself 5 s later.
    map->AddAttackMark(world->trackedCell.x, world->trackedCell.y);
    ASSERT_EQ(map->marks.size(), 1u) << "the shipped effect loads";
    Step(295);
    EXPECT_EQ(map->marks.size(), 1u);
    Step(10);
    EXPECT_TRUE(map->marks.empty());
}

}  // namespace
