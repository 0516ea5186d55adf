#include <gtest/gtest.h>

#include "RecordingEngine.h"
#include "TestSupport.h"
#include "framework/core/GlobalObjects.h"

namespace {

TEST(GlobalObjects, NothingBindsTheEngineWhileTheTestProgramStarts) {
    // Only the program's entry file binds before main; a test binary is
    // never made to create the real engine.
    EXPECT_EQ(g_Engine, nullptr);
}

TEST(GlobalObjects, AFakeEngineReplacesThePointer) {
    testsupport::RecordingEngine fake;
    EXPECT_EQ(SetEngineInterface(&fake), nullptr);
    EXPECT_EQ(g_Engine, &fake);
    // Binding keeps an engine that is already there.
    EXPECT_EQ(BindEngineInterface(), &fake);
    EXPECT_EQ(SetEngineInterface(nullptr), &fake);
    EXPECT_EQ(g_Engine, nullptr);
}

TEST(GlobalObjects, BindingAsksTheLibraryForItsEngine) {
    testsupport::TempDir dir;
    setenv("XDG_DATA_HOME", (dir.path() + "/xdg").c_str(), 1);
    IEngine* bound = BindEngineInterface();
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(g_Engine, bound);
    EXPECT_EQ(getEngineInterface(IEngine::VERSION), bound);
    EXPECT_EQ(BindEngineInterface(), bound);  // bound once
    SetEngineInterface(nullptr);
}

TEST(GlobalObjects, TheEmptyTextsAreSharedObjects) {
    EXPECT_TRUE(EmptyString().empty());
    EXPECT_TRUE(EmptyWString().empty());
    EXPECT_EQ(&EmptyString(), &EmptyString());
    EXPECT_EQ(&EmptyWString(), &EmptyWString());
}

}  // namespace
