// The compass spell on small maps: where it may be cast, the flagged areas
// it judges unexplored, the points it offers and drops for good, the guard
// it falls back on, the arrow's spin, fade and aim, its end, and its record.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "HintText.h"
#include "WorldFixtures.h"
#include "data/XmlLoader.h"
#include "framework/core/Random.h"
#include "framework/core/engLocal.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engMemoryFile.h"
#include "framework/ui/engLayoutText.h"
#include "monsters/MonstersManager.h"
#include "monsters/VampireGuard.h"
#include "objects/MCompas.h"
#include "session/Game.h"
#include "session/Helper.h"

namespace {

// Runs the compass spell on maps drawn as text, from the judging of an area through search, aim
// and expiry to saving and loading. A test typically fills the world's list of target points,
// flags cells as hidden and marked, places a compass and updates it, then reads the aim and the
// state of the arrow. The aim is the compass's own angle, which the arrow's drawn angle reaches
// later through an animation. Guards, hints, strings and the save version are global, so the
// fixture resets them when a test ends.
class CompassTest : public worldtest::WorldTest {
protected:
    CompassTest() {
        LoadTables(
            "<resource name='compas_scroll' application='creature' "
            "properties='magic,magic_item=magic_compas,use_mana=20'/>");
        // The second item gives no time, which makes it the case for the default lifetime. Both
        // carry the property that the scroll names, and a cast from the scroll is expected to
        // yield the 30-second one.
        PutFile("data/items.xml",
                "<items><item name='compass' properties='magic_compas,time=30,use_mana=20'><params>"
                "<param name='arrow' value='gfx/arrow'/><param name='arrow_scale' value='2'/>"
                "<param name='effect_scale' value='0.5'/></params></item>"
                "<item name='bare_compass' properties='magic_compas'/></items>");
        world->LoadItems("data/items.xml");
        LoadFixtureBlocks();
        PutFile("gfx/arrow.png", "png");
        // 'h': a hidden cell of a generated area; 'e': one already explored.
        legend['h'] = worldtest::MapSymbol{"", "", CELL_UNREVEALED | CELL_GEN_MARK, 0};
        // The two letters differ only in the hidden flag: both count towards the size of an area,
        // but only 'h' counts as hidden. The '?' cells in the maps are hidden without the mark and
        // belong to no area.
        legend['e'] = worldtest::MapSymbol{"", "", CELL_GEN_MARK, 0};
        PutFile("layouts/ui_game.xml",
                "<root size=\"1024|768\" var=\"ui_game\">"
                "<obj class=\"object\" name=\"Help\" var=\"HelpHint\" center=\"512|200\" size=\"280|64\">"
                "<obj class=\"text\" name=\"HelpText\" var=\"HelpHintText\"/></obj></root>");
        engLocal::Instance()->strings[HashStringBase<32>("TooFar")] = L"too far";
        // A fixed seed makes the draws from the global generator the same in every run.
        GlobalRandom.Seed(56);
    }
    ~CompassTest() override {
        MonstersManager::ClearInstance();
        AIManager::ClearInstance();
        Helper::ClearInstance();
        engLocal::ClearInstance();
        // The version test changes this global, and a failed assertion there returns before its
        // own reset, so it is restored here as well.
        SaveVersion = SAVE_FORMAT_VERSION;
    }

    const Item* Type(const char* name) const { return world->FindItem(HashStringBase<32>(name)); }
    // A compass standing on the cell, made as the World makes it.
    MCompas* Place(const vec2<int>& cell, const char* type = "compass") {
        auto* compass = dynamic_cast<MCompas*>(world->CreateEntity(Type(type), cell));
        // A fatal assertion cannot be used in a function that returns a value, so callers check
        // the pointer again before using it.
        EXPECT_NE(compass, nullptr);
        return compass;
    }
    // The search is due and the arrow idle: the next update searches.
    static void Due(MCompas& compass) {
        // Both conditions are needed: the search waits for its delay and also for the arrow's
        // running animation to end. The extra half second keeps the time clear of the limit.
        compass.searchTime = MCompas::SEARCH_DELAY + 0.5f;
        compass.arrow->animations.clear();
    }
    std::string Hint() const { return testsupport::FirstHintText(); }
    VampireGuard* Guard(const vec2<int>& cell, std::vector<int32_t> recipes, bool asleep = false) {
        Ref<VampireGuard> guard(new VampireGuard(HashStringBase<32>("vampire_guard"), cell));
        guard->carriedRecipes = std::move(recipes);
        guard->sleeping = asleep ? 1 : 0;
        // The manager's list holds its own reference, which keeps the returned raw pointer valid
        // after the local one goes. It must not be used once the manager is cleared.
        MonstersManager::Instance()->creatures.push_back(Ref<Creature>(guard.Get()));
        return guard.Get();
    }
};

// The limit is strict: nine hidden of ten is 0.9 and passes, while four of five is exactly 0.8 and
// does not.
TEST_F(CompassTest, AnAreaIsUnexploredWhenMoreThanFourFifthsOfItsFlaggedCellsAreHidden) {
    // Areas join diagonally as well: the corner case has 8 hidden of 9, although its start cell is
    // explored and touches the rest by a corner. In the gap case the start's area is 2 hidden of
    // 2; joined with the three explored cells it would be 2 of 5 and fail.
    const struct {
        const char* name;
        std::vector<std::string> map;
        vec2<int> cell;
        bool unexplored;
    } cases[] = {
        {"all hidden", {"......", ".hhh..", ".hh...", "......"}, {1, 1}, true},
        {"nine of ten hidden", {"hhhhh.", "hhhhe.", "......"}, {0, 0}, true},
        {"exactly four fifths hidden", {"hhhhe.", "......"}, {0, 0}, false},
        {"half hidden", {"hhee..", "......"}, {3, 0}, false},
        {"joined through a corner only", {"e.....", ".hhhh.", ".hhhh."}, {0, 0}, true},
        {"an unflagged gap splits the areas", {"eee..h", "....h.", "......"}, {5, 0}, true},
        {"a cell with no flag", {"hhhh..", "......"}, {5, 1}, false},
        {"outside the grid", {"hhhh..", "......"}, {-1, 0}, false},
        // The row's last cell does not reach into the next row's first.
        {"at the row's end", {".....h", "ee....", "......"}, {5, 0}, true},
        {"hidden cells without the flag do not count", {"??????", "?e????"}, {1, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Map(c.map);
        EXPECT_EQ(IsUnexploredArea(*world, c.cell), c.unexplored);
    }
}

TEST_F(CompassTest, TheNearestUnexploredPointIsTheTargetAndTheExploredOnesBeforeItGoForGood) {
    Map({"........................", "..ee.............hhh....", "..ee.............hhh....", "........................",
         "........eee.............", "........eee.......hh....", "..................hh....",
         "........................"});
    MCompas* compass = Place({5, 4});
    ASSERT_NE(compass, nullptr);
    // In list order: a far unexplored area, a near explored one, a nearer
    // explored one, a farther unexplored one.
    world->compassTargets = {{18, 1}, {2, 1}, {9, 4}, {19, 5}};
    // From (5, 4) the squared distances in list order are 178, 18, 16 and 197. So (9, 4) is
    // examined and dropped first, then (2, 1), and (18, 1) is the first unexplored one. Counted in
    // steps along rows and columns, (19, 5) would beat it by 15 to 16.
    EXPECT_EQ(compass->FindTarget(), std::optional<vec2<int>>(vec2<int>(18, 1)));
    // Both explored points were examined first; each left by the last point
    // moving into its place.
    EXPECT_EQ(world->compassTargets, (std::vector<vec2<int>>{{18, 1}, {19, 5}}));

    // Hidden again, the explored areas are not offered: they are gone.
    for (int y = 1; y <= 5; ++y)
        for (int x = 0; x < 12; ++x)
            if (world->TestCellFlag(x, y, CELL_GEN_MARK)) world->SetCellFlags(x, y, CELL_UNREVEALED);
    // Had (9, 4) stayed in the list it would win now, being much nearer and in an area that is
    // hidden again.
    EXPECT_EQ(compass->FindTarget(), std::optional<vec2<int>>(vec2<int>(18, 1)));

    // With nothing left unexplored there is none, and the list empties.
    world->compassTargets = {{19, 5}, {18, 1}};
    // Only the hidden flag goes. The marks stay, so both points still lie in areas, but in areas
    // with nothing hidden.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 24; ++x) world->ClearCellFlags(x, y, CELL_UNREVEALED);
    EXPECT_EQ(compass->FindTarget(), std::nullopt);
    EXPECT_TRUE(world->compassTargets.empty());
}

TEST_F(CompassTest, TheArrowAimsAtItsTargetByTheAngleFromStraightDown) {
    const struct {
        const char* name;
        vec2<int> target;
        // Degrees from straight down, positive towards the left, which fits minus atan2(dx, dy)
        // with y growing downwards. The target (13, 8) is offset by (3, 3) from the compass,
        // giving -45; straight above gives -180 rather than 180.
        int angle;
    } cases[] = {
        {"straight below", {10, 9}, 0},
        {"straight above", {10, 1}, -180},
        {"to the right", {14, 5}, -90},
        {"to the left", {6, 5}, 90},
        {"below and right", {13, 8}, -45},
        {"below and left", {7, 8}, 45},
        {"above and left", {7, 2}, 135},
        // No direction to a target on the compass's own cell: the arrow
        // keeps its angle rather than dividing by zero.
        {"on its own cell", {10, 5}, 37},
    };
    Map(std::vector<std::string>(11, std::string(21, '.')));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world->objects.clear();
        MCompas* compass = Place({10, 5});
        ASSERT_NE(compass, nullptr);
        // No direction in the table produces 37, so the value shows both that a real target
        // overwrites the angle and that the compass's own cell leaves it alone.
        compass->angle = 37;
        world->compassTargets = {c.target};
        // One flagged cell forms an area of its own, hidden 1 of 1, which is enough to count as
        // unexplored.
        world->SetCellFlags(c.target.x, c.target.y, CELL_UNREVEALED | CELL_GEN_MARK);
        Due(*compass);
        compass->Update(0.01f);
        // Done before the next case so that no area is left over. It also shows that an aim
        // already taken survives the exploring of its target during the updates below.
        world->ClearCellFlags(c.target.x, c.target.y, CELL_UNREVEALED | CELL_GEN_MARK);
        EXPECT_TRUE(compass->targetFound);
        EXPECT_EQ(compass->angle, c.angle);
        // One turn to the angle over 0.7 s, and no more spinning.
        for (int i = 0; i < 20; ++i) compass->Update(0.05f);
        // The twenty updates add up to one second, longer than the turn of 0.7 s, so the drawn
        // angle must have reached the aim.
        EXPECT_NEAR(compass->arrow->angle, static_cast<float>(c.angle), 1e-3f);
        EXPECT_EQ(compass->angle, c.angle);
    }
}

TEST_F(CompassTest, ForTenSecondsTheArrowOnlySpinsAndFadesIn) {
    Map({"..........", "..hhh.....", "..hhh.....", ".........."});
    world->compassTargets = {{3, 1}};
    MCompas* compass = Place({7, 1});
    ASSERT_NE(compass, nullptr);
    EXPECT_EQ(compass->arrow->SpriteAnimations::GetColor().a, 0);
    std::vector<int> angles{compass->angle};
    float t = 0.0f;
    // Stops short of ten seconds, since a search may succeed from then on and the loop asserts
    // that none has.
    while (t < 9.9f) {
        compass->Update(0.1f);
        t += 0.1f;
        if (compass->angle != angles.back()) angles.push_back(compass->angle);
        ASSERT_FALSE(compass->targetFound) << "at " << t << " s";
        EXPECT_GT(compass->angle, -360);
        EXPECT_LT(compass->angle, 360);
        // The fade begins at one second; the margin keeps rounding in the summed steps from
        // deciding the check.
        if (t < 0.95f) {
            EXPECT_EQ(compass->arrow->SpriteAnimations::GetColor().a, 0) << "at " << t << " s";
        }
    }
    // Faded in to 150 from the first to the seventh second, spinning all
    // the while.
    EXPECT_EQ(compass->arrow->SpriteAnimations::GetColor().a, MCompas::ARROW_ALPHA);
    // The list starts with the initial angle, so five entries mean at least four changes of the
    // spin.
    EXPECT_GE(angles.size(), 5u);
    // Past ten seconds it settles on the area once the arrow is still.
    for (int i = 0; i < 20 && !compass->targetFound; ++i) compass->Update(0.1f);
    EXPECT_TRUE(compass->targetFound);
    // The target (3, 1) is in the same row as the compass at (7, 1), directly to its left.
    EXPECT_EQ(compass->angle, 90);
    // A point that is chosen stays in the list; the search drops only those it finds explored.
    EXPECT_EQ(world->compassTargets.size(), 1u);
}

TEST_F(CompassTest, WithoutAnUnexploredPointTheArrowTurnsToAGuardHoldingRecipes) {
    const struct {
        const char* name;
        bool point;
        std::vector<std::vector<int32_t>> guards;
        bool found;
        int angle;
        // Sleep does not rule a guard out, but death does, even when it holds recipes.
        bool asleep = false;
        bool dead = false;
    } cases[] = {
        {"a guard with recipes", false, {{0x1234}}, true, -90},
        {"a guard without recipes", false, {{}}, false, 0},
        {"the last guard holding recipes wins", false, {{0x1234}, {}, {0x55, 0x66}}, true, 90},
        {"an unexplored point comes first", true, {{0x1234}}, true, 0},
        {"nothing at all", false, {}, false, 0},
        {"a sleeping guard with recipes", false, {{0x1234}}, true, -90, true},
        {"a dead guard with recipes", false, {{0x1234}}, false, 0, false, true},
    };
    Map(std::vector<std::string>(11, std::string(21, '.')));
    // Seen from the compass at (10, 5) these lie right, above and left, for aims of -90, -180 and
    // 90. With recipes on the first and third, 90 shows that the later guard in the list wins, not
    // the first.
    const vec2<int> guardCells[] = {{15, 5}, {10, 0}, {4, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Guards live in the manager and not among the world's objects, so clearing the objects
        // alone would leave those of the previous case.
        MonstersManager::ClearInstance();
        world->objects.clear();
        world->compassTargets.clear();
        if (c.point) {
            world->compassTargets = {{10, 9}};
            world->SetCellFlags(10, 9, CELL_UNREVEALED | CELL_GEN_MARK);
        }
        for (size_t i = 0; i < c.guards.size(); ++i) Guard(guardCells[i], c.guards[i], c.asleep)->dead = c.dead;
        MCompas* compass = Place({10, 5});
        ASSERT_NE(compass, nullptr);
        Due(*compass);
        compass->Update(0.01f);
        EXPECT_EQ(compass->targetFound, c.found);
        // Without a find the angle belongs to the spin and has no fixed value to compare.
        if (c.found) {
            EXPECT_EQ(compass->angle, c.angle);
        }
        world->ClearCellFlags(10, 9, CELL_UNREVEALED | CELL_GEN_MARK);
    }
}

TEST_F(CompassTest, WithNothingToFindItSpinsUntilItsTimeIsUp) {
    const struct {
        const char* type;
        float lifetime;
    } cases[] = {{"compass", 30.0f}, {"bare_compass", MCompas::DEFAULT_LIFETIME}};
    Map({"..........", "..........", "..........", "##########"});
    Game* game = StartPlaying();
    game->maxMana = game->mana = 100.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        world->objects.clear();
        ASSERT_TRUE(MCompas::Cast({4, 2}, Type(c.type)));
        ASSERT_EQ(world->objects.size(), 1u);
        auto* compass = dynamic_cast<MCompas*>(world->objects.back().Get());
        ASSERT_NE(compass, nullptr);
        EXPECT_EQ(compass->lifetime, c.lifetime);
        EXPECT_EQ(compass->drawLayer, 94);
        int turns = 0;
        int last = compass->angle;
        // For 30 seconds this is 120 frames: the loop makes 119 updates, up to 29.75 s, and the
        // single update after it reaches the limit. Steps of 0.25 add up exactly in binary, so the
        // compass must go on that very frame.
        const int frames = static_cast<int>(c.lifetime / 0.25f);
        for (int i = 1; i < frames; ++i) {
            compass->Update(0.25f);
            // The comparison adds one for a frame in which the spin chose another angle.
            turns += compass->angle != last;
            last = compass->angle;
            ASSERT_FALSE(compass->removed) << "at " << i * 0.25f << " s";
        }
        EXPECT_FALSE(compass->targetFound);
        // Over 120 frames this asks for more than 15 changes, so an arrow that stopped early would
        // fail.
        EXPECT_GT(turns, frames / 8);
        compass->Update(0.25f);
        EXPECT_TRUE(compass->removed);
    }
}

TEST_F(CompassTest, ACastOnAnUnrevealedCellIsRefusedWithTheHint) {
    Map({"....??", "....??", "######"});
    StartPlaying();
    EXPECT_FALSE(MCompas::Cast({4, 0}, Type("compass")));
    EXPECT_EQ(Hint(), "too far");
    EXPECT_TRUE(world->objects.empty());
    // Drops the hint of the refused cast; otherwise its text could still be found after the cast
    // that succeeds.
    Helper::ClearInstance();
    // Off the grid nothing is unrevealed.
    EXPECT_TRUE(MCompas::Cast({-2, 1}, Type("compass")));
    EXPECT_EQ(Hint(), "");
}

TEST_F(CompassTest, TheGameCastsTheCompassFromItsScrollAndChargesTheMana) {
    Map({"..........", "..........", "....????..", "##########"});
    Game* game = StartPlaying();
    game->maxMana = game->mana = 100.0f;
    game->CastSpell({5, 2}, Resource("compas_scroll"));
    EXPECT_TRUE(world->objects.empty());
    // A refused cast costs nothing: the mana must be unchanged as well as the object list empty.
    EXPECT_EQ(game->mana, 100.0f);
    game->CastSpell({2, 2}, Resource("compas_scroll"));
    ASSERT_EQ(world->objects.size(), 1u);
    auto* compass = dynamic_cast<MCompas*>(world->objects.back().Get());
    ASSERT_NE(compass, nullptr);
    EXPECT_EQ(compass->GetCell(), vec2<int>(2, 2));
    EXPECT_EQ(compass->lifetime, 30.0f);
    // The cost of 20 is taken from the 100 set above, once, although a cast was refused before
    // this one.
    EXPECT_EQ(game->mana, 80.0f);
}

TEST_F(CompassTest, TheRecordKeepsTheAimAheadOfTheSpellsFields) {
    Map({"..........", "..........", ".........."});
    const struct {
        const char* name;
        bool found;
        int32_t angle;
    } cases[] = {{"aimed", true, -135}, {"spinning", false, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MCompas* compass = Place({3, 1});
        ASSERT_NE(compass, nullptr);
        compass->targetFound = c.found;
        compass->angle = c.angle;
        compass->lifetime = 12.5f;
        std::string bytes;
        {
            engMemoryFile out;
            ASSERT_TRUE(compass->Save(out));
            bytes = out.Bytes();
        }
        // Found, then the angle, then the spell's lifetime.
        ASSERT_GE(bytes.size(), 9u);
        EXPECT_EQ(static_cast<uint8_t>(bytes[0]), c.found ? 1 : 0);
        int32_t angle = 0;
        float lifetime = 0.0f;
        // The angle starts at offset 1, which is not aligned for an int32_t, so it is copied out
        // rather than read through a cast pointer.
        std::memcpy(&angle, bytes.data() + 1, 4);
        std::memcpy(&lifetime, bytes.data() + 5, 4);
        EXPECT_EQ(angle, c.angle);
        EXPECT_EQ(lifetime, 12.5f);

        // Created directly and not through the world, so the cell checked below can only come from
        // the record.
        Ref<MCompas> loaded(new MCompas(Type("compass")));
        engMemoryFile in(bytes);
        ASSERT_TRUE(loaded->Load(in));
        EXPECT_EQ(loaded->lifetime, 12.5f);
        EXPECT_EQ(loaded->targetFound, c.found);
        EXPECT_EQ(loaded->angle, c.angle);
        EXPECT_EQ(loaded->GetCell(), vec2<int>(3, 1));
        // A loaded aim turns the arrow back to where it pointed; a spinning
        // compass searches again.
        EXPECT_EQ(loaded->arrow->animations.size(), c.found ? 2u : 1u);
        if (c.found) {
            // Updating the arrow alone for one second finishes its turn without running the
            // compass's own search or spin.
            for (int i = 0; i < 10; ++i) loaded->arrow->Update(0.1f);
            EXPECT_NEAR(loaded->arrow->angle, static_cast<float>(c.angle), 1e-3f);
        }
    }
}

// A record as the game wrote it at versions 75 and 76: the aim only from 76.
TEST_F(CompassTest, SavesBeforeVersion76HoldNoAim) {
    for (const int32_t version : {75, 76}) {
        SCOPED_TRACE(version);
        engMemoryFile out;
        // The aim comes ahead of all the other fields, so a reader that expected it in a version
        // 75 record would take the lifetime's bytes for it.
        if (version >= 76) {
            WriteUInt8(out, 1);
            WriteInt32(out, -45);
        }
        // lifetime, expired; the object: falling, fall delay, block, flag,
        // identifier, marker; the entity: x, y, visible, extent, marker.
        WriteFloat(out, 33.0f);
        WriteUInt8(out, 0);
        WriteUInt8(out, 0);
        WriteFloat(out, 0.0f);
        WriteInt32(out, -1);
        WriteUInt8(out, 0);
        WriteUInt32(out, 4321);
        WriteInt32(out, 0x7FFFFFFF);
        WriteFloat(out, 140.0f);
        WriteFloat(out, 60.0f);
        WriteUInt8(out, 1);
        WriteFloat(out, 40.0f);
        WriteFloat(out, 40.0f);
        WriteInt32(out, 0x7FFFFFFF);
        // Loading goes by this global, not by a number in the bytes, so it has to be set before
        // Load is called.
        SaveVersion = version;
        Ref<MCompas> loaded(new MCompas(Type("compass")));
        engMemoryFile in(out.Bytes());
        ASSERT_TRUE(loaded->Load(in));
        // Reset at once, so that the next round starts from the current version.
        SaveVersion = SAVE_FORMAT_VERSION;
        // The item's own time is 30, so 33 shows that the lifetime was read from the record.
        EXPECT_EQ(loaded->lifetime, 33.0f);
        EXPECT_EQ(loaded->id, 4321u);
        EXPECT_EQ(loaded->targetFound, version >= 76);
        EXPECT_EQ(loaded->angle, version >= 76 ? -45 : 0);
    }
}

// An angle must lie strictly between -360 and 360, the same range the spin keeps to, so a full
// turn either way is already refused. A record must also go on after a complete aim, since the
// spell's fields are required.
TEST_F(CompassTest, ARecordWithAnAngleBeyondATurnOrCutShortIsRefused) {
    const struct {
        const char* name;
        // The lengths are passed explicitly because the records contain zero bytes, at which a
        // plain string literal would be cut off.
        std::string bytes;
    } cases[] = {
        {"angle 360", std::string("\x01\x68\x01\x00\x00", 5)},
        {"angle -360", std::string("\x00\x98\xfe\xff\xff", 5)},
        {"angle near the int limit", std::string("\x00\xff\xff\xff\x7f", 5)},
        {"cut in the angle", std::string("\x01\x10\x00", 3)},
        {"aim without the spell's fields", std::string("\x01\x10\x00\x00\x00", 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<MCompas> loaded(new MCompas(Type("compass")));
        engMemoryFile in(c.bytes);
        EXPECT_FALSE(loaded->Load(in));
    }
}

}  // namespace
