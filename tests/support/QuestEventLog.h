// A quest requirement that only listens: the game events the quests are
// offered, each with its first argument as an integer (-1 when it has none).
// It never completes.
#pragma once

#include <utility>
#include <vector>

#include "quests/QuestsManager.h"

class QuestEventLog : public QuestRequire {
public:
    void LoadXml(const engXmlNode&) override {}
    bool OnEvent(int kind, const std::vector<TaggedValue>& arguments) override {
        int first = -1;
        if (!arguments.empty()) arguments[0].ToInt(first);
        events.emplace_back(kind, first);
        return false;
    }
    void SaveState(engFile&) override {}
    bool LoadState(engFile&) override { return true; }
    uint32_t GetClassId() const override { return 0; }
    bool IsDone() const override { return false; }

    std::vector<std::pair<int, int>> events;
};
