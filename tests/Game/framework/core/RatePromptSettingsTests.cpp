// The rating prompt's settings file "rateApp.xml" and the prompt texts handed
// to the engine, over the recording engine's in-memory files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreFixtures.h"
#include "framework/core/RatePromptSettings.h"
#include "framework/core/engLocal.h"
#include "framework/core/engXml.h"

namespace {

// The real engine over a temporary folder: the settings file lives in its
// user folder, under the engine's lower-cased name for it.
class RatePrompt : public ::testing::Test {
protected:
    // The record is a process-wide singleton, so it is dropped on both sides of a test: before, so
    // that the first Instance() call loads from this world's folder, and after, while `world`
    // still exists, because a destructor's body runs before its members go.
    RatePrompt() : world(L"1.2.3") { RatePromptSettings::ClearInstance(); }
    ~RatePrompt() override { RatePromptSettings::ClearInstance(); }

    // Turns a name in the user folder into the path `world.dir` takes, which is relative to the
    // temporary folder. With a temporary folder of "/tmp/a" and a user folder of "/tmp/a/u/",
    // substr(7) leaves "u/". The name is appended directly, so the user folder has to end with its
    // separator.
    std::string Relative(const std::string& name) const {
        const std::string folder = testsupport::Narrow(world.UserFolder());
        return folder.substr(world.dir.path().size() + 1) + name;
    }
    // The attributes go into the root element verbatim, so a test decides their order and which
    // are missing.
    void PutSettings(const std::string& attributes) {
        world.dir.Write(Relative("rateapp.xml"), "<?xml version=\"1.0\" ?>\n<settings " + attributes + " />\n");
    }
    bool Exists() const { return world.dir.Exists(Relative("rateapp.xml")); }
    std::string Content() const { return world.dir.Read(Relative("rateapp.xml")); }
    // The attributes of the file's root, in file order, as name=value.
    std::vector<std::string> Written() {
        // A marker instead of an empty list keeps a missing file apart from a root without
        // attributes.
        if (!Exists()) return {"<missing>"};
        engXml xml;
        EXPECT_TRUE(xml.Parse(Content()));
        EXPECT_EQ(xml.root.GetName(), "settings");
        std::vector<std::string> out;
        for (const std::string& name : xml.root.GetAttributeNames()) {
            std::string value;
            xml.root.GetAttribute(name.c_str(), value);
            out.push_back(name + "=" + value);
        }
        return out;
    }

    coretest::RealEngineWorld world;
};

using Attributes = std::vector<std::string>;

TEST_F(RatePrompt, SameVersionIsReadAndNotWritten) {
    // The version equals the one the fixture gave the world, so loading has no reason to reset or
    // save anything.
    PutSettings("count=\"7\" version=\"1.2.3\" never=\"1\"");
    const std::string before = Content();
    const RatePromptSettings* s = RatePromptSettings::Instance();
    EXPECT_EQ(s->count, 7);
    EXPECT_EQ(s->never, 1);
    EXPECT_FALSE(s->hasLater);
    EXPECT_EQ(s->version, L"1.2.3");
    EXPECT_EQ(Content(), before);
}

TEST_F(RatePrompt, VersionsDifferingOnlyInLetterCaseAreTheSame) {
    // Has to come before the first Instance() call, which loads the record and compares the
    // versions.
    world.engine->SetString(IEngine::STRING_APP_VERSION, L"1.2.3-Beta");
    PutSettings("count=\"4\" version=\"1.2.3-BETA\" never=\"3\"");
    EXPECT_EQ(RatePromptSettings::Instance()->count, 4);
    EXPECT_EQ(Written(), (Attributes{"count=4", "version=1.2.3-BETA", "never=3"})) << "not rewritten";
}

TEST_F(RatePrompt, AnotherVersionClearsTheCountersAndRewritesTheFile) {
    // `file` holds the attributes before loading, `written` those expected afterwards. A stored
    // `later` survives the version change in the first case, but not in the second, where the
    // file's `never` of 2 hides it even though `never` itself is reset to 0. The third case has no
    // version at all, which counts as another version.
    struct Case {
        const char* file;
        Attributes written;
        bool hasLater;
    };
    const Case cases[] = {
        {"count=\"7\" version=\"1.0.0\" later=\"1600000000\"",
         {"count=0", "version=1.2.3", "later=1600000000"}, true},
        {"count=\"3\" version=\"0.9\" never=\"2\" later=\"5\"", {"count=0", "version=1.2.3"}, false},
        {"count=\"9\"", {"count=0", "version=1.2.3"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        PutSettings(c.file);
        // Without this, Instance() would hand back the record of the previous case and not look at
        // the new file.
        RatePromptSettings::ClearInstance();
        const RatePromptSettings* s = RatePromptSettings::Instance();
        EXPECT_EQ(s->count, 0);
        EXPECT_EQ(s->never, 0);
        EXPECT_EQ(s->hasLater, c.hasLater);
        EXPECT_EQ(Written(), c.written);
        // Saving goes through this temporary file, which must not stay behind.
        EXPECT_FALSE(world.dir.Exists(Relative("rateapp.xml.tmp")));
    }
}

TEST_F(RatePrompt, NoFileMeansDefaultsAndNoFile) {
    // Repeated so that a file created by one load would show in the next one or in the final
    // check.
    for (int i = 0; i < 3; ++i) {
        RatePromptSettings::ClearInstance();
        const RatePromptSettings* s = RatePromptSettings::Instance();
        EXPECT_EQ(s->count, 0);
        EXPECT_EQ(s->never, 0);
        EXPECT_FALSE(s->hasLater);
        EXPECT_EQ(s->layout, nullptr);
    }
    EXPECT_FALSE(Exists());
}

TEST_F(RatePrompt, SavedRecordReadsBackEqual) {
    RatePromptSettings* s = RatePromptSettings::Instance();
    s->count = 12;
    s->hasLater = true;
    s->later.SetFromTimestamp(1700000000);
    ASSERT_TRUE(s->Save());
    EXPECT_EQ(Written(), (Attributes{"count=12", "version=1.2.3", "later=1700000000"}));

    RatePromptSettings::ClearInstance();
    RatePromptSettings* t = RatePromptSettings::Instance();
    EXPECT_EQ(t->count, 12);
    EXPECT_TRUE(t->hasLater);
    EXPECT_EQ(t->later.GetTimestamp(), 1700000000);

    // `hasLater` is still true here, yet the file gets `never` in place of `later`.
    t->never = 1;
    ASSERT_TRUE(t->Save());
    EXPECT_EQ(Written(), (Attributes{"count=12", "version=1.2.3", "never=1"})) << "never hides later";
}

TEST_F(RatePrompt, AFailedSaveLeavesTheOldFile) {
    // The version matches, so loading writes nothing and the Save() below is the one write that
    // meets the blocked path.
    PutSettings("count=\"7\" version=\"1.2.3\"");
    const std::string old = Content();
    // A folder where the temporary file would go: it cannot be written.
    world.dir.Write(Relative("rateapp.xml.tmp/blocker"), "");
    RatePromptSettings* s = RatePromptSettings::Instance();
    s->count = 8;
    EXPECT_FALSE(s->Save());
    EXPECT_EQ(Content(), old);
}

TEST(RatePromptTexts, ReachTheEngineInOrder) {
    coretest::FakeEngineWorld world;
    world.engine.PutFile(L"data/local.xml",
                         "<local><RateTitle>Rate us</RateTitle><RateText>Like it?</RateText>"
                         "<RateNo>No</RateNo><RateOk>Sure</RateOk></local>");
    // Drops texts loaded by an earlier test, so the lookups read the local.xml put above. The
    // calls recorded during setup are cleared next.
    engLocal::ClearInstance();
    world.engine.ClearCalls();
    RatePromptSettings::HandTextsToEngine();
    const std::vector<std::string> order = {"SetRateAppName", "SetRateAppId", "SetRateTitle", "SetRateText",
                                            "SetRateNoText",  "SetRateOkText", "SetRateLaterText",
                                            "SetRateOption"};
    EXPECT_EQ(world.engine.CallNames({order.begin(), order.end()}), order);
    // at(0) throws when a call or its text is missing, which fails the test instead of reading
    // past the end.
    auto text = [&](const char* name) { return world.engine.CallsNamed(name).at(0).texts.at(0); };
    EXPECT_EQ(text("SetRateAppName"), "Tolvane");
    const std::string id = text("SetRateAppId");
    EXPECT_FALSE(id.empty());
    // An empty id would pass this search too, hence the separate check before it.
    EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << "decimal digits";
    EXPECT_EQ(text("SetRateTitle"), "Rate us");
    EXPECT_EQ(text("SetRateText"), "Like it?");
    EXPECT_EQ(text("SetRateNoText"), "No");
    EXPECT_EQ(text("SetRateOkText"), "Sure");
    // The local.xml above has no text for this one. The call is still made, with the lookup's
    // placeholder.
    EXPECT_EQ(text("SetRateLaterText"), "NOT_FOUND");
    EXPECT_EQ(world.engine.CallsNamed("SetRateOption").at(0).numbers, std::vector<double>{1});
    engLocal::ClearInstance();
}

}  // namespace
