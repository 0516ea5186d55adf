// The panel's quick slots and indicators on the shipped "ui_game", in a game
// its own loading steps took into play.
#include <gtest/gtest.h>

#include <string>

#include "PlayingGameFixture.h"
#include "creatures/AI.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutButton.h"
#include "framework/ui/engLayoutImageHolder.h"
#include "framework/ui/engLayoutText.h"
#include "quests/QuestsManager.h"
#include "ui/FastPanelDialog.h"

namespace {

// Runs the game's real panel in play and checks what its own update calls leave in the layout
// objects, read back as text arguments and flags. Each test loads and starts a game, writes slots,
// quests or mana straight into the game's state, calls the matching refresh, and only then looks
// at the layout. A change of state is not expected on the buttons before that call.
class ShippedPanelTest : public gametest::PlayingGameTest {
protected:
    std::string Argument(engLayoutObject* object, int n) {
        auto* text = dynamic_cast<engLayoutText*>(object);
        // A missing object, another type of object or an unset argument all give "?", so a wrong
        // layout fails the comparison instead of reading a null pointer.
        return text && text->GetArgument(n) ? testsupport::Narrow(text->GetArgument(n)) : "?";
    }
};

TEST_F(ShippedPanelTest, TheNineSlotButtonsShowTheirResourcesAndTheArmedOneIsChecked) {
    Load();
    Play();
    FastPanelDialog& hud = *game->hud;
    World& world = *game->world;
    ASSERT_GE(world.resources.size(), 3u);
    engLayoutObject* group = hud.GetLayout()->FindObject("buttons");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetChildCount(), FastPanelDialog::SLOTS_PER_PAGE);
    // Three resources without infinity or magic, with counts on both sides of 1000.
    std::vector<int> plain;
    for (const ResourceType& r : world.resources)
        if (!r.IsInfinite() && !r.properties.bits.Has(PROPERTY_MAGIC) && plain.size() < 2) plain.push_back(r.index);
    ASSERT_EQ(plain.size(), 2u);
    world.resources[static_cast<size_t>(plain[0])].stock = 1250;
    world.resources[static_cast<size_t>(plain[1])].stock = 7;
    // With a dwarf selected the character panel covers the slots, so the selection is released
    // before they are filled.
    hud.selected.Reset();
    hud.slots[0] = plain[0];
    hud.slots[4] = plain[1];
    hud.armed = plain[1];
    hud.Refresh();
    // Button 8 has an empty slot: it must show no text and be disabled, while 1250 shows as "1.2k"
    // and 7 in full.
    const struct {
        int button;
        const char* text;
        bool checked;
        bool enabled;
    } cases[] = {{0, "1.2k", false, true}, {4, "7", true, true}, {8, "", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        engLayoutButton* button = hud.GetSlotButton(c.button);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(Argument(button->FindByVar("tex1"), 1), c.text);
        EXPECT_EQ(button->IsChecked(), c.checked);
        EXPECT_EQ(button->GetFlag(engLayoutObject::FLAG_ENABLED), c.enabled);
    }
    auto* icon = dynamic_cast<engLayoutImageHolder*>(hud.GetSlotButton(0)->FindByVar("ico1"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetImageName(0), world.resources[static_cast<size_t>(plain[0])].file);
    // A drop on the sixth button of the shipped group lands in slot 5.
    const vec2<float> at = hud.GetSlotChild(5)->GetWorldPosition();
    DragItem item;
    item.kind = 1;
    item.name = "inv";
    item.firstIndex = plain[0];
    // The dragged resource already sits in slot 0, so the drop must move it: slot 5 gains it and
    // slot 0 is emptied, never both.
    EXPECT_TRUE(hud.Drop(item, vec2<int>(static_cast<int>(at.x), static_cast<int>(at.y))));
    EXPECT_EQ(hud.slots[5], plain[0]);
    EXPECT_EQ(hud.slots[0], -1);
}

TEST_F(ShippedPanelTest, TheIndicatorsReachTheirShippedObjects) {
    Load();
    Play();
    FastPanelDialog& hud = *game->hud;
    engLayout& layout = *hud.GetLayout();
    // Quests from loading would spoil the count. With none the counter is hidden, with three it
    // shows "3".
    QuestsManager::Instance()->activeQuests.clear();
    hud.RefreshQuestCount();
    EXPECT_FALSE(layout.FindObject("quest_count")->GetFlag(engLayoutObject::FLAG_VISIBLE));
    for (int i = 0; i < 3; ++i)
        QuestsManager::Instance()->activeQuests.push_back(Ref<QuestInstance>(new QuestInstance()));
    hud.RefreshQuestCount();
    EXPECT_TRUE(layout.FindObject("quest_count")->GetFlag(engLayoutObject::FLAG_VISIBLE));
    EXPECT_EQ(Argument(layout.FindObject("quest_count"), 1), "3");
    // Mana is cut, not rounded: 12.9 shows as "12".
    game->mana = 12.9f;
    game->maxMana = 50.0f;
    hud.UpdateManaCount();
    EXPECT_EQ(Argument(layout.FindObject("mana_count"), 1), "12");
    EXPECT_EQ(Argument(layout.FindObject("mana_count"), 2), "50");
    // 59.5 seconds are 0 whole minutes and 59 whole seconds. The minutes are padded to "00", and
    // the half second must not round up to a minute.
    hud.UpdateWaveBar(59.5f, 0.5f, true);
    EXPECT_EQ(Argument(layout.FindObject("wave_timer"), 1), "00");
    EXPECT_EQ(Argument(layout.FindObject("wave_timer"), 2), "59");
    EXPECT_TRUE(layout.IsAnimating(layout.FindObject("wave_bar")));
}

}  // namespace
