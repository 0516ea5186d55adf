// A window that runs the engine's frame loop until it is closed or Escape is
// pressed. "--frames N" quits by itself after N frames.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "IEngine.h"

namespace {

IEngine* g_engine = nullptr;
long g_framesLeft = -1;
const int kKeyEscape = 0x1B;

void OnUpdate() {
    EngineEvent event;
    while (g_engine->PollEvent(&event)) {
        if (event.type == IEngine::EVENT_KEY && event.a == kKeyEscape &&
            (event.c & IEngine::KEY_FLAG_PRESSED))
            g_engine->Quit();
    }
    if (g_framesLeft > 0 && --g_framesLeft == 0) g_engine->Quit();
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--frames") == 0) g_framesLeft = std::atol(argv[i + 1]);

    g_engine = getEngineInterface(IEngine::VERSION);
    if (!g_engine) return 1;
    g_engine->SetString(IEngine::STRING_PRODUCT, L"Tolvane");
    g_engine->SetString(IEngine::STRING_CAPTION, L"Tolvane engine");
    g_engine->SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
    g_engine->SetCallback(IEngine::CALLBACK_UPDATE, OnUpdate);
    g_engine->Init();
    g_engine->Run();
    std::puts("engine demo: loop ended");
    return 0;
}
