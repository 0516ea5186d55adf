// The trees' save section, behind one byte that picks the save version it is
// read as (71, 72, 261 or the current one), into a 40 × 20 level of the
// shipped block types with a row of trees on it. What loads is written again
// and must load to the same records; then frames of growth and planting and
// a firefly refresh run over it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "GameData.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "framework/core/engFile.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "world/World.h"
#include "world/nature/BlocksManager.h"
#include "world/nature/Trees.h"

namespace {

constexpr int32_t kVersions[] = {71, 72, 261, SAVE_FORMAT_VERSION};

bool Same(const TreeRecord& a, const TreeRecord& b) {
    return a.x == b.x && a.y == b.y && a.maxHeight == b.maxHeight && a.height == b.height &&
           a.typeIndex == b.typeIndex;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzzsupport::DataWorld scope(false);
    World& world = *scope.world;
    new Config("data/world.xml");
    LevelConfig::Instance()->vegetationTemplate = "normal";
    world.LoadBlocks("data/blocks.xml");
    world.InitGrid(40, 20);
    world.horizonRow = 12;
    const int dirt = world.FindBlockTypeIndex(HashStringBase<32>("dirt"));
    const int tree = world.FindBlockTypeIndex(HashStringBase<32>("tree"));
    for (int x = 0; x < 40; ++x) {
        world.SetBlock(x, 12, dirt, false);
        if (x % 3 == 0) world.PlaceBlock(x, 11, tree, false);
    }
    for (size_t i = 0; i < world.blockTypes.size(); ++i) world.loadRemap.push_back(static_cast<int32_t>(i));
    world.InitSpecialBlocks();
    new BlocksManager();
    SaveVersion = kVersions[data[0] % 4];

    Trees& trees = *world.trees;
    fuzzsupport::PutInput(L"saves/trees.sav", data + 1, size - 1);
    engFile in(L"saves/trees.sav", engFile::MODE_MEMORY);
    if (!trees.Load(in)) {
        SaveVersion = SAVE_FORMAT_VERSION;
        return 0;
    }
    const std::vector<TreeRecord> loaded = trees.records;
    const auto table = trees.maxHeights;
    {
        engFile out(L"saves/again.sav", engFile::MODE_WRITE);
        trees.Save(out);
    }
    // Written back, the section reads as the current version.
    SaveVersion = SAVE_FORMAT_VERSION;
    engFile back(L"saves/again.sav", engFile::MODE_MEMORY);
    if (!trees.Load(back) || trees.records.size() != loaded.size() || trees.maxHeights.size() != table.size())
        std::abort();
    for (size_t i = 0; i < loaded.size(); ++i)
        if (!Same(trees.records[i], loaded[i])) std::abort();
    for (size_t i = 0; i < table.size(); ++i)
        if (trees.maxHeights[i].first != table[i].first) std::abort();
    trees.growthTimer = 0.0f;
    trees.newTreeTimer = 0.0f;
    for (int frame = 0; frame < 4; ++frame) trees.Update(0.5f);
    trees.RefreshFireflies();
    return 0;
}
