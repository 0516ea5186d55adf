// The two menus between the main menu and a game, opened over the shipped
// content (main.pak beside the program) and slot files on disk: the planet
// choice (its layout, the picture rules, the four level files and a slot
// with all four game files) and the save-slot choice over fifteen slots that
// each hold a campaign of four planets. The figure is the time column, a
// dialog made and opened, beside its budget (budget_ms).
#include <benchmark/benchmark.h>

#include <string>

#include "ShippedEngine.h"
#include "data/LevelConfig.h"
#include "data/XmlLoader.h"
#include "framework/app/engGameApp.h"
#include "framework/core/StringTable.h"
#include "framework/core/engLocal.h"
#include "framework/media/FontRegistry.h"
#include "framework/media/SoundManager.h"
#include "framework/media/engParticleManager.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engLayoutFactory.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "session/GameSaves.h"
#include "session/ProfileAccess.h"
#include "ui/ChooseLevelDialog.h"
#include "ui/SelectSlotDialog.h"
#include "world/generation/PlanetTypes.h"

namespace {

constexpr int kPlanets = 4;
int32_t profileSlot = 0;

struct Menus {
    Menus() {
        FontRegistry::Instance()->Load();
        g_ProfileAccess.currentSlot = [] { return &profileSlot; };
    }
    ~Menus() {
        g_ProfileAccess = ProfileAccess();
        DialogManager::ClearInstance();
        GameSaves::ClearInstance();
        LevelConfig::ClearInstance();
        XmlLoader::ClearInstance();
        PlanetTypes::ClearInstance();
        LayoutFactoryRegistry::ClearInstance();
        engParticleManager::ClearInstance();
        SoundManager::ClearInstance();
        FontRegistry::ClearInstance();
        StringTable::ClearInstance();
        engLocal::ClearInstance();
    }

    // A titled campaign that reached its last planet, with a game file of
    // each planet.
    static bool PutFullSlot(int slot) {
        GameSaveHeader header;
        header.techMode = TechTree;
        header.currentPart = kPlanets;
        header.highestPart = kPlanets - 1;
        header.title = L"Hall " + std::to_wstring(slot + 1);
        header.playTime = 3600.0f * static_cast<float>(slot + 1);
        for (int part = 1; part <= kPlanets; ++part) {
            engFile file;
            const std::wstring path = GameSaves::SlotFolder(slot) + L"game" + std::to_wstring(part) + L".sav";
            if (!file.Open(path.c_str(), engFile::MODE_WRITE)) return false;
            const int32_t head[2] = {SAVE_FORMAT_VERSION, part};
            const float seconds = 900.0f * static_cast<float>(part);
            file.Write(head, sizeof head);
            file.Write(&seconds, sizeof seconds);
        }
        return Game::WriteSlotHeader(slot, header);
    }

    ShippedEngine shipped;
    engGameApp app{L"1.2.3"};
};

void BM_ChooseLevelDialogOpen(benchmark::State& state) {
    Menus menus;
    if (!Menus::PutFullSlot(0)) {
        state.SkipWithError("the slot could not be written");
        return;
    }
    size_t planets = 0;
    for (auto _ : state) {
        Ref<ChooseLevelDialog> dialog(new ChooseLevelDialog(0));
        dialog->Open();
        planets = dialog->levels.size();
        benchmark::DoNotOptimize(dialog.Get());
    }
    if (planets != kPlanets) state.SkipWithError("the planets did not load (is main.pak beside the program?)");
    state.counters["planets"] = static_cast<double>(planets);
    state.counters["budget_ms"] = 5;
}
BENCHMARK(BM_ChooseLevelDialogOpen)->Unit(benchmark::kMillisecond);

void BM_SelectSlotDialogOpen(benchmark::State& state) {
    Menus menus;
    for (int slot = 0; slot < GameSaves::SLOT_COUNT; ++slot) {
        if (Menus::PutFullSlot(slot)) continue;
        state.SkipWithError("a slot could not be written");
        return;
    }
    int saved = 0;
    for (auto _ : state) {
        Ref<SelectSlotDialog> dialog(new SelectSlotDialog());
        dialog->Open();
        benchmark::DoNotOptimize(dialog.Get());
    }
    for (int slot = 0; slot < GameSaves::SLOT_COUNT; ++slot) saved += GameSaves::Instance()->HasSave(slot);
    if (saved != GameSaves::SLOT_COUNT) state.SkipWithError("not every slot reads");
    state.counters["slots"] = saved;
    state.counters["budget_ms"] = 5;
}
BENCHMARK(BM_SelectSlotDialogOpen)->Unit(benchmark::kMillisecond);

}  // namespace
