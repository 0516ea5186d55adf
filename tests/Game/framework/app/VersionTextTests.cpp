// The version text of the window caption, the main menu and the lobby.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "AppFixtures.h"
#include "framework/app/VersionText.h"

using apptest::RecordingEngineBinding;

namespace {

TEST(VersionText, IsBuiltOnceAsMajorMinorAndAThreeDigitBuild) {
    // The build number 5 is filled up to three digits. No engine is bound yet, so building the
    // text needs none.
    EXPECT_EQ(FormatVersionText(), "1.2.005");
    RecordingEngineBinding binding;
    EXPECT_EQ(ReadVersionString(), "1.2.005");
    // Comparing the addresses shows that both calls return the same string and not two equal ones.
    EXPECT_EQ(&ReadVersionString(), &ReadVersionString());
    EXPECT_EQ(GetVersionTextWide(), L"1.2.005");
}

TEST(VersionText, IsWrittenBesideTheProgramOnlyWithoutTheMainArchive) {
    // An empty optional stands for a file that does not exist, both before and after the call.
    const struct {
        const char* name;
        bool packed;
        std::optional<std::string> before;
        bool written;
        std::optional<std::string> after;
    } cases[] = {
        {"unpacked, no file yet", false, std::nullopt, true, "1.2.005"},
        {"unpacked, an older version replaced", false, "1.1.017\n", true, "1.2.005"},
        {"packed", true, std::nullopt, false, std::nullopt},
        {"packed, an old file left alone", true, "1.1.017", false, "1.1.017"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingEngineBinding binding;
        if (c.packed) binding.engine.PutFile(L"main.pak", "PK");
        if (c.before) binding.engine.PutFile(L"version.txt", *c.before);
        EXPECT_EQ(WriteVersionFileWhenUnpacked(FormatVersionText()), c.written);
        // The old text is replaced as a whole, along with its line end. When packed, a missing
        // file stays missing.
        EXPECT_EQ(binding.engine.FileContent(L"version.txt"), c.after);
        // No temporary file may remain, whether the version was written or not.
        EXPECT_FALSE(binding.engine.FileContent(L"version.txt.tmp").has_value());
    }
}

}  // namespace
