// The quests' save section on a small level, read as the save version the
// first three bytes choose, over the shipped quest file: what loads is written
// again, must load again and write the same bytes, then a few game events
// reach the quests.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzLevel.h"
#include "framework/core/engMemoryFile.h"
#include "quests/QuestsManager.h"
#include "session/GameSaveHeader.h"
#include "session/NotifyManager.h"

namespace {

std::string Saved(const QuestsManager& manager) {
    engMemoryFile out;
    manager.Save(out);
    return out.Bytes();
}

std::string ShippedQuests() {
    std::string text;
    if (FILE* file = std::fopen(TOLVANE_CONTENT_DIR "/data/quests.xml", "rb")) {
        char buffer[4096];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
        std::fclose(file);
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    static World* level = fuzzsupport::NewSmallLevel();
    (void)level;
    static const std::string quests = ShippedQuests();
    fuzzsupport::World().world.engine.PutFile(L"data/quests.xml", quests);
    NotifyManager::ClearInstance();
    // The old versions reach the record's gates at 121, 148 and 159.
    SaveVersion = fuzzsupport::OldOrChosenVersion(data, 100);
    QuestsManager* manager = new QuestsManager();
    engMemoryFile in(std::string(reinterpret_cast<const char*>(data + 3), size - 3));
    if (!manager->Load(in)) return 0;
    SaveVersion = SAVE_FORMAT_VERSION;
    const std::string first = Saved(*manager);
    QuestsManager* again = new QuestsManager();
    engMemoryFile back(first);
    if (!again->Load(back)) std::abort();
    if (Saved(*again) != first) std::abort();
    again->OnGameEvent(QUEST_EVENT_DIG, {TaggedValue(0), TaggedValue::FromIntPair({3, 4})});
    again->OnGameEvent(QUEST_EVENT_KILL, {TaggedValue(0x8000)});
    again->OnGameEvent(QUEST_EVENT_SHOP, {});
    again->StartNextQuest();
    again->RemoveShownCompleted();
    return 0;
}
