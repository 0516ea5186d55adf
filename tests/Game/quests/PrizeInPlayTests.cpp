// Holiday parcels in the running game: on 24 December, in the afternoon of
// the second holiday day, the game's own update drops a parcel near home, the
// events panel lists it, and it comes down and lands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "PlayingGameFixture.h"
#include "data/Config.h"
#include "objects/ParcelEntity.h"
#include "quests/PrizeManager.h"
#include "session/EventsManager.h"

namespace {

class PrizeInPlayTest : public gametest::PlayingGameTest {
protected:
    PrizeInPlayTest() { PrizeManager::ClearInstance(); }
    ~PrizeInPlayTest() override { PrizeManager::ClearInstance(); }

    std::vector<ParcelEntity*> Parcels() const {
        std::vector<ParcelEntity*> out;
        for (const Ref<ItemEntity>& object : game->world->objects)
            if (auto* parcel = dynamic_cast<ParcelEntity*>(object.Get()); parcel && !parcel->removed)
                out.push_back(parcel);
        return out;
    }
    // Day, a little past half of "daytime".
    void Afternoon() {
        game->world->dayPhase = 0;
        game->world->phaseTimer = Config::Instance()->daytime * 0.5f + 1.0f;
    }
};

TEST_F(PrizeInPlayTest, OnTheTwentyFourthOfDecemberAParcelFallsNearHomeAndLands) {
    engine->fixedClock = {EngineDate{12, 24, 2026, 4}, EngineTime{0, 0, 12}};
    Load();
    Play();
    World& world = *game->world;
    ASSERT_TRUE(Parcels().empty());
    PrizeManager* prizes = PrizeManager::Instance();

    // The first afternoon counts the day; the parcel waits for the second.
    Afternoon();
    prizes->checkTimer = 0.0f;
    Step(2);
    EXPECT_EQ(prizes->dayCounter, 1);
    EXPECT_TRUE(Parcels().empty());
    world.phaseTimer = 1.0f;
    prizes->checkTimer = 0.0f;
    Step(2);
    EXPECT_FALSE(prizes->grantedToday) << "a new morning";
    Afternoon();
    prizes->checkTimer = 0.0f;
    Step(2);
    const std::vector<ParcelEntity*> parcels = Parcels();
    ASSERT_EQ(parcels.size(), 1u);
    ParcelEntity* parcel = parcels[0];
    EXPECT_LE(std::abs(parcel->GetCell().x - world.trackedCell.x), 9);
    EXPECT_GE(parcel->content, 0);
    EXPECT_LT(parcel->content, static_cast<int>(world.resources.size()));
    bool listed = false;
    for (const Ref<InfoEvent>& event : EventsManager::Instance()->events)
        if (auto* notice = dynamic_cast<PackageEvent*>(event.Get()); notice && notice->parcel == parcel) listed = true;
    EXPECT_TRUE(listed) << "the events panel points at the parcel";

    const int startRow = parcel->GetCell().y;
    for (int frames = 0; frames < 60 * 30 && !parcel->landed; ++frames) Step(1);
    EXPECT_TRUE(parcel->landed) << "the parcel never came down";
    EXPECT_GT(parcel->GetCell().y, startRow);
    EXPECT_FALSE(world.IsBlocked(parcel->GetCell().x, parcel->GetCell().y, false, false, vec2<int>(0, 0)));

    // On 8 January the season is over: no more parcels.
    engine->fixedClock = {EngineDate{1, 8, 2027, 5}, EngineTime{0, 0, 12}};
    for (int day = 0; day < 3; ++day) {
        world.phaseTimer = 1.0f;
        prizes->checkTimer = 0.0f;
        Step(1);
        Afternoon();
        prizes->checkTimer = 0.0f;
        Step(1);
    }
    EXPECT_EQ(Parcels().size(), 1u);
}

}  // namespace
