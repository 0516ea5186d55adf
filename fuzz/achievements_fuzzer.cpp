// The save game's achievements section: two bytes choose the version (from
// 150, before the section, to versions newer than the game writes), the
// rest is the section. Before the section progress 27 starts at 1; what
// loads, written again, reads back the same under the version the game writes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzSupport.h"
#include "framework/core/engFile.h"
#include "net/OnlineAchievements.h"

namespace {

struct Copy {
    uint8_t unlocked[OnlineAchievements::ACHIEVEMENT_COUNT];
    int32_t progress[OnlineAchievements::ACHIEVEMENT_COUNT];
    uint8_t stored[OnlineAchievements::ACHIEVEMENT_COUNT];
};

Copy Take() {
    Copy copy;
    std::memcpy(copy.unlocked, OnlineAchievements::unlocked, sizeof copy.unlocked);
    std::memcpy(copy.progress, OnlineAchievements::progress, sizeof copy.progress);
    std::memcpy(copy.stored, OnlineAchievements::stored, sizeof copy.stored);
    return copy;
}

bool Same(const Copy& a, const Copy& b) {
    return std::memcmp(a.unlocked, b.unlocked, sizeof a.unlocked) == 0 &&
           std::memcmp(a.progress, b.progress, sizeof a.progress) == 0 &&
           std::memcmp(a.stored, b.stored, sizeof a.stored) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::World();
    if (size < 2) return 0;
    SaveVersion = fuzzsupport::ChosenVersion(data);
    fuzzsupport::PutInput(L"saves/achievements.sav", data + 2, size - 2);
    engFile in(L"saves/achievements.sav", engFile::MODE_MEMORY);
    if (!OnlineAchievements::LoadState(in)) return 0;
    const Copy loaded = Take();
    if (SaveVersion < 183 && loaded.progress[27] != 1) std::abort();
    {
        engFile out(L"saves/again.sav", engFile::MODE_WRITE);
        OnlineAchievements::SaveState(out);
    }
    const bool same = fuzzsupport::ReloadsSame([&] {
        OnlineAchievements::ClearState();
        engFile back(L"saves/again.sav", engFile::MODE_MEMORY);
        return OnlineAchievements::LoadState(back) && Same(loaded, Take());
    });
    if (!same) std::abort();
    return 0;
}
