// Level map files: the writer's bytes read back to the same bytes, every
// version form of the block built field by field, and the reader's refusals.
#include <gtest/gtest.h>

#include "SaveTestKit.h"
#include "WorldFixtures.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engMemoryFile.h"
#include "objects/ItemEntity.h"
#include "session/GameSaveHeader.h"

namespace {

using savetest::Bytes;

// The tests write maps with the game's own writer or assemble them byte by byte, put them into the
// file system and load them into the same world. A map file is an int32 format version followed by
// the map block. Reading stores that version in the global SaveVersion, which the readers of the
// parts then follow, so every test has to leave it as it found it. A load that fails leaves an
// emptied world.
class WorldMapTest : public worldtest::WorldTest {
protected:
    // Block types and items have to be there before a map is read, because the file names them by
    // hash or by name and the reader looks them up.
    WorldMapTest() {
        LoadFixtureBlocks();
        PutFile("data/items.xml", "<items><item name='chest'/><item name='lamp' light='3'/></items>");
        world->LoadItems("data/items.xml");
    }
    // SaveVersion is global; an old version left in it would change how the tests that run next
    // read their data.
    ~WorldMapTest() override { SaveVersion = SAVE_FORMAT_VERSION; }

    // WriteMap writes only the block, so the version is put in front here, just as the reader
    // expects it.
    std::string Written() {
        engMemoryFile out;
        WriteInt32(out, SAVE_FORMAT_VERSION);
        world->WriteMap(out);
        return out.Bytes();
    }
    // Goes through a file, so the check of the version is covered too and not just the reading of
    // the block.
    bool Load(const std::string& bytes) {
        PutFile("levels/test.map", bytes);
        return world->LoadMapFile(nullptr, L"levels/test.map");
    }
};

// Fills nearly every section of the format, reads the result and writes it again. Equal bytes show
// that no section lost or reordered a value, without comparing each field.
TEST_F(WorldMapTest, WriteReadWriteGivesTheSameBytes) {
    Map({"....",
         "#Bd.",
         "#LD~"});
    world->CellAt(1, 1)->flags = CELL_OPEN | CELL_MIRRORED;
    world->CellAt(2, 2)->variants = 0x35;
    world->horizonRow = 1;
    world->coarseCells[1].background = 3;
    // The default for open is 1, so a 0 shows whether the value was really stored.
    world->coarseCells[1].open = 0;
    world->coarseCells[1].lightColor = 0xFF102030u;
    world->levelProperties.Set(HashStringBase<32>("name").hash, EntityMessage::FromText("cave"));
    ZoneRecord zone;
    zone.box.SetMinMax(vec2<float>(1, 2), vec2<float>(3, 4));
    zone.first = 5;
    zone.second = 6;
    zone.nameHash = HashStringBase<32>("iceCave").hash;
    zone.flag = 1;
    world->zones.push_back(zone);
    world->boxes.push_back(BBox(vec2<float>(2, 2), vec2<float>(2, 4)));
    world->segments.push_back({vec2<int>(1, 1), vec2<int>(3, 2), 4, 7, -1, TBaseColor3<int>(16, 32, 48)});
    world->compassTargets.push_back(vec2<int>(3, 0));
    // The keys are added out of order, 5 before 2. The file keeps the order of insertion, and the
    // last check of this test relies on it.
    world->cellOrders.Add(5) = CellOrder{12.0f, 5.0f, 0, 0.0f, 0.0f, 0.0f, 0};
    world->cellOrders.Add(2) = CellOrder{0.0f, 0.0f, 1, 4.0f, 10.0f, 0.0f, 0};
    ItemEntity* chest = world->CreateEntity(world->items[0].Get(), vec2<int>(2, 1));
    ASSERT_NE(chest, nullptr);
    chest->blockIndex = TypeIndex("dirt");
    const auto chestId = chest->id;  // the reload frees the chest

    const std::string first = Written();
    ASSERT_TRUE(Load(first));
    EXPECT_EQ(SaveVersion, 273);
    EXPECT_EQ(Written(), first);
    ASSERT_EQ(world->objects.size(), 1u);
    EXPECT_EQ(world->objects[0]->GetCell(), vec2<int>(2, 1));
    if (chestId != 0) {
        EXPECT_EQ(world->objects[0]->id, chestId);
    }
    EXPECT_EQ(world->objects[0]->blockIndex, TypeIndex("dirt"));
    ASSERT_EQ(world->segments.size(), 1u);
    EXPECT_EQ(world->segments[0].color, TBaseColor3<int>(16, 32, 48));
    // The colour is one int32 with alpha 255.
    EXPECT_NE(first.find(std::string("\x30\x20\x10\xFF", 4)), std::string::npos);
    EXPECT_EQ(world->cellOrders.keys, (std::vector<int32_t>{5, 2}));
}

// The block of a 4 x 2 map in the form of the given version, built field by
// field: one segment coloured (16, 32, 48), one compass target, one order,
// and from 251 coarse records, a zone and a box.
std::string MapOfVersion(int version, const std::vector<uint32_t>& typeHashes) {
    // The block starts with the used area, (0, 1) to (3, 1), then the count of level properties
    // and the table of block type hashes. Cells store positions in this table and not the game's
    // own type indices.
    SaveVersion = version;
    Bytes b;
    b.I32(version).I32(0).I32(1).I32(3).I32(1);
    b.I32(0);
    b.I32(static_cast<int32_t>(typeHashes.size()));
    for (uint32_t hash : typeHashes) b.U32(hash);
    b.I32(4).I32(2);
    for (int i = 0; i < 8; ++i) {
        // The lower row holds the content: cells 4 and 5, at (0, 1) and (1, 1), use table entries
        // 0 and 1, and cell 6 is open. A cell takes 9 bytes: foreground and background as 16-bit
        // values with the low byte first, two bytes of flags and three single bytes, the last
        // being the variants.
        const int16_t fg = i == 4 ? 0 : (i == 5 ? 1 : -1);
        b.U8(static_cast<uint8_t>(fg)).U8(static_cast<uint8_t>(fg >> 8));
        b.U8(0xFF).U8(0xFF);
        b.U8(static_cast<uint8_t>(i == 6 ? CELL_OPEN : 0)).U8(0);
        b.U8(0).U8(0).U8(0x21);
    }
    if (version >= 251) {
        for (int i = 0; i < 2; ++i) {
            b.U8(static_cast<uint8_t>(7 + i)).U8(0);
            // The open byte and the light colour came with 258; before that a coarse record is
            // just its 16-bit background.
            if (version >= 258) b.U8(0).U32(0xFF405060u);
        }
        b.I32(1);
        if (version >= 252)
            b.F32(1).F32(2).F32(3).F32(6);
        else
            b.F32(2).F32(4).F32(2).F32(4).I32(99);
        b.I32(5).I32(6).U32(77).U8(1);
        b.I32(1);
        if (version >= 252)
            b.F32(0).F32(0).F32(4).F32(2);
        else
            b.F32(2).F32(1).F32(4).F32(2).I32(99);
    }
    b.I32(1);  // horizon row
    b.I32(0);  // objects
    b.I32(1);
    // A segment is saved as its corner and its extent, not as two corners: (1, 0) with extent (2,
    // 1) gives the maximum (3, 1). The number -1 comes next, ahead of the values 3 and 4.
    b.I32(1).I32(0).I32(2).I32(1).I32(-1).I32(3).I32(4);
    // Packed colours belong to versions 198 to 229 and again from 260 on; the versions between
    // went back to four separate int32 values.
    const bool packed = !(version < 198 || (version >= 230 && version <= 259));
    if (packed)
        b.U32(0xFF102030u);
    else
        b.I32(0).I32(16).I32(32).I32(48);
    if (version >= 75) b.I32(1).I32(2).I32(1);
    if (version >= 140) b.I32(1).I32(6).F32(0).F32(0).F32(3).F32(8).U8(0);
    return b.data;
}

TEST_F(WorldMapTest, EveryVersionFormReadsIntoTheSameLevel) {
    world->undergroundLayers.push_back(UndergroundLayer{{11, 12}, 0, 0});
    const std::vector<uint32_t> hashes{HashStringBase<32>("dirt").hash, HashStringBase<32>("stone").hash};
    // Each version lies at the edge of a change: 74 has no compass targets yet, 139 no orders, 197
    // and 240 use the long colour, 250 has no coarse records, 251 the centre form of boxes, 257 no
    // open byte, and 273 is the form written now.
    for (int version : {74, 139, 197, 240, 250, 251, 257, 273}) {
        SCOPED_TRACE(version);
        ASSERT_TRUE(Load(MapOfVersion(version, hashes)));
        EXPECT_EQ(SaveVersion, version);
        ASSERT_EQ(world->width, 4);
        EXPECT_EQ(world->CellAt(0, 1)->fg, TypeIndex("dirt"));
        EXPECT_EQ(world->CellAt(1, 1)->fg, TypeIndex("stone"));
        EXPECT_EQ(world->CellAt(1, 1)->bg, -1);
        EXPECT_EQ(world->CellAt(2, 1)->flags, CELL_OPEN);
        EXPECT_EQ(world->CellAt(2, 1)->variants, 0x21);
        EXPECT_EQ(world->horizonRow, 1);
        ASSERT_EQ(world->segments.size(), 1u);
        EXPECT_EQ(world->segments[0].min, vec2<int>(1, 0));
        EXPECT_EQ(world->segments[0].max, vec2<int>(3, 1));
        EXPECT_EQ(world->segments[0].number, -1);
        EXPECT_EQ(world->segments[0].first, 3);
        EXPECT_EQ(world->segments[0].color, TBaseColor3<int>(16, 32, 48));
        EXPECT_EQ(world->compassTargets.size(), version >= 75 ? 1u : 0u);
        EXPECT_EQ(world->cellOrders.orders.size(), version >= 140 ? 1u : 0u);
        ASSERT_EQ(world->coarseCells.size(), 2u);
        if (version >= 251) {
            EXPECT_EQ(world->coarseCells[0].background, 7);
            EXPECT_EQ(world->coarseCells[1].background, 8);
            // The versions without the open byte get the defaults, open 1 and light colour 0.
            EXPECT_EQ(world->coarseCells[1].open, version >= 258 ? 0 : 1);
            EXPECT_EQ(world->coarseCells[1].lightColor, version >= 258 ? 0xFF405060u : 0u);
            ASSERT_EQ(world->zones.size(), 1u);
            EXPECT_EQ(world->zones[0].box.min, vec2<float>(1, 2));
            EXPECT_EQ(world->zones[0].box.max, vec2<float>(3, 6));
            EXPECT_EQ(world->zones[0].nameHash, 77u);
            ASSERT_EQ(world->boxes.size(), 1u);
            EXPECT_EQ(world->boxes[0].max, vec2<float>(4, 2));
        } else {
            // Below the horizon (coarse row 0 of width 2 from index 1 * 2 / 2):
            // a random background of the first underground layer, closed.
            EXPECT_EQ(world->coarseCells[0].background, -1);
            EXPECT_TRUE(world->coarseCells[1].background == 11 || world->coarseCells[1].background == 12);
            EXPECT_EQ(world->coarseCells[1].open, 0);
            EXPECT_EQ(world->coarseCells[1].lightColor, 0xFF000000u);
            EXPECT_TRUE(world->zones.empty());
        }
    }
}

// The hash of "gone" matches no loaded type, so cells using table entry 0 come out empty. The
// entry must still keep its place, or the stone at entry 1 would be taken for something else.
TEST_F(WorldMapTest, ABlockTypeMissingFromTheTableEmptiesItsCells) {
    const std::vector<uint32_t> hashes{HashStringBase<32>("gone").hash, HashStringBase<32>("stone").hash};
    ASSERT_TRUE(Load(MapOfVersion(273, hashes)));
    EXPECT_EQ(world->CellAt(0, 1)->fg, -1);
    EXPECT_EQ(world->CellAt(1, 1)->fg, TypeIndex("stone"));
}

TEST_F(WorldMapTest, RefusedMapsLeaveTheWorldClearedWithALogLine) {
    // A level is in place before the first bad file, so the checks show that a refused load also
    // removes the old one.
    Map({"##", "##"});
    const std::vector<uint32_t> hashes{HashStringBase<32>("dirt").hash};
    const std::string good = MapOfVersion(273, hashes);
    // Offsets into the 273 form: the type count at 24, the width at 32.
    struct Case {
        const char* what;
        size_t offset;
        int32_t value;
    };
    // Sizes may go up to 500 and the type count up to 1000. The last case stays within these
    // limits but claims 4 * 500 = 2000 cells of 9 bytes, far more than the file holds; it has to
    // be refused by comparing with the bytes that are left.
    const Case cases[] = {
        {"width 501", 32, 501},
        {"negative height", 36, -1},
        {"type count above 1000", 24, 1001},
        {"more cells than bytes", 36, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes;
        bytes.data = good;
        bytes.PutI32(c.offset, c.value);
        savetest::LogErrors errors;
        EXPECT_FALSE(Load(bytes.data));
        EXPECT_EQ(world->width, 0);
        EXPECT_TRUE(world->cells.empty());
        EXPECT_FALSE(errors.lines.empty());
    }
    // The cuts fall inside the version number, inside the type hash at offsets 28 to 31, and just
    // before the last byte of the file.
    for (size_t cut : {size_t{3}, size_t{30}, good.size() - 1}) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(Load(good.substr(0, cut)));
        EXPECT_TRUE(world->cells.empty());
    }
}

// The caves are laid out from the horizon by rows: a row outside the map
// (a huge one overflowed the cave layout's arithmetic) is a broken file.
TEST_F(WorldMapTest, AHorizonRowOutsideTheMapFailsTheRead) {
    // The map has 2 rows, and a horizon equal to the height is still allowed: it lies just below
    // the last row. The writer stores the row unchecked, so bad values reach the file.
    const struct {
        int32_t row;
        bool loads;
    } cases[] = {{0, true}, {2, true}, {3, false}, {-1, false}, {1442840577, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        Map({"##", "##"});
        world->horizonRow = c.row;
        const std::string bytes = Written();
        savetest::LogErrors errors;
        EXPECT_EQ(Load(bytes), c.loads);
        if (c.loads) {
            EXPECT_EQ(world->horizonRow, c.row);
        } else {
            EXPECT_TRUE(world->cells.empty());
            std::string all;
            for (const std::string& line : errors.lines) all += line + "\n";
            EXPECT_NE(all.find("horizon row out of range"), std::string::npos) << all;
        }
    }
}

TEST_F(WorldMapTest, AMapOfALaterGameIsRefusedBeforeItsBlockIsRead) {
    Map({"#."});
    const std::string today = Written();
    for (const int32_t version : {274, 300, 2147483647}) {
        SCOPED_TRACE(version);
        Bytes later;
        later.data = today;
        // The version is the first int32. Everything after it stays readable, so a refusal can
        // only come from the number itself.
        later.PutI32(0, version);
        // A used area no read could miss.
        later.PutI32(12, 77);
        PutFile("levels/later.map", later.data);
        // A value that is neither today's version nor the file's: finding it unchanged shows that
        // a refused version never gets into the global.
        SaveVersion = 150;
        // The messages differ only in the version, so each round starts with an empty log.
        log->lines.clear();
        EXPECT_FALSE(world->LoadMapFile(nullptr, L"levels/later.map"));
        EXPECT_TRUE(world->cells.empty());
        EXPECT_FALSE(world->LoadMapFilePreview(L"levels/later.map"));
        EXPECT_NE(world->GetUsedAreaMax().x, 77);
        EXPECT_EQ(SaveVersion, 150);
        const std::wstring newer = L"'levels/later.map' has format version " + std::to_wstring(version) +
                                   L", newer than 273 that this game writes: refused";
        EXPECT_TRUE(log->Has(L"World::LoadMapFile() " + newer, engLog::LEVEL_ERROR));
        EXPECT_TRUE(log->Has(L"World::LoadMapFilePreview() " + newer, engLog::LEVEL_ERROR));
    }
    // The same bytes with today's version load, which leaves the version as the sole reason for
    // the refusals.
    ASSERT_TRUE(Load(today));
    EXPECT_EQ(world->width, 2);
}

TEST_F(WorldMapTest, ASegmentWhoseCornerNoIntHoldsFailsTheRead) {
    Map({"##", "##"});
    // Such odd coordinates are easy to find in the bytes. The extent saved right behind the corner
    // is (3, 4).
    world->segments.push_back({vec2<int>(111111, 222222), vec2<int>(111114, 222226), 4, 7, -1, TBaseColor3<int>(1, 2, 3)});
    Bytes bytes;
    bytes.data = Written();
    const std::string corner("\x07\xB2\x01\x00\x0E\x64\x03\x00", 8);  // 111111, 222222
    const size_t at = bytes.data.find(corner);
    ASSERT_NE(at, std::string::npos);
    // Eight bytes past the corner lies the width of the extent. Added to 111111, the largest int
    // goes out of range, so the reader has to check before it adds.
    bytes.PutI32(at + 8, 2147483647);
    savetest::LogErrors errors;
    EXPECT_FALSE(Load(bytes.data));
    EXPECT_TRUE(world->segments.empty());
    EXPECT_TRUE(world->cells.empty());
    EXPECT_FALSE(errors.lines.empty());
}

TEST_F(WorldMapTest, ObjectsOfUnknownTypesFailTheReadAndOrdersOutsideTheGridGo) {
    Map({"..", "##"});
    world->CreateEntity(world->items[0].Get(), vec2<int>(1, 0));
    world->cellOrders.Add(3) = CellOrder{};
    // The grid has 4 cells, so 3 is the last valid key. An order for cell 99 is dropped on reading
    // and the map still loads, unlike an unknown object type, which fails the whole read.
    world->cellOrders.Add(99) = CellOrder{};
    std::string bytes = Written();
    ASSERT_TRUE(Load(bytes));
    EXPECT_EQ(world->cellOrders.keys, (std::vector<int32_t>{3}));

    const size_t name = bytes.find("chest");
    ASSERT_NE(name, std::string::npos);
    for (const char* replacement : {"chess", "\0\0\0\0\0"}) {
        std::string broken = bytes;
        // The length is given because the second replacement consists of zero bytes. Both have the
        // 5 letters of "chest", so nothing after the name moves.
        broken.replace(name, 5, std::string(replacement, 5));
        savetest::LogErrors errors;
        EXPECT_FALSE(Load(broken));
        EXPECT_TRUE(world->objects.empty());
        EXPECT_FALSE(errors.lines.empty());
    }
}

// A spawning object becomes a creature when a played level reads it; its
// record is still read, so the objects after it come out whole.
TEST_F(WorldMapTest, AnObjectThatBecomesACreatureStillHasItsRecordRead) {
    PutFile("data/items.xml", "<items><item name='nest' spawn='spider'/><item name='chest'/></items>");
    world->LoadItems("data/items.xml");
    Map({"....", "####"});
    // In mode 0 the nest is created as a plain object and gets written as one. Mode 1, set before
    // loading, then turns it into a creature.
    world->gameMode = 0;
    ASSERT_NE(world->CreateEntity(world->FindItem(HashStringBase<32>("nest")), vec2<int>(1, 0)), nullptr);
    ASSERT_NE(world->CreateEntity(world->FindItem(HashStringBase<32>("chest")), vec2<int>(3, 0)), nullptr);
    const std::string bytes = Written();
    world->gameMode = 1;
    ASSERT_TRUE(Load(bytes));
    ASSERT_EQ(world->objects.size(), 1u);
    EXPECT_EQ(std::string(world->objects[0]->item->name.text), "chest");
    // The chest follows the nest in the file. Its correct type and cell show that reading went on
    // at the right byte.
    EXPECT_EQ(world->objects[0]->GetCell(), vec2<int>(3, 0));
    EXPECT_EQ(world->width, 4);
}

TEST_F(WorldMapTest, APreviewReadsTheHeadAndAllocatesNoGrid) {
    Map({"...", ".#."});
    world->levelProperties.Set(HashStringBase<32>("size").hash, EntityMessage::FromInt(3));
    PutFile("levels/p.map", Written());
    // The level and its properties are emptied first, so what the checks find can only come from
    // the file.
    world->Clear(false);
    world->levelProperties = TaggedValueMap();
    ASSERT_TRUE(world->LoadMapFilePreview(L"levels/p.map"));
    EXPECT_EQ(world->GetUsedAreaMin(), vec2<int>(1, 1));
    EXPECT_EQ(world->GetUsedAreaMax(), vec2<int>(1, 1));
    EXPECT_EQ(world->levelProperties.index.size(), 1u);
    EXPECT_TRUE(world->cells.empty());
    EXPECT_FALSE(world->LoadMapFilePreview(L"levels/none.map"));
}

// The saved file holds the same bytes as Written, version included, and no file with the added
// ".tmp" ending may remain beside it.
TEST_F(WorldMapTest, SaveMapFileReplacesTheFileWhole) {
    Map({"#."});
    ASSERT_TRUE(world->SaveMapFile(L"levels/out.map"));
    const auto saved = engine.engine.FileContent(L"levels/out.map");
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(*saved, Written());
    EXPECT_FALSE(engine.engine.FileContent(L"levels/out.map.tmp").has_value());
}

}  // namespace
