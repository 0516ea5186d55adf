// The main menu's three skeleton buttons ("main_menu", "menu_goblin",
// "menu_twit_face", read from the content of the source tree) updated and
// drawn once per frame through the manager, as the Game and the menu's
// layout listener do, through the recording engine without recording. The
// same run times the skeletal runtime's own update and draw of the same three
// skeletons, so the manager's share shows: `buttons_ms` (the time column)
// beside `budget_ms` (0.3), `runtime_ms` and `over_runtime_percent` beside
// `goal_percent` (20).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "RecordingEngine.h"
#include "framework/app/engGameApp.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/engLog.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "framework/ui/engLayoutObject.h"
#include "ui/SpineButton.h"
#include "ui/SpineLayoutManager.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A file of the content tree, empty when it cannot be read.
std::string ReadContent(const std::string& path) {
    std::ifstream in(std::string(TOLVANE_CONTENT_DIR) + "/" + path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct MenuButton {
    const char* key;
    const char* skeleton;
    const char* animation;  // looped, so every frame poses the skeleton
    vec2<float> at;
};

const MenuButton kButtons[] = {{"main", "main_menu", "occurrence", {960, 500}},
                               {"quit", "menu_goblin", "main", {1810, 980}},
                               {"tf", "menu_twit_face", "occur", {110, 1000}}};

struct MenuStage {
    MenuStage() {
        previous = SetEngineInterface(&engine);
        engine.recording = false;
        // The file access reads through the application.
        engLog::ClearInstance();
        app = std::make_unique<engGameApp>(L"bench");
        std::string registry;
        for (const MenuButton& button : kButtons) {
            const std::string folder = std::string("anim/") + button.skeleton;
            const std::string file = folder + "/" + button.skeleton + ".json";
            engine.PutFile(std::wstring(file.begin(), file.end()), ReadContent(file));
            // A picture for every part the atlas names, so that each part draws.
            std::istringstream atlas(ReadContent(folder + "/" + button.skeleton + ".atlas"));
            for (std::string line; std::getline(atlas, line);) {
                if (line.empty() || line[0] == ' ' || line.find(':') != std::string::npos ||
                    line.find('.') != std::string::npos)
                    continue;
                const std::string picture = folder + "/" + line + ".png";
                engine.PutFile(std::wstring(picture.begin(), picture.end()), "png");
            }
            registry += std::string("<") + button.skeleton + " path='" + folder + "/' json='" + button.skeleton +
                        ".json'/>";
        }
        engine.PutFile(L"data/spineanimations.xml", "<spine><animations>" + registry + "</animations></spine>");
        SpineAnimator::ClearInstance();
        SpineLayoutManager::ClearInstance();
        SpineAnimator* animator = SpineAnimator::Instance();
        SpineLayoutManager* manager = SpineLayoutManager::Instance();
        for (size_t i = 0; i < std::size(kButtons); ++i) {
            const MenuButton& button = kButtons[i];
            anchors[i].SetPosition(button.at);
            anchors[i].UpdateTransform();
            manager->Add(button.key, new SpineButton(&anchors[i], button.skeleton))->Play(0.0f, button.animation, true);
            Ref<SpineAnimationEntity> own(animator->CreateEntity(animator->FindAnimation(button.skeleton)));
            own->SetAnimationByName(button.animation, true);
            runtime.push_back(own);
        }
    }
    ~MenuStage() {
        runtime.clear();
        SpineLayoutManager::ClearInstance();
        SpineAnimator::ClearInstance();
        app.reset();
        engLog::ClearInstance();
        SetEngineInterface(previous);
    }

    // The manager's frame: the Game's update, then each anchor's draw as
    // the layout listener asks for it.
    void ButtonsFrame() {
        SpineLayoutManager* manager = SpineLayoutManager::Instance();
        manager->Update(kFrame);
        for (engLayoutObject& anchor : anchors) {
            g_Engine->SetColor(255, 255, 255, 255);
            manager->DrawButtonFor(&anchor);
        }
    }
    void RuntimeFrame() {
        for (size_t i = 0; i < runtime.size(); ++i) {
            runtime[i]->Update(true, kFrame);
            g_Engine->SetColor(255, 255, 255, 255);
            runtime[i]->Draw(kButtons[i].at, false, 0.0f);
        }
    }

    testsupport::RecordingEngine engine;
    IEngine* previous = nullptr;
    std::unique_ptr<engGameApp> app;
    engLayoutObject anchors[std::size(kButtons)];
    std::vector<Ref<SpineAnimationEntity>> runtime;
};

double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_MainMenuButtonsFrame(benchmark::State& state) {
    MenuStage stage;
    // A frame that draws nothing would time only the bookkeeping.
    stage.engine.recording = true;
    stage.ButtonsFrame();
    const size_t parts = stage.engine.CountOf("DrawQuadTextured");
    stage.engine.recording = false;
    stage.engine.ClearCalls();
    if (parts == 0) {
        state.SkipWithError("the menu's skeletons drew nothing");
        return;
    }
    double buttons = 0.0, runtime = 0.0;
    int64_t frames = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        stage.ButtonsFrame();
        const auto middle = std::chrono::steady_clock::now();
        stage.RuntimeFrame();
        const auto end = std::chrono::steady_clock::now();
        buttons += Milliseconds(middle - start);
        runtime += Milliseconds(end - middle);
        ++frames;
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    }
    const double buttonsMs = frames ? buttons / static_cast<double>(frames) : 0.0;
    const double runtimeMs = frames ? runtime / static_cast<double>(frames) : 0.0;
    state.counters["buttons_ms"] = buttonsMs;
    state.counters["budget_ms"] = 0.3;
    state.counters["runtime_ms"] = runtimeMs;
    state.counters["over_runtime_percent"] = runtimeMs > 0.0 ? (buttonsMs / runtimeMs - 1.0) * 100.0 : 0.0;
    state.counters["goal_percent"] = 20;
    state.counters["parts_drawn"] = static_cast<double>(parts);
}
BENCHMARK(BM_MainMenuButtonsFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
