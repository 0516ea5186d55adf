// The quests in the running game: a new map takes its quests from the
// shipped quest file; outside the technology tree the first starts once the
// activation delay has passed, game events complete it, its awards reach the
// clan and the stock, and the next quest starts 5 s later.
#include <gtest/gtest.h>

#include "PlayingGameFixture.h"
#include "QuestsAtOnce.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "data/Reciper.h"
#include "dwarves/CharLevels.h"
#include "quests/QuestsManager.h"
#include "session/GameSaveHeader.h"
#include "session/NotifyManager.h"
#include "ui/TaskCompleteDialog.h"
#include "world/World.h"

namespace {

class QmQuestsInPlayTest : public gametest::PlayingGameTest {
protected:
    void Seconds(float seconds) { Step(static_cast<int>(seconds / FRAME + 0.5f)); }
    bool Active(const char* name) const {
        for (const Ref<QuestInstance>& quest : QuestsManager::Instance()->activeQuests)
            if (quest && quest->name == HashStringBase<32>(name)) return true;
        return false;
    }
};

TEST_F(QmQuestsInPlayTest, TheFirstQuestStartsAfterTheDelayADigCompletesItAndTheNextFollows) {
    Load();
    Play();
    const float delay = Config::Instance()->questactivatedelay;
    ASSERT_GT(delay, 0.5f);
    // The campaign's levels grow by the technology tree: no quest starts by
    // the file's order there.
    ASSERT_TRUE(LevelConfig::Instance()->IsTechTreeMode());
    Seconds(delay + 1.0f);
    // Only the research of the first technology runs.
    ASSERT_EQ(QuestsManager::Instance()->activeQuests.size(), 1u);
    EXPECT_EQ(std::string(QuestsManager::Instance()->activeQuests[0]->name.text).rfind("basic_tools_making_", 0), 0u);

    // The craft tree's levels take their quests in the file's order.
    LevelConfig::Instance()->header->techMode = TechRodadTree;
    game->NewMap(false, true);
    QuestsManager* quests = QuestsManager::Instance();
    ASSERT_EQ(quests->quests.size(), 4u);
    EXPECT_STREQ(quests->quests[0]->name.text, "first_tunnel");
    EXPECT_EQ(quests->quests[2]->activateOnProcess, 1);
    EXPECT_EQ(quests->quests[3]->techHash, HashStringBase<32>("basic_timber_works").hash);
    Seconds(delay - 0.5f);
    EXPECT_TRUE(quests->activeQuests.empty()) << "before the delay";
    Seconds(1.0f);
    ASSERT_TRUE(Active("first_tunnel"));
    const Ref<QuestInstance> first = quests->activeQuests[0];
    EXPECT_EQ(first->titleText, "A way underground") << "texts read on activation";
    ASSERT_EQ(first->requirements.size(), 1u);

    World& world = *game->world;
    const int dirt = world.FindBlockTypeIndex(HashStringBase<32>("dirt"));
    const int planks = ResourceNamed("planks");
    ASSERT_GE(dirt, 0);
    ASSERT_GE(planks, 0);
    const int32_t experience = CharLevels::Instance()->experience;
    const int stock = world.GetResourceAmount(planks);
    // Four connected cells of a tunnel; the fourth completes it.
    for (int x = 10; x < 14; ++x) {
        EXPECT_FALSE(first->completed) << x;
        quests->OnGameEvent(QUEST_EVENT_DIG, {TaggedValue(dirt), TaggedValue::FromIntPair({x, 30})});
    }
    EXPECT_TRUE(first->completed);
    EXPECT_EQ(first->placeX, 13);
    EXPECT_EQ(first->placeY, 30);
    EXPECT_TRUE(quests->activeQuests.empty());
    EXPECT_EQ(CharLevels::Instance()->experience, experience + 30);
    EXPECT_EQ(world.GetResourceAmount(planks), stock + 4);

    Seconds(4.8f);
    EXPECT_FALSE(Active("club_for_clan")) << "5 s after the completion";
    Seconds(0.4f);
    EXPECT_TRUE(Active("club_for_clan"));
    EXPECT_FALSE(Active("night_watch")) << "it waits for its first kill";
}

TEST_F(QmQuestsInPlayTest, CompletionsOfOneMomentShareOneNoticeThatShowsTheFirstAndLetsItGo) {
    Load();
    Play();
    LevelConfig::Instance()->header->techMode = TechRodadTree;
    game->NewMap(false, true);
    QuestsManager* quests = QuestsManager::Instance();
    const auto [tunnel, club] = testsupport::CompleteTwoQuestsAtOnce(*game);
    ASSERT_TRUE(tunnel && club && tunnel->completed && club->completed);

    using Notice = NotifyData<Game, Ref<QuestInstance>>;
    const Notice* notice = nullptr;
    int nextQuestPosts = 0;
    for (const Ref<INotify>& pending : NotifyManager::Instance()->pending) {
        if (auto* n = dynamic_cast<const Notice*>(pending.Get())) notice = n;
        if (dynamic_cast<const Notify<QuestsManager>*>(pending.Get())) ++nextQuestPosts;
    }
    ASSERT_NE(notice, nullptr);
    EXPECT_NEAR(notice->delay, 1.5f, 1e-4f);
    ASSERT_EQ(notice->data.size(), 2u) << "the second completion joined the first";
    EXPECT_EQ(notice->data[0].Get(), tunnel.Get());
    EXPECT_EQ(notice->data[1].Get(), club.Get());
    EXPECT_EQ(nextQuestPosts, 1) << "one next-quest start, replaced";

    Seconds(1.6f);
    ASSERT_NE(game->taskCompleteDialog, nullptr) << "the completion dialog shows the first";
    EXPECT_EQ(game->taskCompleteDialog->quest.Get(), tunnel.Get());
    EXPECT_EQ(tunnel->completionShown, 1);
    // Play goes on once it is gone (its buttons are the menus' own); the
    // second completion then has its turn.
    game->taskCompleteDialog.Reset();
    Play();
    Seconds(0.1f);
    ASSERT_NE(game->taskCompleteDialog, nullptr);
    EXPECT_EQ(game->taskCompleteDialog->quest.Get(), club.Get());
    game->taskCompleteDialog.Reset();
    Play();
    Seconds(1.2f);
    EXPECT_FALSE(quests->ContainsQuest(tunnel.Get())) << "a shown completion leaves the registry";
    EXPECT_FALSE(quests->ContainsQuest(club.Get()));
}

TEST_F(QmQuestsInPlayTest, ALoadedGameStartsTheNextQuestOnlyWhenNoneIsActive) {
    Load();
    Play();
    profileSlot = 1;
    const auto nextQuestPosts = [] {
        int posts = 0;
        for (const Ref<INotify>& pending : NotifyManager::Instance()->pending)
            if (dynamic_cast<const Notify<QuestsManager>*>(pending.Get())) ++posts;
        return posts;
    };
    // A quest running: the game loads with it and asks for no other. None
    // running, a completed one among them: the next start is posted.
    for (const bool running : {true, false}) {
        SCOPED_TRACE(running);
        QuestsManager* quests = QuestsManager::Instance();
        quests->activeQuests.clear();
        for (const Ref<QuestInstance>& quest : quests->quests) quest->active = 0;
        if (running) {
            quests->ActivateQuestByName(HashStringBase<32>("first_tunnel"));
        } else {
            quests->quests[0]->active = 1;
            quests->quests[0]->completed = 1;
        }
        const size_t saved = quests->quests.size();
        ASSERT_TRUE(game->SaveGameFile());
        ASSERT_TRUE(game->LoadGameFile(true));
        QuestsManager* loaded = QuestsManager::Instance();
        EXPECT_NE(loaded, quests) << "a fresh registry for the load";
        ASSERT_EQ(loaded->quests.size(), saved);
        EXPECT_EQ(loaded->activeQuests.size(), running ? 1u : 0u);
        EXPECT_EQ(nextQuestPosts(), running ? 0 : 1);
    }
}

TEST_F(QmQuestsInPlayTest, TheShippedQuestsNameRealBlocksResourcesCreaturesTechnologiesAndTexts) {
    Load();
    Play();
    QuestsManager* quests = QuestsManager::Instance();
    // The file's four, then the research of the first technology.
    ASSERT_EQ(quests->quests.size(), 5u);
    EXPECT_EQ(std::string(quests->quests[4]->name.text).rfind("basic_tools_making_", 0), 0u);
    for (size_t i = 0; i < 4; ++i) {
        const Ref<QuestInstance>& quest = quests->quests[i];
        SCOPED_TRACE(quest->name.text);
        ASSERT_EQ(quest->requirements.size(), 1u);
        EXPECT_GT(quest->awards.experience, 0);
        quests->LoadQuestTexts(quest.Get());
        EXPECT_NE(quest->titleText, "NOT_FOUND");
        EXPECT_NE(quest->descText, "NOT_FOUND");
        EXPECT_FALSE(quest->titleText.empty());
    }
    const auto* tunnel = dynamic_cast<const QuestRequireDigTunnel*>(quests->quests[0]->requirements[0].Get());
    ASSERT_NE(tunnel, nullptr);
    // dirt with its variants, clay, sand and stone.
    EXPECT_GT(tunnel->blocks.size(), 4u);
    EXPECT_EQ(tunnel->seriesLength, 4);
    const auto* craft = dynamic_cast<const QuestRequireRodad*>(quests->quests[1]->requirements[0].Get());
    ASSERT_NE(craft, nullptr);
    EXPECT_EQ(craft->resources, std::vector<int>{ResourceNamed("club")});
    const auto* kill = dynamic_cast<const QuestRequireKill*>(quests->quests[2]->requirements[0].Get());
    ASSERT_NE(kill, nullptr);
    EXPECT_EQ(kill->creatureKinds, std::vector<int>{0x8000});
    const auto* walls = dynamic_cast<const QuestRequireBuildBlock*>(quests->quests[3]->requirements[0].Get());
    ASSERT_NE(walls, nullptr);
    EXPECT_EQ(walls->blocks.size(), 1u);
    Reciper::Instance()->ReloadTrees();
    EXPECT_NE(Reciper::Instance()->FindTechNodeByHash(quests->quests[3]->techHash), nullptr)
        << "a technology of the tree";
}

}  // namespace
