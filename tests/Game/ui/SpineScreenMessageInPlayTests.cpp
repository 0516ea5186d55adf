// The announcement banner in the running game over the shipped content: the
// panel's banner with its skeleton of four skins and eight animations, the
// two match texts, and banners shown in play one after another.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "PlayingGameFixture.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TimerManager.h"
#include "framework/media/FontRegistry.h"
#include "framework/media/SpineStateWrapper.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutSpine.h"
#include "framework/ui/engLayoutText.h"
#include "ui/FastPanelDialog.h"
#include "ui/SpineScreenMessage.h"
#include "skeleton/Skeleton.h"

namespace bannertest {

class BannerInPlayTest : public gametest::PlayingGameTest {
protected:
    ~BannerInPlayTest() override {
        SpineScreenMessage::ClearInstance();
        TimerManager::ClearInstance();
    }

    // The program's frame: the game's update, then the timers.
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            game->Update(FRAME);
            TimerManager::Instance()->Update(FRAME);
        }
    }

    engLayoutObject* Banner() const { return game->hud->GetLayout()->FindObject("NetMessage"); }
    engLayoutSpine* Spine() const {
        engLayoutObject* banner = Banner();
        return banner ? dynamic_cast<engLayoutSpine*>(banner->FindByVar("spine")) : nullptr;
    }
    engLayoutText* Text() const {
        engLayoutObject* banner = Banner();
        return banner ? dynamic_cast<engLayoutText*>(banner->FindByVar("text")) : nullptr;
    }
};

// Some part of the posed skeleton covers a piece of the 1024 x 768 screen.
bool OnScreen(const SpineStateWrapper& skeleton) {
    for (const ColoredTriangle& t : skeleton.GetTriangles()) {
        const TexturedVertex* v = t.vertices;
        const float area =
            std::abs((v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y));
        if (area < 0.01f) continue;
        for (int i = 0; i < 3; ++i)
            if (v[i].x > 0 && v[i].x < 1024 && v[i].y > 0 && v[i].y < 768) return true;
    }
    return false;
}

// Both panel layouts hold the banner; its skeleton wears every skin, plays
// every animation, and each closing animation leaves nothing on the screen.
TEST_F(BannerInPlayTest, TheShippedBannerHasItsSkinsAnimationsAndTexts) {
    Load();
    for (const char* name : {"ui_game", "ui_game_iphone"}) {
        SCOPED_TRACE(name);
        engLayout layout;
        ASSERT_TRUE(layout.Load(name));
        layout.LoadAll();
        engLayoutObject* banner = layout.FindObject("NetMessage");
        ASSERT_NE(banner, nullptr);
        EXPECT_FALSE(banner->GetFlag(engLayoutObject::FLAG_VISIBLE)) << "hidden until the first banner";
        auto* text = dynamic_cast<engLayoutText*>(banner->FindByVar("text"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(testsupport::Narrow(StringTable::Instance()->GetText(text->GetStringId())), "%1");
        auto* spine = dynamic_cast<engLayoutSpine*>(banner->FindByVar("spine"));
        ASSERT_NE(spine, nullptr);
        SpineStateWrapper* skeleton = spine->GetInstance();
        ASSERT_NE(skeleton, nullptr) << "the banner skeleton did not load";
        for (const char* skin : {"message_skin", "green_skin", "red_skin", "lose_skin"}) {
            EXPECT_TRUE(skeleton->GetSkeleton()->SetSkinByName(skin)) << skin;
            skel::Slot* plate = skeleton->GetSkeleton()->FindSlot("plate");
            ASSERT_NE(plate, nullptr);
            EXPECT_NE(plate->attachment, nullptr) << skin;
        }
        banner->SetFlag(engLayoutObject::FLAG_VISIBLE, true);
        for (const char* animation : {"message", "enter_biom", "victory", "lose"}) {
            SCOPED_TRACE(animation);
            for (const char* ending : {"_start", "_end"})
                EXPECT_TRUE(skeleton->SetAnimation(std::string(animation) + ending, false)) << ending;
            // Played through the layout, the closing leaves the screen bare.
            spine->SetSkin("message_skin");
            spine->SetAnimation((std::string(animation) + "_start").c_str());
            for (int i = 0; i < 120; ++i) layout.Update(FRAME);
            EXPECT_TRUE(OnScreen(*skeleton)) << "the opened banner stays up";
            spine->SetAnimation((std::string(animation) + "_end").c_str());
            for (int i = 0; i < 120; ++i) layout.Update(FRAME);
            EXPECT_FALSE(OnScreen(*skeleton)) << "the closed banner stays in view";
        }
    }
    EXPECT_EQ(LocalizeUtf8("Disconnect"), "The connection to the other player was lost.");
    EXPECT_EQ(LocalizeUtf8("OpponentDeath"), "The opponent's colony has fallen!");
}

TEST_F(BannerInPlayTest, BannersShowOnThePanelInTurnWhileTheGameRuns) {
    Load();
    Play();
    ASSERT_NE(game->hud, nullptr);
    // The menu's ways into play show the panel.
    game->hud->SetShown(true);
    ASSERT_NE(Spine(), nullptr);
    ASSERT_NE(Spine()->GetInstance(), nullptr);
    SpineScreenMessage* banner = SpineScreenMessage::Instance();
    const std::string lost = LocalizeUtf8("Disconnect");
    const std::string death = LocalizeUtf8("OpponentDeath");
    banner->Show("message_skin", "message", lost, 5.0f, true);
    banner->Show("message_skin", "message", death, 5.0f, true);
    banner->Show("message_skin", "message", lost, 5.0f, true);

    Frames(72);  // 1.2 s
    EXPECT_TRUE(Banner()->GetFlag(engLayoutObject::FLAG_VISIBLE));
    EXPECT_STREQ(Spine()->GetSkin(), "message_skin");
    EXPECT_STREQ(Spine()->GetAnimation(), "message_start");
    EXPECT_TRUE(Spine()->GetInstance()->IsPlaying() || !Spine()->GetInstance()->GetTriangles().empty());
    EXPECT_EQ(std::wstring(Text()->GetArgument(1)), testsupport::Wide(lost));
    EXPECT_NEAR(Text()->GetAlpha(), 1.0f, 1e-3f);

    Frames(240);  // 5.2 s: the second has begun
    EXPECT_TRUE(banner->showing);
    EXPECT_EQ(std::wstring(Text()->GetArgument(1)), testsupport::Wide(death));
    EXPECT_TRUE(banner->queue.empty()) << "the repeat of the first was dropped";

    Frames(300);  // 10.2 s: both have ended, nothing follows
    EXPECT_FALSE(banner->showing);
    EXPECT_STREQ(Spine()->GetAnimation(), "message_end");
    EXPECT_LT(Text()->GetAlpha(), 0.01f);
    EXPECT_EQ(log->Problems(), std::vector<std::string>());
}

}  // namespace bannertest
