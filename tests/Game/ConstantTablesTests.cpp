// The constant tables kept by single classes across the game: animation and
// state names, notice sounds, message keys and kind names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/Backgrounds.h"
#include "fauna/CaveGoblin.h"
#include "framework/core/NameHash.h"
#include "monsters/Beetle.h"
#include "monsters/ParachuteImpl.h"
#include "objects/ChestEntity.h"
#include "objects/DwarfGhost.h"
#include "objects/StandartEnemyBuilding.h"
#include "objects/StayTower.h"
#include "objects/TrolleyEntity.h"
#include "objects/TrolleySwitchEntity.h"
#include "quests/TutorialDialog.h"
#include "session/EventsManager.h"
#include "ui/FastPanelDialog.h"
#include "ui/InventoryDialog.h"
#include "ui/StartDialog.h"
#include "world/nature/TreeBlock.h"

namespace {

// The indices noted in the rows fit four names per height, (height - 1) * 4 plus an offset of 0
// for GROW, 1 for IDLE and 3 for TORNADO: height 3 idle is 2 * 4 + 1 = 9, height 6 in a tornado is
// 5 * 4 + 3 = 23. The last four rows step just outside on each side, heights 0 and 7 and poses -1
// and 4, and must choose nothing.
TEST(TreeAnimations, StageAndStateChooseTheNameAndItsLooping) {
    struct Case {
        int height, pose;
        const char* name;  // null: nothing plays
        bool loop;
    };
    const Case cases[] = {
        {3, TreeBlock::IDLE, "3_slots", true},     // index 9
        {3, TreeBlock::GROW, "2_to_3", false},      // index 8
        {1, TreeBlock::GROW, "0_to_1", false},      // index 0
        {1, TreeBlock::CUT, "1_slots_cut", false},
        {4, TreeBlock::TORNADO, "4_slots_tornado", true},
        {6, TreeBlock::TORNADO, "6_slots_tornado", true},  // index 23
        {0, 1, nullptr, false},
        {7, 0, nullptr, false},
        {2, -1, nullptr, false},
        {2, 4, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + "/" + std::to_string(c.pose));
        const TreeBlock::AnimationChoice choice = TreeBlock::ChooseAnimation(c.height, c.pose);
        // For a choice that plays nothing only the null name is a promise; its loop flag is left
        // unchecked.
        if (!c.name) {
            EXPECT_EQ(choice.name, nullptr);
            continue;
        }
        ASSERT_NE(choice.name, nullptr);
        EXPECT_STREQ(choice.name, c.name);
        EXPECT_EQ(choice.loop, c.loop);
    }
    // Reads the table directly, so a reordering of the names fails here even if ChooseAnimation
    // were changed to match it.
    EXPECT_STREQ(TreeBlock::ANIMATION_NAMES[9], "3_slots");
    EXPECT_STREQ(TreeBlock::ANIMATION_NAMES[8], "2_to_3");
    EXPECT_STREQ(TreeBlock::ANIMATION_NAMES[23], "6_slots_tornado");
}

TEST(NoticeSounds, EachKindHasItsSound) {
    // Indexed by event kind, so the order of the texts is the order of the kinds. One text too
    // many does not compile; one too few leaves a null at the end, which EXPECT_STREQ tells apart
    // from an empty text and reports.
    const char* expected[INFO_EVENT_KIND_COUNT] = {
        "enemy_attack", "build_rady", "", "", "", "new_event", "new_event", "new_quest", "quest_completed",
        "enemy_attack", "", "new_event", "", "enemy_attack", "", "", "", "new_event", "enemy_attack",
        "enemy_attack"};
    for (int kind = 0; kind < INFO_EVENT_KIND_COUNT; ++kind) {
        SCOPED_TRACE(kind);
        EXPECT_STREQ(EventsManager::NoticeSound(kind), expected[kind]);
    }
    EXPECT_STREQ(EventsManager::NoticeSound(INFO_EVENT_CRASH_HOUSE), "") << "plays nothing";
    EXPECT_STREQ(EventsManager::NoticeSound(INFO_EVENT_BUILD_HOUSE), "build_rady") << "spelled so";
    // The twenty kinds run from 0 to 19, so -1 and 20 are the nearest values outside and must give
    // an empty text, not a read past the table. A new kind makes 20 valid, and this bound has to
    // move with it.
    EXPECT_STREQ(EventsManager::NoticeSound(-1), "");
    EXPECT_STREQ(EventsManager::NoticeSound(20), "");
}

// Flattens each record to "name loop next" or "name once next", so one comparison covers the
// names, flags, followers, order and count. A record without a next state keeps the blank before
// it, hence expected rows such as "closed loop " with a space at the end.
std::vector<std::string> Rows(const StateRecord* table, int count) {
    std::vector<std::string> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back(std::string(table[i].name.c_str()) + (table[i].loop ? " loop " : " once ") +
                       table[i].next.c_str());
    return rows;
}

TEST(StateTables, EveryOwnerHandsItsStates) {
    using R = std::vector<std::string>;
    EXPECT_EQ(Rows(ChestEntity::STATES, ChestEntity::STATE_COUNT),
              (R{"closed loop ", "opening once open", "open loop ", "on_attack once closed"}));
    EXPECT_EQ(Rows(DwarfGhost::STATES, DwarfGhost::STATE_COUNT), (R{"arrive once fly", "fly loop "}));
    EXPECT_EQ(Rows(StandartEnemyBuilding::STATES, StandartEnemyBuilding::STATE_COUNT),
              (R{"on_attack once idle", "idle loop ", "death once "}));
    EXPECT_EQ(Rows(StayTower::STATES, StayTower::STATE_COUNT),
              (R{"on_attack once idle", "idle loop ", "death once death_idle", "death_idle loop "}));
    // Code can therefore test for "no next state" by the hash alone, without looking at the text.
    EXPECT_EQ(ChestEntity::STATES[0].next.hash, 0u) << "an empty next state has hash 0";
    EXPECT_EQ(ChestEntity::STATE_OPENING.hash, NameHash("opening"));
    EXPECT_EQ(StayTower::STATE_DEATH_IDLE.hash, NameHash("death_idle"));
    EXPECT_EQ(DwarfGhost::STATE_FLY.hash, NameHash("fly"));
}

// Records are matched by hash, and the hash ignores letter case, so "OPEN" lands on the chest's
// "open" at index 2. Two records added to four thus make five, not six.
TEST(StateTables, ARepeatedNameReplacesTheEarlierRecord) {
    StateEntity entity;
    entity.AddStates(ChestEntity::STATES, ChestEntity::STATE_COUNT);
    EXPECT_EQ(entity.records.size(), 4u);
    const StateRecord again[] = {{"OPEN", false, "closed"}, {"extra", true, ""}};
    entity.AddStates(again, 2);
    ASSERT_EQ(entity.records.size(), 5u) << "open is overwritten in place, extra appended";
    // The whole record is replaced, the spelling of its name included, while its place in the list
    // stays the same.
    EXPECT_STREQ(entity.records[2].name.c_str(), "OPEN");
    EXPECT_FALSE(entity.FindState(NameHash("open")).loop);
    EXPECT_EQ(entity.FindState(NameHash("open")).next.hash, NameHash("closed"));
    // An unknown hash still yields a record that can be read: an empty name with hash 0 that does
    // not loop.
    const StateRecord& unknown = entity.FindState(NameHash("nowhere"));
    EXPECT_EQ(unknown.name.hash, 0u);
    EXPECT_FALSE(unknown.loop);
    // A count of zero and a null table both add nothing, even when the count given with the null
    // table is 3.
    entity.AddStates(again, 0);
    entity.AddStates(nullptr, 3);
    EXPECT_EQ(entity.records.size(), 5u);
}

TEST(KeysAndKinds, AreTheHashesOfTheirTexts) {
    EXPECT_EQ(TrolleyEntity::KEY_STATE, NameHash("TrolleyEntityState"));
    EXPECT_EQ(TrolleyEntity::KEY_BUSY, NameHash("trolleyentitybusy")) << "letter case does not count";
    EXPECT_EQ(TrolleyEntity::KEY_GOTO, NameHash("TrolleyEntityGoto"));
    EXPECT_EQ(TrolleySwitchEntity::KEY_STATE, NameHash("TrolleySwitchEntityState"));
    EXPECT_EQ(ParachuteImpl::KEY_STATE, NameHash("ParachuteState"));
    EXPECT_STREQ(Beetle::KIND_NAME.c_str(), "beetle");
    EXPECT_STREQ(CaveGoblin::KIND_NAME.c_str(), "cave_goblin");
    EXPECT_TRUE(CaveGoblin::IsGravestoneKind(NameHash("cave_gravestone")));
    EXPECT_TRUE(CaveGoblin::IsGravestoneKind(NameHash("Cave_Gravestone")));
    EXPECT_FALSE(CaveGoblin::IsGravestoneKind(NameHash("cave_goblin")));
    // 0 is the hash of an empty name, so a creature without a kind must not pass for a gravestone.
    EXPECT_FALSE(CaveGoblin::IsGravestoneKind(0));
}

TEST(NameLists, KeepTheirOrder) {
    // The vector is built from the array and its own count constant, so comparing it checks the
    // count as well as the texts and their order.
    const std::vector<std::string> layers(Backgrounds::LAYER_NAMES,
                                          Backgrounds::LAYER_NAMES + Backgrounds::LAYER_COUNT);
    EXPECT_EQ(layers, (std::vector<std::string>{"day", "sunset", "night", "under1", "under1_color", "under2",
                                                "under2_color"}));
    const std::vector<std::string> pointers(TutorialDialog::POINTER_OBJECTS,
                                            TutorialDialog::POINTER_OBJECTS + TutorialDialog::POINTER_COUNT);
    EXPECT_EQ(pointers, (std::vector<std::string>{"hand_left_up", "hand_right_up", "hand_left_down",
                                                  "hand_right_down", "arrow_left_up", "arrow_right_up",
                                                  "arrow_left_down", "arrow_right_down"}));
    EXPECT_STREQ(InventoryDialog::CRAFT_PRESSED.c_str(), "rodad");
    EXPECT_STREQ(InventoryDialog::AMOUNT_50_TO_1.c_str(), "50_to_1");
    EXPECT_STREQ(FastPanelDialog::ANI_2_IDLE.c_str(), "2_idle");
    EXPECT_STREQ(StartDialog::ANI_DISAPPEAR.c_str(), "disapier") << "spelled as the animation files";
    EXPECT_EQ(StartDialog::ANI_GOBLIN_PUSH.hash, NameHash("gobl_push"));
}

}  // namespace
