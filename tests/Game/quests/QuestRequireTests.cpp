// Quest requirements on a small hand-built world: each kind against its own
// event and argument count, the tunnel series and its trimming, the kill and
// build matches, saved states byte for byte, the save version gates and
// records that end early or claim more than they hold.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DataFixtures.h"
#include "data/Recipe.h"
#include "data/Reciper.h"
#include "data/ResourceType.h"
#include "framework/core/Random.h"
#include "framework/core/engXml.h"
#include "quests/QuestRequire.h"
#include "quests/QuestsManager.h"
#include "session/GameSaveHeader.h"
#include "session/Messager.h"
#include "world/World.h"
#include "world/houses/Houses.h"

namespace {

using Args = std::vector<TaggedValue>;

TaggedValue QrCell(int x, int y) { return TaggedValue::FromIntPair({x, y}); }

// Little-endian int32 fields as bytes.
std::string QrBytes(std::initializer_list<int64_t> fields) {
    std::string out;
    // The list is 64 bits wide so that name hashes above 0x7FFFFFFF and negative numbers fit side
    // by side without narrowing. The cast then keeps the low 32 bits: -2 is written as FE FF FF
    // FF.
    for (int64_t field : fields) {
        const uint32_t v = static_cast<uint32_t>(field);
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    return out;
}

uint32_t QrHash(const char* name) { return HashStringBase<32>(name).hash; }

// Block types: 0 dirt, 1 stone, 2 wall (kitchen), 3 wall_moss (a wall with
// lab), 4 bed whose resource has comfort. Resources: 0 wood (recipe
// enabled), 1 gem (smithy; recipe not enabled), 2 helm (a helmet), 3 bed_r
// (comfort), 4 sword (a weapon). The surface is row 10.
class QuestRequireTest : public datatest::DataTest {
protected:
    // Resources, recipes and block types are linked by address, so the order matters: the resource
    // vector gets its final size before anything points into it, and wall exists before wall_moss
    // names it as parent.
    QuestRequireTest() {
        savedVersion = SaveVersion;
        SaveVersion = SAVE_FORMAT_VERSION;
        const struct {
            const char* name;
            int slot;
            std::vector<int> properties;
        } resources[] = {{"wood", SLOT_NONE, {}},
                         {"gem", SLOT_NONE, {PROPERTY_SMITHY}},
                         {"helm", SLOT_HELMET, {}},
                         {"bed_r", SLOT_NONE, {PROPERTY_COMFORT}},
                         {"sword", SLOT_WEAPON, {}}};
        world->resources.resize(5);
        for (int i = 0; i < 5; ++i) {
            ResourceType& r = world->resources[static_cast<size_t>(i)];
            r.index = i;
            r.name = HashStringBase<32>(resources[i].name);
            r.equipSlot = resources[i].slot;
            for (int id : resources[i].properties) r.properties.bits.Set(id);
        }
        woodRecipe.enabled = true;
        gemRecipe.enabled = false;
        world->resources[0].producingRecipe = &woodRecipe;
        world->resources[1].producingRecipe = &gemRecipe;
        dirt = AddType("dirt", {}, nullptr);
        stone = AddType("stone", {}, nullptr);
        wall = AddType("wall", {PROPERTY_KITCHEN}, nullptr);
        moss = AddType("wall_moss", {PROPERTY_LAB}, wall);
        bed = AddType("bed", {}, nullptr);
        bed->primaryResource = &world->resources[3];
        dirt->primaryResource = &world->resources[0];
        stone->primaryResource = &world->resources[1];
        world->horizonRow = 10;
    }
    // The fixture owns the block types it made with new, so they are deleted here and the list is
    // emptied, which leaves the world no dangling pointers. SaveVersion is global and some tests
    // change it without putting it back, so it returns to its old value here.
    ~QuestRequireTest() override {
        SaveVersion = savedVersion;
        for (BlockType* type : world->blockTypes) delete type;
        world->blockTypes.clear();
    }

    // The index is the type's place in world->blockTypes, since events name a block by that
    // number. Parent and child are linked both ways, so a search can go from wall_moss up to wall
    // or from wall down to wall_moss.
    BlockType* AddType(const char* name, std::vector<int> properties, BlockType* parent) {
        BlockType* type = new BlockType();
        type->index = static_cast<int32_t>(world->blockTypes.size());
        type->name = HashStringBase<32>(name);
        for (int id : properties) type->properties.bits.Set(id);
        if (parent) {
            type->parent = parent;
            type->parentIndex = parent->index;
            parent->children.push_back(type);
        }
        world->blockTypes.push_back(type);
        return type;
    }

    // The requirement of the element's name, read from the element.
    Ref<QuestRequire> FromXml(const std::string& text) {
        engXml xml;
        EXPECT_TRUE(xml.Parse(text)) << text;
        // An unknown element name yields null; the failure is then recorded and an empty Ref
        // returned, so a caller that goes on must test it.
        QuestRequire* made = QuestInstance::CreateRequire(HashStringBase<32>(xml.root.GetName()).hash);
        EXPECT_NE(made, nullptr) << text;
        if (made) made->LoadXml(xml.root);
        return Ref<QuestRequire>(made);
    }
    template <class T>
    T* As(const Ref<QuestRequire>& require) {
        return dynamic_cast<T*>(require.Get());
    }
    // Just the state: the type id goes out separately through WriteTypeId, which is why Loaded has
    // to be told the kind it is to make.
    std::string Saved(QuestRequire& require) {
        return Written([&](engFile& file) { require.SaveState(file); });
    }
    // A fresh requirement of the same kind loaded from the bytes.
    Ref<QuestRequire> Loaded(uint32_t typeId, const std::string& bytes, bool* ok) {
        Ref<QuestRequire> made(QuestInstance::CreateRequire(typeId));
        std::unique_ptr<engFile> file = Reading(bytes);
        *ok = made->LoadState(*file);
        return made;
    }

    int32_t savedVersion = 0;
    Recipe woodRecipe;
    Recipe gemRecipe;
    BlockType* dirt = nullptr;
    BlockType* stone = nullptr;
    BlockType* wall = nullptr;
    BlockType* moss = nullptr;
    BlockType* bed = nullptr;
};

const char* const kQrKindNames[] = {
    "dig_property",    "dig_tunnel", "build_block", "rodad",       "house_activate", "food_to_table",
    "put_to_char_inv", "kill",       "house_area",  "deep",        "cast_spell",     "shop",
    "dig_res",         "use_device", "collect",     "find_hidden", "technology"};

TEST_F(QuestRequireTest, TheFactoryMakesEachKindByItsNameHash) {
    for (const char* name : kQrKindNames) {
        SCOPED_TRACE(name);
        Ref<QuestRequire> made(QuestInstance::CreateRequire(QrHash(name)));
        ASSERT_NE(made.Get(), nullptr);
        EXPECT_EQ(made->GetClassId(), QrHash(name));
        EXPECT_EQ(Saved(*made).size() >= 8u, true);
        EXPECT_EQ(Written([&](engFile& f) { made->WriteTypeId(f); }), QrBytes({QrHash(name)}));
    }
    EXPECT_EQ(QuestInstance::CreateRequire(QrHash("craft")), nullptr);
    EXPECT_EQ(QuestInstance::CreateRequire(0), nullptr);
    // The hash of the element name, case-insensitive, the 65599 way.
    EXPECT_EQ(QuestRequireKill::TypeId(), ((uint32_t{'k'} * 65599u + 'i') * 65599u + 'l') * 65599u + 'l');
}

// Each requirement first gets the other fourteen event kinds, then its own kind with every
// argument list that is too short, and must still stand at 0. After that the full call has to
// count, so the numbers in the table come from one single event.
TEST_F(QuestRequireTest, EachKindCountsOnlyItsEventWithEnoughArguments) {
    // The one researched technology has index 1 in tier 0, and the event names it as the pair (1,
    // 0): index first, tier second.
    Reciper::Instance()->techTree[0].resize(2);
    Reciper::Instance()->techTree[0][1].state = TECH_RESEARCHED;
    struct Case {
        const char* xml;
        int kind;
        Args args;
        size_t needed;  // arguments the kind reads
        bool completes;
        int current;
    };
    // One event can count more than once: gem is listed by dig_res and also has the listed smithy,
    // which makes 2. For deep, row 13 less the surface row 10 gives 3. A technology completes with
    // a count of 0, as it goes by the state in the tech tree.
    const Case cases[] = {
        // wall_moss has lab and its parent's kitchen: two matches, two added.
        {"<dig_property count='3' prop='kitchen,lab,smithy'/>", 0, {TaggedValue(3), QrCell(1, 1)}, 1, false, 2},
        {"<dig_tunnel block='dirt' series='1'/>", 0, {TaggedValue(0), QrCell(5, 5)}, 2, true, 1},
        // The wall matches by block and again by its property.
        {"<build_block count='5' block='wall' prop='kitchen'/>", 1, {TaggedValue(2), QrCell(1, 1)}, 2, false, 2},
        {"<rodad count='2' resources='gem'/>", 2, {TaggedValue(1)}, 1, false, 1},
        {"<house_activate/>", 3, {}, 0, true, 1},
        {"<food_to_table count='2'/>", 4, {}, 0, false, 1},
        {"<put_to_char_inv class='helmet'/>", 5, {TaggedValue(2)}, 1, true, 1},
        {"<kill creatures='monster' count='2'/>", 6, {TaggedValue(0x8C1E)}, 1, false, 1},
        // Not clamped: the largest area stays.
        {"<house_area area='12'/>", 7, {TaggedValue(15), QrCell(3, 3)}, 1, true, 15},
        {"<deep count='5'/>", 0, {TaggedValue(0), QrCell(4, 13)}, 2, false, 3},
        {"<cast_spell count='2' prop='any'/>", 8, {TaggedValue(57)}, 1, false, 1},
        {"<shop count='1'/>", 9, {}, 0, true, 1},
        {"<dig_res count='3' resources='gem' prop='smithy'/>", 10, {TaggedValue(1), QrCell(2, 2)}, 2, false, 2},
        {"<use_device count='1' device='smithy'/>", 11, {TaggedValue(PROPERTY_SMITHY)}, 1, true, 1},
        {"<collect count='3' resources='gem' prop='smithy'/>", 12, {TaggedValue(1), QrCell(2, 2)}, 2, false, 2},
        {"<find_hidden/>", 13, {TaggedValue(1), QrCell(2, 2)}, 0, true, 1},
        {"<technology/>", 14, {QrCell(1, 0)}, 1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        Ref<QuestRequire> require = FromXml(c.xml);
        ASSERT_NE(require.Get(), nullptr);
        if (auto* tech = As<QuestRequireTechnology>(require)) tech->techIndex = 1;
        const int32_t required = require->requiredCount;
        for (int other = 0; other <= 14; ++other) {
            if (other == c.kind) continue;
            EXPECT_FALSE(require->OnEvent(other, c.args)) << "kind " << other;
        }
        for (size_t n = 0; n < c.needed; ++n)
            EXPECT_FALSE(require->OnEvent(c.kind, Args(c.args.begin(), c.args.begin() + static_cast<long>(n))))
                << n << " arguments";
        EXPECT_EQ(require->currentCount, 0) << "nothing counted before";
        EXPECT_EQ(require->OnEvent(c.kind, c.args), c.completes);
        EXPECT_EQ(require->currentCount, c.current);
        EXPECT_EQ(require->requiredCount, required);
    }
}

TEST_F(QuestRequireTest, ReadingElements) {
    struct Case {
        const char* xml;
        int required;
        std::vector<int> list;  // props, resources, kinds or classes, by kind
    };
    // Entries are trimmed, and empty and repeated ones dropped. Unknown words differ by kind: a
    // resource is dropped, while a property or creature stays as 0 and an item class becomes 7.
    // Classes are case-sensitive: Helmet is the 7 in the second place, and weapon is the 5 after
    // it.
    const Case cases[] = {
        {"<dig_property prop='lab, lab,, kitchen'/>", 0, {PROPERTY_LAB, PROPERTY_KITCHEN}},
        {"<dig_property count='x' prop='no_such_word'/>", 1, {0}},
        {"<rodad count='4' resources='gem,nothing,wood,gem'/>", 4, {1, 0}},
        {"<kill creatures='skeleton, animal,skeleton,unknown_beast' count='2'/>", 2, {0x8C0A, 0x4000, 0}},
        {"<put_to_char_inv class='helmet,Helmet, weapon ,boots,,tool2,cloth,tool1'/>", 1, {0, 7, 5, 1, 4, 2, 3}},
        {"<house_area count='9'/>", 0, {}},
        {"<house_area area='-3'/>", -3, {}},
        {"<find_hidden count='7'/>", 1, {}},
        {"<use_device count='2'/>", 2, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        Ref<QuestRequire> require = FromXml(c.xml);
        ASSERT_NE(require.Get(), nullptr);
        // Where the number comes from depends on the kind: house_area reads area and ignores
        // count='9', and find_hidden stays at 1 although it is given 7. A count that is no number,
        // 'x', gives 1, while a missing one on dig_property gives 0.
        EXPECT_EQ(require->requiredCount, c.required);
        std::vector<int> list;
        if (auto* r = As<QuestRequireDigProperty>(require)) list = r->props;
        if (auto* r = As<QuestRequireRodad>(require)) list = r->resources;
        if (auto* r = As<QuestRequireKill>(require)) list = r->creatureKinds;
        if (auto* r = As<QuestRequireCharItemClass>(require)) list = r->itemClasses;
        if (auto* r = As<QuestRequireUseDevice>(require)) list = {r->device};
        EXPECT_EQ(list, c.list);
    }
    Ref<QuestRequire> blocks = FromXml("<build_block block='wall,ghost,stone,wall' include_parents='true'/>");
    // ghost is no block type and falls out, the second wall adds nothing, and include_parents
    // brings in wall_moss, whose parent is wall, directly behind it.
    EXPECT_EQ(As<QuestRequireBuildBlock>(blocks)->blocks, (std::vector<BlockType*>{wall, moss, stone}));
    EXPECT_TRUE(blocks->IsDone()) << "without a count it is met from the start";
    Ref<QuestRequire> tunnel = FromXml("<dig_tunnel block='dirt' count='5'/>");
    // dig_tunnel takes its goal from series, not from count, so count='5' has no effect and the
    // required count is 0.
    EXPECT_EQ(As<QuestRequireDigTunnel>(tunnel)->seriesLength, 0) << "no series: 0";
    EXPECT_EQ(tunnel->GetRequiredCount(), 0);
    Ref<QuestRequire> flags = FromXml("<build_block count='2' with_childs='TRUE' in_house='1'/>");
    // TRUE is read as true, but in_house='1' is not: the word is needed, not a number.
    EXPECT_TRUE(As<QuestRequireBuildBlock>(flags)->withChilds);
    EXPECT_FALSE(As<QuestRequireBuildBlock>(flags)->inHouse);
}

TEST_F(QuestRequireTest, TunnelSeriesCountsSideConnectedCells) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> cells;
        bool completes;
        int current;
    };
    // Cells join by a shared side. In the gap case (6, 6) touches (5, 5) and (7, 5) by corners
    // alone, so three groups of one remain. A cell dug again is stored once, so three digs of (5,
    // 5) still make a series of 1.
    const Case cases[] = {
        {"an L", {{5, 5}, {5, 6}, {6, 6}}, true, 3},
        {"a diagonal", {{5, 5}, {6, 6}, {7, 7}}, false, 1},
        {"a gap", {{5, 5}, {7, 5}, {6, 6}}, false, 1},
        {"the same cell thrice", {{5, 5}, {5, 5}, {5, 5}}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The message count below is for one case, so lines left by the case before have to go.
        // When nothing was logged PeekInstance may return null, which the last branch allows for.
        Messager::ClearInstance();
        Ref<QuestRequire> require = FromXml("<dig_tunnel block='stone,dirt' series='3'/>");
        bool last = false;
        for (const auto& cell : c.cells) last = require->OnEvent(0, {TaggedValue(0), QrCell(cell.first, cell.second)});
        EXPECT_EQ(last, c.completes);
        EXPECT_EQ(require->currentCount, c.current);
        EXPECT_EQ(require->IsDone(), c.completes);
        const Messager* messager = Messager::PeekInstance();
        if (c.completes) {
            ASSERT_NE(messager, nullptr);
            ASSERT_EQ(messager->lines.size(), 1u);
            EXPECT_EQ(messager->lines[0].text, "QuestRequireDigTunnel executed");
            EXPECT_EQ(messager->lines[0].id, -1);
            EXPECT_EQ(messager->lines[0].category, 4);
        } else {
            EXPECT_TRUE(!messager || messager->lines.empty());
        }
    }
    Ref<QuestRequire> other = FromXml("<dig_tunnel block='stone' series='1'/>");
    EXPECT_FALSE(other->OnEvent(0, {TaggedValue(0), QrCell(1, 1)})) << "a block not listed";
    EXPECT_TRUE(As<QuestRequireDigTunnel>(other)->cells.empty());
    EXPECT_EQ(QuestRequireDigTunnel::LongestSeries({}, 3), 0);
    EXPECT_EQ(QuestRequireDigTunnel::LongestSeries({{0, 0}, {0, 1}, {0, 2}, {0, 3}, {9, 9}}, 10), 4);
    EXPECT_EQ(QuestRequireDigTunnel::LongestSeries({{0, 0}, {0, 1}, {0, 2}, {0, 3}}, 2), 2) << "stops at the length";
}

TEST_F(QuestRequireTest, The301stCellDropsPositionsOneToTenAndKeepsTheFirst) {
    Ref<QuestRequire> require = FromXml("<dig_tunnel block='dirt' series='1000'/>");
    auto* tunnel = As<QuestRequireDigTunnel>(require);
    for (int i = 0; i < 300; ++i) require->OnEvent(0, {TaggedValue(0), QrCell(i, 0)});
    ASSERT_EQ(tunnel->cells.size(), 300u);
    EXPECT_EQ(require->currentCount, 300);
    // Cell (400, 0) touches nothing. Storing it makes 301, ten are cut and 291 stay. Progress can
    // therefore fall: the count goes from 300 down to 289 although a listed block was dug.
    EXPECT_FALSE(require->OnEvent(0, {TaggedValue(0), QrCell(400, 0)}));
    ASSERT_EQ(tunnel->cells.size(), 291u);
    EXPECT_EQ(tunnel->cells[0], std::make_pair(0, 0));
    EXPECT_EQ(tunnel->cells[1], std::make_pair(11, 0));
    EXPECT_EQ(tunnel->cells.back(), std::make_pair(400, 0));
    // The row now runs 11..299: 289 cells, the first and the new one apart.
    EXPECT_EQ(require->currentCount, 289);
}

// The kept groups answer as the search over the list does, on every event,
// through appends, repeats and trims.
TEST_F(QuestRequireTest, TheKeptGroupsAnswerAsTheSearchOnEveryEvent) {
    // Cells at random, and a walk that digs corridors (groups that split
    // when their oldest cells are trimmed).
    for (bool walk : {false, true})
        for (int series : {4, 25, 1000}) {
            // Series of 4 and 25 can be reached, which ends the loop early, while 1000 lies beyond
            // what the list can hold, so that run goes through all 4000 steps and repeated trims.
            SCOPED_TRACE(std::to_string(series) + (walk ? " walk" : " random"));
            SeedRandom(static_cast<uint32_t>(series));
            Ref<QuestRequire> require = FromXml("<dig_tunnel block='dirt' series='" + std::to_string(series) + "'/>");
            auto* tunnel = As<QuestRequireDigTunnel>(require);
            int x = 20, y = 20;
            for (int step = 0; step < 4000 && !require->IsDone(); ++step) {
                // One roll of 0 to 19 steers the walk: 0 jumps to a random cell, 1 to 7 goes
                // right, 8 to 10 left, 11 to 16 down and 17 to 19 up. The lean to the right and
                // down keeps finding new cells instead of going over old ones.
                const int roll = RandomBelow(20);
                if (!walk || roll == 0) {
                    x = RandomBelow(40);
                    y = RandomBelow(40);
                } else {
                    x += roll < 8 ? 1 : roll < 11 ? -1 : 0;
                    y += roll >= 11 && roll < 17 ? 1 : roll >= 17 ? -1 : 0;
                }
                const bool done = require->OnEvent(0, {TaggedValue(0), QrCell(x, y)});
                // The search runs on the list as it stands after the event, so cells just trimmed
                // are missing from both answers. It stops at series, and the two can still agree
                // there because the run ends once the goal is met.
                const int expected = QuestRequireDigTunnel::LongestSeries(tunnel->cells, series);
                ASSERT_EQ(require->currentCount, expected) << "step " << step;
                ASSERT_EQ(done, expected >= series);
                ASSERT_LE(tunnel->cells.size(), QuestRequireDigTunnel::MAX_CELLS);
            }
        }
    // A list changed from outside is taken as it now is.
    Ref<QuestRequire> require = FromXml("<dig_tunnel block='dirt' series='50'/>");
    As<QuestRequireDigTunnel>(require)->cells = {{0, 0}, {0, 1}, {0, 2}};
    require->OnEvent(0, {TaggedValue(0), QrCell(0, 3)});
    EXPECT_EQ(require->currentCount, 4);
}

TEST_F(QuestRequireTest, KillMasksMatchClassesOrOneKind) {
    struct Case {
        const char* creatures;
        int dead;
        bool counts;
    };
    // monster is the bit 0x8000 and animal the bit 0x4000: a kind matches if it carries the bit,
    // as 0x8C1E does for monster. skeleton is the single kind 0x8C0A, so 0x8C03 does not match
    // though it shares the high bit. An unknown name is stored as 0 and must not match even a dead
    // kind of 0.
    const Case cases[] = {
        {"monster", 0x8C1E, true},  {"monster", 0x8000, true},   {"monster", 0x4C04, false},
        {"skeleton", 0x8C0A, true}, {"skeleton", 0x8C03, false}, {"skeleton", 0x8000, false},
        {"animal", 0x4C05, true},   {"unknown", 0x0000, false},  {"animal,monster", 0x8C13, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.creatures) + " " + std::to_string(c.dead));
        Ref<QuestRequire> require = FromXml(std::string("<kill creatures='") + c.creatures + "' count='5'/>");
        require->OnEvent(6, {TaggedValue(c.dead)});
        EXPECT_EQ(require->currentCount, c.counts ? 1 : 0) << "one entry at most counts";
    }
}

TEST_F(QuestRequireTest, BuildBlockMatches) {
    // wall_moss is not in the list; it counts through its parent because with_childs is set. The
    // requirement after this one, without that flag, ignores the same event.
    Ref<QuestRequire> childs = FromXml("<build_block count='5' block='wall' with_childs='true'/>");
    EXPECT_FALSE(childs->OnEvent(1, {TaggedValue(moss->index), QrCell(1, 1)}));
    EXPECT_EQ(childs->currentCount, 1) << "a child of a listed type";
    Ref<QuestRequire> plain = FromXml("<build_block count='5' block='wall'/>");
    plain->OnEvent(1, {TaggedValue(moss->index), QrCell(1, 1)});
    EXPECT_EQ(plain->currentCount, 0);
    // Index 99 is past the five types, and a text argument is no index even if it spells a listed
    // name. Both are ignored.
    plain->OnEvent(1, {TaggedValue(99), QrCell(1, 1)});
    plain->OnEvent(1, {TaggedValue("wall"), QrCell(1, 1)});
    EXPECT_EQ(plain->currentCount, 0) << "no such type";

    // Comfort counts through the placed block's resource.
    Ref<QuestRequire> comfort = FromXml("<build_block count='5' prop='comfort'/>");
    comfort->OnEvent(1, {TaggedValue(bed->index), QrCell(1, 1)});
    EXPECT_EQ(comfort->currentCount, 1);

    // A block match that completes stops there.
    Ref<QuestRequire> once = FromXml("<build_block count='1' block='wall' prop='kitchen'/>");
    EXPECT_TRUE(once->OnEvent(1, {TaggedValue(wall->index), QrCell(1, 1)}));
    EXPECT_EQ(once->currentCount, 1);

    Ref<QuestRequire> house = FromXml("<build_block count='5' block='wall' in_house='true'/>");
    EXPECT_FALSE(house->OnEvent(1, {TaggedValue(wall->index), QrCell(4, 4)}));
    EXPECT_EQ(house->currentCount, 0) << "no houses";
    world->houses = new Houses(world.Get());
    Ref<House> room(new House());
    // The house covers (4, 4) and (5, 4), so (6, 4), one step to the right, tests just past its
    // edge and (5, 4) its last cell.
    room->cells = {vec2<int>(4, 4), vec2<int>(5, 4)};
    world->houses->houses.push_back(room);
    house->OnEvent(1, {TaggedValue(wall->index), QrCell(6, 4)});
    EXPECT_EQ(house->currentCount, 0) << "outside the house";
    house->OnEvent(1, {TaggedValue(wall->index), QrCell(5, 4)});
    EXPECT_EQ(house->currentCount, 1);
}

TEST_F(QuestRequireTest, ResourceEventsAndDoneStates) {
    // dig_res: the resource entry completes, so the property is not tested.
    Ref<QuestRequire> dig = FromXml("<dig_res count='1' resources='gem' prop='smithy'/>");
    EXPECT_TRUE(dig->OnEvent(10, {TaggedValue(1), QrCell(0, 0)}));
    EXPECT_EQ(dig->currentCount, 1);
    Ref<QuestRequire> unknown = FromXml("<collect count='3' resources='gem' prop='smithy'/>");
    EXPECT_FALSE(unknown->OnEvent(12, {TaggedValue(77), QrCell(0, 0)}));
    EXPECT_EQ(unknown->currentCount, 0);
    // put_to_char_inv: class, then resource list, then properties.
    Ref<QuestRequire> equip = FromXml("<put_to_char_inv class='weapon' resources='wood' prop='smithy'/>");
    // wood is in the resource list, gem has smithy and sword sits in the weapon slot, so each
    // matches in another way. The count is put back to 0 to show that this event completed the
    // requirement and not an earlier one.
    for (int resource : {0, 1, 4}) {
        As<QuestRequireCharItemClass>(equip)->currentCount = 0;
        EXPECT_TRUE(equip->OnEvent(5, {TaggedValue(resource)})) << resource;
    }
    // helm matches none of the three. The answer is false though the count already stands at 1, so
    // the result tells of this event and not of the state.
    EXPECT_FALSE(equip->OnEvent(5, {TaggedValue(2)}));
    // find_hidden, once found, answers every event.
    Ref<QuestRequire> hidden = FromXml("<find_hidden/>");
    EXPECT_FALSE(hidden->OnEvent(9, {}));
    EXPECT_TRUE(hidden->OnEvent(13, {}));
    for (int kind : {0, 9, 14}) EXPECT_TRUE(hidden->OnEvent(kind, {})) << kind;
    // technology: true only once explored, and the count stays 0.
    Reciper::Instance()->techTree[2].resize(1);
    Ref<QuestRequireTechnology> tech(new QuestRequireTechnology());
    tech->tier = 2;
    // The pair is right but the technology is not yet researched. Once it is, a pair of tier 1
    // still fails: index and tier both have to match, and the state is looked up at the time of
    // the event.
    EXPECT_FALSE(tech->OnEvent(14, {QrCell(0, 2)}));
    Reciper::Instance()->techTree[2][0].state = TECH_RESEARCHED;
    EXPECT_FALSE(tech->OnEvent(14, {QrCell(0, 1)}));
    EXPECT_TRUE(tech->OnEvent(14, {QrCell(0, 2)}));
    EXPECT_EQ(tech->currentCount, 0);
    // deep: clamped to the required count when reached.
    Ref<QuestRequire> deep = FromXml("<deep count='5'/>");
    EXPECT_TRUE(deep->OnEvent(0, {TaggedValue(0), QrCell(0, 40)}));
    EXPECT_EQ(deep->currentCount, 5);
}

TEST_F(QuestRequireTest, AvailabilityFollowsTheEnabledRecipes) {
    struct Case {
        const char* xml;
        bool available;
    };
    // One enabled entry is enough: 'gem,wood' passes by wood. In build_block the block's own
    // resource is asked too, so dirt, whose resource is wood, passes even though smithy leads to
    // gem alone.
    const Case cases[] = {
        {"<build_block block='dirt' prop='smithy'/>", true},    // wood's recipe is enabled
        {"<build_block block='stone' prop='smithy'/>", false},  // gem's is not
        // An empty list asks for nothing, so it is available.
        {"<build_block block='stone'/>", true},
        {"<put_to_char_inv resources='gem' prop='smithy'/>", false},
        {"<put_to_char_inv resources='gem,wood' prop='smithy'/>", true},
        {"<cast_spell prop='smithy'/>", false},
        {"<cast_spell prop='smithy,any'/>", true},
        {"<use_device device='smithy'/>", false},
        {"<use_device device='lab'/>", true},  // no resource has it: nothing to ask
        {"<kill creatures='monster'/>", true},
    };
    for (const Case& c : cases) EXPECT_EQ(FromXml(c.xml)->IsAvailable(), c.available) << c.xml;
    // Enabling gem's recipe turns the answer for smithy, since gem is the one resource with that
    // property.
    gemRecipe.enabled = true;
    EXPECT_TRUE(FromXml("<use_device device='smithy'/>")->IsAvailable());
}

TEST_F(QuestRequireTest, SavedStatesByteForByte) {
    // Resources and blocks are saved by name hash, not by index, so a save still finds them when
    // the tables have another order.
    const uint32_t wood = QrHash("wood"), gem = QrHash("gem");
    struct Case {
        const char* xml;
        Args event;
        int kind;
        std::string bytes;
    };
    // shop, rodad and dig_property begin with the current and the required count; kill writes its
    // creature list first and use_device its device. A list is its length followed by its entries.
    // The leading 2 of dig_property comes from wall_moss, which has lab itself and kitchen from
    // wall.
    const Case cases[] = {
        {"<shop count='3'/>", {}, 9, QrBytes({1, 3})},
        {"<find_hidden/>", {}, 13, QrBytes({1, 1})},
        {"<house_area area='20'/>", {TaggedValue(7)}, 7, QrBytes({7, 20})},
        {"<dig_property count='4' prop='lab,kitchen'/>",
         {TaggedValue(3)},
         0,
         QrBytes({2, 4, 2, PROPERTY_LAB, PROPERTY_KITCHEN})},
        {"<rodad count='2' resources='gem,wood'/>", {TaggedValue(1)}, 2, QrBytes({1, 2, 2, gem, wood})},
        {"<build_block count='3' block='wall,dirt' prop='kitchen'/>",
         {TaggedValue(2), QrCell(0, 0)},
         1,
         QrBytes({2, 3, 2, QrHash("wall"), QrHash("dirt"), 1, PROPERTY_KITCHEN})},
        {"<dig_res count='3' resources='gem' prop='smithy'/>",
         {TaggedValue(1), QrCell(0, 0)},
         10,
         QrBytes({2, 3, 1, gem, 1, PROPERTY_SMITHY})},
        {"<put_to_char_inv class='helmet,weapon' resources='wood' prop='lab'/>",
         {TaggedValue(9)},
         5,
         QrBytes({0, 1, 1, wood, 1, PROPERTY_LAB, 2, 0, 5})},
        {"<kill creatures='monster,skeleton' count='3'/>",
         {TaggedValue(0x8C0A)},
         6,
         QrBytes({2, 0x8000, 0x8C0A, 1, 3})},
        {"<use_device count='2' device='smithy'/>",
         {TaggedValue(PROPERTY_SMITHY)},
         11,
         QrBytes({PROPERTY_SMITHY, 1, 2})},
        {"<dig_tunnel block='dirt' series='3'/>",
         {TaggedValue(0), QrCell(-2, 7)},
         0,
         QrBytes({1, -2, 7, 3, 1, 1, 1, QrHash("dirt")})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        Ref<QuestRequire> require = FromXml(c.xml);
        require->OnEvent(c.kind, c.event);
        const std::string bytes = Saved(*require);
        EXPECT_EQ(bytes, c.bytes);
        bool ok = false;
        Ref<QuestRequire> again = Loaded(require->GetClassId(), bytes, &ok);
        EXPECT_TRUE(ok);
        // Saving what was loaded has to give the same bytes, which catches a field read into the
        // wrong place as well as one that is lost.
        EXPECT_EQ(Saved(*again), bytes);
        EXPECT_EQ(again->currentCount, require->currentCount);
        EXPECT_EQ(again->requiredCount, require->requiredCount);
    }
    Ref<QuestRequireTechnology> tech(new QuestRequireTechnology());
    tech->techIndex = 3;
    tech->tier = 1;
    EXPECT_EQ(Saved(*tech), QrBytes({3, 1}));
}

TEST_F(QuestRequireTest, VersionGatesOfResourceListsAndKillIds) {
    const uint32_t gem = QrHash("gem");
    struct Case {
        int32_t version;
        const char* kind;
        std::string bytes;
        std::vector<int> list;
    };
    // At 126 a resource list holds table indexes, 4 and 1, taken as they are. At 127 it holds name
    // hashes, and 12345 and 0, which belong to no resource, are dropped. For kill, 133 still
    // translates the stored ids and two of the three remain, while 134 keeps the same numbers
    // unchanged.
    const Case cases[] = {
        {126, "rodad", QrBytes({0, 1, 2, 4, 1}), {4, 1}},
        {127, "rodad", QrBytes({0, 1, 3, gem, 12345, 0}), {1}},
        {133, "kill", QrBytes({3, 512, 56, 7, 0, 2}), {0x8C0A, 0x4000}},
        {134, "kill", QrBytes({3, 512, 56, 7, 0, 2}), {512, 56, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + " " + c.kind);
        // Set per case and left at 134 after the loop, so the tunnel record below is loaded as
        // version 134; the fixture's destructor restores the old value.
        SaveVersion = c.version;
        bool ok = false;
        Ref<QuestRequire> require = Loaded(QrHash(c.kind), c.bytes, &ok);
        EXPECT_TRUE(ok);
        std::vector<int> list;
        if (auto* r = As<QuestRequireRodad>(require)) list = r->resources;
        if (auto* r = As<QuestRequireKill>(require)) list = r->creatureKinds;
        EXPECT_EQ(list, c.list);
    }
    // Unknown block hashes and repeated cells are skipped.
    bool ok = false;
    Ref<QuestRequire> tunnel =
        Loaded(QrHash("dig_tunnel"), QrBytes({3, 1, 1, 1, 2, 1, 1, 5, 0, 1, 2, QrHash("ghost"), QrHash("stone")}), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(As<QuestRequireDigTunnel>(tunnel)->cells.size(), 2u);
    EXPECT_EQ(As<QuestRequireDigTunnel>(tunnel)->blocks, std::vector<BlockType*>{stone});
    // The kept groups start from the loaded cells.
    tunnel->OnEvent(0, {TaggedValue(stone->index), QrCell(1, 3)});
    // (1, 3) extends the loaded (1, 1) and (1, 2) to a column of three. Groups that started empty
    // would give 1 here.
    EXPECT_EQ(tunnel->currentCount, 3);
}

// Every record cut short fails without a crash; counts larger than the
// bytes left fail before anything is kept or allocated.
TEST_F(QuestRequireTest, ShortAndOverlongRecordsFailTheLoad) {
    const char* const xmls[] = {
        "<dig_tunnel block='dirt,stone' series='3'/>",
        "<build_block count='3' block='wall' prop='lab,kitchen'/>",
        "<put_to_char_inv class='helmet' resources='wood' prop='lab'/>",
        "<kill creatures='monster' count='3'/>",
        "<use_device count='2' device='smithy'/>",
        "<collect count='2' resources='gem,wood' prop='smithy'/>",
        "<shop count='2'/>",
    };
    for (const char* xml : xmls) {
        SCOPED_TRACE(xml);
        Ref<QuestRequire> require = FromXml(xml);
        // A dig of dirt: it puts a cell in the dig_tunnel record, so that the cuts also fall
        // inside its cell list. The other requirements here take no notice of event kind 0.
        require->OnEvent(0, {TaggedValue(0), QrCell(3, 3)});
        const std::string bytes = Saved(*require);
        // The lengths run from 0 to one byte short, so the breaks fall between fields and in the
        // middle of them.
        for (size_t cut = 0; cut < bytes.size(); ++cut) {
            bool ok = true;
            Loaded(require->GetClassId(), bytes.substr(0, cut), &ok);
            EXPECT_FALSE(ok) << cut << " bytes of " << bytes.size();
        }
    }
    struct Huge {
        const char* kind;
        std::string bytes;
    };
    // 0x10000000 cells of eight bytes would be 2^31 bytes, one more than a signed 32-bit size can
    // hold, and -1 is a length below zero. The others are plain shortfalls: build_block claims
    // three properties and has two, and put_to_char_inv claims two classes and has one.
    const Huge huge[] = {
        {"dig_tunnel", QrBytes({0x10000000, 1, 1})},  {"dig_tunnel", QrBytes({-1})},
        {"kill", QrBytes({0x7FFFFFFF, 1, 2})},        {"rodad", QrBytes({0, 1, 1000000, 5})},
        {"build_block", QrBytes({0, 1, 0, 3, 1, 2})}, {"put_to_char_inv", QrBytes({0, 1, 0, 0, 2, 0})},
    };
    for (const Huge& h : huge) {
        SCOPED_TRACE(h.kind);
        log->lines.clear();
        bool ok = true;
        Loaded(QrHash(h.kind), h.bytes, &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(log->CountContaining(L"does not fit the file"), 1u);
    }
}

}  // namespace
