// The goblin raid in the running game: it counts down once the clan reaches
// the level of the "goblin" spawn element, a saved game brings back its
// goblins with their loot, the band and the stash and has seen its morning,
// and a new map starts the raid afresh, waiting for a morning of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlayingGameFixture.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/CharLevels.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/Goblin.h"
#include "monsters/GoblinCommander.h"
#include "monsters/MonstersManager.h"
#include "session/Messager.h"
#include "world/World.h"

namespace {

class GoblinRaidInPlayTest : public gametest::PlayingGameTest {
protected:
    ~GoblinRaidInPlayTest() override { GoblinCommander::ClearInstance(); }

    static const MessageEntry* Countdown() {
        if (Messager* messager = Messager::PeekInstance())
            for (const MessageEntry& line : messager->lines)
                if (line.id == GoblinCommander::COUNTDOWN_MESSAGE_ID) return &line;
        return nullptr;
    }
};

TEST_F(GoblinRaidInPlayTest, TheRaidCountsDownOnceTheClanIsStrongEnough) {
    Load();
    Play();
    ASSERT_GT(Goblin::spawnLevel, 1) << "the shipped spawn element starts the raid at a higher clan level";
    // The log shows every category, whatever the player chose.
    Messager::Instance()->mask = -1;
    CharLevels* clan = CharLevels::Instance();
    clan->level = Goblin::spawnLevel - 1;
    Step(30);
    EXPECT_EQ(Countdown(), nullptr);
    clan->level = Goblin::spawnLevel;
    GoblinCommander::Instance()->raidTimer = 42.5f;
    Step(1);
    const MessageEntry* line = Countdown();
    ASSERT_NE(line, nullptr) << "the game's frame runs the raid";
    EXPECT_EQ(line->text.rfind("To attack goblins remains: ", 0), 0u) << line->text;
    EXPECT_EQ(line->category, 1);
}

TEST_F(GoblinRaidInPlayTest, ASavedGameBringsBackTheGoblinsTheirBandAndTheStash) {
    Load();
    Play();
    Step(30);
    World& w = *game->world;
    int wood = -1;
    for (const ResourceType& type : w.resources)
        if (!type.properties.bits.Has(PROPERTY_TOTEM) && !type.properties.bits.Has(PROPERTY_MAGIC) &&
            !type.properties.bits.Has(PROPERTY_INFINITY_COUNT)) {
            wood = type.index;
            break;
        }
    ASSERT_GE(wood, 0);
    const vec2<int> cell = w.trackedCell;
    auto* goblin =
        dynamic_cast<Goblin*>(MonstersManager::Instance()->CreateCreature(HashStringBase<32>("goblin"), &cell, 0));
    ASSERT_NE(goblin, nullptr) << "the shipped goblin is a Goblin";
    // Held, so that the loaded one can never reuse its address.
    const Ref<Creature> held(goblin);
    goblin->loot = {wood};
    GoblinCommander* raid = GoblinCommander::Instance();
    raid->CollectGoblins();
    raid->raidState = GoblinCommander::Returning;
    raid->campCell = vec2<int>(cell.x + 20, cell.y);
    raid->stash = {wood, wood};
    raid->newDay = false;
    engMemoryFile out;
    ASSERT_TRUE(game->Save(out));

    engMemoryFile in(out.Bytes());
    ASSERT_TRUE(game->Load(in));
    raid = GoblinCommander::Instance();
    ASSERT_EQ(raid->goblins.size(), 1u);
    Goblin* loaded = raid->goblins[0].Get();
    EXPECT_NE(loaded, goblin);
    EXPECT_EQ(loaded->loot, std::vector<int32_t>{wood});
    EXPECT_EQ(raid->raidState, GoblinCommander::Returning);
    EXPECT_EQ(raid->campCell, vec2<int>(cell.x + 20, cell.y));
    EXPECT_EQ(raid->stash, (std::vector<int32_t>{wood, wood}));
    EXPECT_TRUE(raid->newDay) << "a loaded game has seen its morning";
}

TEST_F(GoblinRaidInPlayTest, ANewMapStartsTheRaidAfresh) {
    Load();
    Play();
    GoblinCommander* raid = GoblinCommander::Instance();
    raid->raidState = GoblinCommander::Attack;
    raid->campCell = vec2<int>(30, 40);
    raid->stash = {1};
    raid->newDay = true;
    game->NewMap(false, false);
    raid = GoblinCommander::Instance();
    EXPECT_EQ(raid->raidState, GoblinCommander::Waiting);
    EXPECT_EQ(raid->campCell, vec2<int>(0, 0));
    EXPECT_TRUE(raid->stash.empty());
    EXPECT_FALSE(raid->newDay) << "each map waits for its own first morning";
}

}  // namespace
