// The editor's brush palette over the shipped "brush" layout and pictures,
// on a hand-made world of block and item types.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShippedDialogFixture.h"
#include "data/BlockType.h"
#include "data/Item.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "framework/core/AppContext.h"
#include "framework/media/engSprite.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayout.h"
#include "tools/Brush.h"
#include "tools/WorldEditor.h"
#include "world/World.h"

namespace {

// The picture for blocks whose look does not matter to the test; it exists, so building the
// palette finds an image.
const char* const TILE = "gfx/level_tiles/blocks/rock1";

// The fixture fills a world with hand-made types and lets the editor build its palette from them:
// a tree with four group brushes at the root, blocks and items below them, and variants below
// blocks. Clicks go to the roots through HitTest and queue events in the brushes' layouts;
// UpdatePalette works those off over several frames, opens or closes branches, and returns a brush
// once one is chosen.
class BrushTest : public dialogtest::ShippedDialogTest {
protected:
    BrushTest() : world(new World()) {
        // Blocks name a resource by its index here, and the resource's application picks the
        // group: 0 leads to the first root, 1 to the second and 2 to the third.
        world->resources.resize(3);
        world->resources[0].application = APPLICATION_MINING;
        world->resources[1].application = APPLICATION_FOOD;
        world->resources[2].application = APPLICATION_FURNITURE;
    }
    ~BrushTest() override {
        // Brushes point at block types without owning them, so the tree goes before the types are
        // deleted. The list is then emptied so that the world keeps no dangling pointers.
        editor.rootBrushes.clear();
        for (BlockType* type : world->blockTypes) delete type;
        world->blockTypes.clear();
    }

    // The index is the type's place in the world's list, so a parent has to be added before its
    // variants. The pointer stays valid until the fixture is torn down; a resource of -1 means
    // none.
    BlockType* AddBlock(const std::string& name, int resource = -1, BlockType* parent = nullptr) {
        BlockType* type = new BlockType();
        type->index = static_cast<int32_t>(world->blockTypes.size());
        type->name = HashStringBase<32>(name);
        type->file = TILE;
        type->primaryResourceIndex = resource;
        if (parent) {
            type->parent = parent;
            type->parentIndex = parent->index;
        }
        world->blockTypes.push_back(type);
        return type;
    }
    Item* AddItem(const std::string& name, std::vector<int> properties = {}) {
        Ref<Item> item(new Item());
        item->name = HashStringBase<32>(name);
        item->file = "gfx/items/bed";
        for (int id : properties) item->bits.Set(id);
        world->items.push_back(item);
        // The world's list holds a reference, which keeps the returned plain pointer alive after
        // the local one goes.
        return item.Get();
    }
    static int ScreenWidth() { return g_AppContext->GetScreenSize()[0]; }
    Brush& Root(int index) { return *editor.rootBrushes[static_cast<size_t>(index)]; }
    static std::vector<std::string> Names(const Brush& brush) {
        std::vector<std::string> out;
        // Expects each child to carry a block or an item; a child that is itself a bare group
        // would lead to a null pointer here.
        for (const Ref<Brush>& child : brush.children)
            out.push_back(child->target.blockType ? child->target.blockType->name.ToString()
                                                  : child->target.itemType->name.ToString());
        return out;
    }
    // Goes down into open brushes alone: the children of a closed one are not shown, so waiting
    // for their queues could last forever.
    static bool Pending(const Brush& brush) {
        if (brush.layout->GetEventCount() > 0) return true;
        if (brush.open)
            for (const Ref<Brush>& child : brush.children)
                if (Pending(*child)) return true;
        return false;
    }
    // Editor frames until the shown brushes' queues are empty (a layout
    // answers one event a frame); the first brush chosen in them.
    Brush* Frames() {
        Brush* chosen = nullptr;
        // At least two frames run, so that events raised by the first are seen. The limit of 100
        // ends the loop if a queue keeps refilling.
        for (int frame = 0; frame < 100; ++frame) {
            Brush* now = editor.UpdatePalette(0.016f);
            // Keeps the first choice, since the frames that follow it return null and would wipe
            // it out.
            if (!chosen) chosen = now;
            for (const Ref<Brush>& root : editor.rootBrushes) root->Draw();
            bool pending = false;
            for (const Ref<Brush>& root : editor.rootBrushes) pending = pending || Pending(*root);
            if (!pending && frame > 0) break;
        }
        return chosen;
    }
    // A press and release on the brush's place, as the editor passes them.
    Brush* ClickOn(const Brush& brush) {
        // Works off older events first, so that whatever is returned below belongs to this click.
        Frames();
        const int kinds[] = {IEngine::MOUSE_MOVE, IEngine::MOUSE_LEFT_DOWN, IEngine::MOUSE_LEFT_UP};
        for (int kind : kinds) {
            engInput::Instance()->pointer = vec2<int>(brush.x, brush.y);
            // Every root sees the event, as it does in the editor; each brush decides from the
            // position whether it is meant.
            for (const Ref<Brush>& root : editor.rootBrushes) root->HitTest(kind, brush.x, brush.y);
        }
        return Frames();
    }
    // Covers the four groups alone. An open block inside a closed group does not show here.
    std::vector<int> OpenFlags() {
        std::vector<int> out;
        for (const Ref<Brush>& root : editor.rootBrushes) out.push_back(root->open);
        return out;
    }
    static float ImageScale(Brush& brush) { return brush.layout->FindObject("BrushImage")->GetScale().x; }

    Ref<World> world;
    WorldEditor editor;
};

TEST_F(BrushTest, TheLayoutHoldsTheObjectsTheBrushAddresses) {
    engLayout layout;
    ASSERT_TRUE(layout.Load(std::string("brush")));
    // The brush finds these objects by name, so renaming one in the layout breaks it without a
    // compile error.
    for (const char* var : {"Button", "Desc", "BrushImage", "Selected"}) EXPECT_NE(layout.FindObject(var), nullptr) << var;
    EXPECT_FALSE(layout.FindObject("Selected")->GetFlag(engLayoutObject::FLAG_VISIBLE));
}

TEST_F(BrushTest, APaletteOverShippedPicturesBuildsWithoutProblems) {
    // The block names no "1" at its end, yet the shipped picture has one; the palette has to
    // settle on that name without logging a problem.
    AddBlock("down_roots", 0)->file = "gfx/level_tiles/blocks/down_roots";
    AddItem("iron_bar");
    editor.BuildPalette(*world);
    EXPECT_EQ(Root(0).children[0]->imageName, "gfx/level_tiles/blocks/down_roots1");
    EXPECT_EQ(log->Problems(), std::vector<std::string>{});
}

TEST_F(BrushTest, TheImagesLargerSideShowsAsSixtyPixels) {
    const struct {
        const char* file;
        const char* shown;
        float scale;
    } cases[] = {
        {"gfx/items/elf_hut", "gfx/items/elf_hut", 0.5f},                         // 120 x 80
        {"gfx/items/elf_tower", "gfx/items/elf_tower", 0.5f},                     // 40 x 120
        {"gfx/items/banner_pole", "gfx/items/banner_pole", 0.75f},                // 40 x 80
        {"gfx/level_tiles/blocks/down_roots", "gfx/level_tiles/blocks/down_roots1", 1.5f},  // only "...1"
    };
    for (const auto& c : cases) {
        Brush brush(BrushTarget{}, c.file, "x");
        ASSERT_TRUE(brush.GetSprite().IsValid() && brush.GetSprite()->GetImage()) << c.file;
        EXPECT_EQ(brush.imageName, c.shown) << c.file;
        EXPECT_FLOAT_EQ(ImageScale(brush), c.scale) << c.file;
    }
}

TEST_F(BrushTest, WithoutAnImageTheHolderKeepsTheLayoutsLook) {
    // The name with "1" is the last one tried and is kept although nothing was found. The scale
    // must stay at 1, as there is no size to divide by.
    Brush brush(BrushTarget{}, "gfx/level_tiles/blocks/no_such_tile", "none");
    EXPECT_EQ(brush.GetSprite()->GetImage(), nullptr);
    EXPECT_FLOAT_EQ(ImageScale(brush), 1.0f);
    EXPECT_EQ(brush.imageName, "gfx/level_tiles/blocks/no_such_tile1");
}

TEST_F(BrushTest, GroupsStandInAColumnAtTheRightEdge) {
    editor.BuildPalette(*world);
    ASSERT_EQ(editor.rootBrushes.size(), 4u);
    const struct {
        int y;
        const char* desc;
    } cases[] = {{30, "Minning"}, {125, "Construct"}, {220, "Furniture"}, {505, "Items"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Root(i).x, ScreenWidth() - 80) << i;
        EXPECT_EQ(Root(i).y, cases[i].y) << i;
        EXPECT_EQ(Root(i).target.kind, BRUSH_GROUP);
        EXPECT_EQ(Root(i).parent, nullptr);
        EXPECT_TRUE(Root(i).GetSprite()->GetImage() != nullptr) << cases[i].desc;
    }
}

TEST_F(BrushTest, BlocksGoToTheGroupOfTheirResourceAndLeaveOutTheExcluded) {
    AddBlock("iron_ore", 0);
    AddBlock("bread_wall", 1);
    AddBlock("chair", 2);
    AddBlock("no_resource");
    // The world has three resources, so index 7 is out of range and must be treated like a block
    // without one, not looked up.
    AddBlock("bad_resource", 7);
    AddBlock("hidden", 0)->properties.bits.Set(PROPERTY_EXCLUDE_EDITOR);
    // The block itself carries no exclusion; it is left out because of the item it belongs to.
    AddBlock("with_item", 0)->item = AddItem("chest_item", {PROPERTY_EXCLUDE_EDITOR});
    BlockType* rock = AddBlock("rock", 0);
    rock->containerKind = CONTAINER_COLUMN;
    // A variant of a column type shows up nowhere: not in the group, because it has a parent, and
    // not below the parent, because of the parent's kind.
    AddBlock("rock_child", 0, rock);
    // Without a resource it would fall into the second group; being a map object sends it to the
    // items instead.
    AddBlock("flag_post")->mapObject = 1;
    editor.BuildPalette(*world);
    EXPECT_EQ(Names(Root(0)), (std::vector<std::string>{"iron_ore", "rock"}));
    EXPECT_EQ(Names(Root(1)), (std::vector<std::string>{"bread_wall", "no_resource", "bad_resource"}));
    EXPECT_EQ(Names(Root(2)), (std::vector<std::string>{"chair"}));
    EXPECT_TRUE(Root(0).children[1]->children.empty()) << "a column type offers no variants";
    const Brush& ore = *Root(0).children[0];
    EXPECT_EQ(ore.target.kind, BRUSH_BLOCK);
    EXPECT_EQ(ore.target.blockType, world->blockTypes[0]);
    EXPECT_EQ(ore.parent, &Root(0));
    EXPECT_EQ(editor.rootBrushes[3]->children.back()->target.blockType->name.ToString(), "flag_post");
}

// Rows of fifteen where the screen has room for them; a row stops short of
// the group icons at the screen's right edge.
int RowLength(int groupX) {
    // Works the expected length out from the screen. With the group icons at 944, brush 9 ends at
    // 50 + 765 + 42 = 857, within 899, while brush 10 would reach 942, so a row holds ten.
    int n = 0;
    while (n < 15 && 50 + n * 85 + 42 <= groupX - 45) ++n;
    return n;
}

TEST_F(BrushTest, BrushesFillRowsUpToFifteenLeftOfTheGroupIcons) {
    // Two more than the longest possible row, so there is a second row with at least two brushes
    // on any screen.
    for (int i = 0; i < 17; ++i) AddBlock("b_" + std::to_string(i), 0);
    editor.BuildPalette(*world);
    ASSERT_EQ(Root(0).children.size(), 17u);
    const int n = RowLength(ScreenWidth() - 80);
    ASSERT_GE(n, 2);
    const struct {
        int index, x, y;
    } cases[] = {{0, 50, 30}, {1, 135, 30}, {n - 1, 50 + (n - 1) * 85, 30}, {n, 50, 125}, {n + 1, 135, 125}};
    for (const auto& c : cases) {
        EXPECT_EQ(Root(0).children[static_cast<size_t>(c.index)]->x, c.x) << c.index;
        EXPECT_EQ(Root(0).children[static_cast<size_t>(c.index)]->y, c.y) << c.index;
    }
}

TEST_F(BrushTest, VariantsFollowInTheirOwnGridWithTheTypeItselfLast) {
    BlockType* wall = AddBlock("stone_wall", 1);
    AddBlock("other", 1);
    const int n = RowLength(ScreenWidth() - 80);
    // Exactly one full row of variants, so that the type itself, added at the end, is forced onto
    // a second row: 200 + 95 = 295.
    for (int i = 0; i < n; ++i) AddBlock("stone_wall_" + std::to_string(i), 1, wall);
    editor.BuildPalette(*world);
    ASSERT_EQ(Names(Root(1)), (std::vector<std::string>{"stone_wall", "other"}));
    const Brush& brush = *Root(1).children[0];
    ASSERT_EQ(brush.children.size(), static_cast<size_t>(n + 1));
    EXPECT_EQ(brush.children.front()->x, 50);
    EXPECT_EQ(brush.children.front()->y, 200);
    EXPECT_EQ(brush.children[static_cast<size_t>(n - 1)]->x, 50 + (n - 1) * 85);
    const Brush& last = *brush.children.back();
    EXPECT_EQ(last.target.blockType, wall);
    EXPECT_EQ(last.x, 50);
    EXPECT_EQ(last.y, 295);
    EXPECT_EQ(last.parent, &brush);
    EXPECT_EQ(Root(1).children[1]->x, 135) << "variants use the block's counters, not the group's";
}

TEST_F(BrushTest, ItemsWithoutMagicOrExclusionComeFirstThenMapObjects) {
    // Added before the items, to show that the order in the palette comes from the kind and not
    // from the order of creation.
    AddBlock("beacon")->mapObject = 1;
    AddItem("iron_bar");
    AddItem("wand", {PROPERTY_MAGIC});
    AddItem("secret", {PROPERTY_EXCLUDE_EDITOR});
    AddItem("gold_coin");
    editor.BuildPalette(*world);
    const Brush& items = *editor.rootBrushes[3];
    EXPECT_EQ(Names(items), (std::vector<std::string>{"iron_bar", "gold_coin", "beacon"}));
    const struct {
        int x, y, kind;
    } cases[] = {{50, 100, BRUSH_ITEM}, {135, 100, BRUSH_ITEM}, {220, 100, BRUSH_BLOCK}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(items.children[i]->x, cases[i].x) << i;
        EXPECT_EQ(items.children[i]->y, cases[i].y) << i;
        EXPECT_EQ(items.children[i]->target.kind, cases[i].kind) << i;
    }
    EXPECT_EQ(items.children[0]->target.itemType, world->items[0].Get());
}

TEST_F(BrushTest, DisplayNamesReadUnderscoresAsBlanks) {
    EXPECT_EQ(WorldEditor::MakeDisplayName("stone_wall_top"), "stone wall top");
    EXPECT_EQ(WorldEditor::MakeDisplayName("_"), " ");
    EXPECT_EQ(WorldEditor::MakeDisplayName(""), "");
}

TEST_F(BrushTest, ClicksOpenAndCloseGroups) {
    AddBlock("iron_ore", 0);
    AddBlock("bread_wall", 1);
    editor.BuildPalette(*world);
    // Clicking a group that has children opens it and chooses nothing, hence the null.
    EXPECT_EQ(ClickOn(Root(0)), nullptr);
    EXPECT_EQ(OpenFlags(), (std::vector<int>{1, 0, 0, 0}));
    EXPECT_EQ(ClickOn(Root(1)), nullptr);
    EXPECT_EQ(OpenFlags(), (std::vector<int>{0, 1, 0, 0})) << "another group closes the first";
    EXPECT_EQ(ClickOn(Root(1)), nullptr);
    EXPECT_EQ(OpenFlags(), (std::vector<int>{0, 0, 0, 0})) << "an open group closes";
    ClickOn(Root(1));
    Brush* chosen = ClickOn(*Root(1).children[0]);
    EXPECT_EQ(chosen, Root(1).children[0].Get());
    EXPECT_EQ(OpenFlags(), (std::vector<int>{0, 0, 0, 0})) << "a leaf closes all";
}

TEST_F(BrushTest, AVariantPanelStaysOpenInsideItsClosedGroupUntilTheGroupIsClicked) {
    BlockType* wall = AddBlock("stone_wall", 1);
    AddBlock("stone_wall_moss", 1, wall);
    AddBlock("plain", 1);
    AddBlock("ore", 0);
    editor.BuildPalette(*world);
    Brush& block = *Root(1).children[0];
    ClickOn(Root(1));
    EXPECT_EQ(ClickOn(block), nullptr);
    // A block with variants behaves like a group: the click opens it instead of choosing it, and
    // its parent stays open.
    EXPECT_TRUE(block.open);
    EXPECT_TRUE(Root(1).open);
    // The open block is highlighted with its group, its neighbour is not.
    EXPECT_TRUE(Root(1).layout->FindObject("Selected")->GetFlag(engLayoutObject::FLAG_VISIBLE));
    EXPECT_TRUE(block.layout->FindObject("Selected")->GetFlag(engLayoutObject::FLAG_VISIBLE));
    EXPECT_FALSE(Root(1).children[1]->layout->FindObject("Selected")->GetFlag(engLayoutObject::FLAG_VISIBLE));
    EXPECT_EQ(ClickOn(*block.children[0]), block.children[0].Get());
    EXPECT_EQ(OpenFlags(), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_TRUE(block.open) << "a chosen leaf closes only the groups";
    // The block is still open inside its closed group at this point; opening a different group is
    // what clears it.
    ClickOn(Root(0));
    EXPECT_EQ(OpenFlags(), (std::vector<int>{1, 0, 0, 0}));
    EXPECT_FALSE(block.open) << "opening a group closes every brush off its path";
}

TEST_F(BrushTest, AnOpenGroupWithAnOpenBlockDrawsOnlyThatBlock) {
    BlockType* wall = AddBlock("stone_wall", 1);
    AddBlock("stone_wall_moss", 1, wall);
    AddBlock("plain", 1);
    editor.BuildPalette(*world);
    Brush& group = Root(1);
    Brush& plain = *group.children[1];
    group.open = 1;
    group.Draw();
    // Drawing copies the brush's x into its layout, so the layout's position tells whether the
    // brush was drawn.
    EXPECT_EQ(plain.layout->GetPosition().x, 135.0f) << "drawn while no block is open";
    group.children[0]->open = 1;
    // A value that would show up in the layout if the brush were drawn. The old 135 afterwards
    // proves it was skipped.
    plain.x = 999;
    group.Draw();
    EXPECT_EQ(plain.layout->GetPosition().x, 135.0f) << "left out beside the open block";
}

TEST_F(BrushTest, AnEmptyGroupIsALeafThatPaintsNothing) {
    editor.BuildPalette(*world);
    Brush* chosen = ClickOn(Root(2));
    // The group itself comes back as chosen, so whoever uses the result has to look at its kind
    // before painting; there is no block or item behind it.
    ASSERT_EQ(chosen, &Root(2));
    EXPECT_EQ(chosen->target.kind, BRUSH_GROUP);
    EXPECT_EQ(OpenFlags(), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(BrushTest, RebuildingReleasesTheOldTreeButAHeldBrushLives) {
    AddBlock("iron_ore", 0);
    editor.BuildPalette(*world);
    Ref<Brush> held = Root(0).children[0];
    editor.BuildPalette(*world);
    // One reference is the test's own, so the old tree has let go completely. Holding it also
    // keeps its memory from being reused, which makes the comparison of addresses below
    // meaningful.
    EXPECT_EQ(held->GetReferenceCount(), 1);
    EXPECT_NE(Root(0).children[0].Get(), held.Get());
    EXPECT_EQ(editor.rootBrushes.size(), 4u);
}

}  // namespace
