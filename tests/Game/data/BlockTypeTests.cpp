// Block types read from the blocks file: attributes, image sequences, child
// containers and their names, drops, and the queries beside them.
#include <gtest/gtest.h>

#include "DataFixtures.h"
#include "data/BlockType.h"
#include "SpineFixtures.h"
#include "objects/ItemEntity.h"

namespace {

// Checks how block types are built from XML and how they answer questions about properties,
// parents, falling and visibility. The fixture loads three resources first, because block loading
// resolves resource names to indexes and links a resource back to the block it builds. A test then
// loads a few blocks and looks them up by name, or by their index in world->blockTypes, which
// follows the order of creation, children right after their parent. Adding a block or child to a
// test's XML therefore shifts the indexes expected after it.
class BlockTypeTest : public datatest::DataTest {
protected:
    BlockTypeTest() {
        LoadTables("<resource name='stone' application='block'/><resource name='coal'/>"
                   "<resource name='wall' build='stone_wall'/>");
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const BlockType* type : world->blockTypes) names.push_back(type->name.ToString());
        return names;
    }
    // Gives the names of the files that were actually loaded, extension included, which shows
    // which spelling was found.
    std::vector<std::string> ImageFiles(const std::vector<Ref<iqMPImage>>& images) const {
        std::vector<std::string> files;
        for (const auto& image : images) files.push_back(testsupport::Narrow(image->GetFileName()));
        return files;
    }
};

TEST_F(BlockTypeTest, DrawLayerTexts) {
    // front_a is layer 3 and a number is added to it, so front_a26 gives 29, the same as top.
    // Larger, negative or overflowing numbers fall back to 1 and are logged, while other unknown
    // words give 1 silently. Text after the digits is ignored: front_a2x is still 5.
    const struct {
        const char* text;
        int layer;
        bool logged;
    } cases[] = {
        {"back", 0, false},    {"normal", 1, false},     {"front", 2, false},     {"top", 29, false},
        {"front_a", 3, false}, {"front_a2", 5, false},   {"front_a7", 10, false}, {"front_a26", 29, false},
        {"Front", 1, false},   {"", 1, false},           {"front_a27", 1, true},  {"front_a-1", 1, true},
        {"front_ax", 3, false}, {"front_a2x", 5, false}, {"front_a99999999999", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Problems counts what has been logged since the last clear, so each text needs an empty
        // log.
        log->lines.clear();
        EXPECT_EQ(DrawLayerFromText(c.text), c.layer);
        EXPECT_EQ(log->Problems().size(), c.logged ? 1u : 0u);
    }
}

TEST_F(BlockTypeTest, ImageSequenceAlwaysTriesOneAndStopsAtTheFirstGap) {
    // Number 1 is tried even when the plain name is absent, but from there a missing number ends
    // the search. In the third case rock2 does not exist, so rock3 is not reached although its
    // file does.
    const struct {
        const char* what;
        std::vector<std::string> files;
        std::vector<std::string> found;
    } cases[] = {
        {"no base image", {"gfx/rock1.png", "gfx/rock2.png"}, {"gfx/rock1.png", "gfx/rock2.png"}},
        {"gap at 1", {"gfx/rock.png", "gfx/rock2.png"}, {"gfx/rock.png"}},
        {"as written and jpg", {"gfx/rock", "gfx/rock1.jpg", "gfx/rock3.png"}, {"gfx/rock", "gfx/rock1.jpg"}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Files of the previous case would otherwise fill the gaps that this one depends on.
        engine.engine.files.clear();
        for (const std::string& file : c.files) PutFile(file, "png");
        EXPECT_EQ(ImageFiles(LoadImageSequence("gfx/rock")), c.found);
    }
    EXPECT_TRUE(LoadImageSequence("").empty());
}

TEST_F(BlockTypeTest, AttributesFillTheRecord) {
    PutFile("gfx/b.png", "png");
    PutFile("gfx/b1.png", "png");
    PutFile("gfx/c1.png", "png");
    PutFile("gfx/second.jpg", "png");
    PutFile("gfx/l.png", "png");
    LoadBlocks(
        "<block name='b' file='gfx/b' file1='gfx/second' crack='TRUE' ontop='yes' shine='true' extract='2.5'"
        " build='7' build_mask_size='3' build_mask='1a9' draw_layer='front_a2' category='map_obj' corner='gfx/c'"
        " corner_type='every' corner_group='4' effect_scale='0.5' properties='dirt,diagonal'>"
        "<params><param name='OnAttack' value='hit'/><param name='onattack' value='shake'/></params>"
        "<layers count='2'><layer file='gfx/l' properties='scale_xaxis'/><layer file='gfx/none'/></layers>"
        "</block>"
        "<block name='plain' extract='much' build='x'/>");
    const BlockType& b = *Block("b");
    EXPECT_EQ(ImageFiles(b.images), (std::vector<std::string>{"gfx/b.png", "gfx/b1.png"}));
    EXPECT_EQ(ImageFiles(b.cornerImages), (std::vector<std::string>{"gfx/c1.png"}));
    ASSERT_TRUE(b.secondImage);
    EXPECT_EQ(testsupport::Narrow(b.secondImage->GetFileName()), "gfx/second.jpg");
    // The text is emptied once the second image has been loaded from it.
    EXPECT_TRUE(b.file1.empty());
    EXPECT_TRUE(b.crack);
    // Just the word true, in either case, switches a flag on; yes reads as false.
    EXPECT_FALSE(b.ontop);
    EXPECT_TRUE(b.shine);
    EXPECT_FLOAT_EQ(b.extract, 2.5f);
    EXPECT_EQ(b.build, 7);
    EXPECT_EQ(b.buildMaskSize, 3);
    // The mask holds one entry per character, and the letter a, which is no digit, becomes 0.
    EXPECT_EQ(b.buildMask, (std::vector<int32_t>{1, 0, 9}));
    // front_a2 is 3 + 2.
    EXPECT_EQ(b.drawLayer, 5);
    EXPECT_EQ(b.mapObject, 1);
    EXPECT_EQ(b.cornerType, 1);
    EXPECT_EQ(b.cornerGroup, 4);
    EXPECT_FLOAT_EQ(b.effectScale, 0.5f);
    EXPECT_TRUE(b.properties.bits.Has(PROPERTY_DIRT));
    BlockType& writable = *Block("b");
    // Both param elements hash to the same key because case is ignored, and the later value
    // replaces the earlier one.
    EXPECT_EQ(writable.params.Get(HashStringBase<32>("ONATTACK")), "shake");
    EXPECT_EQ(writable.params.Get(HashStringBase<32>("missing")), "");
    EXPECT_EQ(b.layerCount, 2);
    ASSERT_EQ(b.layers.size(), 2u);
    EXPECT_EQ(b.layers[0].firstImage, b.layers[0].images[0].Get());
    EXPECT_TRUE(b.layers[0].properties.bits.Has(PROPERTY_SCALE_XAXIS));
    // A layer whose image cannot be found keeps its place in the list, with a null first image.
    EXPECT_EQ(b.layers[1].firstImage, nullptr);

    // Numbers that do not read take their defaults.
    const BlockType& plain = *Block("plain");
    EXPECT_FLOAT_EQ(plain.extract, 1.0f);
    EXPECT_EQ(plain.build, 0);
    EXPECT_EQ(plain.drawLayer, 1);
    EXPECT_FLOAT_EQ(plain.GetExtract(), 1.0f);
}

TEST_F(BlockTypeTest, ContainersNameTheirChildrenAndSetTheParentsParts) {
    // A column or row child is named child then parent, and trunks also get a counter; a child in
    // childs is named parent, underscore, child. Oak imports from bark although bark comes later
    // in the file.
    LoadBlocks(
        "<block name='stone_column' draw_layer='front' corner_group='3' resource='stone' extract='1.5'>"
        "<childs><block name='cracked'/></childs>"  // loses to the column
        "<collumn><block name='top'/><block name='pillar'/><block name='bottom'/><block name='trunk'/></collumn>"
        "</block>"
        "<block name='oak' draw_layer='front'>"
        "<row import_from='bark'><block name='trunk'/><block name='trunk'/></row></block>"
        "<block name='bark'><childs><block name='trunk'/><block name='rough' draw_layer='back'/></childs></block>"
        "<block name='gate'><border><block name='middle_left'/><block name='middle_right'/></border></block>"
        "<block name='post'><row><block name='middle_left'/></row></block>");
    // The name trunkoak_0 appears twice: once for the trunk imported from bark and once for oak's
    // own first trunk, because the counter starts again. A lookup by name cannot tell them apart,
    // so the parts below are checked by index.
    EXPECT_EQ(Names(), (std::vector<std::string>{
                           "stone_column", "topstone_column", "pillarstone_column", "bottomstone_column",
                           "trunkstone_column_0", "oak", "trunkoak_0", "roughoak", "trunkoak_0", "trunkoak_1", "bark",
                           "bark_trunk", "bark_rough", "gate", "middle_leftgate", "middle_rightgate", "post",
                           "middle_leftpost"}));
    const BlockType& column = *Block("stone_column");
    EXPECT_EQ(column.containerKind, CONTAINER_COLUMN);
    // Parts are indexes into world->blockTypes, here the four types created right after the column
    // at 0.
    EXPECT_EQ(column.topPart, 1);
    EXPECT_EQ(column.pillarPart, 2);
    EXPECT_EQ(column.bottomPart, 3);
    EXPECT_EQ(column.trunkParts, (std::vector<int32_t>{4}));
    EXPECT_EQ(column.children.size(), 4u);
    const BlockType& top = *world->blockTypes[1];
    EXPECT_EQ(top.parentIndex, 0);
    EXPECT_EQ(top.GetParent(), &column);
    EXPECT_TRUE(top.HasParent());
    // Parts of a construction keep their own drawing and resource.
    EXPECT_EQ(top.drawLayer, 1);
    EXPECT_EQ(top.primaryResourceIndex, -1);
    // A child's extract defaults to the parent's, and the parent's counts again.
    EXPECT_FLOAT_EQ(top.extract, 1.5f);
    // The two extracts are added, 1.5 + 1.5 = 3; a product would give 2.25.
    EXPECT_FLOAT_EQ(top.GetExtract(), 3.0f);

    // Imported children come first; the trunk counter restarts per container.
    const BlockType& oak = *Block("oak");
    EXPECT_EQ(oak.containerKind, CONTAINER_ROW);
    EXPECT_EQ(oak.trunkParts, (std::vector<int32_t>{6, 8, 9}));
    EXPECT_EQ(Block("bark")->containerKind, CONTAINER_CHILDS);
    // A variant takes the parent's draw layer whatever it says.
    EXPECT_EQ(Block("bark_rough")->drawLayer, 1);
    EXPECT_EQ(Block("gate")->middleLeftPart, 14);
    EXPECT_EQ(Block("gate")->middleRightPart, 15);
    // The middle parts are set by a border container; the same child name inside a row leaves them
    // at -1.
    EXPECT_EQ(Block("post")->middleLeftPart, -1);
}

// Children in childs are variants of the parent: they take its draw layer and corner group, and
// its resource unless they name their own.
TEST_F(BlockTypeTest, VariantsShareTheParentsSettingsAndResource) {
    LoadBlocks(
        "<block name='stone_column' draw_layer='front' corner_group='3' resource='stone'>"
        "<childs><block name='top' draw_layer='back'/><block name='own' resource='coal'/></childs></block>");
    const BlockType& top = *Block("stone_column_top");
    EXPECT_EQ(top.drawLayer, 2);
    EXPECT_EQ(top.cornerGroup, 3);
    EXPECT_EQ(top.primaryResourceIndex, Resource("stone"));
    // The child is called top, but a variant does not become a part of a column.
    EXPECT_EQ(Block("stone_column")->topPart, -1);
    EXPECT_EQ(Block("stone_column_own")->primaryResourceIndex, Resource("coal"));
}

TEST_F(BlockTypeTest, ResourceListsGiveDropsAndBuildLinks) {
    // An entry reads name-count-chance. With the last two left out, as for coal, the count is 1
    // and the chance 100, and a name that is not a known resource gives no drop.
    LoadBlocks("<block name='stone_wall' resource='stone-2-50,coal,missing'/>"
               "<block name='ore' resource='coal-3' build='0'/><block name='none'/>");
    const BlockType& wall = *Block("stone_wall");
    ASSERT_EQ(wall.drops.size(), 2u);
    EXPECT_EQ(wall.drops[0].resourceIndex, Resource("stone"));
    EXPECT_EQ(wall.drops[0].count, 2);
    EXPECT_FLOAT_EQ(wall.drops[0].chance, 50.0f);
    EXPECT_EQ(wall.drops[1].resourceIndex, Resource("coal"));
    EXPECT_EQ(wall.drops[1].count, 1);
    EXPECT_FLOAT_EQ(wall.drops[1].chance, 100.0f);
    EXPECT_EQ(wall.primaryResourceIndex, Resource("stone"));
    EXPECT_EQ(wall.resources.size(), 2u);
    // The text is cleared once it has been resolved into resources and drops.
    EXPECT_TRUE(wall.resource.empty());
    // A block resource makes the type buildable.
    EXPECT_EQ(wall.build, 1);
    EXPECT_EQ(Block("ore")->build, 0);
    EXPECT_EQ(Block("none")->primaryResource, nullptr);

    const ResourceType& built = world->resources[static_cast<size_t>(Resource("wall"))];
    // The link runs both ways: the resource wall names stone_wall as its build, so loading the
    // blocks stores the type's index in the resource and empties the name.
    EXPECT_EQ(built.buildBlockIndex, wall.index);
    EXPECT_EQ(built.GetBuildBlockType(), &wall);
    EXPECT_EQ(built.buildName.text[0], 0);
}

TEST_F(BlockTypeTest, PropertyQueriesReachTheParent) {
    LoadBlocks("<block name='base' properties='dirt,farm'><childs><block name='kid' properties='door'/></childs></block>");
    const BlockType& kid = *Block("base_kid");
    EXPECT_TRUE(kid.HasPropertyOrParent(PROPERTY_DIRT));
    EXPECT_TRUE(kid.ParentHasProperty(PROPERTY_FARM));
    // Only the parent is asked: door belongs to the child itself, so the answer is false.
    EXPECT_FALSE(kid.ParentHasProperty(PROPERTY_DOOR));
    EXPECT_TRUE(kid.HasAnyPropertyOrParent({PROPERTY_GRAVE, PROPERTY_FARM}));
    // An empty list has nothing that could match, so it gives false.
    EXPECT_FALSE(kid.HasAnyPropertyOrParent({}));
    EXPECT_FALSE(kid.HasPropertyOrParent(400));
    // A type without a parent gives false even for a property it has itself.
    EXPECT_FALSE(Block("base")->ParentHasProperty(PROPERTY_DIRT));

    EXPECT_EQ(ParentIndexOf(kid.index), 0);
    // An index with no type behind it comes back unchanged instead of turning into some other
    // value.
    EXPECT_EQ(ParentIndexOf(-1), -1);
    EXPECT_EQ(ParentIndexOf(99), 99);
    EXPECT_TRUE(TypeHasProperty(0, PROPERTY_FARM));
    EXPECT_FALSE(TypeHasProperty(0, 326));
    // Just two types are loaded, so index 5 names none and the answer is false.
    EXPECT_FALSE(TypeHasProperty(5, PROPERTY_FARM));
}

TEST_F(BlockTypeTest, DiagonalAlignTurnsWithTheMirroredFlag) {
    LoadBlocks("<block name='right' properties='diagonal,align=right'/><block name='left' properties='diagonal,align=left'/>"
               "<block name='up' properties='diagonal,align=up'/><block name='flat' properties='align=right'/>");
    world->InitGrid(4, 1);
    // Puts type x in column x, so a cell's column number picks the block: 0 right, 1 left, 2 up, 3
    // flat.
    for (int x = 0; x < 4; ++x) world->cells[static_cast<size_t>(x)].fg = static_cast<int16_t>(x);
    world->cells[0].flags |= CELL_MIRRORED;
    world->cells[1].flags |= CELL_MIRRORED;
    EXPECT_EQ(GetDiagonalBlockAlign({0, 0}), DIRECTION_LEFT);
    EXPECT_EQ(GetDiagonalBlockAlign({1, 0}), DIRECTION_RIGHT);
    // The passed type replaces the one in the cell, but the mirrored flag is still the cell's, so
    // right turns to left.
    EXPECT_EQ(GetDiagonalBlockAlign({1, 0}, Block("right")), DIRECTION_LEFT);
    EXPECT_EQ(GetDiagonalBlockAlign({2, 0}), DIRECTION_UP);
    // An align without the diagonal property gives 0, and so does a cell outside the grid below.
    EXPECT_EQ(GetDiagonalBlockAlign({3, 0}), 0);
    EXPECT_EQ(GetDiagonalBlockAlign({9, 0}), 0);
}

TEST_F(BlockTypeTest, UnreadableFileIsReportedAndLeavesNoTypes) {
    // Loads a type first, so that the empty list afterwards shows the failed load dropped the old
    // types.
    LoadBlocks("<block name='a'/>");
    PutFile("data/blocks.xml", "<blocks><block");
    world->LoadBlocks("data/blocks.xml");
    EXPECT_TRUE(world->blockTypes.empty());
    EXPECT_EQ(Messages().back(), "Error loading xml: data/blocks.xml corrupt.");
}

TEST_F(BlockTypeTest, FrustumIsTheScreenWidenedByOneBlock) {
    world->blockSize = 40;
    world->viewportSize = vec2<int>(800, 600);
    // The scroll of -100 puts the screen's left edge at world x 100. With a block of 40 on each
    // side, visible points run from 60 to 940 in x and from -40 to 640 in y, both ends included.
    world->scroll = vec2<float>(-100.0f, 0.0f);
    const struct {
        float x, y;
        bool visible;
    } cases[] = {{60, -40, true}, {59, 0, false}, {940, 640, true}, {941, 0, false}, {500, 641, false}};
    for (const auto& c : cases) {
        const float point[2] = {c.x, c.y};
        EXPECT_EQ(Frustum::Instance()->IsPointVisible(point), c.visible) << c.x << "," << c.y;
    }
    EXPECT_TRUE(Frustum::Instance()->IsCellVisible({2, 0}));   // centre x 100 - 100 = 0
    EXPECT_FALSE(Frustum::Instance()->IsCellVisible({0, 0}));  // centre x 20 - 100 = -80
}

TEST_F(BlockTypeTest, BlocksFallIntoEmptyCellsAndOntoFallingBlocks) {
    LoadBlocks("<block name='sand'/>");
    world->InitGrid(3, 3);
    world->CellAt(0, 1)->fg = 0;
    FallingBlockRecord falling;
    // The record is matched by the cell the block falls from, which must be the one below the
    // tested cell.
    falling.fromX = 1;
    falling.fromY = 1;
    world->fallingBlocks.push_back(falling);
    world->CellAt(1, 1)->fg = 0;  // a falling block lets what is above fall with it
    Ref<ItemEntity> chest(new ItemEntity());
    chest->cell = vec2<int>(2, 1);
    // The world and the test share the same item, so changing occupiesCell below also changes what
    // the fall check sees.
    world->objects.push_back(chest);
    EXPECT_FALSE(CanBlockFall({0, 0}));
    EXPECT_TRUE(CanBlockFall({1, 0}));
    // The cell below has no block, but the item occupies it, and that is enough to stop the fall.
    EXPECT_FALSE(CanBlockFall({2, 0}));
    chest->occupiesCell = false;
    EXPECT_TRUE(CanBlockFall({2, 0}));
    EXPECT_TRUE(CanBlockFall({0, 2}));  // below the grid
}

}  // namespace

namespace {

TEST_F(BlockTypeTest, SkeletonsItemsAndAnimationsAreFoundByName) {
    engine.engine.PutFile(L"anim/tree/tree.json", spinetest::kHeroJson);
    spinetest::PutRegistry(engine.engine, "<tree path='anim/tree/' json='tree.json'/>");
    engXml ani;
    // The skeleton registry and this animation have to exist before LoadBlocks, which turns their
    // names into pointers while it reads the blocks.
    ASSERT_TRUE(ani.Parse("<ani name='Flicker' frames='2'/>"));
    Animation* flicker = Animator::Instance()->AddAnimation(ani.root);
    // The spine attribute holds two names split by one backslash. Spaces around them are trimmed
    // and case is ignored, so the skeleton is tree and the second name is stored as shake.
    LoadBlocks("<block name='oak' spine=' Tree \\ Shake ' animation='flicker'/><block name='bare' spine='none'/>"
               "<block name='plain'/>");
    const BlockType& oak = *Block("oak");
    ASSERT_NE(oak.spineAnimation, nullptr);
    EXPECT_EQ(oak.spineAnimation, SpineAnimator::Instance()->FindAnimation(HashStringBase<32>("tree")));
    EXPECT_EQ(oak.spineSecondName, "shake");
    EXPECT_EQ(oak.animation, flicker);
    // No skeleton called none is registered, so the pointer stays null.
    EXPECT_EQ(Block("bare")->spineAnimation, nullptr);
    EXPECT_EQ(Block("bare")->spineSecondName, "");
    EXPECT_EQ(Block("plain")->animation, nullptr);
}

}  // namespace
