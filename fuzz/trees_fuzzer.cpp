// The craft tree, the technology tree and the tree texts: the input as the
// shipped planet's craft and technology tables and as "data/tech_locale.csv",
// built over the shipped recipes in both tree modes, then researched and
// repaired as after a load.
#include <cstdint>

#include "GameData.h"
#include "data/LevelConfig.h"
#include "data/Reciper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::DataWorld scope(true);
    fuzzsupport::PutInput(L"data/usual_medium_crafttree.csv", data, size);
    fuzzsupport::PutInput(L"data/usual_medium_techtree.csv", data, size);
    fuzzsupport::PutInput(L"data/tech_locale.csv", data, size);
    LevelConfig* level = LevelConfig::Instance();
    level->planetType = HashStringBase<32>("usual_medium");
    level->planetName = "usual_medium";
    for (int mode : {TechRodadTree, TechTree}) {
        level->header->techMode = mode;
        Reciper* book = Reciper::Instance();
        book->ReloadTrees();
        book->RelocalizeTechNodes();
        book->MarkRodadTreeStarts();
        book->StartResearchForLevel(1);
        book->RefreshTrees();
        book->ResearchAll();
        for (int resource = -1; resource < 4; ++resource) book->OnResourceGained(vec2<int>(0, 0), resource);
    }
    return 0;
}
