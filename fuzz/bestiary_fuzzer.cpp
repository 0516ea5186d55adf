// The bestiary's catalogue "data/beastiary.xml" as the diary loads it, under
// a fixed text table and met list: an unreadable file is a log line and an
// empty list; every shown entry is a met creature with a rating of 0 to 3.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"
#include "session/ProfileAccess.h"
#include "ui/DiaryDialog.h"

namespace {

std::vector<int32_t> met;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testsupport::RecordingEngine& engine = fuzzsupport::World().world.engine;
    engine.files.clear();
    engine.PutFile(L"data/beastiary_locale.csv", "goblin;Goblin;Green\nslug;Slug\n");
    fuzzsupport::PutInput(L"data/beastiary.xml", data, size);
    met = {static_cast<int32_t>(HashStringBase<32>("goblin").hash), static_cast<int32_t>(HashStringBase<32>("slug").hash),
           static_cast<int32_t>(HashStringBase<32>("sheep").hash)};
    g_ProfileAccess.metCreatures = [] { return &met; };
    {
        Ref<DiaryDialog> diary(new DiaryDialog(DiaryDialog::NOTES));
        diary->LoadBestiary();
        if (diary->bestiaryEntries.size() > met.size()) std::abort();
        for (const BestiaryEntry& entry : diary->bestiaryEntries) {
            if (entry.danger < 0 || entry.danger > 3) std::abort();
            if (std::find(met.begin(), met.end(), static_cast<int32_t>(entry.creature.hash)) == met.end()) std::abort();
        }
    }
    g_ProfileAccess = ProfileAccess();
    return 0;
}
