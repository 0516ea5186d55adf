// The colony's arrival as a player sees it: the real game over the shipped
// archives on a real OpenGL device draws its own frame (Game::Draw) after a
// new level has started. Once faded in, the home portal covers what is
// behind it; the dwarf it delivered covers the ground where it stands. Each
// is compared with the same frame drawn without it (no update in between,
// so nothing else moves). Needs a display; skipped without one.
#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "PlayingGamePixelFixture.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "objects/MainWarehouseEntity.h"
#include "session/Game.h"
#include "world/World.h"

namespace {

class ArrivalPixels : public gametest::PlayingGamePixelTest {
protected:
    static MainWarehouseEntity* FindPortal(World& world) {
        for (const Ref<ItemEntity>& object : world.objects)
            if (auto* portal = dynamic_cast<MainWarehouseEntity*>(object.Get())) return portal;
        return nullptr;
    }

    // From the start of the level until the portal has delivered its dwarf
    // and the dwarf stands idle; the dwarf, or null.
    Worker* Arrive() {
        Load();
        Play();
        AIManager* board = AIManager::Instance();
        const int before = board->workers.Size();
        NoLightingSwitch = true;  // the pictures are compared, not the time of day
        Step(13);
        for (int frames = 0; frames < 180 && board->workers.Size() == before; ++frames) Step(1);
        if (board->workers.Size() != before + 1) return nullptr;
        Worker* dwarf = board->workers[board->workers.Size() - 1].Get();
        for (int frames = 0; frames < 300 && (dwarf->job == AIAction::TimedAction || !dwarf->landed); ++frames)
            Step(1);
        return dwarf;
    }
};

TEST_F(ArrivalPixels, TheFadedInPortalCoversWhatIsBehindIt) {
    Worker* dwarf = Arrive();
    ASSERT_NE(dwarf, nullptr);
    World& w = *game->world;
    MainWarehouseEntity* portal = FindPortal(w);
    ASSERT_EQ(portal->AnimationContainer::color.a, 255) << "faded in";
    const float b = static_cast<float>(w.blockSize);

    // The dwarf is out of the picture for both frames.
    const vec2<float> at = portal->ItemEntity::position;
    w.CenterViewOn(at);
    const vec2<float> stands = dwarf->position;
    dwarf->position = vec2<float>(stands.x + 40.0f * b, stands.y);
    const std::vector<uint8_t> withPortal = Frame();
    const int state = portal->state;
    portal->state = MainWarehouseEntity::STATE_HIDDEN;
    const std::vector<uint8_t> withoutPortal = Frame();
    portal->state = state;
    dwarf->position = stands;
    const float share =
        ChangedShare(withPortal, withoutPortal, vec2<float>(at.x - b, at.y - 2.0f * b), vec2<float>(at.x + b, at.y));
    ASSERT_GE(share, 0.0f) << "the portal is not in the window";
    EXPECT_GT(share, 0.2f) << "the portal barely shows";
}

// The delivered dwarf is drawn by the board's agent pass over the ground it
// stands on.
TEST_F(ArrivalPixels, TheDeliveredDwarfCoversTheGroundWhereItStands) {
    Worker* dwarf = Arrive();
    ASSERT_NE(dwarf, nullptr);
    World& w = *game->world;
    const float b = static_cast<float>(w.blockSize);
    const vec2<float> stands = dwarf->position;
    w.CenterViewOn(stands);
    const std::vector<uint8_t> withDwarf = Frame();
    dwarf->position = vec2<float>(stands.x + 40.0f * b, stands.y);
    const std::vector<uint8_t> withoutDwarf = Frame();
    dwarf->position = stands;
    const float half = static_cast<float>(dwarf->width) / 2.0f;
    const float tall = static_cast<float>(dwarf->height) / 2.0f;
    const float share = ChangedShare(withDwarf, withoutDwarf, vec2<float>(stands.x - half, stands.y - tall),
                                     vec2<float>(stands.x + half, stands.y + tall));
    ASSERT_GE(share, 0.0f) << "the dwarf is not in the window";
    EXPECT_GT(share, 0.2f) << "the dwarf's body barely shows";
}

}  // namespace
