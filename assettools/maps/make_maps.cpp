// make_maps <out folder> <data folder> <layout>...
//
// Turns ASCII level layouts into the game's map files, written by the game's
// own map writer (World::SaveMapFile) so that they are exactly what the game
// reads. The block and item types are the shipped ones, read from the data
// folder (the "content/main" tree). "<folder>/<name>.txt" becomes
// "<out folder>/maps/<name>.map".
//
// A layout is text: lines starting with ';' are comments, the first other
// line is "horizon <row>", then optional lines "folder <name>" (the map goes
// to "<out folder>/<name>/" instead of "maps/") and "param <key> <value>"
// (a level property: "true" or "false", an integer, or a pair "a,b"), and
// every line after them is one row of cells, all rows of one length. The
// legend is kLegend below.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "IEngine.h"
#include "data/Config.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/Random.h"
#include "world/World.h"

namespace {

enum Kind : uint8_t {
    // A cell one can see into: its neighbours within two cells are revealed.
    SEEN = 1,
    // Solid ground; whether it is revealed depends on what it borders.
    GROUND = 0,
};

struct Symbol {
    const char* fg;
    const char* bg;
    uint16_t flags;
    uint8_t water;
    // A world object standing in the cell.
    const char* object;
    uint8_t kind;
};

const std::map<char, Symbol> kLegend = {
    {'.', {"", "", 0, 0, "", SEEN}},                   // air: sky, or an explored cave
    {'d', {"dirt", "", 0, 0, "", GROUND}},             // dirt (grassy where it meets the sky)
    {'g', {"grass_meadow", "", 0, 0, "", GROUND}},     // meadow with waving grass
    {'n', {"dirt", "", CELL_SNOW_SURFACE, 0, "", GROUND}},  // snow-covered dirt
    {'#', {"stone", "", 0, 0, "", GROUND}},
    {'c', {"coal_ore", "", 0, 0, "", GROUND}},
    {'y', {"clay", "", 0, 0, "", GROUND}},
    {'s', {"sand", "", 0, 0, "", GROUND}},
    {'i', {"ice", "", 0, 0, "", GROUND}},
    {'L', {"lava", "", 0, 0, "", GROUND}},
    {'~', {"", "", 0, 0x1f, "", SEEN}},                // water, all five sub-levels
    {'w', {"", "stone_wall", 0, 0, "", SEEN}},         // a built wall behind the air
    {'D', {"door", "stone_wall", 0, 0, "", SEEN}},
    {'W', {"window", "", 0, 0, "", SEEN}},
    {'l', {"lamp", "", 0, 0, "", SEEN}},               // level setup turns it into a lamp object
    {'t', {"torch_holder", "", 0, 0, "", SEEN}},
    {'C', {"", "", 0, 0, "chest", SEEN}},
    {'H', {"", "stone_wall", 0, 0, "chest", SEEN}},  // a chest in front of a built wall
    {'P', {"", "stone_wall", 0, 0, "level_portal", SEEN}},  // the level's exit portal before a built wall
    // What the rooms keep: prizes, furniture of the clans who left them,
    // mine works and shrines.
    {'u', {"sealed_urn", "stone_wall", 0, 0, "", SEEN}},
    {'$', {"coin_shrine", "stone_wall", CELL_BUILT, 0, "", SEEN}},  // built, so it counts once found
    {'I', {"idol", "stone_wall", 0, 0, "", SEEN}},
    {'K', {"", "stone_wall", 0, 0, "lockbox", SEEN}},
    {'k', {"", "stone_wall", 0, 0, "lockbox_v2", SEEN}},  // a lockbox that keeps its state itself
    {'G', {"soul_keep", "stone_wall", 0, 0, "", SEEN}},  // level setup makes its soul keeper
    {'x', {"", "stone_wall", 0, 0, "crate", SEEN}},
    {'b', {"", "stone_wall", 0, 0, "banner", SEEN}},
    {'M', {"", "stone_wall", 0, 0, "monument", SEEN}},
    {'S', {"", "stone_wall", 0, 0, "signpost", SEEN}},
    {'F', {"", "stone_wall", 0, 0, "brazier", SEEN}},
    {'A', {"", "stone_wall", 0, 0, "rain_barrel", SEEN}},
    {'r', {"rail", "stone_wall", 0, 0, "", SEEN}},
    {'R', {"drip_rock", "", 0, 0, "", GROUND}},  // a ceiling that drips into the room under it
};

// Ids of the cave walls, in the order the underground layers of
// "data/templates.xml" load them: rock, rock1, moss, moss1.
constexpr int16_t kRockWalls[2] = {0, 1};
constexpr int16_t kMossWalls[2] = {2, 3};

struct Layout {
    int horizon = -1;
    std::string folder = "maps";
    std::vector<std::pair<std::string, EntityMessage>> params;
    std::vector<std::string> rows;
};

// "true", "false", an integer or "a,b"; false for anything else.
bool ParseParam(const std::string& text, EntityMessage& out) {
    if (text == "true" || text == "false") {
        out = EntityMessage::FromBool(text == "true");
        return true;
    }
    const size_t comma = text.find(',');
    char* end = nullptr;
    if (comma != std::string::npos) {
        // The halves are kept alive while end points into them.
        const std::string first = text.substr(0, comma);
        const std::string second = text.substr(comma + 1);
        const float a = std::strtof(first.c_str(), &end);
        if (*end) return false;
        const float b = std::strtof(second.c_str(), &end);
        if (*end) return false;
        out = EntityMessage::FromPoint(vec2<float>(a, b));
        return true;
    }
    const long n = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end) return false;
    out = EntityMessage::FromInt(static_cast<int>(n));
    return true;
}

bool ReadLayout(const std::string& path, Layout& layout) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "make_maps: cannot read %s\n", path.c_str());
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        if (layout.horizon < 0) {
            std::istringstream words(line);
            std::string word;
            if (!(words >> word >> layout.horizon) || word != "horizon" || layout.horizon < 0) {
                std::fprintf(stderr, "make_maps: %s:%d: expected \"horizon <row>\"\n", path.c_str(), number);
                return false;
            }
            continue;
        }
        if (layout.rows.empty() && (line.rfind("folder ", 0) == 0 || line.rfind("param ", 0) == 0)) {
            std::istringstream words(line);
            std::string word, key, value;
            words >> word >> key >> value;
            EntityMessage parsed;
            if (word == "folder" && !key.empty() && key.find_first_of("./\\") == std::string::npos) {
                layout.folder = key;
            } else if (word == "param" && !key.empty() && ParseParam(value, parsed)) {
                layout.params.emplace_back(key, parsed);
            } else {
                std::fprintf(stderr, "make_maps: %s:%d: a bad \"%s\" line\n", path.c_str(), number, word.c_str());
                return false;
            }
            continue;
        }
        for (char c : line)
            if (!kLegend.count(c)) {
                std::fprintf(stderr, "make_maps: %s:%d: no legend for '%c'\n", path.c_str(), number, c);
                return false;
            }
        if (!layout.rows.empty() && line.size() != layout.rows[0].size()) {
            std::fprintf(stderr, "make_maps: %s:%d: the row is %zu cells wide, the first %zu\n", path.c_str(),
                         number, line.size(), layout.rows[0].size());
            return false;
        }
        layout.rows.push_back(line);
    }
    const size_t width = layout.rows.empty() ? 0 : layout.rows[0].size();
    if (width < 2 || width > 500 || layout.rows.size() < 2 || layout.rows.size() > 500 ||
        layout.horizon >= static_cast<int>(layout.rows.size())) {
        std::fprintf(stderr, "make_maps: %s: a map is 2 to 500 cells each way, with its horizon inside\n",
                     path.c_str());
        return false;
    }
    return true;
}

int TypeIndex(const World& world, const char* name, const std::string& path) {
    if (!name[0]) return -1;
    const int index = world.FindBlockTypeIndex(HashStringBase<32>(name));
    if (index < 0) std::fprintf(stderr, "make_maps: %s: the data has no block type \"%s\"\n", path.c_str(), name);
    return index;
}

// Whether some cell within two cells of (x, y) can be seen into.
bool NearSeen(const Layout& layout, int x, int y) {
    const int h = static_cast<int>(layout.rows.size());
    const int w = static_cast<int>(layout.rows[0].size());
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const int nx = x + dx;
            const int ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            if (kLegend.at(layout.rows[static_cast<size_t>(ny)][static_cast<size_t>(nx)]).kind == SEEN) return true;
        }
    return false;
}

bool Convert(World& world, const std::string& layoutPath, const std::filesystem::path& outFolder,
             const std::wstring& mapName) {
    Layout layout;
    if (!ReadLayout(layoutPath, layout)) return false;
    const int h = static_cast<int>(layout.rows.size());
    const int w = static_cast<int>(layout.rows[0].size());

    // Fixed tile variants: the same layout gives the same bytes.
    SeedRandom(5489u);
    world.Create(w, h);
    world.horizonRow = layout.horizon;
    world.levelProperties = TaggedValueMap();
    for (const auto& [key, value] : layout.params) world.levelProperties.Set(HashStringBase<32>(key).hash, value);
    std::vector<std::pair<const Item*, vec2<int>>> objects;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Symbol& symbol = kLegend.at(layout.rows[static_cast<size_t>(y)][static_cast<size_t>(x)]);
            WorldCell& cell = *world.CellAt(x, y);
            const int fg = TypeIndex(world, symbol.fg, layoutPath);
            const int bg = TypeIndex(world, symbol.bg, layoutPath);
            if ((symbol.fg[0] && fg < 0) || (symbol.bg[0] && bg < 0)) return false;
            cell.fg = static_cast<int16_t>(fg);
            cell.bg = static_cast<int16_t>(bg);
            cell.water = symbol.water;
            cell.flags = symbol.flags;
            // Below the surface only what borders an explored place is known.
            if (symbol.kind != SEEN && !NearSeen(layout, x, y)) cell.flags |= CELL_UNREVEALED;
            if (symbol.object[0]) {
                const Item* item = world.FindItem(HashStringBase<32>(symbol.object));
                if (!item) {
                    std::fprintf(stderr, "make_maps: %s: the data has no item \"%s\"\n", layoutPath.c_str(),
                                 symbol.object);
                    return false;
                }
                objects.emplace_back(item, vec2<int>(x, y));
            }
        }

    // Below the horizon every 2 × 2 area is enclosed and shows a cave wall:
    // moss where the area holds air, bare rock elsewhere.
    const int cw = w / 2;
    for (int cy = 0; cy < h / 2; ++cy)
        for (int cx = 0; cx < cw; ++cx) {
            CoarseCell& coarse = world.coarseCells[static_cast<size_t>(cy * cw + cx)];
            if (cy * 2 < layout.horizon) continue;
            bool air = false;
            for (int k = 0; k < 4; ++k) {
                const char c = layout.rows[static_cast<size_t>(cy * 2 + k / 2)][static_cast<size_t>(cx * 2 + k % 2)];
                air = air || kLegend.at(c).kind == SEEN;
            }
            const int16_t* walls = air ? kMossWalls : kRockWalls;
            coarse.background = walls[(cx * 7 + cy * 13) % 2];
            coarse.open = 0;
            coarse.lightColor = 0xFF000000u;
        }

    for (const auto& [item, at] : objects)
        if (!world.CreateEntity(item, at)) {
            std::fprintf(stderr, "make_maps: %s: the object at (%d, %d) cannot be made\n", layoutPath.c_str(),
                         at.x, at.y);
            return false;
        }

    // The engine takes paths outside its own folders as game-relative: the
    // map is written relative to the out folder, from inside it.
    const std::filesystem::path data = std::filesystem::current_path();
    std::error_code error;
    const std::wstring folder(layout.folder.begin(), layout.folder.end());
    std::filesystem::create_directories(outFolder / layout.folder, error);
    std::filesystem::current_path(outFolder, error);
    const bool written = !error && world.SaveMapFile(folder + L"/" + mapName + L".map");
    std::filesystem::current_path(data, error);
    if (!written) {
        std::fprintf(stderr, "make_maps: cannot write %s/%s/%ls.map\n", outFolder.c_str(), layout.folder.c_str(),
                     mapName.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: make_maps <out folder> <data folder> <layout.txt>...\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path out = fs::absolute(argv[1]);
    std::vector<fs::path> layouts;
    for (int i = 3; i < argc; ++i) layouts.push_back(fs::absolute(argv[i]));
    if (!BindEngineInterface()) {
        std::fprintf(stderr, "make_maps: the engine library refused its interface\n");
        return 1;
    }
    // The engine reads game-relative names from the working folder.
    if (chdir(argv[2]) != 0) {
        std::fprintf(stderr, "make_maps: cannot enter the data folder %s\n", argv[2]);
        return 1;
    }
    new Config("data/world.xml");
    Ref<World> world(new World());
    // Objects are stored by pixel position and the game finds their cells at
    // its own cell size: the maps are written at that size.
    if (Config::Instance()->blocksize > 0) world->blockSize = Config::Instance()->blocksize;
    CurrentWorld = world.Get();
    world->LoadItems("data/items.xml");
    world->LoadBlocks("data/blocks.xml");
    if (world->items.empty() || world->FindBlockTypeIndex(HashStringBase<32>("stone")) < 0) {
        std::fprintf(stderr, "make_maps: no block or item types in %s/data\n", argv[2]);
        return 1;
    }
    for (const fs::path& layout : layouts)
        if (!Convert(*world, layout.string(), out, layout.stem().wstring())) return 1;
    CurrentWorld = nullptr;
    return 0;
}
