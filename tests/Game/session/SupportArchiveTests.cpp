// The support archive over a real user folder (which slot folders, dumps and
// files it packs, and that a new run replaces it) and the file digest.
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "CoreFixtures.h"
#include "RecordingEngine.h"
#include "data/GameSettings.h"
#include "framework/core/FileSystemHelper.h"
#include "session/SupportArchive.h"

namespace {

// The tests fill a real user folder inside a temporary directory, run the packing or mailing code
// on it, and read the resulting zip back through libzip. The settings and file system singletons
// are cleared before and after, so that no state passes between tests. The digest test uses the
// same directory for its input files.
class SupportArchive : public ::testing::Test {
protected:
    SupportArchive() {
        FileSystemHelper::ClearInstance();
        GameSettings::ClearInstance();
    }
    ~SupportArchive() override {
        // This body runs before the members are destroyed, so both singletons go while the world
        // they worked in still exists.
        FileSystemHelper::ClearInstance();
        GameSettings::ClearInstance();
    }

    // The + 1 drops the separator after the directory's path. The name is appended directly, so
    // the user folder has to end in a separator of its own.
    std::string Relative(const std::string& name) const {
        return testsupport::Narrow(world.UserFolder()).substr(world.dir.path().size() + 1) + name;
    }
    void Put(const std::string& name, const std::string& content = "x") {
        world.dir.Write(Relative(name), content);
    }
    std::string UserPath(const std::string& name) const { return world.dir.path() + "/" + Relative(name); }

    // The archive's entry names.
    std::set<std::string> Entries() {
        std::set<std::string> names;
        int error = 0;
        zip_t* archive = zip_open(UserPath("saves_backup.zip").c_str(), ZIP_RDONLY, &error);
        // A marker entry, so that a missing archive cannot be mistaken for an empty one.
        if (!archive) return {"<no archive>"};
        for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
            names.insert(zip_get_name(archive, static_cast<zip_uint64_t>(i), 0));
        zip_discard(archive);
        return names;
    }

    coretest::RealEngineWorld world;
};

TEST_F(SupportArchive, PacksSlotsOneToTenDumpsLogSettingsAndProfile) {
    Put("saves/slot1/info");
    Put("saves/slot1/game1.sav");
    Put("saves/slot2/game3.sav");
    // Slot 12 lies outside the range of one to ten and must not show up in the archive.
    Put("saves/slot12/game1.sav");
    // An empty slot folder gets no entry.
    std::filesystem::create_directories(UserPath("saves/slot3"));
    Put("crashdump-2015-04-02-13-05-09_N785.dmp");
    Put("crashdump-2015-04-02-13-05-09_N785.dmz");
    // Shares the first letters with a dump but not the rest of the pattern, so it stays out.
    Put("crashdumpnot.txt");
    Put("tolvane.log", "log");
    Put("config.xml", "<config/>");
    Put("profile");
    PackSavesBackup();
    // The dumps lie beside the saves folder on disk but are packed under saves/. The log, settings
    // and profile keep their place at the top.
    EXPECT_EQ(Entries(), (std::set<std::string>{
                             "saves/", "saves/slot1/", "saves/slot1/info", "saves/slot1/game1.sav",
                             "saves/slot2/", "saves/slot2/game3.sav",
                             "saves/crashdump-2015-04-02-13-05-09_N785.dmp",
                             "saves/crashdump-2015-04-02-13-05-09_N785.dmz", "tolvane.log", "config.xml",
                             "profile"}));

    // A second run starts from nothing.
    std::remove(UserPath("saves/slot2/game3.sav").c_str());
    // Slot 2 is now an empty folder, so its own entry has to vanish along with the file. Adding to
    // the old archive would have kept both.
    PackSavesBackup();
    const std::set<std::string> again = Entries();
    EXPECT_EQ(again.count("saves/slot2/game3.sav"), 0u);
    EXPECT_EQ(again.count("saves/slot2/"), 0u);
    EXPECT_EQ(again.count("saves/slot1/info"), 1u);
}

TEST_F(SupportArchive, DesktopOpensTheUserFolderAndPhonesMailTheArchive) {
    // The archive is written to disk by libzip under the recording engine's
    // user folder, which is the real one.
    testsupport::RecordingEngine recording;
    recording.strings[IEngine::STRING_USER_FOLDER] = world.UserFolder();
    Put("profile");
    // Declared after the recorder, so it is destroyed first and does not outlive the engine it
    // refers to.
    coretest::BoundEngine bound(&recording);
    GameSettings::Instance()->deviceClass = 0;
    SendFeedbackMail();
    ASSERT_EQ(recording.CallsNamed("OpenUrl").size(), 1u);
    EXPECT_EQ(recording.CallsNamed("OpenUrl")[0].texts[0], testsupport::Narrow(world.UserFolder()));
    EXPECT_TRUE(recording.CallsNamed("SendMailWithAttachment").empty());

    GameSettings::Instance()->deviceClass = 3;
    SendFeedbackMail();
    // Still the one call from the desktop run: a phone does not open the folder as well.
    EXPECT_EQ(recording.CallsNamed("OpenUrl").size(), 1u);
    const auto mails = recording.CallsNamed("SendMailWithAttachment");
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_GT(mails[0].numbers[0], 0.0);
    EXPECT_EQ(mails[0].texts[3], "application/zip");
    EXPECT_EQ(mails[0].texts[4], "saves_backup.zip");
}

TEST_F(SupportArchive, DigestMatchesTheStandardVectors) {
    // The 80-digit input does not fit into one 64-byte MD5 block, and the empty one consists of
    // padding alone.
    const struct {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        // Longer than one read.
        {std::string(3000, 'z'), "6e10962bd706cf1f9472344fd9b9a725"},
    };
    for (const auto& c : cases) {
        world.dir.Write("digest.bin", c.input);
        // The filler shows that the digest replaces the old text and is not appended to it.
        std::string result = "before";
        ASSERT_EQ(Md5Hex((world.dir.path() + "/digest.bin").c_str(), result), 0);
        EXPECT_EQ(result, c.digest) << c.input.size();
    }
    std::string result = "kept";
    // A file that cannot be opened gives a non-zero result and leaves the caller's string as it
    // was.
    EXPECT_NE(Md5Hex((world.dir.path() + "/missing.bin").c_str(), result), 0);
    EXPECT_EQ(result, "kept");
}

}  // namespace
