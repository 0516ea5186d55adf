// The yeti's two readers over the small level of the creature targets. The
// first byte's low bit picks the reader. 0: the rest is the 20-byte state
// record a peer sends, applied to a fresh yeti; whatever it took, the yeti
// writes a record of exactly 20 bytes that names a known resource or none
// and a home cell on the level, and a second yeti applying that record
// writes the same bytes. 1: the upper bits pick the save version, the rest
// is the yeti's save record, round-tripped under the current version as
// every creature record is. Either way a few frames run after, and no
// position or velocity may stop being a number.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CreatureRecords.h"
#include "YetiLevel.h"
#include "dwarves/AIManager.h"
#include "monsters/MonstersManager.h"
#include "monsters/YetiNew.h"
#include "session/GameSaveHeader.h"

namespace {

std::string YetiStateOf(YetiNew& yeti) {
    void* data = nullptr;
    const int size = yeti.GetStateBlob(&data, 50);
    if (size != YetiNew::STATE_SIZE || !data) std::abort();
    return std::string(static_cast<const char*>(data), static_cast<size_t>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ::World* level = fuzzsupport::NewYetiLevel();
    AIManager::Instance();
    if (size < 1) return 0;
    MonstersManager* manager = nullptr;
    if ((data[0] & 1) == 0) {
        manager = fuzzsupport::FreshMonstersRegistry(*level);
        YetiNew* yeti = fuzzsupport::NewCreature<YetiNew>(*manager, "yeti");
        yeti->ApplyStateBlob(data + 1, static_cast<int>(size - 1));
        const std::string state = YetiStateOf(*yeti);
        if (yeti->freed != 0 && yeti->freed != 1) std::abort();
        if (yeti->cargo != -1 && !level->GetResource(yeti->cargo)) std::abort();
        if (!level->IsInGrid(yeti->homeCell.x, yeti->homeCell.y)) std::abort();
        YetiNew* copy = fuzzsupport::NewCreature<YetiNew>(*manager, "yeti");
        copy->ApplyStateBlob(state.data(), static_cast<int>(state.size()));
        if (YetiStateOf(*copy) != state) std::abort();
    } else {
        SaveVersion = fuzzsupport::kYetiVersions[(data[0] >> 1) % fuzzsupport::kYetiVersionCount];
        const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
        manager = fuzzsupport::ReloadedRecord<YetiNew>(
            bytes, [] { return fuzzsupport::FreshMonstersRegistry(*level); }, "yeti");
        SaveVersion = SAVE_FORMAT_VERSION;
    }
    if (manager) fuzzsupport::RunFinite(*manager);
    return 0;
}
