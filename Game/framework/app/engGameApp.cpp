/*
 * Runs the application from the engine's callbacks. Run registers them and reads the command line
 * before the engine's Init, whose callback sets started; only then does the engine's own loop
 * begin. Each update callback runs one FrameTick and then drains the event queue, so an event
 * polled in one frame first shows in the game's Update of the next. The callbacks are static and
 * find the object through g_App, which the constructor sets and the destructor clears. Many
 * methods also test g_Engine and have a fallback for when there is none.
 */
#include "framework/app/engGameApp.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Platform.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TextConverter.h"
#include "framework/core/TextHelpers.h"
#include "framework/core/TimerManager.h"
#include "framework/core/engLog.h"
#include "framework/media/SoundManager.h"
#include "framework/media/engImageManager.h"
#include "framework/ui/engInput.h"

namespace {

// Fixed steps run per frame at most; the time of further whole steps is
// dropped rather than carried into the next frame.
constexpr int MAX_FIXED_STEPS = 5;
// In seconds. A frame of 0.25 s counts as 0.2 s, so after a long stall game time falls behind real
// time instead of jumping.
constexpr float MAX_FRAME_TIME = 0.2f;
// Log level mask of a run without debugging: warning, error, critical and
// internal lines.
constexpr uint32_t RELEASE_LOG_MASK = 60;
// An event kind the application drops without passing it on.
constexpr int EVENT_DROPPED = 7;

bool Same(const std::wstring& a, const wchar_t* b) {
    return Platform::string_compare(a.c_str(), b, false) == 0;
}

void Warn(const std::string& text) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_WARNING, text));
}

}  // namespace

// The globals are set first because the callbacks, the event pump and the log depend on them.
// Reading the video mode here lets GetScreenSize answer before Init. A null versionText is handed
// on as an empty string.
engGameApp::engGameApp(const wchar_t* versionText) {
    g_App = this;
    g_AppContext = this;
    if (g_Engine) {
        g_Engine->GetVideoMode(&screenSize[0], &screenSize[1], nullptr);
        deviceClass = g_Engine->GetIntValue(IEngine::VALUE_DEVICE_CLASS);
        displayClass = g_Engine->GetIntValue(IEngine::VALUE_DISPLAY_CLASS);
        g_Engine->SetString(IEngine::STRING_CAPTION, PRODUCT_NAME);
        g_Engine->SetString(IEngine::STRING_PRODUCT, PRODUCT_NAME);
        g_Engine->SetString(IEngine::STRING_APP_VERSION, versionText ? versionText : L"");
    }
    engLog::Instance()->SetName(PRODUCT_NAME);
    imageManager = new engImageManager();
}

engGameApp::~engGameApp() {
    // Each global is cleared only while it still points here, so destroying one application cannot
    // unhook another that has registered since.
    if (g_App == this) g_App = nullptr;
    if (g_AppContext == this) g_AppContext = nullptr;
    // Cached images go back to the engine while it is still there.
    if (g_Engine && imageManager) imageManager->ReleaseAll();
    delete imageManager;
    imageManager = nullptr;
}

// Without an engine the window counts as inactive.
bool engGameApp::IsWindowInactive() {
    return !g_Engine || g_Engine->GetOption(IEngine::OPTION_WINDOW_INACTIVE) != 0;
}

float engGameApp::GetTimeSeconds() { return g_Engine ? g_Engine->GetTimeSeconds() : 0.0f; }

// Without an engine date is left untouched, so a caller that may run then must fill it beforehand.
void engGameApp::GetDate(EngineDate* date) {
    if (g_Engine) g_Engine->GetDate(date);
}

void engGameApp::GetTime(EngineTime* time) {
    if (g_Engine) g_Engine->GetTime(time);
}

// Passes the current windowed state along, so a change of size never switches between window and
// full screen. The new size normally arrives later, when PumpEngineEvents handles
// SYSTEM_MODE_CHANGED.
void engGameApp::SetVideoMode(const int size[2]) {
    if (!g_Engine) return;
    g_Engine->SetVideoMode(size[0], size[1], IsWindowed());
    ReadVideoMode();
}

// Goes through the virtual array overload, so a class that overrides that one catches both forms.
void engGameApp::SetVideoMode(int width, int height) {
    const int size[2] = {width, height};
    SetVideoMode(size);
}

// Reads the current size back from the engine and sends it again, so that only the windowed state
// changes.
void engGameApp::SetWindowed(bool windowed) {
    if (!g_Engine) return;
    int width = 0;
    int height = 0;
    g_Engine->GetVideoMode(&width, &height, nullptr);
    g_Engine->SetVideoMode(width, height, windowed);
}

bool engGameApp::IsWindowed() {
    if (!g_Engine) return true;
    int windowed = 1;
    g_Engine->GetVideoMode(nullptr, nullptr, &windowed);
    return windowed != 0;
}

void engGameApp::ReadVideoMode() {
    if (g_Engine) g_Engine->GetVideoMode(&screenSize[0], &screenSize[1], nullptr);
}

bool engGameApp::Run() {
    if (!g_Engine) return false;
    RegisterCallbacksAndOptions();
    // Events posted before the engine starts reach the application before
    // its Init.
    PumpEngineEvents();
    g_Engine->Init();
    // This test relies on OnEngineInit having been called from inside the engine's Init.
    if (!started) {
        // The engine made no window and never called the init callback; what
        // it logged on the way is still queued.
        PumpEngineEvents();
        ReportStartFailure();
        return false;
    }
    g_Engine->Run();
    return true;
}

void engGameApp::ReportStartFailure() {
    engLog* log = engLog::Instance();
    log->Write(engLog::Message(engLog::LEVEL_CRITICAL, "Can't open the window, the program ends"));
    const char* display = std::getenv("DISPLAY");
    const std::string product = TextConverter::Instance()->WideToUtf8(PRODUCT_NAME);
    // The file as the engine names it on disk.
    const std::string logPath =
        TextConverter::Instance()->WideToUtf8(EngineNormalPath(log->GetPath()).c_str());
    // getenv gives null for an unset variable, so the pointer is tested before its first
    // character; unset and empty get the same message.
    if (display && *display)
        std::fprintf(stderr, "%s: could not open its window on the X display \"%s\"; the log says more: %s\n",
                     product.c_str(), display, logPath.c_str());
    else
        std::fprintf(stderr, "%s: could not open its window: no X display is set (DISPLAY is empty); the log says more: %s\n",
                     product.c_str(), logPath.c_str());
}

// Has to run before the engine's Init, as Run arranges, so that options and a mounted archive are
// in place when the application's Init is called. Words are handled from left to right, so of two
// settings for the same value the later one wins.
void engGameApp::RegisterCallbacksAndOptions() {
    if (!g_Engine) return;
    g_Engine->SetCallback(IEngine::CALLBACK_INIT, &engGameApp::OnEngineInit);
    g_Engine->SetCallback(IEngine::CALLBACK_EXIT, &engGameApp::OnEngineExit);
    g_Engine->SetCallback(IEngine::CALLBACK_UPDATE, &engGameApp::OnEngineUpdate);
    g_Engine->SetCallback(IEngine::CALLBACK_RENDER, &engGameApp::OnEngineRender);
    g_Engine->SetCallback(IEngine::CALLBACK_EXTRA, &engGameApp::OnEngineExtra);

    const wchar_t* commandLine = g_Engine->GetString(IEngine::STRING_COMMAND_LINE);
    std::vector<std::wstring> words;
    if (commandLine && *commandLine) SplitWords(commandLine, words);
    // The first word is the program's own path, whatever it holds.
    for (size_t i = 1; i < words.size(); ++i) {
        const std::wstring& word = words[i];
        // Only the first colon splits: "-res:low" gives the name "-res" and the value "low", while
        // "-pak:C:/a.pak" keeps "C:/a.pak" whole as its value.
        const size_t colon = word.find(L':');
        const std::wstring name =
            colon == std::wstring::npos ? word : WideSubstring(word, 0, static_cast<int>(colon));
        // A missing colon and a colon with nothing after it both give an empty value, so "-lang"
        // and "-lang:" draw the same warning.
        const std::wstring value =
            colon == std::wstring::npos ? std::wstring() : word.substr(colon + 1);

        if (Same(name, L"-console")) {
            g_Engine->SetOption(IEngine::OPTION_CONSOLE, 1);
        } else if (Same(name, L"-debug")) {
            debug = 1;
        } else if (Same(name, L"-debugtest")) {
            g_Engine->SetOption(IEngine::OPTION_DEBUG_TEST, 1);
        } else if (Same(name, L"-lang")) {
            if (value.empty())
                Warn("Invalid use of console command '-lang' need param");
            else
                g_Engine->SetString(IEngine::STRING_LANGUAGE, value.c_str());
        } else if (Same(name, L"-atlasdir")) {
            if (value.empty())
                Warn("Invalid use of console command '-atlasdir' need param");
            else
                g_Engine->SetString(IEngine::STRING_ATLAS_FOLDER, value.c_str());
        } else if (Same(name, L"-noatlas")) {
            g_Engine->SetOption(IEngine::OPTION_NO_ATLAS, 1);
        } else if (Same(name, L"-pak")) {
            if (!FileSystemHelper::Instance()->MountArchive(value)) {
                std::string text = "The archive '%1' given by '-pak' cannot be mounted";
                FormatArg(text, TextConverter::Instance()->WideToUtf8(value.c_str()));
                Warn(text);
            }
        } else if (Same(name, L"-novsync")) {
            g_Engine->SetOption(IEngine::OPTION_VSYNC, 0);
        } else if (Same(name, L"-res")) {
            // Any other value leaves the scale mode as it was, without a warning.
            if (Same(value, L"low"))
                g_Engine->SetScaleMode(IEngine::SCALE_SD);
            else if (Same(value, L"high"))
                g_Engine->SetScaleMode(IEngine::SCALE_HD);
            else if (Same(value, L"normal"))
                g_Engine->SetScaleMode(IEngine::SCALE_NORMAL);
        } else if (Same(name, L"-16bit")) {
            g_Engine->SetOption(IEngine::OPTION_16BIT, 1);
        } else if (Same(name, L"-mobile")) {
            // "-mobile:phone" gives device class 1 and any other value gives 2. A bare "-mobile"
            // keeps the class the engine reported, unless that was 0, which becomes 2. IsMobile is
            // therefore true after this option in each case.
            displayClass = 2;
            if (Same(value, L"phone"))
                deviceClass = 1;
            else if (!value.empty() || deviceClass == 0)
                deviceClass = 2;
        } else if (Same(name, L"-video")) {
            if (Same(value, L"d3d8") || Same(value, L"dx")) {
                g_Engine->SetIntValue(IEngine::VALUE_RENDERER, 0);
            } else if (Same(value, L"ogl")) {
                g_Engine->SetIntValue(IEngine::VALUE_RENDERER, 1);
            } else if (Same(value, L"ogles") || Same(value, L"ogles1")) {
                g_Engine->SetIntValue(IEngine::VALUE_RENDERER, 2);
            } else {
                std::string text = "video driver unknown param '%1'";
                FormatArg(text, TextConverter::Instance()->WideToUtf8(value.c_str()));
                Warn(text);
            }
        } else {
            // The hook runs before Init, so an override must not count on anything that Init sets
            // up.
            OnCommandLineOption(name, value);
        }
    }

    // The file turns debugging on without an option, and is looked for only when "-debug" was not
    // given.
    if (!debug) debug = FileSystemHelper::Instance()->FileExists("_save/debug.txt") ? 1 : 0;
    if (!debug) engLog::Instance()->mask = RELEASE_LOG_MASK;
}

// The order is fixed: the variable update, the fixed steps, then timers, sound and input. Input is
// updated before OnEngineUpdate polls this frame's events.
void engGameApp::FrameTick() {
    const float delta = g_Engine ? g_Engine->GetFrameDelta() : 0.0f;
    // NaN fails the >= test and needs its own check. Once added to fixedAccumulator it would stay
    // there, the step count would be NaN in each later frame, and FixedUpdate would never run
    // again.
    const float dt = (delta >= MAX_FRAME_TIME || std::isnan(delta)) ? MAX_FRAME_TIME : delta;
    Update(dt);

    // A step of zero or less turns fixed updates off and keeps the division below from dividing by
    // zero.
    if (fixedStep > 0.0f) {
        fixedAccumulator += dt;
        // A frame of 0.04 s on an empty accumulator gives 0.04 / 0.016667 = 2.4, so two steps run
        // and about 0.0067 s waits for the next frame.
        const float steps = std::trunc(fixedAccumulator / fixedStep);
        if (steps > 0.0f) {
            // Every whole step leaves the accumulator, also those not run.
            fixedAccumulator -= steps * fixedStep;
            // With 0.16 s gathered the quotient is 9.6: nine steps leave the accumulator, five
            // run, four are dropped and about 0.01 s stays. The comparison is made in float, so a
            // huge quotient is never converted to int.
            const int run = steps < static_cast<float>(MAX_FIXED_STEPS) ? static_cast<int>(steps)
                                                                        : MAX_FIXED_STEPS;
            for (int i = 0; i < run; ++i) FixedUpdate();
        }
    }

    // Timers get the limited dt, not the engine's raw delta, and so stay in step with Update.
    TimerManager::Instance()->Update(dt);
    SoundManager::Instance()->Update();
    engInput::Instance()->Update();
}

// The globals are tested once, on entry, so no handler may destroy the application while the loop
// runs.
void engGameApp::PumpEngineEvents() {
    if (!g_App || !g_Engine) return;
    EngineEvent event{};
    while (g_Engine->PollEvent(&event)) {
        if (OnEngineEvent(event)) continue;
        bool passOn = false;
        // Mouse, key and unlisted kinds go on to engInput after the switch; system, log and
        // dropped events end here.
        switch (event.type) {
            case IEngine::EVENT_SYSTEM:
                switch (event.a) {
                    case IEngine::SYSTEM_MODE_CHANGED:
                        // The size is read first so that OnResize already finds the new one in
                        // GetScreenSize.
                        ReadVideoMode();
                        OnResize();
                        break;
                    case IEngine::SYSTEM_DEACTIVATED: OnPause(true); break;
                    case IEngine::SYSTEM_ACTIVATED: OnPause(false); break;
                    case IEngine::SYSTEM_LOW_MEMORY:
                        Warn("Low memory warning!");
                        OnLowMemory();
                        break;
                    case IEngine::SYSTEM_LAUNCHED: OnLaunched(); break;
                    default: break;
                }
                break;
            case IEngine::EVENT_MOUSE:
                // The application hears of the event before engInput does, so pointer state asked
                // of engInput in this handler is still that from before the event.
                OnPointer(event.a, event.b, event.c);
                passOn = true;
                break;
            case IEngine::EVENT_KEY:
                // Ctrl+key handlers read the modifiers of this key, not the last one's.
                engInput::Instance()->TakeModifiers(event);
                if (event.c & IEngine::KEY_FLAG_PRESSED) {
                    OnKey(event.a, true);
                    // A press whose low 16 bits of b are zero carries no character and calls OnKey
                    // alone; a release never calls OnChar.
                    if (event.b & 0xFFFF) OnChar(event.b);
                } else {
                    OnKey(event.a, false);
                }
                passOn = true;
                break;
            case IEngine::EVENT_LOG: {
                // The engine owns the text and frees it after the update.
                const wchar_t* text = EngineEventText(event);
                std::wstring line;
                // Two spaces per nesting level, so level 3 puts six spaces before the text. A null
                // text still writes a line.
                for (int level = 0; level < event.b; ++level) line += L"  ";
                if (text) line += text;
                engLog::Instance()->Write(engLog::Message(engLog::LEVEL_INTERNAL, std::move(line)));
                break;
            }
            case EVENT_DROPPED: break;
            default: passOn = true; break;
        }
        if (passOn) engInput::Instance()->OnEvent(event);
    }
}

void engGameApp::OnEngineInit() {
    if (!g_App) return;
    g_App->started = true;
    // Read before Init so that the application's set-up sees the size the window really got.
    g_App->ReadVideoMode();
    g_App->Init();
}

void engGameApp::OnEngineUpdate() {
    if (!g_App) return;
    g_App->FrameTick();
    // The update may end the application.
    if (g_App) g_App->PumpEngineEvents();
}

void engGameApp::OnEngineRender() {
    if (g_App) g_App->Draw();
}

void engGameApp::OnEngineExit() {
    if (!g_App) return;
    // Logged before Shutdown, while the application is still up.
    engLog::Instance()->Write(
        engLog::Message(engLog::LEVEL_INTERNAL, std::wstring(L"Closing app")));
    g_App->Shutdown();
}

void engGameApp::OnEngineExtra() {
    if (g_App) g_App->OnExtra();
}
