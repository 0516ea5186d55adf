// "data/quests.xml" on a small level: the registry reads the file and its
// quests, their texts, starts and offers them a few game events, then
// writes its section, which must load again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzLevel.h"
#include "framework/core/engMemoryFile.h"
#include "quests/QuestsManager.h"
#include "session/GameSaveHeader.h"
#include "session/NotifyManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* level = fuzzsupport::NewSmallLevel();
    (void)level;
    NotifyManager::ClearInstance();
    SaveVersion = SAVE_FORMAT_VERSION;
    fuzzsupport::PutInput(L"data/quests.xml", data, size);
    QuestsManager* manager = new QuestsManager();
    manager->CreateQuests();
    for (size_t i = 0; i < manager->quests.size(); ++i) manager->LoadQuestTexts(manager->quests[i].Get());
    manager->StartNextQuest();
    manager->StartNextQuest();
    manager->OnGameEvent(QUEST_EVENT_DIG, {TaggedValue(0), TaggedValue::FromIntPair({1, 2})});
    manager->OnGameEvent(QUEST_EVENT_BUILD, {TaggedValue(0), TaggedValue::FromIntPair({1, 2})});
    manager->OnGameEvent(QUEST_EVENT_KILL, {TaggedValue(0x8C0A)});
    engMemoryFile out;
    manager->Save(out);
    QuestsManager* again = new QuestsManager();
    engMemoryFile back(out.Bytes());
    if (!again->Load(back)) std::abort();
    return 0;
}
