// An agent's save section: the first byte picks the save-format version it
// is read under, the rest is the section, read into an agent with one slot
// record of each kind. What loads under the current version is written,
// read into a fresh agent and written again: the two writes must agree.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "creatures/AI.h"
#include "framework/core/engMemoryFile.h"
#include "session/GameSaveHeader.h"

namespace {

Ref<AI> Agent() {
    Ref<AI> agent(new AI(nullptr, "fuzz"));
    for (std::vector<AISlotRecord>& list : agent->animationSlots) {
        AISlotRecord record;
        record.name.AssignString("0");
        list.push_back(record);
    }
    return agent;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzzsupport::World();
    static const int32_t versions[] = {101, 102, 103, 104, 109, 110, 140, 141, 153, 154, 155, 156, 197, 198,
                                       229, 230, 259, 260, SAVE_FORMAT_VERSION};
    SaveVersion = versions[data[0] % (sizeof(versions) / sizeof(versions[0]))];
    engMemoryFile in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    Ref<AI> agent = Agent();
    if (!agent->Load(in) || SaveVersion != SAVE_FORMAT_VERSION) return 0;
    engMemoryFile out;
    agent->Save(out);
    engMemoryFile back(out.Bytes());
    Ref<AI> again = Agent();
    if (!again->Load(back)) std::abort();
    engMemoryFile twice;
    again->Save(twice);
    if (twice.Bytes() != out.Bytes()) std::abort();
    return 0;
}
