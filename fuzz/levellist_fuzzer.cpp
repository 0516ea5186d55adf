// The editor's level list over a folder of three map files: a whole map
// written by the game, the input as a map, and the input with a valid
// version in front. Every file must be listed, in name order, whatever its
// header holds; a header that reads keeps only boolean marks.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "framework/core/EntityMessage.h"
#include "framework/core/HashStringBase.h"
#include "ui/SelectLevelDialog.h"
#include "world/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool written = [] {
        fuzzsupport::World();
        Ref<World> map(new World());
        map->InitGrid(8, 6);
        map->levelProperties.Set(HashStringBase<32>("ready").hash, EntityMessage::FromBool(true));
        return map->SaveMapFile(L"/user/levels/a_whole.map");
    }();
    if (!written) std::abort();
    fuzzsupport::PutInput(L"/user/levels/b_input.map", data, size);
    std::string versioned;
    const int32_t version = SAVE_FORMAT_VERSION;
    versioned.append(reinterpret_cast<const char*>(&version), 4);
    versioned.append(reinterpret_cast<const char*>(data), size);
    fuzzsupport::World().world.engine.PutFile(L"/user/levels/c_versioned.map", versioned);

    Ref<SelectLevelDialog> dialog(new SelectLevelDialog());
    dialog->SetFolder(L"/user/levels");
    dialog->FillList();
    dialog->ShowPage();
    if (dialog->entries.size() != 3 || dialog->pageCount != 1) std::abort();
    if (dialog->entries[0].name != L"a_whole.map" || !dialog->entries[0].ready) std::abort();
    if (dialog->entries[1].name != L"b_input.map" || dialog->entries[2].name != L"c_versioned.map") std::abort();
    return 0;
}
