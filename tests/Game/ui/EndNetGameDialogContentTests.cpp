// The shipped content of the match result: its layout holds every object
// the dialog addresses as the kind it needs and is kept in the writer's
// form, it opens with everything it names, its banner skeleton wears both
// skins and plays its arrival once and its idle in a loop, and the result
// texts are there.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "LayoutWriterForm.h"
#include "ShippedDialogFixture.h"
#include "data/LevelConfig.h"
#include "framework/core/StringHelpers.h"
#include "framework/media/SpineStateWrapper.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutBar.h"
#include "framework/ui/engLayoutButton.h"
#include "framework/ui/engLayoutImageHolder.h"
#include "framework/ui/engLayoutSpine.h"
#include "framework/ui/engLayoutText.h"
#include "skeleton/Skeleton.h"
#include "ui/EndNetGameDialog.h"

namespace {

using testsupport::Wide;
using ResultContent = dialogtest::ShippedDialogTest;

// The layout is loaded alone, without the dialog. Where the dialog needs a certain kind of object
// the cast checks it, as a missing object and one of the wrong kind both come out null.
TEST_F(ResultContent, TheLayoutHoldsEveryObjectTheDialogAddresses) {
    engLayout layout;
    ASSERT_TRUE(layout.Load("ui_pvpstats"));
    for (const char* var : {"content", "avas", "ava_enemy", "ava_elf", "ava_lord", "ava_orc", "bar_point",
                            "black_screen", "aw_left", "aw_left2", "aw_right", "aw_right2", "awards_template"})
        EXPECT_NE(layout.FindObject(var), nullptr) << var;
    for (const char* var : {"left_procent", "right_procent", "left_nick", "right_nick", "left_winner", "right_winner"})
        EXPECT_NE(dynamic_cast<engLayoutText*>(layout.FindObject(var)), nullptr) << var;
    EXPECT_NE(dynamic_cast<engLayoutBar*>(layout.FindObject("bar")), nullptr);
    EXPECT_NE(dynamic_cast<engLayoutSpine*>(layout.FindObject("spine")), nullptr);
    EXPECT_NE(dynamic_cast<engLayoutButton*>(layout.FindObject("close")), nullptr);
    engLayoutObject* award = layout.FindObject("awards_template");
    ASSERT_NE(award, nullptr);
    EXPECT_NE(dynamic_cast<engLayoutImageHolder*>(award->FindByVar("ico")), nullptr);
    EXPECT_NE(dynamic_cast<engLayoutText*>(award->FindByVar("count")), nullptr);
    EXPECT_FALSE(award->GetFlag(engLayoutObject::FLAG_VISIBLE)) << "only its copies show";
    for (const char* side : {"stats", "stats_right"}) {
        engLayoutObject* rows = layout.FindObject(side);
        ASSERT_NE(rows, nullptr) << side;
        // The count is asserted first because the loop reads rows by index. In each row child 1 is
        // the text that takes the number.
        ASSERT_EQ(rows->GetChildCount(), EndNetGameDialog::ROW_COUNT) << side;
        for (int row = 0; row < EndNetGameDialog::ROW_COUNT; ++row)
            EXPECT_NE(dynamic_cast<engLayoutText*>(rows->GetChild(row)->GetChild(1)), nullptr) << side << " " << row;
    }
    // Released before the log is read, so that a problem reported during the release is caught as
    // well.
    layout.Release();
    EXPECT_EQ(log->Problems(), std::vector<std::string>());
}

TEST_F(ResultContent, TheLayoutIsKeptInTheWritersForm) {
    testsupport::ExpectLayoutInWritersForm("ui_pvpstats", dir.path());
}

TEST_F(ResultContent, TheDialogOpensWithItsPicturesAndItsBannerSkeleton) {
    // The dialog reads the level's settings as it opens, so they must exist first.
    new LevelConfig();
    Ref<EndNetGameDialog> dialog(new EndNetGameDialog());
    dialog->Open();
    dialog->Update(0.1f);
    ASSERT_TRUE(dialog->GetLayout()->IsValid());
    std::vector<std::string> names;
    // The names cover the whole layout, hidden objects included: all four avatars are expected,
    // though at most one of them shows.
    dialog->GetLayout()->CollectResources(names);
    for (const char* picture : {"gfx/ui/pvpstats/ava_elf", "gfx/ui/pvpstats/ava_lord", "gfx/ui/pvpstats/ava_orc",
                                "gfx/ui/pvpstats/ava_enemy"})
        EXPECT_NE(std::find(names.begin(), names.end(), picture), names.end()) << picture;

    auto* spine = dynamic_cast<engLayoutSpine*>(dialog->GetLayout()->FindObject("spine"));
    ASSERT_NE(spine, nullptr);
    SpineStateWrapper* skeleton = spine->GetInstance();
    ASSERT_NE(skeleton, nullptr) << "the result skeleton did not load";
    // Checked before the loop below puts other skins on the skeleton directly.
    EXPECT_STREQ(spine->GetSkin(), "green_skin");
    for (const char* skin : {"green_skin", "red_skin"}) {
        EXPECT_TRUE(skeleton->GetSkeleton()->SetSkinByName(skin)) << skin;
        // A skin may exist by name and still leave a slot bare, so the plate must have an
        // attachment under each of the two.
        ASSERT_NE(skeleton->GetSkeleton()->FindSlot("plate"), nullptr);
        EXPECT_NE(skeleton->GetSkeleton()->FindSlot("plate")->attachment, nullptr) << skin;
    }
    // The arrival runs out, the idle that follows keeps going.
    EXPECT_STREQ(spine->GetAnimation(), "arrive");
    // The content is hidden until the arrival has run out. The loop waits for it for at most 60
    // frames, one second, so a banner that never arrives fails the check below and does not hang
    // the test.
    for (int i = 0; i < 60 && !dialog->GetLayout()->FindObject("content")->GetFlag(engLayoutObject::FLAG_VISIBLE); ++i)
        dialog->Update(1.0f / 60.0f);
    EXPECT_TRUE(dialog->GetLayout()->FindObject("content")->GetFlag(engLayoutObject::FLAG_VISIBLE));
    EXPECT_STREQ(spine->GetAnimation(), "idle");
    // Five more seconds of frames. The idle must still be playing after them, which shows that it
    // loops.
    for (int i = 0; i < 300; ++i) dialog->Update(1.0f / 60.0f);
    EXPECT_TRUE(skeleton->IsPlaying());
    EXPECT_EQ(log->Problems(), std::vector<std::string>());
}

TEST_F(ResultContent, TheResultTextsAreThere) {
    // LocalizeUtf8 answers "NOT_FOUND" for a key that has no text, so that answer is the one to
    // rule out.
    for (const char* key : {"YouWin", "YouDefeat"}) EXPECT_NE(LocalizeUtf8(key), "NOT_FOUND") << key;
}

}  // namespace
