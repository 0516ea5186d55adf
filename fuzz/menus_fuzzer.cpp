// The save-slot choice and the planet choice over what the player's folder
// and the content give them: the input is cut into the picture rules
// "data/planet_icons.xml", the level file "levels/1.xml", slot 1's "info"
// and its game file "game1.sav", each an uint16 length (0xFFFF for none)
// and that many bytes. The slot list is filled and renamed; the planet
// choice reads the rules, the planets and the play time, shows each planet
// and slides to the next.
#include <algorithm>
#include <cstdint>
#include <string>

#include "GameData.h"
#include "UiFixtures.h"
#include "framework/core/StringTable.h"
#include "framework/core/TimerManager.h"
#include "framework/media/engParticleManager.h"
#include "framework/ui/DialogManager.h"
#include "session/GameSaves.h"
#include "session/ProfileAccess.h"
#include "ui/ChooseLevelDialog.h"
#include "ui/SelectSlotDialog.h"

namespace {

int32_t slotInUse = 0;

void ClearMenus() {
    GameSaves::ClearInstance();
    StringTable::ClearInstance();
    TimerManager::ClearInstance();
    DialogManager::ClearInstance();
    uitest::ResetUiSingletons();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Held to the end: the manager's particle blocks, which the layout's
    // effects take, live as long as the program, and its end is no leak.
    static engParticleManager* particles = [] {
        engParticleManager* made = engParticleManager::Instance();
        made->AddReference();
        return made;
    }();
    (void)particles;
    fuzzsupport::DataWorld scope(false);
    testsupport::RecordingEngine& engine = fuzzsupport::World().world.engine;
    ClearMenus();
    g_ProfileAccess.currentSlot = [] { return &slotInUse; };
    slotInUse = 0;
    const std::wstring folder = GameSaves::SlotFolder(0);
    const std::wstring paths[] = {L"data/planet_icons.xml", L"levels/1.xml", folder + L"info", folder + L"game1.sav"};
    size_t at = 0;
    for (const std::wstring& path : paths) {
        if (at + 2 > size) break;
        const size_t length = data[at] | data[at + 1] << 8;
        at += 2;
        if (length == 0xFFFF) continue;
        const size_t taken = std::min(length, size - at);
        engine.PutFile(path, std::string(reinterpret_cast<const char*>(data + at), taken));
        at += taken;
    }
    {
        Ref<SelectSlotDialog> slots(new SelectSlotDialog());
        slots->Open();
        slots->selectedSlot = 0;
        slots->renaming = true;
        slots->RefreshButtons();
        slots->typedName = L"%1 %2";
        slots->ApplyRename();
        slots->CancelRename();
    }
    {
        Ref<ChooseLevelDialog> planets(new ChooseLevelDialog(-1));
        planets->Open();
        for (int32_t index = 0; index < static_cast<int32_t>(planets->levels.size()); ++index) {
            planets->selectedIndex = index;
            planets->ShowLevel();
        }
        planets->selectedIndex = 0;
        planets->SlideOutNext();
        for (int frame = 0; frame < 4; ++frame) planets->Update(0.3f);
    }
    g_ProfileAccess = ProfileAccess();
    ClearMenus();
    return 0;
}
