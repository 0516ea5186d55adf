// Each crafting station's skill over the shipped skills, through the real
// game frame on the generated level: the dwarf that takes a craft at the
// station works it faster by the skill the station draws on and comes away
// with more of it.
#include <gtest/gtest.h>

#include <string>

#include "PlayingGameFixture.h"
#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "dwarves/Skills.h"
#include "dwarves/Worker.h"
#include "world/nature/BlocksManager.h"

namespace {

// One row of the test. The station is the block's name and stationProperty the property that block
// must carry. The skill is given as property and as name, so that the lookup by one can be checked
// against the other.
struct StationCase {
    const char* station;
    int stationProperty;
    const char* product;
    int skill;
    const char* skillName;
};

class StationSkillInPlay : public gametest::PlayingGameTest, public ::testing::WithParamInterface<StationCase> {};

// The order goes to the board, a dwarf takes it, and the frames it spends working are counted and
// compared with the time its skill should need.
TEST_P(StationSkillInPlay, TheCraftsmanWorksFasterByItsSkillAndGainsIt) {
    const StationCase& c = GetParam();
    Load();
    Play();
    World& w = *game->world;
    AIManager* board = AIManager::Instance();
    const SkillType* skill = FindSkillTypeByProperty(c.skill);
    ASSERT_NE(skill, nullptr) << "no shipped skill is a " << c.skillName;
    EXPECT_EQ(skill->name, HashStringBase<32>(c.skillName));
    EXPECT_EQ(StationSkill(c.stationProperty), c.skill);

    Ref<Worker> dwarf(board->CreateWorker("worker", w.trackedCell));
    ASSERT_TRUE(dwarf);
    Step(30);
    const vec2<int> at(w.trackedCell.x + 2, w.trackedCell.y);
    // The station needs a free cell with a block beneath it; a negative index means there is no
    // block.
    ASSERT_LT(w.GetBlockIndexAt(at.x, at.y), 0) << "the generated level changed around home";
    ASSERT_GE(w.GetBlockIndexAt(at.x, at.y + 1), 0) << "the generated level changed around home";
    const int stationType = w.FindBlockTypeIndex(HashStringBase<32>(c.station));
    ASSERT_GE(stationType, 0);
    w.BuildBlock(at.x, at.y, stationType, 0, true, false);
    ASSERT_NE(BlocksManager::Instance()->GetAt(at), nullptr) << "the block is a station";
    const BlockType& type = *w.blockTypes[static_cast<size_t>(stationType)];
    ASSERT_TRUE(type.properties.bits.Has(c.stationProperty));
    const float efficiency = type.properties.GetFloat(PROPERTY_EFFICIENCY, 1.0f, 1.0f);

    const int product = ResourceNamed(c.product);
    ASSERT_GE(product, 0);
    board->AddRodadRequests(product, 1);
    ASSERT_EQ(board->rodadRequests.size(), 1u) << c.product << " is not made at a station";
    // Read now, because the request is gone from the list once the craft is done.
    const float workTime = board->rodadRequests[0].workTime;

    // Whichever dwarf takes the order is the craftsman, skilled at 50 before
    // it reaches the station.
    Worker* craftsman = nullptr;
    for (int frames = 0; frames < 300 && !craftsman; ++frames) {
        Step(1);
        const CharTask* order = board->FindTaskAt(at, CharTaskKind::Craft);
        // The job is set as soon as the order is taken, while the state changes only when the work
        // starts. The dwarf is thus caught on its way, before any frame is worked without the
        // skill.
        if (order && order->worker && order->worker->job == AIAction::Rodad) craftsman = order->worker;
    }
    ASSERT_NE(craftsman, nullptr) << "nobody took the craft";
    ASSERT_NE(craftsman->state, AIAction::Rodad) << "it works already";
    // Skills it already has would blur the result or, at three, make Add refuse the new one.
    craftsman->skills.entries.clear();
    ASSERT_TRUE(craftsman->skills.Add(skill->name.hash, nullptr, 50.0f));

    int working = 0;
    for (int frames = 0; frames < 1800 && !board->rodadRequests.empty(); ++frames) {
        Step(1);
        // Only frames at work count, so the length of the walk does not matter. The loop gives up
        // after 1800 frames, 30 seconds at 60 a second.
        if (craftsman->state == AIAction::Rodad) ++working;
    }
    ASSERT_TRUE(board->rodadRequests.empty()) << "the craft never ended";
    // A skill of 50 with the factor 1 works half as fast again.
    EXPECT_NEAR(static_cast<float>(working) / 60.0f, workTime / efficiency / 1.5f, 0.1f);
    const SkillEntry* entry = craftsman->skills.FindByProperty(c.skill);
    ASSERT_NE(entry, nullptr);
    // One craft counts as a practice of 1, which adds 0.002 of the 50 points still missing: 50.1.
    EXPECT_NEAR(entry->value, 50.0f + 50.0f * 0.002f, 1e-4f) << "the craft trained its skill";
}

INSTANTIATE_TEST_SUITE_P(Shipped, StationSkillInPlay,
                         ::testing::Values(StationCase{"workbench", PROPERTY_WORKBENCH, "plank_wall", PROPERTY_CARPENTER, "carpenter"},
                                           StationCase{"anvil", PROPERTY_SMITHY, "iron", PROPERTY_SMITH, "smith"},
                                           StationCase{"stove", PROPERTY_KITCHEN, "bread", PROPERTY_COOK, "cook"},
                                           StationCase{"millstone", PROPERTY_MILLSTONE, "flour", PROPERTY_MILLER,
                                                       "miller"}),
                         [](const ::testing::TestParamInfo<StationCase>& info) {
                             // The station's name becomes part of the test's name, so it must be
                             // unique among the rows and hold only letters, digits and
                             // underscores.
                             return std::string(info.param.station);
                         });

}  // namespace
