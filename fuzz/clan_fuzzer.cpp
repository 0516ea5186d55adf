// The clan's files: the first byte chooses the clan section of a game file
// (read over the shipped rule and level tables, written and read again to
// the same state), "data/exp.xml" or "data/char_levels.txt" (read as the
// data, then a few events paid and the level raised over them).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "dwarves/CharLevels.h"
#include "framework/core/engFile.h"

namespace {

std::string ShippedFile(const char* name) {
    std::string text;
    if (FILE* file = std::fopen((std::string(TOLVANE_CONTENT_DIR) + "/" + name).c_str(), "rb")) {
        char buffer[4096];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
        std::fclose(file);
    }
    return text;
}

void PutShipped() {
    static const std::string rules = ShippedFile("data/exp.xml");
    static const std::string levels = ShippedFile("data/char_levels.txt");
    auto& engine = fuzzsupport::World().world.engine;
    engine.PutFile(L"data/exp.xml", rules);
    engine.PutFile(L"data/char_levels.txt", levels);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzzsupport::World();
    PutShipped();
    const int selector = data[0] % 3;
    if (selector == 1) fuzzsupport::PutInput(L"data/exp.xml", data + 1, size - 1);
    if (selector == 2) fuzzsupport::PutInput(L"data/char_levels.txt", data + 1, size - 1);
    CharLevels& clan = *new CharLevels();
    if (selector != 0) {
        for (const char* event : {"crash_block", "build_house", "kill_monster", "new_recipe"})
            clan.AddExperience(event, 1.5f, 12);
        clan.LevelUp(1000);
        return 0;
    }
    fuzzsupport::PutInput(L"saves/clan.sav", data + 1, size - 1);
    engFile in(L"saves/clan.sav", engFile::MODE_MEMORY);
    if (!clan.Load(in)) return 0;
    const int32_t level = clan.level;
    const int32_t experience = clan.experience;
    {
        engFile out(L"saves/clan_again.sav", engFile::MODE_WRITE);
        clan.Save(out);
    }
    // The new instance replaces the first as the current one: the first is kept.
    const Ref<CharLevels> first(&clan);
    CharLevels& again = *new CharLevels();
    engFile back(L"saves/clan_again.sav", engFile::MODE_MEMORY);
    if (!again.Load(back) || again.level != level || again.experience != experience) std::abort();
    for (size_t i = 0; i < clan.expRules.size(); ++i)
        if (again.expRules[i].firstPending != clan.expRules[i].firstPending) std::abort();
    for (size_t i = 0; i < clan.achiRules.size(); ++i)
        if (again.achiRules[i].counter != clan.achiRules[i].counter ||
            again.achiRules[i].done != clan.achiRules[i].done)
            std::abort();
    return 0;
}
