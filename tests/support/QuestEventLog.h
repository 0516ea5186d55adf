// The game events the quests are offered, each with its first argument as
// an integer (-1 when it has none).
#pragma once

#include <utility>
#include <vector>

#include "quests/QuestsManager.h"

class QuestEventLog : public QuestRequire {
public:
    void OnGameEvent(int kind, const std::vector<TaggedValue>& arguments) override {
        int first = -1;
        if (!arguments.empty()) arguments[0].ToInt(first);
        events.emplace_back(kind, first);
    }
    std::vector<std::pair<int, int>> events;
};
