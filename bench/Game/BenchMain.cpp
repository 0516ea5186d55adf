// The game benchmarks' entry: Google Benchmark's own, with a reporter that,
// after every benchmark, names each singleton and the engine binding the
// benchmark left behind and lets them go. A benchmark that leaves a board,
// a world's renderer or a manager pointing into its freed level would
// otherwise hand them to whichever benchmark runs next. What was left is
// written to the error stream ("left behind: ..."), which scripts/bench
// counts.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/Profile.h"
#include "app/TolvaneApp.h"
#include "creatures/IEnemyBase.h"
#include "data/Backgrounds.h"
#include "data/BlockType.h"
#include "data/Border.h"
#include "data/Config.h"
#include "data/CrashVisitHistory.h"
#include "data/Farms.h"
#include "data/GameSettings.h"
#include "data/LevelConfig.h"
#include "data/Reciper.h"
#include "data/Scale.h"
#include "data/SoundBinder.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharLevels.h"
#include "framework/core/DrawHelper.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/RatePromptSettings.h"
#include "framework/core/StringTable.h"
#include "framework/core/TextConverter.h"
#include "framework/core/TimerManager.h"
#include "framework/core/engLocal.h"
#include "framework/media/FontRegistry.h"
#include "framework/media/SoundManager.h"
#include "framework/media/SpineAnimator.h"
#include "framework/media/engParticleManager.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/LayoutAnimationLibrary.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayoutFactory.h"
#include "monsters/GoblinCommander.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "net/ListenerManager.h"
#include "net/LobbyInstance.h"
#include "net/NetworkHelper.h"
#include "objects/CollisionManager.h"
#include "objects/RailManager.h"
#include "quests/PrizeManager.h"
#include "quests/QuestsManager.h"
#include "quests/TaskManager.h"
#include "session/Animator.h"
#include "session/Effecter.h"
#include "session/EventsManager.h"
#include "session/Game.h"
#include "session/GameSaves.h"
#include "session/Helper.h"
#include "session/Messager.h"
#include "session/NotifyManager.h"
#include "session/Render.h"
#include "session/Sounds.h"
#include "ui/MiniMap.h"
#include "ui/SpineLayoutManager.h"
#include "ui/SpineScreenMessage.h"
#include "world/DynamicLighting.h"
#include "world/LevelPrism.h"
#include "world/Parallax.h"
#include "world/generation/PlanetTypes.h"
#include "world/nature/BlocksManager.h"
#include "world/nature/CreepPlantsManager.h"
#include "world/nature/Weather.h"
#include "world/water/Water.h"

namespace {

// Lets the singleton go when one is current; its name, when it was.
template <class T>
void Release(const char* name, std::vector<std::string>& left) {
    if (!IInstance<T>::PeekInstance()) return;
    left.emplace_back(name);
    IInstance<T>::ClearInstance();
}

// The singletons a benchmark may make, the game session first, so that
// what it holds finds the managers it uses as it goes. The log stays: it is
// the process's, and its mask keeps the programs' output clean.
std::vector<std::string> ReleaseSingletons() {
    std::vector<std::string> left;
#define TOLVANE_RELEASE(T) Release<T>(#T, left)
    TOLVANE_RELEASE(Game);
    TOLVANE_RELEASE(TolvaneApp);
    TOLVANE_RELEASE(AIManager);
    TOLVANE_RELEASE(MonstersManager);
    TOLVANE_RELEASE(MonstersWaves);
    TOLVANE_RELEASE(GoblinCommander);
    TOLVANE_RELEASE(EnemyManager);
    TOLVANE_RELEASE(QuestsManager);
    TOLVANE_RELEASE(TaskManager);
    TOLVANE_RELEASE(PrizeManager);
    TOLVANE_RELEASE(EventsManager);
    TOLVANE_RELEASE(NotifyManager);
    TOLVANE_RELEASE(Messager);
    TOLVANE_RELEASE(Helper);
    TOLVANE_RELEASE(Animator);
    TOLVANE_RELEASE(Effecter);
    TOLVANE_RELEASE(CollisionManager);
    TOLVANE_RELEASE(RailManager);
    TOLVANE_RELEASE(BlocksManager);
    TOLVANE_RELEASE(CreepPlantsManager);
    TOLVANE_RELEASE(Weather);
    TOLVANE_RELEASE(Water);
    TOLVANE_RELEASE(DynamicLighting);
    TOLVANE_RELEASE(LevelPrism);
    TOLVANE_RELEASE(Parallax);
    TOLVANE_RELEASE(MiniMap);
    TOLVANE_RELEASE(SpineScreenMessage);
    TOLVANE_RELEASE(SpineLayoutManager);
    TOLVANE_RELEASE(Render);
    TOLVANE_RELEASE(Sounds);
    TOLVANE_RELEASE(Frustum);
    TOLVANE_RELEASE(NetworkHelper);
    TOLVANE_RELEASE(LobbyInstance);
    TOLVANE_RELEASE(ListenerManager);
    TOLVANE_RELEASE(GameSaves);
    TOLVANE_RELEASE(Profile);
    TOLVANE_RELEASE(CharLevels);
    TOLVANE_RELEASE(LevelConfig);
    TOLVANE_RELEASE(PlanetTypes);
    TOLVANE_RELEASE(FarmManager);
    TOLVANE_RELEASE(Reciper);
    TOLVANE_RELEASE(Backgrounds);
    TOLVANE_RELEASE(Borderer);
    TOLVANE_RELEASE(SoundBinder);
    TOLVANE_RELEASE(CrashVisitHistory);
    TOLVANE_RELEASE(GameSettings);
    TOLVANE_RELEASE(Config);
    TOLVANE_RELEASE(Scale);
    TOLVANE_RELEASE(XmlLoader);
    TOLVANE_RELEASE(DialogManager);
    TOLVANE_RELEASE(LayoutAnimationLibrary);
    TOLVANE_RELEASE(LayoutFactoryRegistry);
    TOLVANE_RELEASE(SpineAnimator);
    TOLVANE_RELEASE(engParticleManager);
    TOLVANE_RELEASE(FontRegistry);
    TOLVANE_RELEASE(SoundManager);
    TOLVANE_RELEASE(engInput);
    TOLVANE_RELEASE(TimerManager);
    TOLVANE_RELEASE(DrawHelper);
    TOLVANE_RELEASE(RatePromptSettings);
    TOLVANE_RELEASE(TextConverter);
    TOLVANE_RELEASE(StringTable);
    TOLVANE_RELEASE(engLocal);
    TOLVANE_RELEASE(FileSystemHelper);
#undef TOLVANE_RELEASE
    return left;
}

// The reporter the flags ask for, which after each benchmark's runs clears
// what the benchmark left.
class ClearingReporter : public benchmark::BenchmarkReporter {
public:
    explicit ClearingReporter(std::unique_ptr<benchmark::BenchmarkReporter> inner) : inner_(std::move(inner)) {}

    bool ReportContext(const Context& context) override {
        inner_->SetOutputStream(&GetOutputStream());
        inner_->SetErrorStream(&GetErrorStream());
        return inner_->ReportContext(context);
    }
    void ReportRuns(const std::vector<Run>& runs) override {
        inner_->ReportRuns(runs);
        std::vector<std::string> left = ReleaseSingletons();
        if (SetEngineInterface(nullptr)) left.emplace_back("the engine binding");
        if (left.empty() || runs.empty()) return;
        std::string names;
        for (const std::string& name : left) names += (names.empty() ? "" : ", ") + name;
        std::fprintf(stderr, "left behind: %s by %s\n", names.c_str(), runs.front().benchmark_name().c_str());
        std::fflush(stderr);
    }
    void Finalize() override { inner_->Finalize(); }

private:
    std::unique_ptr<benchmark::BenchmarkReporter> inner_;
};

std::unique_ptr<benchmark::BenchmarkReporter> ReporterFor(const std::string& format) {
    if (format == "json") return std::make_unique<benchmark::JSONReporter>();
    return std::make_unique<benchmark::ConsoleReporter>(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                                              : benchmark::ConsoleReporter::OO_Tabular);
}

}  // namespace

int main(int argc, char** argv) {
    // Read before Initialize takes the flags out.
    std::string format = "console";
    constexpr const char* kFormat = "--benchmark_format=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], kFormat, std::strlen(kFormat)) == 0) format = argv[i] + std::strlen(kFormat);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ClearingReporter reporter(ReporterFor(format));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
