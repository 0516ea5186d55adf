// The save header record: its layout, the version gates of its reader, the
// unit width of its wide title, and the save version around a read.
#include <gtest/gtest.h>

#include <string>

#include "DataFixtures.h"
#include "session/GameSaveHeader.h"
#include "session/GameSaves.h"

namespace {

using savetest::Bytes;

// Save headers are written and read as raw bytes, partly by the header itself and partly by a
// builder that imitates older versions. The version comes first in the record and decides which
// fields follow and how wide a title unit is. Load works with the global SaveVersion and has to
// put the caller's value back on success and on failure, so tests set an unusual value first and
// compare it afterwards. Later tests cover what hangs on a loaded header: its part files, its
// display texts and the table of save slots.
class SaveHeaderTest : public datatest::DataTest {
protected:
    // Tests set this global to values such as 100 or 150, and a later test that writes a save must
    // find the current version again.
    ~SaveHeaderTest() override { SaveVersion = SAVE_FORMAT_VERSION; }

    // A header as a writer of that version left it, with a title of UTF-16
    // units of the given width.
    static Bytes Header(int version, int unitBytes) {
        Bytes b;
        // The last two numbers are the current part, 5, and the highest part, 1. The highest is
        // deliberately too low so that the reader has to raise it.
        b.I32(version).I32(TechTree).I32(1).I32(4).I32(1).I32(5).I32(1);
        // Records before version 130 have no play time, so the names follow the numbers directly.
        if (version >= 130) b.F32(3725.0f);
        b.Str("desert").Str("big").Str("dry");
        if (version >= 177) {
            const std::u16string title = u"Ab\U0001F600";
            // The emoji takes two UTF-16 units, so the title has four, and the stored count of 5
            // includes the closing zero.
            b.I32(static_cast<int32_t>(title.size() + 1));
            for (size_t i = 0; i <= title.size(); ++i) {
                const uint16_t unit = i < title.size() ? static_cast<uint16_t>(title[i]) : 0;
                // A wide unit still holds a single UTF-16 unit, so the emoji stays a pair of units
                // in both widths and the reader has to join it.
                if (unitBytes == 4) {
                    b.U32(unit);
                } else {
                    // The narrow form is written by hand with the low byte first.
                    b.U8(static_cast<uint8_t>(unit & 0xFF)).U8(static_cast<uint8_t>(unit >> 8));
                }
            }
        }
        return b;
    }
};

TEST_F(SaveHeaderTest, TheRecordReadsBackByteForByte) {
    GameSaveHeader header;
    header.techMode = TechSandbox;
    header.difficulty = 5;
    header.singleLevel = 1;
    header.currentPart = 3;
    header.highestPart = 7;
    header.playTime = 12.5f;
    header.planetName = "desert";
    header.title = L"Zw\u00f6lf \U0001F600";
    const std::string bytes = Written([&](engFile& f) { EXPECT_TRUE(header.Save(f)); });
    EXPECT_EQ(savetest::I32At(bytes, 0), 273);

    GameSaveHeader loaded;
    // A version that is not the record's own shows that Load reads by the version in the bytes and
    // then restores this one.
    SaveVersion = 100;
    ASSERT_TRUE(loaded.Load(*Reading(bytes)));
    EXPECT_EQ(SaveVersion, 100);
    EXPECT_EQ(loaded.title, header.title);
    EXPECT_EQ(loaded.planetName, "desert");
    EXPECT_EQ(loaded.highestPart, 7);
    // Saving the loaded header again gives the same bytes, which also covers the fields not
    // compared one by one above.
    EXPECT_EQ(Written([&](engFile& f) { loaded.Save(f); }), bytes);
}

TEST_F(SaveHeaderTest, VersionGatesAndTitleUnitWidths) {
    // The width does not follow the version in one step: in these cases it is 2 bytes up to 198, 4
    // at 210 and 229, 2 again at 240 and 259, and 4 at 273. A reader with a single limit would
    // garble some of the titles.
    const struct {
        int version;
        int unitBytes;
        float playTime;
        const wchar_t* title;
    } cases[] = {{129, 2, 0.0f, L"kept"},     {176, 2, 3725.0f, L"kept"}, {177, 2, 3725.0f, L"Ab\U0001F600"},
                 {198, 2, 3725.0f, L"Ab\U0001F600"}, {210, 4, 3725.0f, L"Ab\U0001F600"},
                 {229, 4, 3725.0f, L"Ab\U0001F600"}, {240, 2, 3725.0f, L"Ab\U0001F600"},
                 {259, 2, 3725.0f, L"Ab\U0001F600"}, {273, 4, 3725.0f, L"Ab\U0001F600"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        GameSaveHeader header;
        header.title = L"kept";
        // A value the record can't contain: version 129 has no play time and must give 0, not this
        // leftover. A missing title, in contrast, keeps the one already set.
        header.playTime = 99.0f;
        SaveVersion = 273;
        ASSERT_TRUE(header.Load(*Reading(Header(c.version, c.unitBytes).data)));
        EXPECT_EQ(SaveVersion, 273);
        EXPECT_EQ(header.techMode, TechTree);
        EXPECT_EQ(header.currentPart, 5);
        // Raised to the part before the current one.
        EXPECT_EQ(header.highestPart, 4);
        EXPECT_EQ(header.playTime, c.playTime);
        EXPECT_EQ(header.humidityName, "dry");
        EXPECT_EQ(header.title, c.title);
    }
}

TEST_F(SaveHeaderTest, AShortOrOversizedRecordFailsAndTheVersionReturns) {
    const Bytes full = Header(273, 4);
    // The cuts fall inside the version, just before the current part after five numbers of 4
    // bytes, inside the names, and one byte short of the title's end.
    for (size_t cut : {size_t{2}, size_t{20}, size_t{40}, full.size() - 1}) {
        GameSaveHeader header;
        SaveVersion = 150;
        EXPECT_FALSE(header.Load(*Reading(full.data.substr(0, cut)))) << cut;
        EXPECT_EQ(SaveVersion, 150);
    }
    Bytes longTitle = Bytes().I32(273).I32(0).I32(0).I32(2).I32(0).I32(1).I32(0).F32(0).Str("").Str("").Str("");
    // The record claims a title of 1001 units and ends there, so Load has to fail on it.
    longTitle.I32(1001);
    GameSaveHeader header;
    EXPECT_FALSE(header.Load(*Reading(longTitle.data)));

    // A title its reader would refuse is cut, so the record stays readable.
    header.title = std::wstring(2000, L'x');
    const std::string bytes = Written([&](engFile& f) { header.Save(f); });
    GameSaveHeader loaded;
    ASSERT_TRUE(loaded.Load(*Reading(bytes)));
    // The title is shortened when it is written, from 2000 characters to 499, so saving can't
    // produce a record that Load refuses.
    EXPECT_EQ(loaded.title.size(), 499u);
}

TEST_F(SaveHeaderTest, ThePartFilesListTheSlotsGameFilesUpToTheHighestPart) {
    PutFile("/user/saves/slot4/game1.sav", "x");
    PutFile("/user/saves/slot4/game3.sav", "x");
    // The highest part is the seventh number, after six of 4 bytes, so it sits at byte 24, where
    // it is overwritten further down.
    Bytes b = Bytes().I32(273).I32(TechTree).I32(0).I32(2).I32(0).I32(1).I32(2).F32(0);
    // A title count of 1 with a single zero unit is an empty title.
    b.Str("").Str("").Str("").I32(1).I32(0);
    GameSaveHeader header;
    // Has to be set before Load, which looks for the part files in this slot's folder. Index 3 is
    // the folder slot4, as folder numbers start at 1.
    header.slotIndex = 3;
    ASSERT_TRUE(header.Load(*Reading(b.data)));
    const std::wstring folder = GameSaves::SlotFolder(3);
    EXPECT_EQ(folder, L"/user//saves/slot4/");
    // A highest part of 2 means parts 0 to 2. The missing game2.sav leaves an empty entry, so the
    // position in the list still tells the part.
    ASSERT_EQ(header.partFiles.size(), 3u);
    EXPECT_EQ(header.partFiles[0], folder + L"game1.sav");
    EXPECT_EQ(header.partFiles[1], L"");
    EXPECT_EQ(header.partFiles[2], folder + L"game3.sav");

    // A highest part index no slot could hold is refused before any listing.
    b.PutI32(24, MAX_HIGHEST_PART + 1);
    GameSaveHeader hostile;
    SaveVersion = 150;
    EXPECT_FALSE(hostile.Load(*Reading(b.data)));
    EXPECT_TRUE(hostile.partFiles.empty());
    EXPECT_EQ(SaveVersion, 150);
}

TEST_F(SaveHeaderTest, NamesAndPlayTimeTexts) {
    GameSaveHeader header;
    header.techMode = TechSandbox;
    header.ruleMode = 1;
    header.difficulty = 5;
    EXPECT_EQ(header.GetTechModeName(), "TechSandbox");
    EXPECT_EQ(header.GetRuleModeName(), "GamePermanentDeath");
    EXPECT_EQ(header.GetDifficultyName(), "Nightmare");
    // A difficulty without a name gives empty text instead of reading past the names.
    header.difficulty = 9;
    EXPECT_EQ(header.GetDifficultyName(), "");

    // 3725 s is 1 h 2 min 5 s, and 40000 s is 11 h and 400 s, thus 6 full minutes. Negative times
    // and ones too large to convert show as zero.
    const struct {
        float seconds;
        const char* hours;
        const char* minutes;
    } cases[] = {{3725.0f, "01", "02"}, {40000.0f, "11", "06"}, {0.0f, "00", "00"}, {1e30f, "00", "00"}, {-61.0f, "00", "00"}};
    for (const auto& c : cases) {
        header.playTime = c.seconds;
        EXPECT_EQ(header.GetHoursText(), c.hours) << c.seconds;
        EXPECT_EQ(header.GetMinutesText(), c.minutes) << c.seconds;
    }

    PutFile("data/templates.xml",
            "<templates><sizes><big local='Big world'/></sizes><humidity><dry local='Dry'/></humidity>"
            "<planets><planet name='desert' local='Desert'/><planet name='usual' local='Usual'/></planets>"
            "</templates>");
    PutFile("data/creatures.xml", "<creatures/>");
    header.sizeName = "big";
    header.humidityName = "dry";
    header.planetName = "usual";
    EXPECT_EQ(header.GetSizeText(), "Big world");
    EXPECT_EQ(header.GetHumidityText(), "Dry");
    EXPECT_EQ(header.GetPlanetText(), "Usual");
    // The lookup goes by the planet's name and minds the case; this is its display text, so
    // nothing is found.
    header.planetName = "Usual";
    EXPECT_EQ(header.GetPlanetText(), "");
}

TEST_F(SaveHeaderTest, AHeaderOfALaterGameIsRefusedBeforeAnyOtherField) {
    const Bytes current = Header(273, 4);
    // 274 is the first version past the current one, and the last value is the largest a 32-bit
    // number can hold.
    for (const int32_t version : {274, 300, 2147483647}) {
        SCOPED_TRACE(version);
        Bytes later = current;
        // Only the version is changed and the rest is a valid record, so nothing but the version
        // can cause the refusal.
        later.PutI32(0, version);
        GameSaveHeader header;
        // The record holds TechTree, so this value surviving shows that no later field was read
        // into the header.
        header.techMode = TechSandbox;
        SaveVersion = 150;
        log->lines.clear();
        std::string why;
        EXPECT_FALSE(header.Load(*Reading(later.data), &why));
        EXPECT_EQ(SaveVersion, 150);
        EXPECT_EQ(header.techMode, TechSandbox);
        EXPECT_TRUE(header.partFiles.empty());
        EXPECT_EQ(why, "its format version " + std::to_string(version) + " is newer than 273 that this game writes");
        EXPECT_TRUE(log->Has(L"GameSaveHeader::Load() 'stream.bin' has format version " + std::to_wstring(version) +
                                 L", newer than 273 that this game writes: refused",
                             engLog::LEVEL_ERROR));
    }
}

TEST_F(SaveHeaderTest, TheSlotTableReadsEveryInfoFileAndMarksADamagedOne) {
    GameSaveHeader written;
    written.currentPart = 2;
    written.planetName = "desert";
    const std::string info = Written([&](engFile& f) { written.Save(f); });
    // Folder slot1 belongs to slot index 0 and slot15 to index 14; the log message uses the
    // folder's number.
    PutFile("/user/saves/slot1/info", info);
    // Cut inside the names: the slot is damaged, neither empty nor used.
    PutFile("/user/saves/slot15/info", info.substr(0, 40));
    // The table is filled when the instance is made, so an older one would not know the files just
    // written.
    GameSaves::ClearInstance();
    GameSaves* saves = GameSaves::Instance();
    EXPECT_TRUE(saves->HasSave(0));
    EXPECT_EQ(saves->slots[0]->planetName, "desert");
    EXPECT_EQ(saves->slots[0]->slotIndex, 0);
    EXPECT_FALSE(saves->HasSave(14));
    EXPECT_TRUE(saves->IsDamaged(14));
    // A damaged slot has no header, so code that lists slots must ask IsDamaged as well as HasSave
    // to tell it from an empty one.
    EXPECT_EQ(saves->slots[14].Get(), nullptr);
    EXPECT_EQ(log->CountContaining(L"GameSaves::Refresh() slot 15 is damaged, '/user//saves/slot15/info' can't be "
                                   L"read: a name is cut or longer than its reader takes"),
              1u);
    // Slots without an info file, and an index such as -1, answer false to both questions.
    for (int slot : {1, 13, 15, -1}) {
        EXPECT_FALSE(saves->HasSave(slot)) << slot;
        EXPECT_FALSE(saves->IsDamaged(slot)) << slot;
    }
    EXPECT_EQ(GameSaves::SlotFolder(14), L"/user//saves/slot15/");
    EXPECT_EQ(GameSaves::SlotFolder(-1), L"");

    engine.engine.files.erase(L"/user/saves/slot1/info");
    engine.engine.files.erase(L"/user/saves/slot15/info");
    // A refresh has to clear the used slot and the damaged mark alike once their files are gone.
    saves->Refresh();
    EXPECT_FALSE(saves->HasSave(0));
    EXPECT_FALSE(saves->IsDamaged(14));
    GameSaves::ClearInstance();
}

}  // namespace
