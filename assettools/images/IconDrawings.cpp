// Icons, packed on the atlas sheet "gfx_atlas/icons": the craft groups and
// the recipe book. Outlined shapes on a transparent ground, lit from the top
// left like everything else.
#include <cmath>

#include "Drawing.h"

namespace assets {
namespace {

// A shape drawn twice: once grown as its dark outline, then itself.
void Outlined(Canvas& c, const std::vector<Point>& shape, Rgba colour) {
    float cx = 0, cy = 0;
    for (const Point& p : shape) {
        cx += p.x;
        cy += p.y;
    }
    cx /= shape.size();
    cy /= shape.size();
    std::vector<Point> outline;
    for (const Point& p : shape) {
        const float dx = p.x - cx;
        const float dy = p.y - cy;
        const float length = std::sqrt(dx * dx + dy * dy);
        const float grow = length > 0 ? 1.6f / length : 0.0f;
        outline.push_back({p.x + dx * grow, p.y + dy * grow});
    }
    c.FillPolygon(outline, palette::Ink);
    c.FillPolygon(shape, colour);
}

// Resources: a heap of ore lumps with a gold nugget on top.
void ResourcesIcon(Canvas& c) {
    Outlined(c, {{5, 33}, {9, 22}, {17, 18}, {24, 21}, {29, 28}, {27, 34}}, palette::Rock);
    Outlined(c, {{18, 34}, {21, 25}, {29, 21}, {35, 26}, {36, 34}}, palette::Iron);
    Outlined(c, {{12, 20}, {15, 12}, {22, 9}, {27, 14}, {25, 20}, {17, 22}}, palette::Gold);
    c.FillCircle(17, 13, 2, Shade(palette::Gold, 0.6f));
    c.FillCircle(27, 25, 1.5f, Shade(palette::Iron, 0.5f));
}

// Furniture: a small table with a stool.
void FurnitureIcon(Canvas& c) {
    Outlined(c, {{5, 14}, {30, 14}, {30, 18}, {5, 18}}, palette::Wood);
    Outlined(c, {{8, 18}, {11, 18}, {11, 34}, {8, 34}}, palette::WoodDark);
    Outlined(c, {{24, 18}, {27, 18}, {27, 34}, {24, 34}}, palette::WoodDark);
    Outlined(c, {{28, 24}, {37, 24}, {37, 27}, {28, 27}}, palette::Wood);
    Outlined(c, {{29, 27}, {31, 27}, {31, 34}, {29, 34}}, palette::WoodDark);
    Outlined(c, {{34, 27}, {36, 27}, {36, 34}, {34, 34}}, palette::WoodDark);
    c.FillRect(6, 14.5f, 23, 1.2f, Shade(palette::Wood, 0.35f));
}

// Construction: a hammer over a course of bricks.
void ConstructionIcon(Canvas& c) {
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col) {
            const float x = 4 + col * 11 + (row ? 5.5f : 0);
            const float y = 24 + row * 6;
            if (x + 10 > 38) continue;
            Outlined(c, {{x, y}, {x + 10, y}, {x + 10, y + 5}, {x, y + 5}}, palette::Clay);
        }
    c.Line(12, 6, 28, 22, 4.5f, palette::Ink);
    c.Line(12, 6, 28, 22, 2.5f, palette::Wood);
    Outlined(c, {{6, 10}, {14, 2}, {19, 7}, {11, 15}}, palette::Stone);
}

// The recipe book: an open scroll with lines of writing.
void RecipesIcon(Canvas& c) {
    Outlined(c, {{8, 6}, {32, 6}, {32, 34}, {8, 34}}, Shade(palette::Sand, 0.4f));
    c.FillEllipse(20, 6, 14, 3, palette::Ink);
    c.FillEllipse(20, 6, 12.5f, 2, palette::Sand);
    c.FillEllipse(20, 34, 14, 3, palette::Ink);
    c.FillEllipse(20, 34, 12.5f, 2, palette::Sand);
    for (int i = 0; i < 4; ++i) c.Line(12, 13 + i * 5, 28 - (i % 2) * 6, 13 + i * 5, 1.4f, palette::EarthDark);
}

}  // namespace

std::vector<Drawing> IconDrawings() {
    return {
        {"gfx/ui/icons/groups/ico_res", 40, 40, Drawing::Atlas, "icons", ResourcesIcon},
        {"gfx/ui/icons/groups/ico_furniture", 40, 40, Drawing::Atlas, "icons", FurnitureIcon},
        {"gfx/ui/icons/groups/ico_constr", 40, 40, Drawing::Atlas, "icons", ConstructionIcon},
        {"gfx/ui/icons/recipes", 40, 40, Drawing::Atlas, "icons", RecipesIcon},
    };
}

}  // namespace assets
