// The shipped arrow tower in the real Game: built by the world's factory on
// the generated level beside the home, it turns idle once its skeleton is
// ready, takes aim at a skeleton warrior four cells away and shoots it with
// "tower_arrow"s; in a network game it tells the peer of each change of its
// animation once, not every frame. On a real OpenGL device (skipped without
// a display) the game's own frame shows the tower where it stands and its
// bow turned to the creature it strikes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "LobbyFixtures.h"
#include "PlayingGameFixture.h"
#include "PlayingGamePixelFixture.h"
#include "creatures/Creature.h"
#include "monsters/MonstersManager.h"
#include "net/NetworkHelper.h"
#include "objects/ArrowTowerEntity.h"
#include "objects/MissileWeapon.h"

namespace {

using gametest::PlayingGameTest;

// A skeleton warrior on the attack: the hostile monsters come with their own
// classes, this one only takes the hostile side and fights back.
class TowerPreySkeleton : public Creature {
public:
    using Creature::Creature;
    int GetThreatClass() override { return 2; }
    int GetSide() override { return SIDE_HOSTILE; }
};

// The creature registry does not step its creatures yet: the prey takes its
// own frame (and with it its missile test) after each of the game's.
Creature* HostileSkeletonAt(const vec2<int>& cell) {
    Ref<Creature> prey(new TowerPreySkeleton(HashStringBase<32>("skeleton"), cell));
    // Its body as the skeleton's description gives it: missiles meet it.
    prey->width = 22;
    prey->height = 54;
    MonstersManager::Instance()->creatures.push_back(prey);
    return prey.Get();
}

// An open stretch of the home's row, floored, from two cells left of the
// tower's cell to six cells right of it.
vec2<int> ClearTowerGround(World& world) {
    const vec2<int> home = world.trackedCell;
    const vec2<int> tower(home.x - 8, home.y);
    int floor = world.GetBlockIndexAt(home.x, home.y + 1);
    for (int x = tower.x - 2; x <= tower.x + 6; ++x) {
        for (int y = tower.y - 4; y <= tower.y; ++y) world.SetBlock(x, y, -1, false);
        if (floor >= 0) world.SetBlock(x, tower.y + 1, floor, false);
    }
    return tower;
}

ArrowTowerEntity* BuildTower(World& world, const vec2<int>& cell) {
    Item* type = world.FindItem(HashStringBase<32>("arrow_tower"));
    EXPECT_NE(type, nullptr) << "the tower is shipped";
    return dynamic_cast<ArrowTowerEntity*>(world.CreateEntity(type, cell));
}

TEST_F(PlayingGameTest, TheArrowTowerShootsAHostileCreatureInReach) {
    Load();
    Play();
    World& world = *game->world;
    const vec2<int> cell = ClearTowerGround(world);
    ArrowTowerEntity* tower = BuildTower(world, cell);
    ASSERT_NE(tower, nullptr);
    ASSERT_NE(tower->Spine(), nullptr) << "its skeleton is shipped";
    const std::vector<std::string> events = tower->Spine()->GetEventNames();
    EXPECT_NE(std::find(events.begin(), events.end(), "attack"), events.end()) << "it looses its arrows at \"attack\"";
    EXPECT_LT(tower->Spine()->GetBonePosition("barrel", 1, 1.0f).y, 0.0f) << "the bow sits on top";
    EXPECT_EQ(tower->radius, 6);
    const vec2<int> preyCell(cell.x + 4, cell.y);
    Creature* prey = HostileSkeletonAt(preyCell);
    ASSERT_NE(prey, nullptr);
    ASSERT_EQ(prey->GetSide(), SIDE_HOSTILE);
    const float full = prey->GetHealth();

    Step(1);
    EXPECT_GE(tower->animationState, ArrowTowerEntity::STATE_IDLE);
    int frames = 0;
    bool shot = false;
    while (frames < 240 && prey->GetHealth() >= full) {
        Step(1);
        prey->Update(FRAME);
        ++frames;
        for (const Ref<DynamicEntity>& object : world.dynamicObjects)
            shot = shot || dynamic_cast<MissileWeapon*>(object.Get()) != nullptr;
    }
    EXPECT_TRUE(shot) << "an arrow flew";
    EXPECT_LT(prey->GetHealth(), full) << "and struck within " << frames << " frames";
    EXPECT_EQ(tower->target.Get(), static_cast<IEnemyBase*>(prey));
    EXPECT_GE(tower->animationState, ArrowTowerEntity::STATE_ATTACK);
    EXPECT_EQ(tower->GetState(), 25);
    EXPECT_FALSE(tower->facingLeft) << "the prey is on its right";
}

TEST_F(PlayingGameTest, TheArrowTowerTellsThePeerOfEachChangeOnce) {
    Load();
    Play();
    World& world = *game->world;
    const vec2<int> cell = ClearTowerGround(world);
    game->multiplayer = 1;
    nettest::InstallPlayingLobby(true);
    ArrowTowerEntity* tower = BuildTower(world, cell);
    ASSERT_NE(tower, nullptr);
    NetworkHelper* net = NetworkHelper::Instance();
    auto towerMessages = [&] {
        int count = 0;
        for (const OutgoingMessage& m : net->outgoing)
            count += m.data.size() == NET_MSG_ARROW_TOWER_SIZE && m.data[0] == NET_MSG_ARROW_TOWER &&
                     static_cast<uint32_t>(GetNetInt32(m.data.data(), 4)) == tower->id;
        return count;
    };
    net->outgoing.clear();
    for (int i = 0; i < 120; ++i) tower->Update(1.0f / 60.0f);
    EXPECT_EQ(tower->animationState, ArrowTowerEntity::STATE_IDLE);
    EXPECT_EQ(towerMessages(), 1) << "idle once, not every frame";
    EXPECT_FALSE(tower->stateChanged);
}

using ArrowTowerPixels = gametest::PlayingGamePixelTest;

TEST_F(ArrowTowerPixels, TheTowerIsDrawnWhereItStandsAndTurnsItsBowToThePreyItStrikes) {
    Load();
    Play();
    World& world = *game->world;
    const vec2<int> cell = ClearTowerGround(world);
    Step(30);
    NoLightingSwitch = true;
    const float b = static_cast<float>(world.blockSize);
    const vec2<float> centre = world.CellCenter(cell);
    world.CenterViewOn(vec2<float>(centre.x + 2.0f * b, centre.y));
    // The tower's keep: 40 pixels wide, standing on its cell's floor.
    const vec2<float> keepFrom(centre.x - 15.0f, centre.y + b / 2.0f - 50.0f);
    const vec2<float> keepTo(centre.x + 15.0f, centre.y + b / 2.0f - 8.0f);
    const std::vector<uint8_t> empty = Frame();

    ArrowTowerEntity* tower = BuildTower(world, cell);
    ASSERT_NE(tower, nullptr);
    Step(2);
    const std::vector<uint8_t> built = Frame();
    const float drawn = ChangedShare(empty, built, keepFrom, keepTo);
    ASSERT_GE(drawn, 0.0f) << "the tower is not in the window";
    EXPECT_GT(drawn, 0.5f) << "the keep covers its place";

    const vec2<int> preyCell(cell.x + 4, cell.y);
    Creature* prey = HostileSkeletonAt(preyCell);
    ASSERT_NE(prey, nullptr);
    const float full = prey->GetHealth();
    int frames = 0;
    while (frames < 240 && prey->GetHealth() >= full) {
        Step(1);
        prey->Update(FRAME);
        ++frames;
    }
    ASSERT_LT(prey->GetHealth(), full) << "the tower struck it";
    ASSERT_GE(tower->animationState, ArrowTowerEntity::STATE_ATTACK);
    const std::vector<uint8_t> aiming = Frame();
    // The bow on the keep's top has turned from its idle sway to the prey.
    const vec2<float> bowFrom(centre.x - 4.0f, centre.y + b / 2.0f - 64.0f);
    const vec2<float> bowTo(centre.x + 28.0f, centre.y + b / 2.0f - 38.0f);
    EXPECT_GT(ChangedShare(built, aiming, bowFrom, bowTo), 0.02f);
    // The keep itself stays where it was.
    EXPECT_LT(ChangedShare(built, aiming, vec2<float>(centre.x - 15.0f, centre.y + b / 2.0f - 30.0f),
                           vec2<float>(centre.x + 15.0f, centre.y + b / 2.0f - 8.0f)),
              0.1f);
}

}  // namespace
