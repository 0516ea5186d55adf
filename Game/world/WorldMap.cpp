// Level map files: a version number and the map block (the grid, its coarse
// records, zones, boxes, level objects, segments, compass targets and cell
// orders). The editor writes them, level generation reads its rooms from
// them, the level chooser reads their heads. Every version gate of the block
// is listed here once.
#include <algorithm>
#include <string>

#include "data/BlockType.h"
#include "data/RenamedNames.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TextConverter.h"
#include "framework/core/engLog.h"
#include "framework/core/engMemoryFile.h"
#include "objects/ItemEntity.h"
#include "session/GameSaveHeader.h"
#include "world/World.h"

namespace {

// Versions from which the map block holds a part, or changes its form.
constexpr int32_t MAP_COMPASS_TARGETS = 75;
// Maps below this version end after the compass targets, or after the segments if they are older
// still.
constexpr int32_t MAP_CELL_ORDERS = 140;
// Below this version the coarse records, zones and boxes are all absent, and ReadMap fills the
// caves itself.
constexpr int32_t MAP_COARSE_ZONES_BOXES = 251;
// In versions 251 to 257 a coarse record is just its 2-byte background.
constexpr int32_t MAP_COARSE_OPEN_AND_LIGHT = 258;
// Segment colours are one packed int32 except below 198 and in 230..259.
bool PackedSegmentColour(int32_t version) { return !(version < 198 || (version >= 230 && version <= 259)); }

// Caps the grid at 500 * 500 = 250000 cells, so the size arithmetic in ReadMap stays small.
constexpr int32_t MAX_MAP_SIDE = 500;
constexpr int32_t MAX_BLOCK_TYPE_NAMES = 1000;
// Front, background and flags take 2 bytes each, water, extra and variants 1 each. The shape and
// owner of a cell are not saved.
constexpr int CELL_BYTES = 9;
// A 4-byte key, four 4-byte floats and the done byte.
constexpr int ORDER_BYTES = 21;

void LogMapError(const char* what) {
    std::string line = "World::ReadMap() %1";
    FormatArg(line, what);
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, line));
}

// Returns false in every case, so that a failing step can log its reason and leave in one
// statement.
bool Fail(const char* what) {
    LogMapError(what);
    return false;
}

// Low byte first: 0x34 0x12 reads as 0x1234, and 0xFF 0xFF as -1. out is left alone when either
// byte is missing.
bool ReadInt16(engFile& stream, int16_t* out) {
    uint8_t low = 0, high = 0;
    if (!ReadUInt8(stream, &low) || !ReadUInt8(stream, &high)) return false;
    *out = static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
    return true;
}

bool WriteInt16(engFile& stream, int16_t value) {
    const uint16_t bits = static_cast<uint16_t>(value);
    return WriteUInt8(stream, static_cast<uint8_t>(bits)) && WriteUInt8(stream, static_cast<uint8_t>(bits >> 8));
}

// The bytes that remain of a stream (0 for one that is not open).
int64_t Remaining(engFile& stream) {
    if (!stream.IsValid()) return 0;
    // Widened before the subtraction, so the comparisons with record sizes are made in 64 bits.
    return int64_t{stream.GetSize()} - stream.Tell();
}

bool ReadPoint(engFile& stream, vec2<int>& out) { return ReadInt32(stream, &out.x) && ReadInt32(stream, &out.y); }

// Picks the form by SaveVersion, which must already hold the version of this stream. Version 200
// has one packed int, while 197 and 240 have four ints.
bool ReadColour(engFile& stream, TBaseColor3<int>& out) {
    if (PackedSegmentColour(SaveVersion)) {
        uint32_t packed = 0;
        if (!ReadUInt32(stream, &packed)) return false;
        out = TBaseColor3<int>(static_cast<int>((packed >> 16) & 0xFF), static_cast<int>((packed >> 8) & 0xFF),
                               static_cast<int>(packed & 0xFF));
        return true;
    }
    // The long form has a leading int that is read only to get past it; the colour is in the three
    // that follow.
    int32_t ignored = 0, r = 0, g = 0, b = 0;
    if (!ReadInt32(stream, &ignored) || !ReadInt32(stream, &r) || !ReadInt32(stream, &g) || !ReadInt32(stream, &b))
        return false;
    out = TBaseColor3<int>(r, g, b);
    return true;
}

// Clamping keeps a channel above 255 from spilling into its neighbour: (32, 64, 300) packs to
// 0xFF2040FF. The top byte is set to 0xFF whatever the colour.
uint32_t PackColour(const TBaseColor3<int>& c) {
    auto byte = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
    return 0xFF000000u | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

// The smallest size of a box record in the stream's version.
int BoxBytes() { return SaveVersion >= 252 ? 16 : 20; }

}  // namespace

// Writes the parts in the exact order in which ReadMap takes them; nothing in the stream labels
// them, so a change here needs the same change there and a version gate. The version number is not
// part of the block. The used area and level properties must stay first, as LoadMapFilePreview
// reads no further.
void World::WriteMap(engFile& stream) {
    ComputeUsedBounds();
    WriteInt32(stream, usedArea[0].x);
    WriteInt32(stream, usedArea[0].y);
    WriteInt32(stream, usedArea[1].x);
    WriteInt32(stream, usedArea[1].y);
    levelProperties.Save(stream);

    WriteInt32(stream, static_cast<int32_t>(blockTypes.size()));
    // The cells below store bare block indices, and this list gives them meaning: position i holds
    // the name hash of type i. A missing type still writes a 0, or every later index would shift
    // by one.
    for (const BlockType* type : blockTypes) WriteUInt32(stream, type ? type->name.hash : 0u);

    WriteInt32(stream, width);
    WriteInt32(stream, height);
    // A row of cells at a time: one write per row, not nine per cell.
    std::string row;
    // The width test also keeps the loop from running forever, since start would never advance by
    // a width of 0.
    for (size_t start = 0; width > 0 && start < cells.size() && stream.IsValid(); start += static_cast<size_t>(width)) {
        row.clear();
        for (size_t i = start; i < start + static_cast<size_t>(width); ++i) {
            const WorldCell& cell = cells[i];
            // Unsigned first, so that an empty cell's -1 splits into the bytes 0xFF 0xFF. The
            // order of the bytes must match both decoders in ReadMap.
            const uint16_t fg = static_cast<uint16_t>(cell.fg);
            const uint16_t bg = static_cast<uint16_t>(cell.bg);
            const char bytes[CELL_BYTES] = {static_cast<char>(fg), static_cast<char>(fg >> 8),
                                            static_cast<char>(bg), static_cast<char>(bg >> 8),
                                            static_cast<char>(cell.flags), static_cast<char>(cell.flags >> 8),
                                            static_cast<char>(cell.water), static_cast<char>(cell.extra),
                                            static_cast<char>(cell.variants)};
            row.append(bytes, CELL_BYTES);
        }
        stream.Write(row.data(), static_cast<unsigned>(row.size()));
    }
    // Seven bytes a record: 2 for the background, 1 for open and 4 for the colour.
    for (const CoarseCell& coarse : coarseCells) {
        WriteInt16(stream, coarse.background);
        WriteUInt8(stream, coarse.open);
        WriteUInt32(stream, coarse.lightColor);
    }
    WriteInt32(stream, static_cast<int32_t>(zones.size()));
    for (const ZoneRecord& zone : zones) {
        zone.box.Save(stream);
        WriteInt32(stream, zone.first);
        WriteInt32(stream, zone.second);
        WriteUInt32(stream, zone.nameHash);
        WriteUInt8(stream, zone.flag);
    }
    WriteInt32(stream, static_cast<int32_t>(boxes.size()));
    for (const BBox& box : boxes) box.Save(stream);
    WriteInt32(stream, horizonRow);

    WriteObjects(stream);

    WriteInt32(stream, static_cast<int32_t>(segments.size()));
    for (const SegmentRecord& segment : segments) {
        WriteInt32(stream, segment.min.x);
        WriteInt32(stream, segment.min.y);
        // A segment is stored as its corner and size, not two corners: min 10 and max 25 write 10
        // and 15. ReadMap adds them up again.
        WriteInt32(stream, segment.max.x - segment.min.x);
        WriteInt32(stream, segment.max.y - segment.min.y);
        WriteInt32(stream, segment.number);
        WriteInt32(stream, segment.first);
        WriteInt32(stream, segment.second);
        // This is the packed form, so SAVE_FORMAT_VERSION has to be a version for which
        // PackedSegmentColour is true.
        WriteUInt32(stream, PackColour(segment.color));
    }
    WriteInt32(stream, static_cast<int32_t>(compassTargets.size()));
    for (const vec2<int>& target : compassTargets) {
        WriteInt32(stream, target.x);
        WriteInt32(stream, target.y);
    }
    WriteInt32(stream, static_cast<int32_t>(cellOrders.orders.size()));
    for (size_t i = 0; i < cellOrders.orders.size(); ++i) {
        const CellOrder& order = cellOrders.orders[i];
        // keys runs parallel to orders. A key is written for each order in any case, so that the
        // records keep their fixed size.
        WriteInt32(stream, i < cellOrders.keys.size() ? cellOrders.keys[i] : 0);
        WriteFloat(stream, order.startTime);
        WriteFloat(stream, order.duration);
        WriteFloat(stream, order.workLeft);
        WriteFloat(stream, order.workTotal);
        WriteUInt8(stream, order.done);
    }
}

// Each object is its item's name followed by whatever its own Save writes, with no length in
// between. A null object writes the empty name alone.
void World::WriteObjects(engFile& stream) {
    WriteInt32(stream, static_cast<int32_t>(objects.size()));
    for (const Ref<ItemEntity>& object : objects) {
        WriteString(stream, object && object->item ? std::string(object->item->name.text) : std::string());
        if (object) object->Save(stream);
    }
}

// Needs loadRemap, so it can run only after ReadMap has read the block type names. It logs its own
// errors.
bool World::ReadObjects(engFile& stream) {
    int32_t objectCount = 0;
    if (!ReadRecordCount(stream, &objectCount, 5)) return Fail("object count out of range");
    for (int32_t i = 0; i < objectCount; ++i) {
        std::string name;
        if (!ReadString(stream, name)) return Fail("short object name");
        // An object's record has no length: one whose type is unknown
        // cannot be skipped, and the rest of the block would be misread.
        const Item* type = name.empty() ? nullptr : FindItem(HashStringBase<32>(name));
        if (!type) return Fail("object of an unknown item type");
        Ref<ItemEntity> object(CreateEntity(type, vec2<int>(0, 0)));
        // An object that became a creature still has its record to read.
        if (!object) object = ConstructEntity(type);
        if (!object->Load(stream)) return Fail("short object record");
        // Turns the saved block index into the present one; an index outside the saved names
        // becomes -1.
        object->blockIndex = object->blockIndex >= 0 && static_cast<size_t>(object->blockIndex) < loadRemap.size()
                                 ? loadRemap[static_cast<size_t>(object->blockIndex)]
                                 : -1;
    }
    return true;
}

// Block names are looked up in source, or in this world when source is null. SaveVersion must be
// set beforehand, as the version gates, ReadColour and BoxBytes all go by it. Zones, boxes,
// segments and compass targets are appended to what is there, so the caller clears the world
// first. A failure leaves the world half filled, which LoadMapFile answers with another Clear.
bool World::ReadMap(engFile& stream, World* source) {
    World& types = source ? *source : *this;
    if (!ReadPoint(stream, usedArea[0]) || !ReadPoint(stream, usedArea[1])) return Fail("short used area");
    if (!levelProperties.Load(stream)) return Fail("bad level properties");

    int32_t typeCount = 0;
    if (!ReadInt32(stream, &typeCount)) return Fail("short block type names");
    // Checked before the loop, so a broken count fails here and not after a long run of reads.
    // Each name hash takes 4 bytes.
    if (typeCount < 0 || typeCount > MAX_BLOCK_TYPE_NAMES || int64_t{typeCount} * 4 > Remaining(stream))
        return Fail("block type count out of range");
    // Maps a saved index, by position, to the present one. If the second saved type no longer
    // exists and the third now has index 7, entries 1 and 2 become -1 and 7.
    loadRemap.clear();
    for (int32_t i = 0; i < typeCount; ++i) {
        uint32_t hash = 0;
        if (!ReadUInt32(stream, &hash)) return Fail("short block type names");
        const BlockType* type = FindBlockTypeByHash(hash, &types);
        // A block the data renamed since: the map names it as it was.
        if (!type && RenamedBlockHash(hash)) type = FindBlockTypeByHash(RenamedBlockHash(hash), &types);
        loadRemap.push_back(type ? type->index : -1);
    }

    int32_t w = 0, h = 0;
    if (!ReadInt32(stream, &w) || !ReadInt32(stream, &h)) return Fail("short size");
    if (w < 0 || h < 0 || w > MAX_MAP_SIDE || h > MAX_MAP_SIDE) return Fail("size out of range");
    const int64_t cellCount = int64_t{w} * h;
    // Done before the grid is allocated, so a damaged size cannot ask for more cells than the file
    // can fill. A size of 0 passes.
    if (cellCount * CELL_BYTES > Remaining(stream)) return Fail("fewer cells than the size");
    width = w;
    height = h;
    // One record per 2 by 2 cells: a 100 by 80 map has 8000 cells and 2000 coarse records.
    // Assigning fresh records also gives defaults to the fields that older versions do not hold.
    coarseCells.assign(static_cast<size_t>(cellCount / 4), CoarseCell());
    // A null result means the stream is not in memory. The two branches must decode a cell to the
    // same values.
    ByteReader* memory = stream.Memory();
    if (!memory) {
        cells.assign(static_cast<size_t>(cellCount), WorldCell());
        auto remap = [this](int16_t saved) -> int16_t {
            return saved >= 0 && static_cast<size_t>(saved) < loadRemap.size()
                       ? static_cast<int16_t>(loadRemap[static_cast<size_t>(saved)])
                       : int16_t{-1};
        };
        // A stream read through the engine: field by field.
        for (WorldCell& cell : cells) {
            int16_t fg = 0, bg = 0, flags = 0;
            if (!ReadInt16(stream, &fg) || !ReadInt16(stream, &bg) || !ReadInt16(stream, &flags) ||
                !ReadUInt8(stream, &cell.water) || !ReadUInt8(stream, &cell.extra) ||
                !ReadUInt8(stream, &cell.variants))
                return Fail("short cells");
            cell.fg = remap(fg);
            cell.bg = remap(bg);
            cell.flags = static_cast<uint16_t>(flags);
            // Level setup computes the shapes.
            cell.shape = 0;
            cell.owner = 0;
        }
    } else {
        // In memory the cells are one block of bytes, decoded in one pass. A
        // saved index is looked up in a table with one more entry, -1, that
        // every index outside the saved names (negative ones too, read
        // unsigned) lands on.
        const uint8_t* block = memory->Take(static_cast<size_t>(cellCount) * CELL_BYTES);
        if (!block) return Fail("short cells");
        const uint32_t known = static_cast<uint32_t>(loadRemap.size());
        std::vector<int16_t> table(known + 1, int16_t{-1});
        for (uint32_t i = 0; i < known; ++i) table[i] = static_cast<int16_t>(loadRemap[i]);
        const auto remap = [&table, known](const uint8_t* bytes) {
            // With 3 saved names, a saved -1 reads as 65535, is cut to 3 and lands on the extra
            // entry.
            return table[std::min<uint32_t>(ByteReader::LittleEndian16(bytes), known)];
        };
        // Decoded a stretch at a time into a small buffer that stays in the
        // cache, whose cells then join the grid whole: the grid is written
        // once, never zero-filled first.
        constexpr size_t STRETCH = 256;
        WorldCell stretch[STRETCH];
        cells.clear();
        // Reserved in full, so the inserts below never have to move cells already decoded.
        cells.reserve(static_cast<size_t>(cellCount));
        const uint8_t* bytes = block;
        for (size_t left = static_cast<size_t>(cellCount); left > 0;) {
            // The last stretch may be short: 600 cells go in as 256, 256 and 88.
            const size_t n = std::min(left, STRETCH);
            for (size_t i = 0; i < n; ++i, bytes += CELL_BYTES) {
                WorldCell& cell = stretch[i];
                // The offsets 0, 2, 4, 6, 7 and 8 follow the byte array in WriteMap.
                cell.fg = remap(bytes);
                cell.bg = remap(bytes + 2);
                cell.flags = ByteReader::LittleEndian16(bytes + 4);
                cell.water = bytes[6];
                cell.extra = bytes[7];
                // Level setup computes the shapes.
                cell.shape = 0;
                cell.variants = bytes[8];
                cell.owner = 0;
            }
            cells.insert(cells.end(), stretch, stretch + n);
            left -= n;
        }
    }

    const bool hasCoarse = SaveVersion >= MAP_COARSE_ZONES_BOXES;
    if (hasCoarse) {
        const bool openAndLight = SaveVersion >= MAP_COARSE_OPEN_AND_LIGHT;
        // The short record lacks open and lightColor, which then keep the defaults of CoarseCell.
        const size_t recordBytes = openAndLight ? 7 : 2;
        if (static_cast<int64_t>(coarseCells.size() * recordBytes) > Remaining(stream))
            return Fail("fewer coarse records than the size");
        if (memory) {
            // In memory, one block of records decoded in one pass.
            const uint8_t* bytes = memory->Take(coarseCells.size() * recordBytes);
            if (!bytes) return Fail("short coarse records");
            for (CoarseCell& coarse : coarseCells) {
                coarse.background = static_cast<int16_t>(ByteReader::LittleEndian16(bytes));
                if (openAndLight) {
                    coarse.open = bytes[2];
                    coarse.lightColor = ByteReader::LittleEndian32(bytes + 3);
                }
                bytes += recordBytes;
            }
        } else {
            for (CoarseCell& coarse : coarseCells) {
                if (!ReadInt16(stream, &coarse.background)) return Fail("short coarse records");
                if (openAndLight && (!ReadUInt8(stream, &coarse.open) || !ReadUInt32(stream, &coarse.lightColor)))
                    return Fail("short coarse records");
            }
        }
        int32_t count = 0;
        // Besides its box, a zone holds three 4-byte values and a flag byte, 13 in all. That makes
        // at least 29 bytes from version 252 on and 33 in version 251.
        if (!ReadRecordCount(stream, &count, BoxBytes() + 13)) return Fail("zone count out of range");
        for (int32_t i = 0; i < count; ++i) {
            ZoneRecord zone;
            if (!zone.box.Load(stream) || !ReadInt32(stream, &zone.first) || !ReadInt32(stream, &zone.second) ||
                !ReadUInt32(stream, &zone.nameHash) || !ReadUInt8(stream, &zone.flag))
                return Fail("short zones");
            zones.push_back(zone);
        }
        if (!ReadRecordCount(stream, &count, BoxBytes())) return Fail("box count out of range");
        for (int32_t i = 0; i < count; ++i) {
            BBox box;
            if (!box.Load(stream)) return Fail("short boxes");
            boxes.push_back(box);
        }
    }
    if (!ReadInt32(stream, &horizonRow)) return Fail("short horizon row");
    // The caves and the sky are laid out from it by rows of the map.
    if (horizonRow < 0 || horizonRow > height) return Fail("horizon row out of range");
    // Has to wait until here, because the fill starts at the horizon row just read. Without a
    // first layer, or with one that lists no backgrounds, the coarse records keep their defaults.
    if (!hasCoarse && !undergroundLayers.empty() && !undergroundLayers[0].backgrounds.empty()) {
        // Older maps kept no caves: the rock below the horizon gets the
        // first underground layer's backgrounds at random.
        const std::vector<int32_t>& choices = undergroundLayers[0].backgrounds;
        // Counts the coarse cells above the horizon: row 20 in a map 100 wide gives 20 * 50 / 2 =
        // 500, the start of coarse row 10.
        const int64_t first = int64_t{horizonRow} * (width / 2) / 2;
        const int64_t end = std::min<int64_t>(int64_t{height / 2} * (width / 2), coarseCells.size());
        for (int64_t i = std::max<int64_t>(first, 0); i < end; ++i) {
            CoarseCell& coarse = coarseCells[static_cast<size_t>(i)];
            coarse.background =
                static_cast<int16_t>(choices[static_cast<size_t>(RandomBelow(static_cast<int>(choices.size())))]);
            // Closed and black, so IsEnclosedCell reports this rock as enclosed.
            coarse.open = 0;
            coarse.lightColor = 0xFF000000u;
        }
    }

    if (!ReadObjects(stream)) return false;

    int32_t count = 0;
    // Seven ints make 28 bytes: the corner, the size, number, first and second. The colour adds 4
    // or 16, depending on its form.
    if (!ReadRecordCount(stream, &count, 28 + (PackedSegmentColour(SaveVersion) ? 4 : 16)))
        return Fail("segment count out of range");
    for (int32_t i = 0; i < count; ++i) {
        SegmentRecord segment;
        vec2<int> size;
        if (!ReadPoint(stream, segment.min) || !ReadPoint(stream, size) || !ReadInt32(stream, &segment.number) ||
            !ReadInt32(stream, &segment.first) || !ReadInt32(stream, &segment.second) ||
            !ReadColour(stream, segment.color))
            return Fail("short segments");
        // A corner that no int can hold is a broken file, not a segment.
        const int64_t maxX = int64_t{segment.min.x} + size.x;
        const int64_t maxY = int64_t{segment.min.y} + size.y;
        // The sum was made in 64 bits; a value that changes when cast to 32 does not fit. For
        // example, 2147483000 + 1000 lies above 2147483647.
        if (maxX != static_cast<int32_t>(maxX) || maxY != static_cast<int32_t>(maxY))
            return Fail("segment out of range");
        segment.max = vec2<int>(static_cast<int>(maxX), static_cast<int>(maxY));
        segments.push_back(segment);
    }

    if (SaveVersion >= MAP_COMPASS_TARGETS) {
        // The minimum of 8 bytes is the two ints of a target.
        if (!ReadRecordCount(stream, &count, 8)) return Fail("compass target count out of range");
        for (int32_t i = 0; i < count; ++i) {
            vec2<int> target;
            if (!ReadPoint(stream, target)) return Fail("short compass targets");
            compassTargets.push_back(target);
        }
    }

    if (SaveVersion >= MAP_CELL_ORDERS) {
        if (!ReadRecordCount(stream, &count, ORDER_BYTES)) return Fail("cell order count out of range");
        for (int32_t i = 0; i < count; ++i) {
            int32_t key = 0;
            CellOrder order;
            if (!ReadInt32(stream, &key) || !ReadFloat(stream, &order.startTime) ||
                !ReadFloat(stream, &order.duration) || !ReadFloat(stream, &order.workLeft) ||
                !ReadFloat(stream, &order.workTotal) || !ReadUInt8(stream, &order.done))
                return Fail("short cell orders");
            // An order outside the grid would never be reached or removed.
            if (!IsValidIndex(key)) continue;
            // Reached only for a key inside the grid. A skipped order has already been read in
            // full, so the next one still starts at the right byte.
            cellOrders.Add(key) = order;
        }
    }
    IndexBlockTypes();
    // Replaces the used area read at the top with one computed from the loaded map, so the stored
    // values last only in a preview.
    ComputeUsedBounds();
    return true;
}

// The cells dominate; the objects and the other lists stay small.
size_t World::MapBytesHint() const {
    // An estimate for the reserve, not a limit. A 100 by 80 map without objects gives 65536 +
    // 72000 + 14000 = 151536 bytes.
    return (size_t{1} << 16) + cells.size() * CELL_BYTES + coarseCells.size() * 7 + objects.size() * 256;
}

// Builds the whole file in memory and hands it over in a single call, so the target is not touched
// while the map is still being put together.
bool World::SaveMapFile(const std::wstring& path) {
    engMemoryFile buffer;
    // A buffer grown write by write copied the map over and over.
    buffer.Reserve(MapBytesHint());
    // Both loaders read this number before anything else, to know how to read the rest.
    WriteInt32(buffer, SAVE_FORMAT_VERSION);
    WriteMap(buffer);
    bool opened = false;
    const std::string& bytes = buffer.Bytes();
    const bool written = FileSystemHelper::Instance()->ReplaceFile(path, bytes.data(), bytes.size(), &opened);
    if (!written) {
        std::string line = "World::SaveMapFile() can't write '%1'";
        FormatArg(line, TextConverter::Instance()->WideToUtf8(path.c_str()));
        engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, line));
    }
    return written;
}

// Returns false on any failure, but what is left of the world differs. If the file does not open,
// the world stays as it was; after that point it has been cleared, and a map that fails halfway is
// cleared again.
bool World::LoadMapFile(World* source, const std::wstring& path) {
    engFile file;
    if (!file.Open(path.c_str(), engFile::MODE_MEMORY)) return false;
    Clear(false);
    // Comes after Clear and before ReadMap, whose objects are looked up by item type.
    if (source && source != this) items = source->items;
    int32_t version = 0;
    const bool head = ReadInt32(file, &version);
    // A later game's map has a layout this one does not know.
    if (head && IsNewerVersion("World::LoadMapFile()", file, version)) return false;
    // Set before ReadMap, which chooses its layout by it. It is not put back afterwards, so it
    // keeps the version of the last map read.
    if (head) SaveVersion = version;
    // ReadMap logs which part failed, and the line written here adds the path.
    if (!head || !ReadMap(file, source)) {
        std::string line = "World::LoadMapFile() '%1' is not a readable map";
        FormatArg(line, TextConverter::Instance()->WideToUtf8(path.c_str()));
        engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, line));
        Clear(false);
        return false;
    }
    return true;
}

// Reads just the version, the used area and the level properties. The grid stays as Clear left it,
// so the world can be described afterwards but not played. A missing file again leaves the world
// untouched.
bool World::LoadMapFilePreview(const std::wstring& path) {
    engFile file;
    if (!file.Open(path.c_str(), engFile::MODE_READ)) return false;
    Clear(false);
    int32_t version = 0;
    if (!ReadInt32(file, &version) || IsNewerVersion("World::LoadMapFilePreview()", file, version)) return false;
    SaveVersion = version;
    // The same first two steps as in ReadMap, but a short or damaged head gives false here without
    // a log line from this method.
    return ReadPoint(file, usedArea[0]) && ReadPoint(file, usedArea[1]) && levelProperties.Load(file);
}
