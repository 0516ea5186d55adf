// The diary's flow of 999 quests in progress into spreads, over the shipped
// "mess_diary" with its fonts (main.pak beside the program): every slot's
// text set and measured, two tasks matched to each page. The figure is the
// time column, one whole flow, beside its budget (budget_ms). The texts are
// as long as the shipped quests', with a page-filling one every 40 tasks.
#include <benchmark/benchmark.h>

#include <string>

#include "ShippedEngine.h"
#include "framework/app/engGameApp.h"
#include "framework/core/StringTable.h"
#include "framework/core/engLocal.h"
#include "framework/media/FontRegistry.h"
#include "framework/ui/DialogManager.h"
#include "quests/QuestsManager.h"
#include "ui/DiaryDialog.h"

namespace {

struct Book {
    Book() {
        shipped.StartScreen();
        FontRegistry::Instance()->Load();
    }
    ~Book() {
        DialogManager::ClearInstance();
        FontRegistry::ClearInstance();
        StringTable::ClearInstance();
        engLocal::ClearInstance();
    }

    ShippedEngine shipped;
    engGameApp app{L"1.2.3"};
};

void BM_DiaryFlowOf999Tasks(benchmark::State& state) {
    Book book;
    Ref<DiaryDialog> diary(new DiaryDialog(DiaryDialog::NOTES));
    if (!diary->GetLayout() || !diary->GetLayout()->FindObject("page_size")) {
        state.SkipWithError("mess_diary did not load (is main.pak beside the program?)");
        return;
    }
    diary->Open();
    for (int i = 0; i < DiaryDialog::MAX_TASKS; ++i) {
        Ref<QuestInstance> quest(new QuestInstance());
        quest->titleText = "Quest " + std::to_string(i);
        // Descriptions as long as the shipped quests' (up to about 200
        // characters), and now and then a very long one that fills a page.
        std::string desc = "Dig a tunnel through the hill.";
        const int more = i % 40 == 0 ? 60 : (i % 7) * 2;
        for (int k = 0; k < more; ++k) desc += " More stone to cut.";
        quest->descText = desc;
        diary->taskList.push_back(quest);
    }
    for (auto _ : state) diary->FlowTasks();
    state.counters["tasks"] = static_cast<double>(diary->taskList.size());
    state.counters["spreads"] = diary->spreadCount;
    state.counters["pages"] = diary->pageCount;
    state.counters["budget_ms"] = 50;
}
BENCHMARK(BM_DiaryFlowOf999Tasks)->Unit(benchmark::kMillisecond);

}  // namespace
