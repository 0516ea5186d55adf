// Quest requirements in the running game: an active quest with a tunnel, a
// depth and a dig_property requirement counts the blocks the colony digs out
// of the loaded level, through the world's own destruction and the registry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlayingGameFixture.h"
#include "data/BlockType.h"
#include "framework/core/engXml.h"
#include "quests/QuestRequire.h"
#include "quests/QuestsManager.h"
#include "session/Messager.h"
#include "world/World.h"

namespace {

class QuestRequireInPlayTest : public gametest::PlayingGameTest {
protected:
    // Three cells in an L of stone or dirt well below the surface, nearest
    // the middle column: (x, y), (x, y + 1), (x + 1, y + 1); x < 0 when none.
    vec2<int> QrSolidL() const {
        const World& w = *game->world;
        auto solid = [&](int x, int y) {
            const BlockType* type = w.GetBlockTypeAt(x, y);
            return type && (type->name == HashStringBase<32>("stone") || type->name == HashStringBase<32>("dirt"));
        };
        for (int y = w.horizonRow + 6; y + 1 < w.height - 4; ++y)
            for (int x = w.width / 2; x + 1 < w.width - 4; ++x)
                if (solid(x, y) && solid(x, y + 1) && solid(x + 1, y + 1)) return vec2<int>(x, y);
        return vec2<int>(-1, -1);
    }
    QuestRequire* QrAdd(QuestInstance& quest, const std::string& text) {
        engXml xml;
        EXPECT_TRUE(xml.Parse(text));
        Ref<QuestRequire> made(QuestInstance::CreateRequire(HashStringBase<32>(xml.root.GetName()).hash));
        EXPECT_NE(made.Get(), nullptr) << text;
        if (!made) return nullptr;
        made->LoadXml(xml.root);
        quest.requirements.push_back(made);
        return made.Get();
    }
};

TEST_F(QuestRequireInPlayTest, DiggingAnLOutOfTheLevelCompletesATunnelOfThree) {
    Load();
    Play();
    Step(2);
    World& w = *game->world;
    const vec2<int> at = QrSolidL();
    ASSERT_GE(at.x, 0) << "no solid rock in the loaded level";
    const vec2<int> cells[] = {at, vec2<int>(at.x, at.y + 1), vec2<int>(at.x + 1, at.y + 1)};
    std::string names;
    for (const vec2<int>& c : cells) names += w.GetBlockTypeAt(c.x, c.y)->name.ToString() + ",";

    QuestsManager* quests = QuestsManager::Instance();
    QuestInstance* quest = quests->CreateQuest("qr_tunnel");
    quest->requirementsLoaded = 1;
    QuestRequire* tunnel = QrAdd(*quest, "<dig_tunnel block='" + names + "' series='3'/>");
    QuestRequire* deep = QrAdd(*quest, "<deep count='1000'/>");
    QuestRequire* dirt = QrAdd(*quest, "<dig_property count='1000' prop='no_such_property_word'/>");
    ASSERT_TRUE(tunnel && deep && dirt);
    quests->ActivateQuest(quest);
    ASSERT_TRUE(quest->active);
    // The game's log shows category 16 only; the tunnel's line is of 4.
    Messager* log4 = Messager::Instance();
    EXPECT_EQ(log4->mask & 4, 0);
    log4->mask |= 4;
    log4->lines.clear();

    for (int i = 0; i < 3; ++i) {
        w.DestroyBlock(cells[i].x, cells[i].y, -1, 0, 0, true, false);
        EXPECT_EQ(w.GetBlockTypeAt(cells[i].x, cells[i].y), nullptr) << "dug out";
        EXPECT_EQ(tunnel->currentCount, i + 1);
        Step(1);
    }
    EXPECT_TRUE(tunnel->IsDone());
    EXPECT_EQ(static_cast<QuestRequireDigTunnel*>(tunnel)->cells.size(), 3u);
    EXPECT_EQ(deep->currentCount, at.y + 1 - w.horizonRow) << "the deepest dug row below the surface";
    EXPECT_EQ(dirt->currentCount, 0) << "no block has a property of id 0";
    const Messager* messager = Messager::PeekInstance();
    ASSERT_NE(messager, nullptr);
    int executed = 0;
    for (const MessageEntry& line : messager->lines) executed += line.text == "QuestRequireDigTunnel executed";
    EXPECT_EQ(executed, 1);
}

}  // namespace
