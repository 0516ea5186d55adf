// The dwarves' wishes over the shipped wish list, through the real game
// frame on the generated level: every wish a dwarf looks up by name is
// there with an icon of its own, and idle dwarves that meet for a chat show
// a thought of the time of day.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "PlayingGameFixture.h"
#include "creatures/Wish.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "session/Sprite.h"
#include "world/World.h"

namespace {

std::vector<std::string> IdleWishNames(const std::vector<Ref<Wish>>& list) {
    std::vector<std::string> names;
    for (const Ref<Wish>& wish : list) names.push_back(wish ? wish->name : std::string("<null>"));
    return names;
}

class DwarfWishesInPlay : public gametest::PlayingGameTest {
protected:
    Ref<Worker> DwarfAtHome(int dx) {
        const vec2<int> home = game->world->trackedCell;
        Ref<Worker> dwarf(AIManager::Instance()->CreateWorker("worker", vec2<int>(home.x + dx, home.y)));
        EXPECT_TRUE(dwarf);
        return dwarf;
    }
    // The first of the dwarf's bubbles that shows, or null.
    static const WishEntity* ShownBubble(const Worker& dwarf) {
        for (const Ref<WishEntity>& bubble : dwarf.wishBubbles)
            if (bubble && bubble->wish && bubble->visible) return bubble.Get();
        return nullptr;
    }
};

TEST_F(DwarfWishesInPlay, EveryWishADwarfLooksUpIsShippedWithAnIconOfItsOwn) {
    Load();
    Play();
    Ref<Worker> dwarf = DwarfAtHome(0);
    ASSERT_TRUE(dwarf);
    const char* const bound[9] = {"scared", "nobed",    "hangry",    "want_sleep", "inwater",
                                  "dialog", "thinking", "need_home", "waiting"};
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(bound[i]);
        ASSERT_TRUE(dwarf->wishKinds[i]);
        EXPECT_EQ(dwarf->wishKinds[i]->name, bound[i]);
    }
    const AIManager* board = AIManager::Instance();
    for (const char* name : {"noway", "cant_dive"}) EXPECT_NE(board->FindWishByName(name), nullptr) << name;
    EXPECT_EQ(IdleWishNames(dwarf->idleWishes[0]), (std::vector<std::string>{"idle_day1", "idle_day2", "idle_day3",
                                                                          "idle_common1", "idle_common2",
                                                                          "idle_common3"}));
    EXPECT_EQ(IdleWishNames(dwarf->idleWishes[1]), (std::vector<std::string>{"idle_night1", "idle_night2",
                                                                          "idle_night3", "idle_common1",
                                                                          "idle_common2", "idle_common3"}));

    std::set<std::string> icons;
    for (const Ref<Wish>& wish : board->wishes) {
        SCOPED_TRACE(wish->name);
        ASSERT_TRUE(wish->icon);
        EXPECT_TRUE(wish->icon->IsLoaded());
        EXPECT_TRUE(icons.insert(wish->icon->GetImageFile()).second) << "shares its icon";
        // An idle thought lasts within the ten seconds of a chat.
        if (wish->name.rfind("idle_", 0) == 0) {
            EXPECT_EQ(wish->before.high, 0.0f);
            EXPECT_GT(wish->show.low, 0.0f);
            EXPECT_LE(wish->show.high + wish->interval.high, 10.0f);
        }
    }
}

TEST_F(DwarfWishesInPlay, TwoIdleDwarvesMeetForAChatAndShowAThoughtOfTheTimeOfDay) {
    Load();
    Play();
    Ref<Worker> first = DwarfAtHome(0);
    Ref<Worker> second = DwarfAtHome(2);
    ASSERT_TRUE(first && second);
    const WishEntity* shown = nullptr;
    const Worker* thinker = nullptr;
    int phase = -1;
    // Each waits from ten to forty seconds of idling before it looks for a
    // partner; the walk to it and the first thought follow.
    for (int frames = 0; frames < 75 * 60 && !shown; ++frames) {
        Step(1);
        for (const Ref<Worker>& dwarf : AIManager::Instance()->workers) {
            const WishEntity* bubble = dwarf ? ShownBubble(*dwarf) : nullptr;
            if (!bubble || bubble->wish->name.rfind("idle_", 0) != 0) continue;
            shown = bubble;
            thinker = dwarf.Get();
            phase = game->world->dayPhase;
            break;
        }
    }
    ASSERT_NE(shown, nullptr) << "no idle dwarf showed a thought";
    EXPECT_EQ(thinker->job, AIAction::FollowOther) << "it is chatting";
    EXPECT_TRUE(thinker->dialogPartner);
    EXPECT_EQ(shown->values[0], 1u) << "an idle thought goes when the chat does";
    const bool day = phase == 0 || phase == 1 || phase == 5;
    const std::vector<std::string> names = IdleWishNames(thinker->idleWishes[day ? 0 : 1]);
    EXPECT_NE(std::find(names.begin(), names.end(), shown->wish->name), names.end())
        << shown->wish->name << " in day phase " << phase;
}

}  // namespace
