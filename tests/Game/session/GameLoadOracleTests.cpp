// A game file read from one buffer in memory against the same bytes read
// field by field through a stream's Read, the form every save was read in
// before: generated levels of three sizes and a level played for a while
// with its dwarves and water load to the same World and save to the same
// bytes again; cut and damaged files are refused the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "GameInPlay.h"
#include "PlayingGameFixture.h"
#include "WorldFixtures.h"
#include "data/Item.h"
#include "data/LevelConfig.h"
#include "dwarves/AIManager.h"
#include "framework/core/Random.h"
#include "framework/core/engMemoryFile.h"
#include "session/Game.h"
#include "world/World.h"
#include "world/nature/Trees.h"

namespace {

// The bytes served only through Read, one call per field, never as memory:
// the readers then take the field-by-field path.
class FieldByFieldStream : public engFile {
public:
    explicit FieldByFieldStream(std::string bytes) : bytes_(std::move(bytes)) { valid = true; }

    void Close() override { valid = false; }
    unsigned Read(void* destination, unsigned count, unsigned* got = nullptr) override {
        if (!valid || count > bytes_.size() - position_) return 0;
        if (count > 0) {
            if (!destination) return 0;
            std::memcpy(destination, bytes_.data() + position_, count);
        }
        position_ += count;
        if (got) *got = count;
        return count > 0 ? count : 1u;
    }
    unsigned Write(const void*, unsigned, unsigned* = nullptr) override { return 0; }
    int Seek(int offset, int origin) override {
        const long long base = origin == SEEK_FROM_START     ? 0
                               : origin == SEEK_FROM_CURRENT ? static_cast<long long>(position_)
                                                             : static_cast<long long>(bytes_.size());
        const long long target = origin == SEEK_FROM_END ? base - offset : base + offset;
        if (!valid || target < 0 || target > static_cast<long long>(bytes_.size())) return -1;
        position_ = static_cast<size_t>(target);
        return static_cast<int>(position_);
    }
    int Tell() override { return valid ? static_cast<int>(position_) : -1; }
    int GetSize() override { return valid ? static_cast<int>(bytes_.size()) : 0; }
    bool IsEof() override { return !valid || position_ == bytes_.size(); }
    bool CanRead() const override { return valid; }
    bool CanWrite() const override { return false; }

private:
    std::string bytes_;
    size_t position_ = 0;
};

// Everything of the World a load sets, derived tables included, as text a
// failed comparison can show.
std::string WorldState(const World& w) {
    std::ostringstream out;
    out << "size " << w.width << 'x' << w.height << " horizon " << w.horizonRow << " used " << w.usedArea[0].x << ','
        << w.usedArea[0].y << '-' << w.usedArea[1].x << ',' << w.usedArea[1].y << '\n';
    out << "day " << w.dayLight << ' ' << w.dayPhase << ' ' << w.phaseTimer << ' ' << w.dayAlpha << ' ' << w.nightAlpha
        << ' ' << w.sunsetAlpha << " scroll " << w.scroll.x << ',' << w.scroll.y << '\n';
    for (size_t i = 0; i < w.cells.size(); ++i) {
        const WorldCell& c = w.cells[i];
        out << i << ':' << c.fg << ',' << c.bg << ',' << c.flags << ',' << int{c.water} << ',' << int{c.extra} << ','
            << int{c.shape} << ',' << int{c.variants} << ',' << int{c.owner} << '\n';
    }
    for (const CoarseCell& c : w.coarseCells) out << c.background << ',' << c.lightColor << ',' << int{c.open} << ';';
    out << "\nremap";
    for (int32_t r : w.loadRemap) out << ' ' << r;
    out << "\ntypes";
    for (int32_t r : w.typeRemap) out << ' ' << r;
    out << "\nzones " << w.zones.size() << " boxes " << w.boxes.size() << " segments " << w.segments.size()
        << " compass " << w.compassTargets.size() << '\n';
    for (size_t i = 0; i < w.cellOrders.orders.size(); ++i) {
        const CellOrder& o = w.cellOrders.orders[i];
        out << "order " << w.cellOrders.keys[i] << ' ' << o.startTime << ' ' << o.duration << ' ' << o.workLeft << ' '
            << o.workTotal << ' ' << int{o.done} << '\n';
    }
    for (const FallCheckRecord& f : w.fallChecks)
        out << "check " << f.cellIndex << ' ' << int{f.delayed} << ' ' << int{f.immediate} << ' ' << f.originRow
            << '\n';
    for (const FallingBlockRecord& f : w.fallingBlocks)
        out << "falling " << f.fromX << ',' << f.fromY << '>' << f.toX << ',' << f.toY << ' ' << f.typeIndex << ' '
            << f.timer << '\n';
    for (const DigRecord& d : w.digHistory) out << "dig " << d.cellIndex << ' ' << d.gameTime << '\n';
    for (const ScheduledRemovalRecord& r : w.scheduledRemovals.records)
        out << "removal " << r.cellIndex << ' ' << r.typeIndex << ' ' << int{r.warned} << ' ' << r.removeAt << '\n';
    for (const Ref<DynamicEntity>& d : w.dynamicObjects)
        out << "dynamic " << d->position.x << ',' << d->position.y << ' ' << d->resourceIndex << ' ' << d->recipeIndex
            << ' ' << d->kind << ' ' << d->owner << '\n';
    for (const Ref<ItemEntity>& o : w.objects)
        out << "object " << (o->item ? o->item->name.text : "?") << ' ' << o->GetCell().x << ',' << o->GetCell().y
            << ' ' << o->blockIndex << ' ' << o->id << '\n';
    if (w.trees)
        for (const TreeRecord& t : w.trees->records)
            out << "tree " << t.x << ',' << t.y << ' ' << t.typeIndex << ' ' << t.height << '/' << t.maxHeight << '\n';
    out << "parallax " << w.parallaxName.text << " tracked " << w.trackedObjectId << " counters " << w.depthCounter
        << ' ' << w.coinCounter << ' ' << w.coinThreshold << '\n';
    return out.str();
}

// Two saves of the same state, written moments apart, may differ only in
// the clock of saving: eleven bytes at most, all in one place.
void ExpectSameBesideTheClock(const std::string& a, const std::string& b) {
    ASSERT_EQ(a.size(), b.size());
    size_t first = a.size(), last = 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) {
            first = std::min(first, i);
            last = i;
        }
    if (first < a.size()) {
        EXPECT_LT(last - first, 11u) << "the saves differ from byte " << first << " to " << last;
    }
}

struct Loaded {
    bool ok = false;
    std::string world;
    std::string resaved;
};

// The bytes loaded into the game through the in-memory reader or field by
// field, and what that left.
Loaded LoadInto(Game& game, const std::string& bytes, bool inMemory) {
    Loaded result;
    if (inMemory) {
        engMemoryFile in(bytes);
        result.ok = game.Load(in);
    } else {
        FieldByFieldStream in(bytes);
        result.ok = game.Load(in);
    }
    result.world = WorldState(*game.world);
    if (result.ok) {
        engMemoryFile out;
        EXPECT_TRUE(game.Save(out));
        result.resaved = out.Bytes();
    }
    return result;
}

void ExpectSameLoads(Game& game, const std::string& bytes) {
    const Loaded fieldByField = LoadInto(game, bytes, false);
    const Loaded inMemory = LoadInto(game, bytes, true);
    ASSERT_TRUE(fieldByField.ok);
    ASSERT_TRUE(inMemory.ok);
    EXPECT_TRUE(inMemory.world == fieldByField.world) << "the loaded worlds differ";
    ExpectSameBesideTheClock(inMemory.resaved, fieldByField.resaved);
    // Nothing of the game is lost or changed on the way: the file saved
    // after the load is the file loaded, beside the clock of saving.
    ExpectSameBesideTheClock(inMemory.resaved, bytes);
    // What a load settles (records it drops, effects it resets) is settled
    // once: the file saved after a load is saved again byte for byte.
    const Loaded again = LoadInto(game, inMemory.resaved, true);
    ASSERT_TRUE(again.ok);
    ExpectSameBesideTheClock(again.resaved, inMemory.resaved);
}

// A generated ground level as the benchmarks build it, at any size: sky over
// a surface, earth, rock with caves that have back walls, water and lava,
// unrevealed depths; and the running state a save carries.
class GeneratedLevelLoad : public worldtest::WorldTest {
protected:
    GeneratedLevelLoad() {
        LoadFixtureBlocks();
        LoadTables("<resource name='wood'/><resource name='coal'/>", "");
        game = savetest::StartGameInPlay(world.Get());
        crate = new Item();
        crate->name = HashStringBase<32>("crate");
        world->items.push_back(crate);
    }
    ~GeneratedLevelLoad() override { savetest::EndGameInPlay(); }

    std::string Generate(int side) {
        SeedRandom(static_cast<uint32_t>(side));
        world->InitGrid(side, side);
        const int surface = side / 8;
        world->horizonRow = surface;
        const int dirt = TypeIndex("dirt"), stone = TypeIndex("stone"), back = TypeIndex("back");
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                WorldCell& cell = *world->CellAt(x, y);
                cell.flags = y < surface + side / 6 ? 0 : CELL_UNREVEALED;
                cell.variants = static_cast<uint8_t>(RandomBelow(256));
                cell.extra = static_cast<uint8_t>(RandomBelow(4) << 5);
                if (y >= surface) cell.fg = static_cast<int16_t>(y < surface + 4 ? dirt : stone);
            }
        for (int cave = 0; cave < side / 4; ++cave) {
            const int cx = RandomRange(1, side - 8), cy = RandomRange(surface + 2, side - 4);
            for (int y = cy; y < cy + 3; ++y)
                for (int x = cx; x < cx + 6; ++x) {
                    WorldCell& cell = *world->CellAt(x, y);
                    cell.fg = -1;
                    cell.flags = CELL_OPEN;
                    cell.bg = static_cast<int16_t>(back);
                    cell.water = y == cy + 2 ? 0x1f : 0;
                }
            world->CellAt(cx + 1, cy + 2)->fg = static_cast<int16_t>(TypeIndex("lava"));
        }
        for (int i = 0; i < side; ++i) {
            Ref<DynamicEntity> drop(new DynamicEntity(Resource(i % 2 ? "wood" : "coal"), -1));
            drop->position =
                vec2<float>(static_cast<float>(RandomRange(0, side * 40)), static_cast<float>(surface * 40));
            world->dynamicObjects.push_back(drop);
        }
        for (int i = 0; i < side / 2; ++i)
            world->CreateEntity(crate.Get(), vec2<int>(RandomRange(0, side - 1), surface - 1));
        world->fallChecks.push_back({world->CellIndex(2, surface), 1, 0, 0});
        world->digHistory = {{world->CellIndex(3, surface), 4.0f}};
        world->SetBlockLifetime(30.0f, vec2<int>(1, surface), dirt);
        CellOrder& order = world->cellOrders.Add(world->CellIndex(side - 1, side - 1));
        order.startTime = 1.0f;
        order.duration = 2.0f;
        order.workLeft = 0.5f;
        order.workTotal = 2.0f;
        world->coarseCells.assign(world->cells.size() / 4, CoarseCell{});
        for (size_t i = 0; i < world->coarseCells.size(); ++i)
            world->coarseCells[i] = CoarseCell{static_cast<int16_t>(i % 3 - 1), 0xFF000000u | static_cast<uint32_t>(i),
                                               static_cast<uint8_t>(i % 2)};
        // What the start of a level derives, a load derives again: the
        // temperature class from the level's templates, the most mana from
        // the clan level.
        LevelConfig::Instance()->ApplyTemplates();
        game->UpdateMaxMana();
        engMemoryFile out;
        EXPECT_TRUE(game->Save(out));
        return out.Bytes();
    }

    Game* game = nullptr;
    Ref<Item> crate;
};

TEST_F(GeneratedLevelLoad, LevelsOfThreeSizesLoadAsReadFieldByField) {
    for (int side : {8, 120, 500}) {
        SCOPED_TRACE(side);
        const std::string bytes = Generate(side);
        ExpectSameLoads(*game, bytes);
        EXPECT_EQ(world->width, side);
        EXPECT_GE(world->objects.size(), static_cast<size_t>(side / 2));
    }
}

TEST_F(GeneratedLevelLoad, CutAndDamagedFilesAreRefusedAsReadFieldByField) {
    const std::string bytes = Generate(40);
    const size_t n = bytes.size();
    struct Case {
        const char* what;
        std::string bytes;
        bool mustFail;
    };
    auto damaged = [&](size_t at, uint8_t value) {
        std::string copy = bytes;
        for (size_t i = at; i < std::min(at + 4, n); ++i) copy[i] = static_cast<char>(value);
        return copy;
    };
    const std::vector<Case> cases = {
        {"empty", std::string(), true},
        {"three bytes", bytes.substr(0, 3), true},
        {"the head only", bytes.substr(0, 12), true},
        {"cut in the first sections", bytes.substr(0, n / 10), true},
        {"cut in the cells", bytes.substr(0, n / 2), true},
        {"cut in the last sections", bytes.substr(0, n - 40), true},
        {"one byte short", bytes.substr(0, n - 1), true},
        {"counts of all ones early", damaged(n / 20, 0xFF), false},
        {"counts of all ones late", damaged(n - 120, 0xFF), false},
        {"zeroes in the cells", damaged(n / 2, 0x00), false},
        {"large numbers in the cells", damaged(n / 3, 0x7F), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log->lines.clear();
        const Loaded fieldByField = LoadInto(*game, c.bytes, false);
        const size_t fieldByFieldLines = log->lines.size();
        log->lines.clear();
        const Loaded inMemory = LoadInto(*game, c.bytes, true);
        if (c.mustFail) {
            EXPECT_FALSE(inMemory.ok);
            EXPECT_GE(log->Count(engLog::LEVEL_ERROR), 1u) << "a refusal says why";
        }
        EXPECT_EQ(inMemory.ok, fieldByField.ok);
        EXPECT_EQ(log->lines.size(), fieldByFieldLines);
        EXPECT_TRUE(inMemory.world == fieldByField.world) << "the refused loads left different worlds";
        EXPECT_EQ(inMemory.resaved, fieldByField.resaved);
    }
}

// Saved block indices at the edges of the saved names: the last name, one
// past it, the largest index, and negative ones other than -1.
TEST_F(GeneratedLevelLoad, BlockIndicesAtTheEdgesOfTheSavedNamesLoadAsReadFieldByField) {
    std::string bytes = Generate(40);
    const int32_t names = static_cast<int32_t>(world->blockTypes.size());
    ASSERT_GT(names, 1);
    // The cell block follows the saved names and the size, 40 by 40.
    auto int32At = [&bytes](size_t at) {
        int32_t value = 0;
        std::memcpy(&value, bytes.data() + at, 4);
        return value;
    };
    size_t cellsAt = 0;
    for (size_t at = 0; cellsAt == 0 && at + 12 + 4 * static_cast<size_t>(names) <= bytes.size(); ++at) {
        const size_t size = at + 4 + 4 * static_cast<size_t>(names);
        if (int32At(at) == names && int32At(size) == 40 && int32At(size + 4) == 40) cellsAt = size + 8;
    }
    ASSERT_NE(cellsAt, 0u) << "the cell block is found";
    const uint16_t indices[] = {
        static_cast<uint16_t>(names - 1), static_cast<uint16_t>(names), 0x7FFF, 0x8000, 0xFFFE, 0xFFFF, 0};
    for (size_t i = 0; i < 2 * std::size(indices); ++i) {
        const uint16_t index = indices[i / 2];
        // Front and back of neighbouring cells.
        const size_t at = cellsAt + i * 9 + (i % 2) * 2;
        bytes[at] = static_cast<char>(index & 0xFF);
        bytes[at + 1] = static_cast<char>(index >> 8);
    }
    const Loaded fieldByField = LoadInto(*game, bytes, false);
    const Loaded inMemory = LoadInto(*game, bytes, true);
    ASSERT_TRUE(fieldByField.ok);
    ASSERT_TRUE(inMemory.ok);
    EXPECT_TRUE(inMemory.world == fieldByField.world) << "the loaded worlds differ";
    ExpectSameBesideTheClock(inMemory.resaved, fieldByField.resaved);
    EXPECT_EQ(world->cells[0].fg, world->loadRemap.back()) << "the last name";
    for (size_t i = 2; i < 2 * std::size(indices) - 2; ++i)
        EXPECT_EQ(i % 2 ? world->cells[i].bg : world->cells[i].fg, -1)
            << "index " << indices[i / 2] << " names nothing";
    EXPECT_EQ(world->cells[13].bg, world->loadRemap.front()) << "the first name";
}

// A level the loading steps generated, played for a while: its dwarves at
// work, its water flowing, the objects they dropped and built.
class PlayedLevelLoad : public gametest::PlayingGameTest {};

TEST_F(PlayedLevelLoad, APlayedLevelLoadsAsReadFieldByField) {
    // A load restores the mana earned while the game was off: the clock
    // stands still so that no second passes between the save and its loads.
    engine->fixedClock = {EngineDate{12, 17, 2026, 4}, EngineTime{0, 0, 8}};
    Load();
    Play();
    Step(240);
    ASSERT_NE(game->world, nullptr);
    ASSERT_GT(AIManager::Instance()->workers.size(), 0u) << "the level has dwarves";
    bool wet = false;
    for (const WorldCell& cell : game->world->cells) wet = wet || (cell.water & 31) != 0;
    EXPECT_TRUE(wet) << "the level has water";
    engMemoryFile out;
    ASSERT_TRUE(game->Save(out));
    ExpectSameLoads(*game, out.Bytes());
}

// The same played level loaded a second after it was saved: the mana timer
// takes that second off; what the player has seen and gained of the
// resources stays as saved, though each loaded dwarf is first made with a
// random starting outfit.
TEST_F(PlayedLevelLoad, APlayedLevelLoadedASecondLaterKeepsWhatItSaved) {
    engine->fixedClock = {EngineDate{12, 17, 2026, 4}, EngineTime{0, 0, 8}};
    Load();
    Play();
    Step(240);
    engMemoryFile out;
    ASSERT_TRUE(game->Save(out));
    std::vector<std::pair<bool, bool>> marks;
    for (const ResourceType& r : game->world->resources) marks.emplace_back(r.unseen, r.neverGained);
    const float timer = game->manaTimer;
    engine->fixedClock->second.second = 1;
    engMemoryFile in(out.Bytes());
    ASSERT_TRUE(game->Load(in));
    EXPECT_FLOAT_EQ(game->manaTimer, timer - 1.0f);
    ASSERT_EQ(game->world->resources.size(), marks.size());
    for (size_t i = 0; i < marks.size(); ++i) {
        const ResourceType& r = game->world->resources[i];
        EXPECT_EQ(std::make_pair(r.unseen, r.neverGained), marks[i]) << r.name.ToString();
    }
}

}  // namespace
