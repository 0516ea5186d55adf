// The main menu's shipped content: both layouts hold every object the menu
// addresses, its three skeletons have every animation it plays with every
// picture, its sounds decode, and the menu opens over the shipped archives
// with all its buttons dressed and nothing logged.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CoreFixtures.h"
#include "LogLines.h"
#include "ShippedSkeletons.h"
#include "ShippedDialogFixture.h"
#include "TestSupport.h"
#include "data/GameSettings.h"
#include "framework/app/engGameApp.h"
#include "framework/core/StringTable.h"
#include "framework/core/engLocal.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "framework/media/engImage.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutButton.h"
#include "framework/ui/engLayoutText.h"
#include "session/Sounds.h"
#include "skeleton/Attachments.h"
#include "skeleton/SkeletonData.h"
#include "ui/SpineLayoutManager.h"
#include "ui/StartDialog.h"

namespace {

using testsupport::Narrow;

// Checks the start dialog's data first piece by piece, then as a running menu. The first three
// tests go below the dialog: they load the layouts, skeletons and sounds directly, so a failure
// names the broken item. The last one builds a real StartDialog and steps it through its opening
// for two device classes. The managers are singletons shared by the passes inside a test, and the
// fixture's destructor clears them. Each test ends by expecting an empty problem list, so
// something that is merely logged as missing fails too.
class ShippedMenu : public dialogtest::ShippedDialogTest {
protected:
    // This body runs before the base fixture's destructor, so the singletons go while the engine
    // and log that the base provides still exist.
    ~ShippedMenu() override {
        // The menu lets go of its buttons before their manager goes.
        DialogManager::ClearInstance();
        SpineLayoutManager::ClearInstance();
        SpineAnimator::ClearInstance();
        Sounds::ClearInstance();
        GameSettings::ClearInstance();
    }
};

TEST_F(ShippedMenu, BothLayoutsHoldEveryObjectTheMenuAddresses) {
    const std::vector<const char*> buttons = {"go", "choose", "options", "facebook", "twitter"};
    const std::vector<const char*> anchors = {"shad", "menu", "twit_face"};
    // The goblin's two objects, "quit" and "quit_menu", belong to the first layout and must be
    // absent from the second.
    const struct {
        const char* layout;
        bool quit;
    } cases[] = {{"start", true}, {"start_ios", false}};
    StringTable* table = StringTable::Instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        engLayout layout;
        ASSERT_TRUE(layout.Load(c.layout));
        layout.LoadAll();
        // A cast of null gives null, so a missing object and an object of another type both fail
        // here.
        for (const char* var : buttons) EXPECT_NE(dynamic_cast<engLayoutButton*>(layout.FindObject(var)), nullptr) << var;
        for (const char* var : anchors) EXPECT_NE(layout.FindObject(var), nullptr) << var;
        // Compared as booleans, so a quit button that turns up in "start_ios" fails just as a
        // missing one in "start" does.
        EXPECT_EQ(dynamic_cast<engLayoutButton*>(layout.FindObject("quit")) != nullptr, c.quit);
        EXPECT_EQ(layout.FindObject("quit_menu") != nullptr, c.quit);
        const struct {
            const char* var;
            const char* text;
        } labels[] = {{"play", "Play"}, {"continue", "Continue"}};
        for (const auto& label : labels) {
            auto* text = dynamic_cast<engLayoutText*>(layout.FindObject(label.var));
            // Fatal, because the next line reads the string id through this pointer.
            ASSERT_NE(text, nullptr) << label.var;
            EXPECT_EQ(Narrow(table->GetText(text->GetStringId())), label.text);
        }
        layout.Release();
    }
    EXPECT_EQ(log->Problems(), std::vector<std::string>());
}

// The names must match the skeleton data letter for letter, "disapier" included.
TEST_F(ShippedMenu, TheMenusSkeletonsHaveEveryAnimationItPlays) {
    SpineAnimator* animator = SpineAnimator::Instance();
    const struct {
        const char* name;
        std::vector<std::string> animations;
    } cases[] = {{"main_menu", {"occurrence", "centre_push", "left_push", "right_push"}},
                 {"menu_goblin", {"occur", "main", "gobl_push", "disapier"}},
                 {"menu_twit_face", {"occur", "f_push", "t_push", "disapier"}}};
    for (const auto& c : cases) contenttest::ExpectSkeletonWhole(*animator, c.name, c.animations);
    EXPECT_EQ(log->Problems(), std::vector<std::string>());
}

TEST_F(ShippedMenu, TheMenuSoundsDecode) {
    // Without sound the test fails instead of skipping, since the loads below would prove nothing.
    ASSERT_EQ(engine->GetOption(IEngine::OPTION_NO_SOUND), 0) << "no sound device to decode with";
    Sounds* sounds = Sounds::Instance();
    for (const char* name : {"main_menu_gear", "main_menu_button"}) {
        SCOPED_TRACE(name);
        Sound* sound = sounds->GetSound(name);
        ASSERT_NE(sound, nullptr);
        // An empty list would let the loop below pass without loading a single file.
        ASSERT_FALSE(sound->files.empty());
        for (const std::string& file : sound->files) {
            const int sample = engine->LoadSound(testsupport::Wide(file).c_str());
            EXPECT_GE(sample, 0);
            // A negative number means the load failed and leaves nothing to release; zero is a
            // valid sample.
            if (sample >= 0) engine->ReleaseSound(sample);
        }
    }
    EXPECT_EQ(log->Problems(), std::vector<std::string>());
}

TEST_F(ShippedMenu, TheMenuOpensWithItsButtonsDressed) {
    for (const int deviceClass : {0, 3}) {
        SCOPED_TRACE(deviceClass);
        // Set before the dialog is made, since the class decides which layout and buttons it gets.
        GameSettings::Instance()->deviceClass = deviceClass;
        Ref<StartDialog> menu(new StartDialog());
        menu->Open();
        // The manager outlives the first pass's menu, so the missing "quit" in the second pass
        // also shows that the first menu took its goblin along.
        SpineLayoutManager* manager = SpineLayoutManager::Instance();
        // 200 frames of 1/60 s are about 3.3 s, enough for the side buttons, which wait 2 s before
        // they appear.
        for (int frame = 0; frame < 200; ++frame) {
            manager->Update(1.0f / 60.0f);
            menu->Update(1.0f / 60.0f);
            menu->Draw();
        }
        for (const char* key : {"main", "quit", "tf"}) {
            SCOPED_TRACE(key);
            SpineButton* button = manager->Find(key);
            if (deviceClass == 3 && std::string(key) == "quit") {
                EXPECT_EQ(button, nullptr);
                continue;
            }
            ASSERT_NE(button, nullptr);
            EXPECT_NE(button->anchor, nullptr);
            ASSERT_TRUE(button->skeleton);
            EXPECT_TRUE(button->skeleton->EnsureCreated());
            EXPECT_TRUE(button->active);
        }
        // After its appearance the goblin idles on "main"; for class 3 there is no such button and
        // the manager answers with an empty name.
        EXPECT_EQ(manager->GetAnimation("quit").c_str(), std::string(deviceClass == 0 ? "main" : ""));
    }
    EXPECT_EQ(log->Problems(), std::vector<std::string>());
}

}  // namespace
