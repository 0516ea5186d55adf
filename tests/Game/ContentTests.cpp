// The content the build ships, loaded as the game loads it: both archives
// mounted by the real engine, every XML file in them parsed, the localised
// texts and the string table read, the cursor image decoded, and the version
// file read.
#include <gtest/gtest.h>

#include <zip.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "framework/app/engGameApp.h"
#include "CoreFixtures.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/StringTable.h"
#include "framework/core/engLocal.h"
#include "framework/core/engLog.h"
#include "framework/core/engXml.h"

namespace {

using testsupport::Narrow;

// Entry names of a zip archive, as stored.
std::vector<std::string> EntryNames(const std::string& archivePath) {
    std::vector<std::string> names;
    int error = 0;
    zip_t* archive = zip_open(archivePath.c_str(), ZIP_RDONLY, &error);
    if (!archive) return names;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i)
        if (const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0))
            names.emplace_back(name);
    zip_close(archive);
    return names;
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

struct ErrorLines : engLog::Listener {
    ErrorLines() { engLog::Instance()->AddListener(this); }
    ~ErrorLines() override {
        if (engLog* log = engLog::PeekInstance()) log->RemoveListener(this);
    }
    void OnLogMessage(const wchar_t* text, unsigned level) override {
        if (level & (engLog::LEVEL_WARNING | engLog::LEVEL_ERROR | engLog::LEVEL_CRITICAL))
            lines.push_back(Narrow(text));
    }
    std::vector<std::string> lines;
};

// The paks are copied beside the program before the engine exists, since it
// mounts them while it is being made.
std::unique_ptr<testsupport::TestEngine> EngineOverShippedContent(const testsupport::TempDir& dir) {
    namespace fs = std::filesystem;
    fs::copy_file(TOLVANE_MAIN_PAK, fs::path(dir.path()) / "main.pak");
    fs::copy_file(TOLVANE_LANG_PAK, fs::path(dir.path()) / "lang.pak");
    setenv("XDG_DATA_HOME", (dir.path() + "/xdg").c_str(), 1);
    return testsupport::MakeTestEngine(dir.path());
}

class ShippedContent : public ::testing::Test {
protected:
    ShippedContent() : engine(EngineOverShippedContent(dir)), bound(engine.get()) {
        engLog::ClearInstance();
        app = std::make_unique<engGameApp>(L"1.2.3");
        errors = std::make_unique<ErrorLines>();
    }
    ~ShippedContent() override {
        engLocal::ClearInstance();
        StringTable::ClearInstance();
        errors.reset();
        app.reset();
        engLog::ClearInstance();
    }

    testsupport::TempDir dir;
    std::unique_ptr<testsupport::TestEngine> engine;
    coretest::BoundEngine bound;
    std::unique_ptr<engGameApp> app;
    std::unique_ptr<ErrorLines> errors;
};

TEST_F(ShippedContent, EveryXmlFileInTheArchivesParses) {
    std::vector<std::string> xmlFiles;
    for (const char* pak : {TOLVANE_MAIN_PAK, TOLVANE_LANG_PAK})
        for (const std::string& name : EntryNames(pak))
            if (EndsWith(name, ".xml")) xmlFiles.push_back(name);
    ASSERT_GE(xmlFiles.size(), 2u) << "the archives hold no localisation files";
    for (const std::string& name : xmlFiles) {
        SCOPED_TRACE(name);
        engXml xml;
        EXPECT_TRUE(xml.LoadFile(name));
        EXPECT_TRUE(xml.root.IsValid());
    }
    EXPECT_EQ(errors->lines, std::vector<std::string>());
}

TEST_F(ShippedContent, ArchiveEntryNamesAreLowerCaseRelativePaths) {
    for (const char* pak : {TOLVANE_MAIN_PAK, TOLVANE_LANG_PAK}) {
        const std::vector<std::string> names = EntryNames(pak);
        ASSERT_FALSE(names.empty()) << pak;
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            EXPECT_NE(name.front(), '/');
            EXPECT_EQ(name.find('\\'), std::string::npos);
            for (char c : name) EXPECT_FALSE(c >= 'A' && c <= 'Z');
        }
    }
    // The language tree and the rest never mix.
    for (const std::string& name : EntryNames(TOLVANE_LANG_PAK))
        EXPECT_EQ(name.rfind("lang/", 0), 0u) << name;
    for (const std::string& name : EntryNames(TOLVANE_MAIN_PAK))
        EXPECT_NE(name.rfind("lang/", 0), 0u) << name;
}

TEST_F(ShippedContent, LocalisedTextsTheGameAsksForAreThere) {
    struct Case {
        const char* key;
        const char* text;
    };
    for (const Case& c : {Case{"play", "Play"}, Case{"options", "Options"}, Case{"quit", "Quit"},
                          Case{"back", "Back"}}) {
        EXPECT_EQ(LocalizeUtf8(c.key), c.text) << c.key;
    }
    // The rating prompt's texts, as RatePromptSettings asks for them.
    for (const char* key : {"RateTitle", "RateText", "RateNo", "RateOk", "RateLater"}) {
        const std::string text = LocalizeUtf8(key);
        EXPECT_FALSE(text.empty()) << key;
        EXPECT_NE(text, "NOT_FOUND") << key;
    }
    EXPECT_EQ(errors->lines, std::vector<std::string>());
}

TEST_F(ShippedContent, StringTableHasAnEnglishColumnWithEveryRowFilled) {
    StringTable* table = StringTable::Instance();
    ASSERT_FALSE(table->columns.empty());
    EXPECT_EQ(table->columns.front().language, "english");
    ASSERT_NE(table->current, nullptr) << "the engine's language selects no column";
    EXPECT_EQ(table->currentIndex, 0);
    ASSERT_GE(table->GetRowCount(), 3);
    // A stray line end or separator would add a row or a text that is empty.
    for (int row = 0; row < table->GetRowCount(); ++row) {
        const std::string text = Narrow(table->GetText(row));
        EXPECT_FALSE(text.empty()) << "row " << row;
        EXPECT_EQ(text.find_first_of("\r\n;"), std::string::npos) << "row " << row;
    }
    EXPECT_EQ(Narrow(table->GetText(0)), "OK");
}

TEST_F(ShippedContent, CursorImageLoadsWithItsSizeAndShape) {
    if (!std::getenv("ALSOFT_DRIVERS")) setenv("ALSOFT_DRIVERS", "null", 1);
    engine->Init();
    const int image = engine->LoadImage(L"gfx/ui/cursor");
    ASSERT_GE(image, 0);
    int width = 0;
    int height = 0;
    ASSERT_TRUE(engine->GetImageSize(image, &width, &height));
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 32);

    const auto* pixels = static_cast<const uint32_t*>(engine->LockImage(image));
    ASSERT_NE(pixels, nullptr);
    auto at = [&](int x, int y) { return pixels[y * width + x]; };
    // Hot spot at the tip: the top-left pixel is the opaque dark outline.
    EXPECT_EQ(at(0, 0) >> 24, 0xFFu);
    EXPECT_LT(at(0, 0) & 0xFFu, 0x80u);
    // Inside the arrow: opaque and light.
    EXPECT_EQ(at(3, 10) >> 24, 0xFFu);
    EXPECT_GT(at(3, 10) & 0xFFu, 0xC0u);
    // Beside the arrow: transparent.
    EXPECT_EQ(at(20, 3) >> 24, 0u);
    EXPECT_EQ(at(31, 31) >> 24, 0u);
    engine->UnlockImage(image);
    engine->DropImage(image);
}

TEST_F(ShippedContent, VersionFileHoldsTheVersionWithoutLineEnd) {
    const int file = engine->OpenFile(L"version.txt", IEngine::FILE_READ);
    ASSERT_GE(file, 0);
    std::string text(static_cast<size_t>(engine->GetFileSize(file)), '\0');
    if (!text.empty()) engine->ReadFile(file, &text[0], 1, static_cast<int>(text.size()));
    engine->CloseFile(file);
    EXPECT_EQ(text, "1.2.005");
}

}  // namespace
