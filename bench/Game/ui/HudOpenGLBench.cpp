// The in-game panel drawn on a real OpenGL device: the shipped "ui_game"
// from the shipped archives, its eleven skeleton buttons, 18 filled quick
// slots and the fireflies, one frame of the engine (begin, the panel's Draw,
// end and swap) per iteration. Needs a display (Xvfb will do); the figure is
// printed without a budget, as a software rasteriser's time says little of
// a player's.
#include <benchmark/benchmark.h>
#include <irrlicht.h>

#include <cstdlib>
#include <memory>

#include "CoreFixtures.h"
#include "TestSupport.h"
#include "creatures/AI.h"
#include "framework/app/engGameApp.h"
#include "framework/core/engLog.h"
#include "framework/ui/DialogManager.h"
#include "ui/FastPanelDialog.h"
#include "ui/SpineLayoutManager.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

FastPanelDialog *g_panel = nullptr;

void DrawPanel() {
  if (g_panel)
    g_panel->Draw();
}

void BM_HudOpenGLFrame(benchmark::State &state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display: run under Xvfb for the OpenGL figure");
    return;
  }
  testsupport::TempDir dir;
  std::unique_ptr<testsupport::TestEngine> engine =
      testsupport::MakeEngineOverArchives(dir, TOLVANE_MAIN_PAK,
                                          TOLVANE_LANG_PAK, false);
  coretest::BoundEngine bound(engine.get());
  engLog::ClearInstance();
  auto app = std::make_unique<engGameApp>(L"1.2.3");
  testsupport::StartHeadless(*engine);
  engLog::Instance()->mask = 0;
  if (!engine->device() ||
      engine->device()->getVideoDriver()->getDriverType() !=
          irr::video::EDT_OPENGL) {
    state.SkipWithError("no OpenGL device");
    return;
  }
  {
    Ref<FastPanelDialog> panel(new FastPanelDialog());
    panel->Open();
    for (int i = 0; i < FastPanelDialog::SLOT_COUNT; ++i)
      panel->slots[i] = i;
    panel->Refresh();
    panel->Update(kFrame);
    g_panel = panel.Get();
    engine->SetCallback(IEngine::CALLBACK_RENDER, DrawPanel);
    // The first frame uploads the pictures.
    engine->Render();
    for (auto _ : state)
      engine->Render();
    engine->SetCallback(IEngine::CALLBACK_RENDER, nullptr);
    g_panel = nullptr;
    state.SetLabel("opengl, no budget");
    panel->Hide();
  }
  SpineLayoutManager::ClearInstance();
  DialogManager::ClearInstance();
  app.reset();
  engLog::ClearInstance();
}
BENCHMARK(BM_HudOpenGLFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
