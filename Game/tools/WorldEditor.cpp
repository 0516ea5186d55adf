#include "tools/WorldEditor.h"

#include "framework/app/engGameApp.h"
#include "data/BlockType.h"
#include "data/Item.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "framework/core/AppContext.h"
#include "world/World.h"

// The brushes, the level files and the editor layouts join with the editor's
// own work; the mode already takes frames and input.
void WorldEditor::Init() {}

void WorldEditor::Update(float) { WorldZoomEnabled = true; }

void WorldEditor::Draw() { WorldZoomEnabled = true; }

void WorldEditor::OnPointer(int, int, int) {}

void WorldEditor::OnKey(int, bool) {}

void WorldEditor::OnChar(int) {}

namespace {

constexpr int BRUSHES_PER_ROW = 15;

int ScreenWidth() {
    const int* screen = g_AppContext ? g_AppContext->GetScreenSize() : nullptr;
    return screen ? screen[0] : 0;
}

// The next free cell of the brush's grid; rows of fifteen.
void Place(Brush& grid, Brush& brush, int top) {
    brush.x = grid.nextColumn * 85 + 50;
    brush.y = grid.nextRow * 95 + top;
    if (++grid.nextColumn >= BRUSHES_PER_ROW) {
        grid.nextColumn = 0;
        ++grid.nextRow;
    }
}

Ref<Brush> MakeBlockBrush(BlockType* type) {
    return Ref<Brush>(new Brush(BrushTarget{type, nullptr, BRUSH_BLOCK}, type->file,
                                WorldEditor::MakeDisplayName(type->name.ToString())));
}

bool IsComposite(const BlockType& type) {
    return type.containerKind == CONTAINER_COLUMN || type.containerKind == CONTAINER_ROW ||
           type.containerKind == CONTAINER_BORDER;
}

int GroupOf(const World& world, const BlockType& type) {
    const int resource = type.primaryResourceIndex;
    if (resource < 0 || resource >= static_cast<int>(world.resources.size())) return 1;
    const int application = world.resources[static_cast<size_t>(resource)].application;
    if (application == APPLICATION_MINING) return 0;
    if (application == APPLICATION_FURNITURE) return 2;
    return 1;
}

}  // namespace

std::string WorldEditor::MakeDisplayName(const std::string& name) {
    std::string shown = name;
    for (char& c : shown)
        if (c == '_') c = ' ';
    return shown;
}

Brush* WorldEditor::CreateGroupBrush(int index, const std::string& icon, const std::string& name) {
    Ref<Brush> group(new Brush(BrushTarget{nullptr, nullptr, BRUSH_GROUP}, icon, name));
    group->x = ScreenWidth() - 80;
    group->y = index * 95 + 30;
    rootBrushes.push_back(group);
    return group.Get();
}

Brush* WorldEditor::UpdatePalette(float dt) {
    Brush* clicked = nullptr;
    for (const Ref<Brush>& root : rootBrushes) {
        Brush* inner = root->Update(dt);
        if (!clicked) clicked = inner;
    }
    if (!clicked) return nullptr;
    Brush* keep = clicked->IsLeaf() ? nullptr : clicked;
    for (const Ref<Brush>& root : rootBrushes) root->CollapseExcept(keep);
    return keep ? nullptr : clicked;
}

void WorldEditor::BuildPalette(World& world) {
    rootBrushes.clear();
    Brush* groups[3] = {
        CreateGroupBrush(0, "gfx/ui/icons/groups/ico_res", "Minning"),
        CreateGroupBrush(1, "gfx/ui/icons/groups/ico_constr", "Construct"),
        CreateGroupBrush(2, "gfx/ui/icons/groups/ico_furniture", "Furniture"),
    };
    for (BlockType* type : world.blockTypes) {
        if (!type || type->mapObject || type->properties.bits.Has(PROPERTY_EXCLUDE_EDITOR) || type->item ||
            type->parentIndex != -1)
            continue;
        Brush& group = *groups[GroupOf(world, *type)];
        Ref<Brush> brush = MakeBlockBrush(type);
        Place(group, *brush, 30);
        group.AddChild(brush);
        if (IsComposite(*type)) continue;
        for (BlockType* variant : world.blockTypes) {
            if (!variant || variant->parentIndex != type->index) continue;
            Ref<Brush> child = MakeBlockBrush(variant);
            Place(*brush, *child, 200);
            brush->AddChild(child);
        }
        if (!brush->children.empty()) {
            Ref<Brush> self = MakeBlockBrush(type);
            Place(*brush, *self, 200);
            brush->AddChild(self);
        }
    }
    Ref<Brush> items(new Brush(BrushTarget{nullptr, nullptr, BRUSH_GROUP}, "gfx/ui/icons/recipes", "Items"));
    items->x = ScreenWidth() - 80;
    items->y = 505;
    rootBrushes.push_back(items);
    for (const Ref<Item>& item : world.items) {
        if (!item || item->bits.Has(PROPERTY_MAGIC) || item->bits.Has(PROPERTY_EXCLUDE_EDITOR)) continue;
        Ref<Brush> brush(new Brush(BrushTarget{nullptr, item.Get(), BRUSH_ITEM}, item->file,
                                   MakeDisplayName(item->name.ToString())));
        Place(*items, *brush, 100);
        items->AddChild(brush);
    }
    for (BlockType* type : world.blockTypes) {
        if (!type || !type->mapObject) continue;
        Ref<Brush> brush = MakeBlockBrush(type);
        Place(*items, *brush, 100);
        items->AddChild(brush);
    }
}
