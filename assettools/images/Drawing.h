// The table of pictures the image generator makes. Each entry is one drawing
// in logical pixels; the generator renders it once at twice the size and
// derives every file from that one rendering, so the plain, "@hd" and "@sd"
// files and the atlas sheets cannot drift apart.
//
// To add pictures, add entries to one of the lists below (or a new list,
// joined in AllDrawings).
#pragma once

#include <vector>

#include "Canvas.h"

namespace assets {

struct Drawing {
    // The name the game asks for: lower case, no extension.
    const char* name;
    // Logical size; even, so the half-size "@sd" picture keeps whole pixels.
    int width;
    int height;
    // Where it goes:
    //   Files  - name.png, name@hd.png (double size) and name@sd.png (half size)
    //   Plain  - name.png only, drawn at scale 1 (pixel-exact pictures)
    //   Atlas  - a region of the sheet "gfx_atlas/<sheet>" and its index
    enum Kind { Files, Plain, Atlas } kind;
    const char* sheet;  // for Atlas
    void (*draw)(Canvas& canvas);
};

// Icons drawn in a 32 x 32 box at any canvas size: maps box units onto the
// canvas.
struct Box {
    explicit Box(Canvas& canvas) : c(canvas), k(canvas.LogicalWidth() / 32.0f) {}
    float operator()(float v) const { return v * k; }
    Point P(float x, float y) const { return {x * k, y * k}; }
    Canvas& c;
    float k;
};

// Size of a world cell in logical pixels: block tiles fill one cell.
constexpr int kBlockSize = 40;

std::vector<Drawing> BlockDrawings();
std::vector<Drawing> InterfaceDrawings();
std::vector<Drawing> IconDrawings();
std::vector<Drawing> EffectDrawings();
std::vector<Drawing> SkeletonDrawings();
std::vector<Drawing> WorldDrawings();
std::vector<Drawing> LightingDrawings();
std::vector<Drawing> AnimationDrawings();
std::vector<Drawing> CreatureDrawings();
std::vector<Drawing> PlantDrawings();
std::vector<Drawing> TornadoDrawings();
std::vector<Drawing> WeatherDrawings();
std::vector<Drawing> CaveDrawings();
std::vector<Drawing> TreeDrawings();
std::vector<Drawing> CropDrawings();
std::vector<Drawing> WishDrawings();
std::vector<Drawing> PlanetChoiceDrawings();
std::vector<Drawing> HudDrawings();
std::vector<Drawing> ResourceDrawings();
std::vector<Drawing> LiftDrawings();
std::vector<Drawing> SpellDrawings();
std::vector<Drawing> ParcelDrawings();
std::vector<Drawing> LevelPortalDrawings();
std::vector<Drawing> RecipeCardDrawings();
std::vector<Drawing> CharInvDrawings();
std::vector<Drawing> StorageDrawings();
std::vector<Drawing> TutorialDrawings();
std::vector<Drawing> MessageBannerDrawings();
std::vector<Drawing> MatchResultDrawings();

inline std::vector<Drawing> AllDrawings() {
    std::vector<Drawing> all;
    for (auto list : {BlockDrawings, InterfaceDrawings, IconDrawings, EffectDrawings,
                      SkeletonDrawings, WorldDrawings, LightingDrawings, AnimationDrawings, CreatureDrawings,
                      PlantDrawings, TornadoDrawings, WeatherDrawings, CaveDrawings, TreeDrawings, CropDrawings,
                      WishDrawings, PlanetChoiceDrawings, HudDrawings, ResourceDrawings,
                      LiftDrawings, SpellDrawings, ParcelDrawings}) {
        std::vector<Drawing> part = list();
        all.insert(all.end(), part.begin(), part.end());
    }
    const std::vector<Drawing> portal = LevelPortalDrawings();
    all.insert(all.end(), portal.begin(), portal.end());
    const std::vector<Drawing> cards = RecipeCardDrawings();
    all.insert(all.end(), cards.begin(), cards.end());
    const std::vector<Drawing> charInv = CharInvDrawings();
    all.insert(all.end(), charInv.begin(), charInv.end());
    const std::vector<Drawing> storage = StorageDrawings();
    all.insert(all.end(), storage.begin(), storage.end());
    const std::vector<Drawing> tutorial = TutorialDrawings();
    all.insert(all.end(), tutorial.begin(), tutorial.end());
    const std::vector<Drawing> banner = MessageBannerDrawings();
    all.insert(all.end(), banner.begin(), banner.end());
    const std::vector<Drawing> result = MatchResultDrawings();
    all.insert(all.end(), result.begin(), result.end());
    return all;
}

}  // namespace assets
