// A Game started as the program starts it: over the shipped archives, headless
// (null graphics, a silent sound device), through its own loading steps from
// -1 to 13 onto the level they generate, with seeded generators. Tests step
// its real update; a level in play is one the loading steps made, not one
// set up piece by piece.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CoreFixtures.h"
#include "DataSingletons.h"
#include "LogLines.h"
#include "Platform.h"
#include "TestSupport.h"
#include "framework/app/engGameApp.h"
#include "framework/core/Random.h"
#include "framework/core/StringTable.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/ui/DialogManager.h"
#include "monsters/MonstersManager.h"
#include "net/LobbyInstance.h"
#include "objects/RailManager.h"
#include "session/Effecter.h"
#include "session/EventsManager.h"
#include "session/Game.h"
#include "session/GameSaves.h"
#include "session/Helper.h"
#include "session/NotifyManager.h"
#include "session/ProfileAccess.h"
#include "ui/StartDialog.h"
#include "world/LevelPrism.h"
#include "world/World.h"
#include "world/generation/LevelGenerator.h"
#include "world/nature/BlocksManager.h"
#include "world/nature/Weather.h"
#include "world/water/Water.h"

namespace gametest {

// The game and its engine; a test makes one for its whole length through
// PlayingGameTest, or one of its own for a stretch of it.
class PlayingGame {
public:
    static constexpr float FRAME = 1.0f / 60.0f;

    // With nullDevice false the game draws on a real OpenGL device (the
    // drawing tests; they need a display). A test of a changed copy of the
    // data names its main archive.
    explicit PlayingGame(bool nullDevice = true, const std::string& mainPak = TOLVANE_MAIN_PAK)
        : engine(testsupport::MakeEngineOverArchives(dir, mainPak, TOLVANE_LANG_PAK, nullDevice)),
          bound(engine.get()) {
        engLog::ClearInstance();
        app = std::make_unique<engGameApp>(L"1.2.3");
        datatest::ClearDataSingletons();
        log = std::make_unique<testsupport::LogLines>();
        testsupport::StartHeadless(*engine);
        SeedRandom(5489u);
        Platform::rand_seed(1);
        LevelGenerator::SetFixedSeeds(7, 11);
        GameClock = 0.0f;
        g_ProfileAccess = ProfileAccess();
        g_ProfileAccess.currentSlot = [] { return &profileSlot; };
        profileSlot = -1;
    }
    virtual ~PlayingGame() {
        // The dwarves and the orders hold one another; the board outlives
        // the game otherwise.
        if (AIManager* board = AIManager::PeekInstance()) {
            for (const Ref<CharTask>& order : board->orders) order->worker = nullptr;
            board->candidates.clear();
            board->workers.clear();
            board->orders.clear();
            board->rodadRequests.clear();
        }
        game = nullptr;
        Game::ClearInstance();
        NotifyManager::ClearInstance();
        EventsManager::ClearInstance();
        Helper::ClearInstance();
        GameSaves::ClearInstance();
        LobbyInstance::ClearInstance();
        BlocksManager::ClearInstance();
        RailManager::ClearInstance();
        Weather::ClearInstance();
        Water::ClearInstance();
        LevelPrism::ClearInstance();
        Effecter::ClearInstance();
        LevelGenerator::ClearFixedSeeds();
        g_ProfileAccess = ProfileAccess();
        GameClock = 0.0f;
        ResetDeveloperSwitches();
        log.reset();
        datatest::ClearDataSingletons();
        StringTable::ClearInstance();
        app.reset();
        engLog::ClearInstance();
    }

    // A new Game runs its loading steps, one per update, until it has
    // finished them; the number of updates they took.
    int Load() {
        game = new Game();
        int updates = 0;
        while (game->loading && updates < 40) {
            game->Update(FRAME);
            ++updates;
        }
        EXPECT_FALSE(game->loading) << "the loading steps did not end";
        return updates;
    }
    // From the main menu into play on the loaded level, as its "continue"
    // and the planet choice leave it.
    void Play() {
        ASSERT_NE(game, nullptr);
        if (game->mainMenuDialog) {
            game->mainMenuDialog->Hide();
            game->mainMenuDialog.Reset();
        }
        game->mode = GameMode::Play;
        game->paused = false;
    }
    void Step(int frames, float dt = FRAME) {
        for (int i = 0; i < frames; ++i) game->Update(dt);
    }
    // The registry's live creatures of the class, in its order.
    template <class T>
    static std::vector<T*> LiveCreatures() {
        std::vector<T*> out;
        if (MonstersManager* monsters = MonstersManager::PeekInstance())
            for (const Ref<Creature>& c : monsters->creatures)
                if (auto* creature = dynamic_cast<T*>(c.Get()))
                    if (!creature->IsInactive()) out.push_back(creature);
        return out;
    }
    // The first dwarf the portal delivers once it stands on the ground; null
    // when none comes within the frames (10 s by default).
    Worker* WaitForFirstDwarf(int frames = 600) {
        AIManager* board = AIManager::Instance();
        for (int i = 0; i < frames && board->workers.Size() < 1; ++i) Step(1);
        if (board->workers.Size() < 1) return nullptr;
        Worker* dwarf = board->workers[0].Get();
        for (int i = 0; i < 300 && (dwarf->job == AIAction::TimedAction || !dwarf->landed); ++i) Step(1);
        return dwarf;
    }
    // A room of w x h cells, its frame included, hollowed out of solid rock
    // below the surface of the loaded level, its back walls of stone: the
    // cell on its floor row at the fourth column, or (-1, -1) when no rock
    // is solid enough.
    vec2<int> HollowRoom(int w, int h) {
        World& world = *game->world;
        const int back = world.FindBlockTypeIndex(HashStringBase<32>("stone"));
        if (back < 0) return vec2<int>(-1, -1);
        vec2<int> corner(-1, -1);
        for (int y = world.horizonRow + 8; y + h < world.height - 8 && corner.x < 0; ++y)
            for (int x = 8; x + w < world.width - 8 && corner.x < 0; ++x) {
                bool solid = true;
                for (int dy = 0; dy < h && solid; ++dy)
                    for (int dx = 0; dx < w && solid; ++dx) {
                        const WorldCell* cell = world.CellAt(x + dx, y + dy);
                        solid = cell && cell->fg >= 0 && cell->fg != world.lavaType &&
                                world.GetBlockTypeAt(x + dx, y + dy) && !world.GetBlockTypeAt(x + dx, y + dy)->through;
                    }
                if (solid) corner = vec2<int>(x, y);
            }
        if (corner.x < 0) return corner;
        for (int dy = 1; dy < h - 1; ++dy)
            for (int dx = 1; dx < w - 1; ++dx) {
                world.SetBlock(corner.x + dx, corner.y + dy, -1, false);
                world.SetBackBlock(corner.x + dx, corner.y + dy, back);
            }
        return vec2<int>(corner.x + 3, corner.y + h - 2);
    }
    // The loaded level's resource of that name; -1 none.
    int ResourceNamed(const char* name) const { return game->world->FindResourceIndex(HashStringBase<32>(name)); }
    // The plain log lines, in order.
    std::vector<std::string> PlainLines() const {
        std::vector<std::string> out;
        for (const auto& [text, level] : log->lines)
            if (level == engLog::LEVEL_PLAIN) out.push_back(testsupport::Narrow(text));
        return out;
    }

    // The profile's slot in use; -1 none.
    static inline int32_t profileSlot = -1;
    testsupport::TempDir dir;
    std::unique_ptr<testsupport::TestEngine> engine;
    coretest::BoundEngine bound;
    std::unique_ptr<engGameApp> app;
    std::unique_ptr<testsupport::LogLines> log;
    Game* game = nullptr;
};

class PlayingGameTest : public ::testing::Test, public PlayingGame {
protected:
    PlayingGameTest() : PlayingGame(true) {}
    explicit PlayingGameTest(bool nullDevice, const std::string& mainPak = TOLVANE_MAIN_PAK)
        : PlayingGame(nullDevice, mainPak) {}
};

}  // namespace gametest
