// Two shipped quests of the loaded level completed in one moment: the tunnel
// of "first_tunnel" dug and the club of "club_for_clan" made.
#pragma once

#include <utility>

#include <gtest/gtest.h>

#include "framework/core/HashStringBase.h"
#include "framework/core/TaggedValue.h"
#include "quests/QuestsManager.h"
#include "session/Game.h"
#include "world/World.h"

namespace testsupport {

// The two quests in the order they were activated; both are completed unless
// a check failed.
inline std::pair<Ref<QuestInstance>, Ref<QuestInstance>> CompleteTwoQuestsAtOnce(Game& game) {
    QuestsManager* quests = QuestsManager::Instance();
    quests->ActivateQuestByName(HashStringBase<32>("first_tunnel"));
    quests->ActivateQuestByName(HashStringBase<32>("club_for_clan"));
    EXPECT_EQ(quests->activeQuests.size(), 2u);
    if (quests->activeQuests.size() < 2) return {};
    const Ref<QuestInstance> tunnel = quests->activeQuests[0];
    const Ref<QuestInstance> club = quests->activeQuests[1];
    const int dirt = game.world->FindBlockTypeIndex(HashStringBase<32>("dirt"));
    for (int y = 20; y < 24; ++y)
        quests->OnGameEvent(QUEST_EVENT_DIG, {TaggedValue(dirt), TaggedValue::FromIntPair({8, y})});
    const int club_resource = game.world->FindResourceIndex(HashStringBase<32>("club"));
    quests->OnGameEvent(QUEST_EVENT_RODAD, {TaggedValue(club_resource)});
    EXPECT_TRUE(tunnel->completed);
    EXPECT_TRUE(club->completed);
    return {tunnel, club};
}

}  // namespace testsupport
